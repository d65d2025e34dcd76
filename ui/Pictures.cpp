#include "Pictures.h"

QImage LoadPicture(const QString& name, qreal ratio)
{
    if (ratio >= 1.5) {
        QImage sharp(QStringLiteral(":/pictures/%1@2x.png").arg(name));
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    return QImage(QStringLiteral(":/pictures/%1.png").arg(name));
}

QImage WithTransparentGround(const QImage& picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return image;
    const QRgb ground = image.pixel(0, image.height() - 1) & 0xFFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == ground) line[x] = 0;
    }
    return image;
}

QIcon ProgramIcon()
{
    // The sizes are given, so that nothing is read before a window shows
    // the icon. The window system gets every size with each window, so the
    // large picture (for menus and launchers, installed beside the program)
    // is left out: decoding it and handing its quarter megabyte to the
    // display server took longer than the rest of showing the window.
    QIcon icon;
    const struct {
        const char* name;
        int size;
    } files[] = {{"icon.png", 32}, {"icon@2x.png", 64}};
    for (const auto& f : files)
        icon.addFile(QStringLiteral(":/pictures/") + QLatin1String(f.name), QSize(f.size, f.size));
    return icon;
}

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
    QIcon icon;
    for (const char* name : {"icon.png", "icon@2x.png", "icon-256.png"})
        icon.addFile(QStringLiteral(":/pictures/") + QLatin1String(name));
    return icon;
}

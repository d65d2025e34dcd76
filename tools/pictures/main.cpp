// make_pictures OUTPUT_FOLDER
// Draws every picture of the program and writes it into OUTPUT_FOLDER.
#include "Pictures.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cstdio>

namespace {

// Reports a failure and returns false instead of ending the program, so main can still try the
// remaining pictures.
bool save(const QImage& image, const QDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(name), image.width(), image.height());
    return true;
}

// The logo's text is set in NanumGothic so that it looks the same wherever
// the pictures are made.
QString LogoFont()
{
    const char* const files[] = {
        "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
        "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf",
    };
    QString family;
    // The loop goes on after a family name is found, so that the bold file is registered as well.
    // The name comes from the first file that loads; addApplicationFont returns -1 for one that
    // does not.
    for (const char* file : files) {
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        if (id >= 0 && family.isEmpty() && !QFontDatabase::applicationFontFamilies(id).isEmpty())
            family = QFontDatabase::applicationFontFamilies(id).first();
    }
    // Covers a system where the font is installed in some other folder.
    if (family.isEmpty() && QFontDatabase::families().contains(QStringLiteral("NanumGothic")))
        family = QStringLiteral("NanumGothic");
    return family;
}

}  // namespace

int main(int argc, char** argv)
{
    // Drawing text needs a GUI application, but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen while this object is constructed, so the variable has to be
    // set before it. The font calls in LogoFont need the object to exist.
    QGuiApplication app(argc, argv);

    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures OUTPUT_FOLDER\n");
        // Wrong usage ends with 2, a failure while working with 1.
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // Making "." creates the folder itself with any missing parents, and succeeds if it is already
    // there.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make_pictures: cannot create %s\n", argv[1]);
        return 1;
    }
    // Looked up before the first drawing, so a missing font stops the run before any picture is
    // written.
    const QString family = LogoFont();
    if (family.isEmpty()) {
        std::fprintf(stderr,
                     "make_pictures: the NanumGothic font is missing (package fonts-nanum)\n");
        return 1;
    }

    using namespace pictures;
    // With &= the call on the right runs even when ok is already false. Writing ok && save(...)
    // would skip the pictures after the first failure.
    bool ok = true;
    ok &= save(DrawKeyboard(1), dir, QStringLiteral("keyboard.png"));
    ok &= save(DrawKeyboard(2), dir, QStringLiteral("keyboard@2x.png"));
    const QImage marker = DrawMarker(1);
    ok &= save(marker, dir, QStringLiteral("marker.png"));
    ok &= save(DrawMarker(2), dir, QStringLiteral("marker@2x.png"));
    ok &= save(WithWhiteTransparent(marker), dir, QStringLiteral("marker_alpha.png"));

    // The three emblems are kept because they are used twice: as separate PNG files and together
    // inside icon.ico.
    const QImage icon32 = DrawEmblem(32);
    const QImage icon64 = DrawEmblem(64);
    const QImage icon256 = DrawEmblem(256);
    ok &= save(icon32, dir, QStringLiteral("icon.png"));
    ok &= save(icon64, dir, QStringLiteral("icon@2x.png"));
    ok &= save(icon256, dir, QStringLiteral("icon-256.png"));
    const QString ico = dir.filePath(QStringLiteral("icon.ico"));
    if (WriteIco(ico, {icon32, icon64, icon256})) {
        std::printf("icon.ico\n");
    } else {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", qPrintable(ico));
        ok = false;
    }

    ok &= save(DrawLogo(1, family), dir, QStringLiteral("logo.png"));
    ok &= save(DrawLogo(2, family), dir, QStringLiteral("logo@2x.png"));
    // One failed picture is enough for exit code 1, although the others may have been written.
    return ok ? 0 : 1;
}

// The About box picture: the emblem on the left and, beside it, the title,
// the version and the maker's line.
#include "Pictures.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace pictures {
namespace {

constexpr int Width = 153;
constexpr int Height = 83;
constexpr int EmblemLeft = 7;
constexpr int TextLeft = 47;
constexpr int RightMargin = 4;

QFont LogoFont(const QString& family, int pixelSize, bool bold, int scale)
{
    QFont font(family);
    font.setPixelSize(pixelSize * scale);
    font.setBold(bold);
    // Snapped to the pixel grid vertically only, so letter spacing stays even.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace

QImage DrawLogo(int scale, const QString& family)
{
    const QString title = QStringLiteral("Tonvell 테스트");
    const QString version = QStringLiteral("ver 1.0.0.0");
    const QString maker = QStringLiteral("by TonvellDev");

    QImage image(Width * scale, Height * scale, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // The title as large as fits beside the emblem.
    const int room = (Width - TextLeft - RightMargin) * scale;
    int titleSize = 15;
    while (titleSize > 9 &&
           QFontMetrics(LogoFont(family, titleSize, true, scale)).horizontalAdvance(title) > room)
        --titleSize;
    const QFont titleFont = LogoFont(family, titleSize, true, scale);
    const QFont smallFont = LogoFont(family, 11, false, scale);
    const QFontMetrics tm(titleFont);
    const QFontMetrics sm(smallFont);

    // Three lines, the block centred on the picture's height, with a thin
    // rule under the title.
    const int gapUnderTitle = 9 * scale;
    const int lineGap = 4 * scale;
    const int block = tm.ascent() + gapUnderTitle + 2 * sm.ascent() + lineGap;
    const int top = (Height * scale - block) / 2;
    const int titleBase = top + tm.ascent();
    const int ruleY = titleBase + 4 * scale;
    const int versionBase = titleBase + gapUnderTitle + sm.ascent();
    const int makerBase = versionBase + lineGap + sm.ascent();
    const int x = TextLeft * scale;

    // The emblem, centred on the text block.
    const QImage emblem = DrawEmblem(32 * scale);
    const int emblemTop = top + (block - emblem.height()) / 2;
    p.drawImage(EmblemLeft * scale, emblemTop, emblem);

    p.setFont(titleFont);
    p.setPen(QColor(0, 0, 128));
    p.drawText(x, titleBase, title);

    QLinearGradient rule(x, 0, x + room, 0);
    rule.setColorAt(0.0, QColor(0, 0, 128));
    rule.setColorAt(1.0, QColor(255, 255, 255));
    p.fillRect(QRect(x, ruleY, room, scale), rule);

    p.setFont(smallFont);
    p.setPen(QColor(64, 64, 64));
    p.drawText(x, versionBase, version);
    p.drawText(x, makerBase, maker);
    p.end();
    return image;
}

}  // namespace pictures

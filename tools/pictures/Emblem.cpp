// The program's emblem: an eighth note standing over a few piano keys, with
// a small spark beside it. Designed on a 32 x 32 grid; the big icons draw the
// design smoothly, the 32-pixel icon keeps a hand-finished pixel map in the
// 16 colours of the classic desktop palette.
#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace pictures {
namespace {

// ---- the smooth drawing, in units of the 32 x 32 grid ---------------------

const QColor Navy(0, 0, 128);
const QColor Yellow(255, 255, 0);
const QColor Olive(128, 128, 0);
const QColor Silver(192, 192, 192);
const QColor Grey(128, 128, 128);

QPainterPath NoteHead()
{
    QPainterPath head;
    head.addEllipse(QPointF(0, 0), 4.7, 3.2);
    QTransform t;
    t.translate(10.4, 16.0);
    t.rotate(-24);
    return t.map(head);
}

QPainterPath NoteStemAndFlag()
{
    QPainterPath path;
    path.addRect(QRectF(13.3, 2.0, 2.2, 14.0));
    QPainterPath flag;
    flag.moveTo(13.3, 2.0);
    flag.lineTo(15.5, 2.0);
    flag.cubicTo(16.2, 5.2, 19.4, 6.4, 21.6, 8.8);
    flag.cubicTo(23.6, 11.0, 23.4, 14.6, 21.2, 17.4);
    flag.cubicTo(22.0, 14.2, 21.2, 11.8, 19.0, 10.6);
    flag.cubicTo(17.6, 9.8, 16.2, 9.4, 15.5, 9.2);
    flag.lineTo(13.3, 9.2);
    flag.closeSubpath();
    return path.united(flag);
}

QPainterPath spark(QPointF c, qreal r)
{
    // A four-pointed star.
    QPainterPath star;
    const qreal w = r * 0.28;
    star.moveTo(c.x(), c.y() - r);
    star.quadTo(c.x() + w * 0.3, c.y() - w * 0.3, c.x() + r, c.y());
    star.quadTo(c.x() + w * 0.3, c.y() + w * 0.3, c.x(), c.y() + r);
    star.quadTo(c.x() - w * 0.3, c.y() + w * 0.3, c.x() - r, c.y());
    star.quadTo(c.x() - w * 0.3, c.y() - w * 0.3, c.x(), c.y() - r);
    star.closeSubpath();
    return star;
}

// Outlines get thinner, in grid units, as the picture grows.
qreal OutlineWidth(qreal unit)
{
    return unit >= 4 ? 0.5 : 1.0;
}

void DrawKeys(QPainter& p, qreal unit)
{
    const QRectF body(2, 20, 29, 11);
    const qreal line = OutlineWidth(unit);

    // Drop shadow to the lower right.
    p.fillRect(body.translated(1, 1), QColor(0, 0, 0, 70));

    p.fillRect(body, Qt::black);
    for (int k = 0; k < 4; ++k) {
        const qreal left = 2 + 7 * k + line;
        const qreal right = k < 3 ? 2 + 7 * (k + 1) : body.right() - line;
        const QRectF key(left, body.top() + line, right - left, body.height() - 2 * line);
        QLinearGradient g(0, key.top(), 0, key.bottom());
        g.setColorAt(0.0, Qt::white);
        g.setColorAt(0.7, QColor(246, 246, 246));
        g.setColorAt(1.0, QColor(220, 220, 220));
        p.fillRect(key, g);
        // the shaded right side and the front edge of the key
        p.fillRect(QRectF(key.right() - 1, key.top(), 1, key.height()), QColor(0, 0, 0, 28));
        p.fillRect(QRectF(key.left(), key.bottom() - 1.6, key.width(), 1.6), Silver);
    }
    for (qreal centre : {9.5, 16.5}) {
        const QRectF key(centre - 2.5, 20, 5, 7);
        p.fillRect(key, Qt::black);
        // The top face, lit from the upper left, and the lighter front slope.
        const QRectF face(key.left() + line, key.top(), key.width() - 2 * line,
                          key.height() - 1.2 - line);
        QLinearGradient g(face.left(), 0, face.right(), 0);
        g.setColorAt(0.0, QColor(64, 64, 64));
        g.setColorAt(0.35, QColor(36, 36, 36));
        g.setColorAt(1.0, QColor(12, 12, 12));
        p.fillRect(face, g);
        p.fillRect(QRectF(face.left(), face.bottom(), face.width(), 1.2), Grey);
    }
}

void DrawNote(QPainter& p, qreal unit)
{
    QPainterPath note = NoteHead().united(NoteStemAndFlag());

    // Drop shadow.
    p.fillPath(note.translated(0.9, 0.9), QColor(0, 0, 0, 60));

    QLinearGradient fill(6, 2, 20, 20);
    fill.setColorAt(0.0, QColor(40, 70, 255));
    fill.setColorAt(1.0, QColor(0, 0, 200));
    p.fillPath(note, fill);
    p.setPen(QPen(Navy, OutlineWidth(unit), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(note);
    p.setPen(Qt::NoPen);

    // A shine on the note head and down the stem.
    QPainterPath shine;
    shine.addEllipse(QPointF(0, 0), 1.9, 0.9);
    QTransform t;
    t.translate(9.0, 14.9);
    t.rotate(-24);
    p.fillPath(t.map(shine), QColor(0, 255, 255, 210));
    p.fillRect(QRectF(13.9, 3.2, 0.7 + 0.3 / unit, 9.5), QColor(0, 255, 255, 150));
}

void DrawSpark(QPainter& p, qreal unit)
{
    const QPainterPath big = spark(QPointF(6.0, 6.0), 4.4);
    p.fillPath(big.translated(0.6, 0.6), QColor(0, 0, 0, 50));
    p.fillPath(big, Yellow);
    p.setPen(QPen(Olive, 0.7 * OutlineWidth(unit)));
    p.drawPath(big);
    p.setPen(Qt::NoPen);
    const QPainterPath small = spark(QPointF(26.0, 4.0), 2.2);
    p.fillPath(small, Yellow);
    p.setPen(QPen(Olive, 0.5 * OutlineWidth(unit)));
    p.drawPath(small);
    p.setPen(Qt::NoPen);
}

QImage DrawSmooth(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal unit = size / 32.0;
    p.scale(unit, unit);
    p.setPen(Qt::NoPen);
    DrawKeys(p, unit);
    DrawNote(p, unit);
    DrawSpark(p, unit);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// ---- the 32-pixel icon -------------------------------------------------------
// Drawn pixel by pixel after the smooth design, in the classic palette:
//   '.' clear   'K' black   'd' grey    's' silver  'W' white
//   'n' navy    'B' blue    'C' aqua    'o' olive   'Y' yellow

const char* const Emblem32[32] = {
    "................................", ".............nnnn...............",
    "......o......nCBBn.......o......", ".....oYo.....nCBBBn.....oYo.....",
    ".....oYo.....nCBBBBn...oYWYo....", "....oYYYo....nCBBBBBn...oYo.....",
    "..ooYYWYYoo..nCBnBBBBn...o......", "....oYYYo....nCBnnBBBBn.........",
    ".....oYo.....nCBn.nnBBBn........", ".....oYo.....nCBn...nBBn........",
    "......o......nCBn....nBBn.......", ".............nCBn....nBBn.......",
    ".........nnnnnCBn....nBn........", ".......nnBBBBBBBn....nBn........",
    "......nCCBBBBBBBn...nBn.........", ".....nCCCBBBBBBBn...nn..........",
    ".....nBCBBBBBBBn................", ".....nBBBBBBBBnn................",
    "......nnBBBBnn..................", "........nnnn....................",
    "..KKKKKKKKKKKKKKKKKKKKKKKKKKKKK.", "..KWWWWKKKKKWWKKKKKWWWsKWWWWWsKd",
    "..KWWWWKKKKKWWKKKKKWWWsKWWWWWsKd", "..KWWWWKKKKKWWKKKKKWWWsKWWWWWsKd",
    "..KWWWWKKKKKWWKKKKKWWWsKWWWWWsKd", "..KWWWWKdddKWWKdddKWWWsKWWWWWsKd",
    "..KWWWWKKKKKWWKKKKKWWWsKWWWWWsKd", "..KWWWWWsKWWWWWsKWWWWWsKWWWWWsKd",
    "..KWWWWWsKWWWWWsKWWWWWsKWWWWWsKd", "..KssssssKssssssKssssssKssssssKd",
    "..KKKKKKKKKKKKKKKKKKKKKKKKKKKKKd", "...ddddddddddddddddddddddddddddd",
};

QRgb PaletteColour(char c)
{
    switch (c) {
    case 'K':
        return qRgb(0, 0, 0);
    case 'd':
        return qRgb(128, 128, 128);
    case 's':
        return qRgb(192, 192, 192);
    case 'W':
        return qRgb(255, 255, 255);
    case 'n':
        return qRgb(0, 0, 128);
    case 'B':
        return qRgb(0, 0, 255);
    case 'C':
        return qRgb(0, 255, 255);
    case 'o':
        return qRgb(128, 128, 0);
    case 'Y':
        return qRgb(255, 255, 0);
    default:
        return qRgba(0, 0, 0, 0);
    }
}

QImage DrawPixels()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) image.setPixel(x, y, PaletteColour(Emblem32[y][x]));
    return image;
}

}  // namespace

QImage DrawEmblem(int size)
{
    if (size == 32) return DrawPixels();
    return DrawSmooth(size);
}

}  // namespace pictures

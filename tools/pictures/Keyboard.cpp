// The keyboard picture. The window finds keys by x = 25 * i, so the border
// lines between white keys must stay close to those places: they are drawn
// at floor(25.2 * k), never more than 3 pixels right of 25 * k, and the
// 16th key shows only its left 10 pixels.
#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

namespace pictures {
namespace {

constexpr int Width = 389;
constexpr int Height = 120;
constexpr int WhiteKeys = 16;    // 15 whole keys and the start of a 16th
constexpr int BlackHeight = 80;  // black keys cover rows 0 to 79
constexpr int BlackWidth = 15;
constexpr int FrontTop = 111;  // where the white keys' front edge begins

// x of the border line on the left of white key k (k = 0 is the outer edge).
constexpr int BorderX(int k)
{
    return 25 * k + k / 5;
}

QColor Grey(int v, int alpha = 255)
{
    return QColor(v, v, v, alpha);
}

// Centres of the black keys, as an offset from the border line they sit on:
// in each octave C# leans left, D# right, F# and A# outwards, G# in the middle.
struct TBlackKey {
    int border;  // the white-key border line the key sits over
    int lean;    // offset of its centre from that line
};

std::array<TBlackKey, 11> BlackKeys()
{
    std::array<TBlackKey, 11> keys{};
    int n = 0;
    for (int octave = 0; octave * 7 < WhiteKeys; ++octave) {
        const int c = octave * 7;
        const TBlackKey inOctave[] = {{c + 1, -2}, {c + 2, 2}, {c + 4, -2}, {c + 5, 0}, {c + 6, 2}};
        for (const TBlackKey& k : inOctave) {
            if (k.border < WhiteKeys && n < static_cast<int>(keys.size())) keys[n++] = k;
        }
    }
    return keys;
}

void DrawWhiteKeys(QPainter& p)
{
    // The key tops: a shadow under the fallboard at the top, then almost
    // white, a little greyer towards the player.
    QLinearGradient top(0, 0, 0, FrontTop);
    top.setColorAt(0.0, Grey(178));
    top.setColorAt(3.0 / FrontTop, Grey(226));
    top.setColorAt(9.0 / FrontTop, Grey(243));
    top.setColorAt(0.55, Grey(252));
    top.setColorAt(1.0, Grey(244));
    p.fillRect(QRectF(0, 0, Width, FrontTop), top);

    // The rounded front edge of the keys: a bright rim, then the front face.
    p.fillRect(QRectF(0, FrontTop, Width, 1), Grey(255));
    QLinearGradient front(0, FrontTop + 1, 0, Height - 1);
    front.setColorAt(0.0, Grey(236));
    front.setColorAt(1.0, Grey(200));
    p.fillRect(QRectF(0, FrontTop + 1, Width, Height - 1 - (FrontTop + 1)), front);

    for (int k = 0; k < WhiteKeys; ++k) {
        const int left = BorderX(k) + 1;
        const int right = std::min(BorderX(k + 1) - 1, Width - 1);
        // Light falls from the left: a bright column along the left side and
        // a soft shade along the right side of each key.
        p.fillRect(QRectF(left, 4, 1, FrontTop - 4), Grey(255, 200));
        if (right < Width - 1) {
            p.fillRect(QRectF(right, 2, 1, Height - 3), Grey(0, 22));
            p.fillRect(QRectF(right - 1, 2, 1, Height - 3), Grey(0, 8));
        }
    }

    // Border lines between the keys, darker where they part the front faces.
    for (int k = 1; k < WhiteKeys; ++k) {
        const int x = BorderX(k);
        p.fillRect(QRectF(x, 0, 1, FrontTop), Grey(92));
        p.fillRect(QRectF(x, FrontTop, 1, Height - 1 - FrontTop), Grey(70));
    }

    // The frame: a dark line along the left edge and the bottom.
    p.fillRect(QRectF(0, 0, 1, Height), Grey(40));
    p.fillRect(QRectF(0, Height - 1, Width, 1), Grey(40));
}

void DrawBlackKey(QPainter& p, int left)
{
    const int w = BlackWidth;
    const int h = BlackHeight;

    // Shadow cast on the white keys to the right and below.
    QLinearGradient side(left + w, 0, left + w + 3, 0);
    side.setColorAt(0.0, Grey(0, 56));
    side.setColorAt(1.0, Grey(0, 0));
    p.fillRect(QRectF(left + w, 2, 3, h - 3), side);
    QLinearGradient under(0, h, 0, h + 3);
    under.setColorAt(0.0, Grey(0, 52));
    under.setColorAt(1.0, Grey(0, 0));
    p.fillRect(QRectF(left + 1, h, w - 1, 3), under);

    // The key itself, squared at the top where it disappears under the
    // fallboard and slightly rounded at the player's end.
    QPainterPath body;
    body.addRoundedRect(QRectF(left, -3, w, h + 3), 1.6, 1.6);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(body, Grey(12));
    p.setRenderHint(QPainter::Antialiasing, false);

    // The top face, rounded across, so lighter left of the middle.
    const QRectF face(left + 1, 0, w - 2, h - 11);
    QLinearGradient sheen(face.left(), 0, face.right(), 0);
    sheen.setColorAt(0.0, Grey(26));
    sheen.setColorAt(0.18, Grey(50));
    sheen.setColorAt(0.45, Grey(58));
    sheen.setColorAt(0.8, Grey(38));
    sheen.setColorAt(1.0, Grey(20));
    p.fillRect(face, sheen);
    // Light caught along the left of the top face, fading towards the player.
    QLinearGradient glint(0, 2, 0, face.bottom());
    glint.setColorAt(0.0, Grey(255, 90));
    glint.setColorAt(0.85, Grey(255, 40));
    glint.setColorAt(1.0, Grey(255, 0));
    p.fillRect(QRectF(left + 3, 2, 1, face.height() - 4), glint);

    // The slope at the front end of the key, lit from above.
    const QRectF slope(left + 1, face.bottom(), w - 2, h - 1 - face.bottom());
    QLinearGradient front(0, slope.top(), 0, slope.bottom());
    front.setColorAt(0.0, Grey(104));
    front.setColorAt(0.2, Grey(84));
    front.setColorAt(1.0, Grey(34));
    p.fillRect(slope, front);
    QLinearGradient across(slope.left(), 0, slope.right(), 0);
    across.setColorAt(0.0, Grey(0, 70));
    across.setColorAt(0.2, Grey(0, 0));
    across.setColorAt(0.8, Grey(0, 0));
    across.setColorAt(1.0, Grey(0, 90));
    p.fillRect(slope, across);
}

}  // namespace

QImage DrawKeyboard(int scale)
{
    QImage image(Width * scale, Height * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.scale(scale, scale);
        DrawWhiteKeys(p);
        for (const TBlackKey& k : BlackKeys()) {
            const int centre = BorderX(k.border) + k.lean;
            DrawBlackKey(p, centre - BlackWidth / 2);
        }
    }

    // Everything above is drawn in grey; make sure rounding left no tint.
    QImage out(image.size(), QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* dst = out.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const int v = qGray(src[x]);
            dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = static_cast<uchar>(v);
        }
    }
    return out;
}

}  // namespace pictures

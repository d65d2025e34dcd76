// The pointing hand. Small pictures look best drawn pixel by pixel, so both
// sizes are kept here as pixel maps:
//   '.' ground (white)   'K' outline (black)
//   'Y' hand (yellow)    'o' shaded side of the hand (deeper yellow)
#include "Pictures.h"

#include <QColor>

namespace pictures {
namespace {

// Eighteen rows of 12 characters, the size DrawMarker passes to fromMap. Nothing checks the
// strings, so a changed row has to keep its length.
const char* const Marker1x[18] = {
    "....KK......", "...KYoK.....", "...KYoK.....", "...KYoK.....", "...KYoK.....", "...KYoKKK...",
    "...KYoKYoKK.", "...KYoKYoKoK", ".K.KYoKYoKoK", "KYKKYYYYYYoK", "KYYKYYYYYYoK", "KYYYYYYYYYoK",
    ".KYYYYYYYYoK", ".KYYYYYYYYoK", "..KYYYYYYoK.", "..KYYYYYYoK.", "...KYYYYoK..", "...KKKKKKK..",
};

// Drawn by hand at 24 x 36 rather than doubled from Marker1x, so a change of shape has to be made
// in both maps.
const char* const Marker2x[36] = {
    "........KKKK............", ".......KYYYoK...........", "......KYYYYooK..........",
    "......KYYYYooK..........", "......KYYYYooK..........", "......KYYYYooK..........",
    "......KYYYYooK..........", "......KYYYYooK..........", "......KYYYYooK..........",
    "......KYYYYooK..........", "......KYYYYooKKKKK......", "......KYYYYooKYYYoK.....",
    "......KYYYYooKYYYYoKKK..", "......KYYYYooKYYYYoKYoK.", "......KYYYYooKYYYYoKYooK",
    "......KYYYYooKYYYYoKYooK", "..KK..KYYYYooKYYYYoKYooK", ".KYYK.KYYYYooKYYYYoKYooK",
    "KYYYoKKYYYYYYoYYYYYoYooK", "KYYYYoKYYYYYYYYYYYYYYooK", "KYYYYYoKYYYYYYYYYYYYYooK",
    "KYYYYYYKYYYYYYYYYYYYYooK", "KYYYYYYYYYYYYYYYYYYYYooK", "KYYYYYYYYYYYYYYYYYYYYooK",
    ".KYYYYYYYYYYYYYYYYYYYooK", "..KYYYYYYYYYYYYYYYYYYooK", "..KYYYYYYYYYYYYYYYYYYooK",
    "...KYYYYYYYYYYYYYYYYYoK.", "....KYYYYYYYYYYYYYYooK..", "....KYYYYYYYYYYYYYYooK..",
    ".....KYYYYYYYYYYYYYooK..", ".....KYYYYYYYYYYYYYooK..", "......KYYYYYYYYYYYooK...",
    "......KYYYYYYYYYYYooK...", "......KYYYYYYYYYYYooK...", "......KKKKKKKKKKKKKKK...",
};

// '.' has no case of its own: it reaches the default, and so would a mistyped letter, which then
// shows up as a white hole.
QRgb ColourOf(char c)
{
    switch (c) {
    case 'K':
        return qRgb(0, 0, 0);
    case 'Y':
        return qRgb(255, 226, 32);
    case 'o':
        return qRgb(222, 160, 0);
    default:
        return qRgb(255, 255, 255);
    }
}

QImage fromMap(const char* const* rows, int width, int height)
{
    // RGB888 has no alpha channel; the ground is plain white until WithWhiteTransparent is
    // applied.
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, ColourOf(rows[y][x]));
    return image;
}

}  // namespace

// A scale other than 2 gets the small map, so 3 also yields 12 x 18.
QImage DrawMarker(int scale)
{
    if (scale == 2) return fromMap(Marker2x, 24, 36);
    return fromMap(Marker1x, 12, 18);
}

QImage WithWhiteTransparent(const QImage& whiteGround)
{
    // The conversion adds the alpha channel and works on a copy, leaving the caller's image as it
    // was.
    QImage out = whiteGround.convertToFormat(QImage::Format_ARGB32);
    // The mask drops alpha and compares colour alone. Pure white 0xffffff matches, while the
    // hand's yellow, 0xffe220, stays opaque. White inside a drawing would turn transparent too,
    // not just the ground around it.
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if ((out.pixel(x, y) & 0xffffff) == 0xffffff)
                out.setPixel(x, y, qRgba(255, 255, 255, 0));
    return out;
}

}  // namespace pictures

// Drawings of the pictures the windows show. Each function returns one
// finished image; main.cpp writes them out.
#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace pictures {

// The piano keyboard, 389 x 120 at scale 1, in grey levels only.
QImage DrawKeyboard(int scale);

// The pointing hand that follows the mouse over the keyboard, 12 x 18 at
// scale 1 or 24 x 36 at scale 2, on a pure white ground (white is its
// transparent colour).
QImage DrawMarker(int scale);

// The same picture with the white ground turned into real transparency.
QImage WithWhiteTransparent(const QImage& whiteGround);

// The program's emblem at size x size pixels, transparent around it. The
// 32-pixel one is drawn pixel by pixel in 16 colours, bigger ones smoothly.
QImage DrawEmblem(int size);

// The About box picture, 153 x 83 at scale 1, on white: the emblem and three
// lines of text in the given font family.
QImage DrawLogo(int scale, const QString& fontFamily);

// Writes a Windows icon file holding the given square images (PNG-coded).
bool WriteIco(const QString& path, const QList<QImage>& images);

}  // namespace pictures

#pragma once
// The pictures built into the program: the keyboard, the hand, the logo and
// the icon, each drawn twice as fine for screens that scale by 1.5 or more.
#include <QIcon>
#include <QImage>
#include <QString>

// A picture at the given pixel ratio: the @2x drawing on screens that scale
// by 1.5 or more, else the plain one.
QImage LoadPicture(const QString& name, qreal ratio);

// The picture with its ground (the colour of its bottom-left pixel) made
// see-through.
QImage WithTransparentGround(const QImage& picture);

// The program's icon, in every size it is drawn in.
QIcon ProgramIcon();

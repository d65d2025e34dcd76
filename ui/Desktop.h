#pragma once
// What the program asks of the desktop beyond Qt's reach (Desktop.cpp).

class QWidget;

// Keeps a secondary window off the taskbar, so that the program has one
// entry there, its main window's, while the window stays an ordinary one
// that can be raised above or lowered below the main window. (On X11 the
// window asks the window manager to skip the taskbar each time it is shown.)
void KeepOffTaskbar(QWidget* window);

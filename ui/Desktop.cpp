// What the program asks of the desktop beyond Qt's reach. The calls into a
// particular window system live here, and only here.
#include "Desktop.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef TONVELL_X11
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

#ifdef TONVELL_X11
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Adds _NET_WM_STATE_SKIP_TASKBAR to the state of a window that is about to
// be mapped; Qt keeps the states it finds there when it maps the window.
void SkipTaskbarX11(QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;

    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    bool present = false;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count; ++i) present = present || atoms[i] == skip;
    }
    std::free(reply);
    if (!present)
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1,
                            &skip);
    xcb_flush(connection);
}
#endif

// On Windows a window that has an owner gets no taskbar button. The owner
// is a window of its own that is never shown, so the window is not held
// above the main window and is not hidden along with it. Set before each
// show, which is when Qt hands the owner to Windows.
void OwnByHiddenWindow(QWidget* window)
{
    static QWindow* owner = nullptr;
    QWindow* handle = window->windowHandle();
    if (!handle) return;
    if (!owner) {
        owner = new QWindow();
        owner->create();
    }
    handle->setTransientParent(owner);
}

// Asks again each time the window is shown: a window manager drops a
// window's states when the window is hidden.
class TOffTaskbar : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            if (QGuiApplication::platformName() == QLatin1String("windows"))
                OwnByHiddenWindow(static_cast<QWidget*>(watched));
#ifdef TONVELL_X11
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                SkipTaskbarX11(static_cast<QWidget*>(watched));
#endif
        }
        return false;
    }
};

}  // namespace

void KeepOffTaskbar(QWidget* window)
{
    window->installEventFilter(new TOffTaskbar(window));
}

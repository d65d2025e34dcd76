// Small X11 jobs the shell test cannot do with xdotool:
//   xhelper close WINDOW   asks the window to close, as a window manager's
//                          close box does (WM_DELETE_WINDOW)
//   xhelper clipboard      prints the clipboard's text
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Sends a WM_PROTOCOLS message and leaves the closing to the program that owns the window; 0 means
// the request was sent, not that the window has closed.
int Close(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (!XSendEvent(display, window, False, NoEventMask, &event)) return 1;
    // XSendEvent only queues the request; this waits until the server has processed it.
    XSync(display, False);
    return 0;
}

// Has the clipboard's owner write its text as UTF-8 into a property of a window made here, then
// prints that property. Returns 1 on a refusal or when no answer comes in time.
int Clipboard(Display* display)
{
    // Never mapped: it is there to receive the answer and hold the property.
    const Window me = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "XHELPER_CLIP", False);
    XConvertSelection(display, clipboard, utf8, property, me, CurrentTime);
    XFlush(display);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        // Polled, because a blocking wait would outlast the deadline if the owner never answered.
        if (!XCheckTypedWindowEvent(display, me, SelectionNotify, &event)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // None is the answer when nobody owns the clipboard or the owner cannot supply UTF-8.
        if (event.xselection.property == None) return 1;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // The length is in 32-bit units, so 1 << 20 reads at most 4 MiB.
        if (XGetWindowProperty(display, me, property, 0, 1 << 20, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success)
            return 1;
        if (data) {
            std::fwrite(data, 1, count, stdout);
            XFree(data);
        }
        return 0;
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: xhelper close WINDOW | clipboard\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xhelper: cannot open the display\n");
        return 2;
    }
    int rc = 2;
    // Base 0 takes WINDOW in decimal or as 0x hexadecimal. Arguments that fit neither job leave rc
    // at 2.
    if (std::strcmp(argv[1], "close") == 0 && argc == 3)
        rc = Close(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    else if (std::strcmp(argv[1], "clipboard") == 0)
        rc = Clipboard(display);
    XCloseDisplay(display);
    return rc;
}

// Reading a window's property, for the X11 display and the window manager's
// part alike.
#pragma once

#include <X11/Xlib.h>

namespace harness {

// Calls use(data, format, count) with the window's property of this name
// and type, if it has one (32-bit items come as longs, as Xlib gives them).
template <typename Use>
void with_property(::Display* display, Window window, const char* name, Atom type, long length,
                   Use use)
{
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, length, False,
                           type, &actual_type, &format, &count, &after, &data) == Success &&
        data) {
        use(data, format, count);
        XFree(data);
    }
}

}  // namespace harness

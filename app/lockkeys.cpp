#include "app/lockkeys.h"

#include <QGuiApplication>

// The X headers define macros (None, Bool, Status, ...) that clash with Qt's
// names, so they come after every Qt header and stay in this file.
#include <X11/XKBlib.h>

namespace {

bool ReadIndicator(Display* display, Atom atom, bool& on)
{
    if (atom == 0)
        return false;
    Bool state = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
        return false;
    on = state != False;
    return true;
}

}  // namespace

bool ReadLockKeys(lockKeys& keys)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    // The names are looked up once; the display stays for the whole run.
    static const Atom caps = XInternAtom(display, "Caps Lock", True);
    static const Atom num = XInternAtom(display, "Num Lock", True);
    static const Atom scroll = XInternAtom(display, "Scroll Lock", True);
    lockKeys read;
    if (!ReadIndicator(display, caps, read.bCaps) || !ReadIndicator(display, num, read.bNum)
        || !ReadIndicator(display, scroll, read.bScroll))
        return false;
    keys = read;
    return true;
}

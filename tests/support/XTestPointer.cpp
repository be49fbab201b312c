/*
 * Sends fake pointer and key events to the X server over one private connection, opened at first
 * use and shared by every function here. Without a display or the XTest extension that connection
 * stays null and each call does nothing. Requests may wait in Xlib's buffer, so a caller that
 * depends on their effect calls sync afterwards.
 */
#include "support/XTestPointer.h"

#if defined(__linux__)
 #include <X11/XKBlib.h>
 #include <X11/Xlib.h>
 #include <X11/extensions/XTest.h>
 #include <X11/keysym.h>
#endif

namespace qx::test::xtest
{

#if defined(__linux__)
namespace
{
struct Connection
{
    Connection()
    {
        display = XOpenDisplay (nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        // A display without XTest is closed and treated as no display, so one null check covers
        // both cases.
        if (display != nullptr && ! XTestQueryExtension (display, &event, &error, &major, &minor))
        {
            XCloseDisplay (display);
            display = nullptr;
        }
    }

    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display = nullptr;
    // One bit per button held down through setButton; button 1 is bit value 2.
    unsigned pressed = 0;
};

Connection& connection()
{
    static Connection c;
    return c;
}
} // namespace

bool isAvailable() { return connection().display != nullptr; }

void movePointer (int x, int y)
{
    if (auto* d = connection().display)
        XTestFakeMotionEvent (d, -1, x, y, CurrentTime);
}

void setButton (unsigned button, bool down)
{
    auto& c = connection();
    const auto bit = 1u << button;
    // Sends only a change of state: a second press of button 1 finds its bit set and is dropped,
    // as is a release of a button that is not down.
    if (c.display != nullptr && ((c.pressed & bit) != 0) != down)
    {
        XTestFakeButtonEvent (c.display, button, down ? True : False, CurrentTime);
        c.pressed ^= bit;
    }
}

void wheelNotch (bool up)
{
    if (auto* d = connection().display)
    {
        // X reports a wheel notch as a press and release of button 4 (up) or 5 (down), so nothing
        // stays held and the pressed bits are left alone.
        XTestFakeButtonEvent (d, up ? 4 : 5, True, CurrentTime);
        XTestFakeButtonEvent (d, up ? 4 : 5, False, CurrentTime);
    }
}

void releaseButtons()
{
    for (unsigned b = 1; b <= 3; ++b)
        setButton (b, false);
}

void sync()
{
    // False keeps events already queued on this connection instead of discarding them.
    if (auto* d = connection().display)
        XSync (d, False);
}

static void typeSymbol (Display* d, KeySym sym)
{
    // Keycode 0 means that no key of the current layout gives this symbol, so nothing is typed for
    // it.
    const auto code = XKeysymToKeycode (d, sym);
    if (code == 0)
        return;

    // A symbol on the key's second level (capitals, "@") needs Shift held.
    const auto shifted = XkbKeycodeToKeysym (d, code, 0, 0) != sym && XkbKeycodeToKeysym (d, code, 0, 1) == sym;
    const auto shift = XKeysymToKeycode (d, XK_Shift_L);

    // Shift must enclose the key: on a US layout "A" is level 1 of the "a" key, so it goes out as
    // Shift down, key down, key up, Shift up.
    if (shifted)
        XTestFakeKeyEvent (d, shift, True, CurrentTime);
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent (d, shift, False, CurrentTime);
}

void pressKey (unsigned long keySym)
{
    if (auto* d = connection().display)
        typeSymbol (d, (KeySym) keySym);
}

void typeText (const char* text)
{
    if (auto* d = connection().display)
        for (auto* c = text; *c != 0; ++c)
            typeSymbol (d, (KeySym) (unsigned char) *c); // Latin-1 symbols are their own codes
}
#else
bool isAvailable() { return false; }
void movePointer (int, int) {}
void setButton (unsigned, bool) {}
void wheelNotch (bool) {}
void releaseButtons() {}
void sync() {}
void pressKey (unsigned long) {}
void typeText (const char*) {}
#endif

} // namespace qx::test::xtest

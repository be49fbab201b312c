#pragma once

namespace qx::test::xtest
{

/** The X server's own pointer and keyboard, moved and pressed through the XTest extension on a
    connection of this process's own (kept apart so Xlib's macros stay out of the framework's
    headers). Keys go where the server sends them: to the focused window, or to the window under
    the pointer when that lies inside the focused one. */
bool isAvailable();
void movePointer (int screenX, int screenY);
void setButton (unsigned button, bool down); // 1 left, 2 middle, 3 right; only changes are sent
void wheelNotch (bool up);
void releaseButtons();

/** Presses and releases one key, by its X key symbol (0xff0d Return, 0x20 space, 0xff09 Tab). */
void pressKey (unsigned long keySym);

/** Types printable ASCII text, a key press and release per character (with Shift where needed). */
void typeText (const char* text);

/** Waits until the server has handled every request sent so far. */
void sync();

} // namespace qx::test::xtest

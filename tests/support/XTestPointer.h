#pragma once

namespace qx::test::xtest
{

/** The X server's own pointer, moved and pressed through the XTest extension on a connection of
    this process's own (kept apart so Xlib's macros stay out of the framework's headers). */
bool isAvailable();
void movePointer (int screenX, int screenY);
void setButton (unsigned button, bool down); // 1 left, 2 middle, 3 right; only changes are sent
void wheelNotch (bool up);
void releaseButtons();

/** Waits until the server has handled every request sent so far. */
void sync();

} // namespace qx::test::xtest

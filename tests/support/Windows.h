#pragma once

namespace qx::test
{

/** Lets a test put real windows on the private X display. The display has no window manager, so
    the framework asks for properties whose atoms nobody created; a test program (unlike the
    standalone program) has no X error handler, and Xlib's default one would end the process. */
void tolerateBareXDisplay();

/** Whether windows can be shown (an X display is there). */
bool hasDisplay();

} // namespace qx::test

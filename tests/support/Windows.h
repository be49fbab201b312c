#pragma once

namespace qx::test
{

/** Lets a test put real windows on the private X display. The display has no window manager, so
    the framework asks for properties whose atoms nobody created; a test program (unlike the
    standalone program) has no X error handler, and Xlib's default one would end the process. */
void tolerateBareXDisplay();

/** Whether windows can be shown (an X display is there). */
bool hasDisplay();

/** While one lives, this process alone shows test windows on its X display. Tests running side
    by side on one display would otherwise take the X focus from each other, and with it the
    keyboard focus, and clicks that a focus change lands in the middle of. Holders in one process
    share the turn; the turn ends with the process at the latest. */
class DisplayTurn
{
public:
    DisplayTurn();
    ~DisplayTurn();

    DisplayTurn (const DisplayTurn&) = delete;
    DisplayTurn& operator= (const DisplayTurn&) = delete;
};

} // namespace qx::test

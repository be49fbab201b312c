// Another program's text field for the keyboard focus tests, in a process of its own and without
// JUCE: a plain Xlib window that takes the keyboard focus once mapped, as a window manager gives
// it to a window the user clicks, and writes to a log file what happens to it:
//   ready           the window is mapped and has the focus
//   focus-in        the focus came (back) to it
//   focus-out       the focus went to another window
//   text <text>     everything typed into it so far, after each key
// usage: x-text-field <log file> <x> <y> <width> <height> [seconds to live]

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/select.h>

namespace
{
FILE* logFile = nullptr;

void note (const std::string& line)
{
    std::fprintf (logFile, "%s\n", line.c_str());
    std::fflush (logFile);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf (stderr, "usage: %s <log file> <x> <y> <width> <height> [seconds]\n", argv[0]);
        return 2;
    }

    logFile = std::fopen (argv[1], "w");
    if (logFile == nullptr)
        return 2;

    const int x = std::atoi (argv[2]), y = std::atoi (argv[3]);
    const auto width = (unsigned) std::atoi (argv[4]), height = (unsigned) std::atoi (argv[5]);
    const auto deadline = std::time (nullptr) + (argc > 6 ? std::atoi (argv[6]) : 60);

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        note ("no-display");
        return 1;
    }

    XSetWindowAttributes attributes {};
    attributes.background_pixel = 0xf0f0f0;
    attributes.event_mask = KeyPressMask | FocusChangeMask | StructureNotifyMask;
    const auto window = XCreateWindow (display, DefaultRootWindow (display), x, y, width, height, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XMapRaised (display, window);

    for (;;)
    {
        XEvent event;
        XNextEvent (display, &event);
        if (event.type == MapNotify)
            break;
    }

    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    XSync (display, False);
    note ("ready");

    std::string text;
    const int connection = ConnectionNumber (display);

    while (std::time (nullptr) < deadline)
    {
        if (XPending (display) == 0)
        {
            fd_set fds;
            FD_ZERO (&fds);
            FD_SET (connection, &fds);
            timeval wait { 0, 100000 };
            select (connection + 1, &fds, nullptr, nullptr, &wait);
            continue;
        }

        XEvent event;
        XNextEvent (display, &event);

        if (event.type == FocusIn)
            note ("focus-in");
        else if (event.type == FocusOut)
            note ("focus-out");
        else if (event.type == KeyPress)
        {
            char typed[32] = {};
            KeySym sym = NoSymbol;
            const auto length = XLookupString (&event.xkey, typed, sizeof (typed) - 1, &sym, nullptr);
            if (length > 0)
            {
                text.append (typed, (size_t) length);
                note ("text " + text);
            }
        }
    }

    XDestroyWindow (display, window);
    XCloseDisplay (display);
    std::fclose (logFile);
    return 0;
}

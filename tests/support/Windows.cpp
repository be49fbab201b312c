/*
 * Readies a test process for X windows: one function replaces Xlib's process-ending error handler,
 * the other only looks for a non-empty DISPLAY, without connecting.
 */
#include "support/Windows.h"

#include <cstdlib>

#if defined(__linux__)
 #include <X11/Xlib.h>
#endif

namespace qx::test
{

void tolerateBareXDisplay()
{
#if defined(__linux__)
    // The static initialiser installs the handler once, however often this is called.
    static const auto installed = []
    {
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        return true;
    }();
    (void) installed;
#endif
}

bool hasDisplay()
{
#if defined(__linux__)
    const auto* name = std::getenv ("DISPLAY");
    return name != nullptr && *name != 0;
#else
    return true;
#endif
}

} // namespace qx::test

// The framework's X types (its window system) are needed here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/seams/HostXErrors.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qx
{

namespace
{
XErrorHandler hostHandler = nullptr;
bool installed = false;

int onXError (::Display* display, XErrorEvent* error)
{
    // Never a question about the display: the handler may run while the framework is tearing it down.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem != nullptr && display == windowSystem->getDisplay())
        return 0;

    return hostHandler != nullptr ? hostHandler (display, error) : 0;
}

// The module unloaded: the host's handler again, unless someone has put another in place since.
struct RestoreOnUnload
{
    ~RestoreOnUnload()
    {
        if (! installed)
            return;

        if (auto replaced = XSetErrorHandler (hostHandler); replaced != onXError)
            XSetErrorHandler (replaced);
    }
};

RestoreOnUnload restoreOnUnload;
} // namespace

void keepFrameworkXErrorsFromTheHost()
{
    if (juce::JUCEApplicationBase::isStandaloneApp())
        return;

    // A host that put a handler of its own in place since is passed its errors from now on.
    if (auto current = XSetErrorHandler (onXError); current != onXError)
        hostHandler = current;

    installed = true;
}

} // namespace qx

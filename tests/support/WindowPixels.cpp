// The framework's X types (its window system) are needed here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/WindowPixels.h"

#include "support/MessageLoop.h"
#include "support/XWindowImage.h"

namespace qx::test
{

// Returns an empty image when there is no X display or the component has no peer, which is the
// case until it is on a window.
juce::Image pixelsOnScreen (juce::Component& c, int scale)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* peer = c.getPeer();
    if (display == nullptr || peer == nullptr)
        return {};

    // The bounds become window coordinates first, then device pixels: a 100 by 20 component at
    // (10, 5) with scale 2 reads the area (20, 10, 200, 40).
    const auto area = peer->getComponent().getLocalArea (&c, c.getLocalBounds()) * scale;
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    return xWindowImage (display, (unsigned long) peer->getNativeHandle(), area);
}

void waitForWindowImageRead (juce::ComponentPeer& peer)
{
    auto& windowSystem = *juce::XWindowSystem::getInstance();
    const auto window = (::Window) peer.getNativeHandle();

    // Each poll takes in finished paints before it looks at the count, since the count only falls
    // as those are processed.
    runMessageLoopUntil ([&]
                         {
                             windowSystem.processPendingPaintsForWindow (window);
                             return windowSystem.getNumPaintsPendingForWindow (window) == 0;
                         },
                         2000);
}

void drawWindowNow (juce::ComponentPeer& peer)
{
    // The wait comes first because the peer cannot draw again while its last image is still
    // pending.
    waitForWindowImageRead (peer);
    peer.performAnyPendingRepaintsNow();
}

} // namespace qx::test

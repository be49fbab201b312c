#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qx::test
{

/** What the X server shows of a component, at its window's device pixels (scale of them to one
    of the component's). */
juce::Image pixelsOnScreen (juce::Component& component, int scale);

/** Waits until the server has read the window's last image, so that the window can draw again. */
void waitForWindowImageRead (juce::ComponentPeer& peer);

/** Everything the window waits to draw, drawn now, once the server has read its last image. */
void drawWindowNow (juce::ComponentPeer& peer);

} // namespace qx::test

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qx::test
{

/** What the X server shows in an area of a window (its own pixels), read over a connection of
    the caller's (an Xlib Display*); an empty image when it cannot be read. */
juce::Image xWindowImage (void* display, unsigned long window, juce::Rectangle<int> area);

} // namespace qx::test

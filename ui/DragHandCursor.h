#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The closed hand shown over what drags a file out of the window. Drawn here rather than taken
    from the framework: JUCE 7's X11 build decodes its own hand from a GIF with an out-of-bounds
    read, which the sanitiser builds stop at. Message thread. */
juce::MouseCursor dragHandCursor();

/** Its picture: 32 px for 16 logical ones, hot spot at (8, 7). */
juce::Image dragHandCursorImage();

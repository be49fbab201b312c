#pragma once

#include <juce_graphics/juce_graphics.h>

/** Weight of a sans font; semiBold and bold draw alike (the Bold face). */
enum FontWeight : int
{
    regular = 0,
    medium = 1,
    semiBold = 2,
    bold = 3
};

/** Space Grotesk of the weight, with height size in pixels; the only source of sans fonts. */
juce::Font getSansFont (float size, FontWeight weight = regular);

/** IBM Plex Mono, SemiBold or Regular, with height size in pixels; the only source of mono fonts. */
juce::Font getMonoFont (float size, bool semiBold = false);

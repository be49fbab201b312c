#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** The desktop's scale as its font resolution says (the X resources' Xft.dpi on Linux), rounded
    as the framework rounds a screen's resolution: 1 for 96 dpi, 2 for 144 to 239 dpi, and so on.
    1 when no resolution is set or it cannot be read. */
int desktopScaleFromFontResolution (double dpi);

/** The scale the framework misses for the standalone program's windows: on Linux, JUCE 7 takes
    the scale from XSETTINGS (as GNOME sets it) or the screen's physical size and never from
    Xft.dpi, which other desktops set alone; returns the Xft.dpi scale when the framework found
    none (its main display at 1) and the X resources ask for more, else 1. On Windows the
    framework reads the system's scale itself: always 1. Message thread. */
int missingDesktopScale();

} // namespace qx

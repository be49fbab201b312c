#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** A time as the screens show it: minutes, a colon and two-digit seconds, the minutes not padded
    ("0:00", "12:30"). Callers bound their own values first; a negative count reads as 0:00. */
juce::String minutesAndSeconds (juce::int64 wholeSeconds);

} // namespace qx

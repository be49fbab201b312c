/*
 * Formats a count of seconds as text: 75 gives 1:15, 3600 gives 60:00.
 */
#include "ui/TimeText.h"

namespace qx
{

juce::String minutesAndSeconds (juce::int64 wholeSeconds)
{
    const auto s = juce::jmax ((juce::int64) 0, wholeSeconds);
    return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
}

} // namespace qx

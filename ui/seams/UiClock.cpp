/*
 * Gives the screens their time from one replaceable function, falling back to JUCE's
 * high-resolution millisecond counter while it is empty.
 */
#include "ui/seams/UiClock.h"

#include <juce_core/juce_core.h>

namespace qx
{

static UiClock& installedClock()
{
    static UiClock clock;
    return clock;
}

void setUiClock (UiClock clock)
{
    installedClock() = std::move (clock);
}

double uiNowMs()
{
    if (auto& clock = installedClock())
        return clock();

    return juce::Time::getMillisecondCounterHiRes();
}

} // namespace qx

#pragma once

#include <functional>

namespace qx
{

/** Milliseconds on a steady clock, for what the screens show over time (running times, eased
    progress, blinking). Message thread. */
double uiNowMs();

/** Replaces the clock (tests step it by hand); an empty function puts the steady clock back. */
using UiClock = std::function<double()>;
void setUiClock (UiClock clock);

} // namespace qx

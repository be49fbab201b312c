#pragma once

#include <functional>

namespace qx::test
{

/** Runs the message loop of the calling (message) thread until the condition holds or the time
    is up; returns whether the condition held. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Runs the message loop for a while, for checking that nothing more arrives. */
void runMessageLoopFor (int milliseconds);

} // namespace qx::test

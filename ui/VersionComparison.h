#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** The text trimmed of white space, without one leading "v" or "V". */
juce::String stripVersionPrefix (const juce::String& version);

/** Compares dotted versions part by part as numbers: -1 when a is older, 1 when newer, else 0.
    A missing part or one without leading digits counts 0. Pure; any thread. */
int compareVersions (const juce::String& a, const juce::String& b);

} // namespace qx

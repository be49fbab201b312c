#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** What the support report says of the system beyond its name: the distribution (or Windows
    edition) and the kernel, as support needs them to reproduce a fault. */
struct SystemVersion
{
    juce::String distribution;
    juce::String kernel;
};

/** The running system's version; one platform file each. Empty parts when the system won't say. */
SystemVersion currentSystemVersion();

/** The distribution's name in an os-release file: PRETTY_NAME, else NAME and VERSION_ID; the
    shell quoting of the values removed. */
juce::String distributionFromOsRelease (const juce::String& osRelease);

} // namespace qx

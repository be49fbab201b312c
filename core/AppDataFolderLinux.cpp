#include "core/AppDataFolder.h"

namespace qx
{

juce::File applicationDataFolder()
{
    // The rule ignores a relative value; "~" is not expanded by it either.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (configHome.startsWithChar ('/'))
        return juce::File (configHome);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}

} // namespace qx

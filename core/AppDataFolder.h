#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** The user's application-data folder, under which config.json and the log live: the roaming
    application-data folder on Windows; on Linux the XDG base-directory rule, which the framework
    does not follow ($XDG_CONFIG_HOME when it is set to an absolute path, else ~/.config). */
juce::File applicationDataFolder();

} // namespace qx

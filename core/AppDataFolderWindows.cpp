/*
 * Asks JUCE for the roaming application-data folder, with no fallback.
 */
#include "core/AppDataFolder.h"

namespace qx
{

juce::File applicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

} // namespace qx

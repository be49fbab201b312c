#include "service/ApiResults.h"

namespace qx
{

juce::String offlineText()
{
    return juce::String::fromUTF8 (u8"No internet connection — check your network and try again");
}

juce::String sessionExpiredText()
{
    return juce::String::fromUTF8 (u8"Session expired — please sign in again");
}

juce::String historyTitle (const ConversionHistoryItem& item)
{
    const auto mode = item.historyMode == 1 ? "Arrangement" : item.historyMode == 2 ? "Extraction"
                                                                                     : "Solo";
    return item.appName.replace ("morv", "") + " - " + mode;
}

} // namespace qx

/*
 * Turns values of the service's result records into user texts and yes-or-no decisions. The
 * functions keep no state, so a call's order does not matter.
 */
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

bool isSendableToken (const juce::String& token)
{
    if (token.isEmpty())
        return false;

    for (auto p = token.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // Refuses 0x00 to 0x1f and 0x7f to 0x9f, so a tab fails and a space (0x20) passes.
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return false;
    }

    return true;
}

bool generationMayFinishLater (const GenerateResult& result)
{
    // Looks at the status alone: a 200 also gives false, so ok has to be checked first.
    switch (result.status)
    {
        case 0:
        case 202:
        case 408:
        case 409:
        case 423:
        case 425:
        case 429:
        case 502:
        case 503:
        case 504:
            return true;
        default:
            return false;
    }
}

juce::String historyTitle (const ConversionHistoryItem& item)
{
    const auto mode = item.historyMode == 1 ? "Arrangement" : item.historyMode == 2 ? "Extraction"
                                                                                     : "Solo";
    // "morvpiano" with mode 1 gives "piano - Arrangement"; modes other than 1 and 2 read as Solo.
    return item.appName.replace ("morv", "") + " - " + mode;
}

} // namespace qx

/*
 * Pins the wording shown to users: history row titles and two shared messages.
 */
#include "service/ApiResults.h"

#include <gtest/gtest.h>

TEST (ApiResults, TitlesAHistoryRowByInstrumentAndMode)
{
    // Titles drop "morv" from the app name, both times in "morvmorv", which leaves nothing before
    // the dash. Mode 7 has no title of its own and gets Solo, like 0.
    const std::tuple<const char*, int, const char*> cases[] = {
        { "pianomorv", 1, "piano - Arrangement" },
        { "bandmorv", 0, "band - Solo" },
        { "guitarmorv", 2, "guitar - Extraction" },
        { "bassmorv", 7, "bass - Solo" },
        { "morvmorv", 0, " - Solo" },
        { "", 1, " - Arrangement" },
    };

    for (const auto& [app, mode, title] : cases)
    {
        qx::ConversionHistoryItem item;
        item.appName = app;
        item.historyMode = mode;
        EXPECT_EQ (qx::historyTitle (item), title) << app << " " << mode;
    }
}

TEST (ApiResults, SharedTextsAreNeverReworded)
{
    EXPECT_EQ (qx::offlineText(), juce::String::fromUTF8 (u8"No internet connection — check your network and try again"));
    EXPECT_EQ (qx::sessionExpiredText(), juce::String::fromUTF8 (u8"Session expired — please sign in again"));
}

/*
 * Checks how conversion options are read from JSON and written back, and how app names are looked
 * up in the instrument catalogue. Reading never fails: a value that is missing, unknown or of the
 * wrong type gives way to a default, and the mode is then fitted to the app. Writing uses a fixed
 * key order and leaves the `youtubeUrl` key out, so a restored object has an empty link. The broad
 * cases are tables, with one trace per row to name the row that fails.
 */
#include <gtest/gtest.h>

#include "core/ConversionOptions.h"

using qx::ConversionOptions;

namespace
{
struct FromJsonCase
{
    const char* name;
    const char* json;
    const char* appName;
    qx::Mode mode;
    const char* difficulty;
    const char* guitar;
    qx::InputMode inputMode;
};

// Text that is not a JSON object gives the defaults in every field. Names match by exact case, so
// "PianoMorv" and "Electric" fall back. The mode depends on the app that results, not on the one
// asked for: "kazoo" first becomes "bandmorv", which only allows solo, so its "arrangement" is
// dropped. "drummorv" keeps "extraction" but turns "arrangement" into solo, while "pianomorv"
// keeps "arrangement". A mode given as the number 2 is not converted and counts as unknown.
const FromJsonCase fromJsonCases[] {
    { "empty text", "", "bandmorv", qx::solo, "complete", "acoustic", qx::drop },
    { "array", "[1, 2]", "bandmorv", qx::solo, "complete", "acoustic", qx::drop },
    { "not json", "appName=pianomorv", "bandmorv", qx::solo, "complete", "acoustic", qx::drop },
    { "number", "42", "bandmorv", qx::solo, "complete", "acoustic", qx::drop },
    { "full object",
      R"({"appName":"guitarmorv","mode":"extraction","arrangedDifficulty":"simplified","guitarType":"electric","inputMode":"youtube"})",
      "guitarmorv", qx::extraction, "simplified", "electric", qx::youtube },
    { "app in other case", R"({"appName":"PianoMorv"})", "bandmorv", qx::solo, "complete", "acoustic", qx::drop },
    { "drums arranged become solo", R"({"appName":"drummorv","mode":"arrangement"})", "drummorv", qx::solo, "complete", "acoustic", qx::drop },
    { "drums extracted stay", R"({"appName":"drummorv","mode":"extraction"})", "drummorv", qx::extraction, "complete", "acoustic", qx::drop },
    { "band always solo", R"({"appName":"bandmorv","mode":"extraction"})", "bandmorv", qx::solo, "complete", "acoustic", qx::drop },
    { "unknown app falls back to band, so solo", R"({"appName":"kazoo","mode":"arrangement"})", "bandmorv", qx::solo, "complete", "acoustic", qx::drop },
    { "mode as number", R"({"appName":"pianomorv","mode":2})", "pianomorv", qx::solo, "complete", "acoustic", qx::drop },
    { "piano arranged", R"({"appName":"pianomorv","mode":"arrangement"})", "pianomorv", qx::arrangement, "complete", "acoustic", qx::drop },
    { "unknown difficulty", R"({"appName":"pianomorv","arrangedDifficulty":"hard"})", "pianomorv", qx::solo, "complete", "acoustic", qx::drop },
    { "guitar type capitalised", R"({"appName":"guitarmorv","guitarType":"Electric"})", "guitarmorv", qx::solo, "complete", "acoustic", qx::drop },
    { "capture input", R"({"inputMode":"capture"})", "bandmorv", qx::solo, "complete", "acoustic", qx::capture },
    { "unknown input", R"({"inputMode":"microphone"})", "bandmorv", qx::solo, "complete", "acoustic", qx::drop },
};
} // namespace

TEST (ConversionOptions, FromJsonValidatesEveryField)
{
    for (const auto& c : fromJsonCases)
    {
        SCOPED_TRACE (c.name);
        const auto options = ConversionOptions::fromJson (c.json);
        EXPECT_EQ (options.appName, juce::String (c.appName));
        EXPECT_EQ (options.mode, c.mode);
        EXPECT_EQ (options.arrangedDifficulty, juce::String (c.difficulty));
        EXPECT_EQ (options.guitarType, juce::String (c.guitar));
        EXPECT_EQ (options.inputMode, c.inputMode);
        EXPECT_TRUE (options.youtubeUrl.isEmpty());
    }
}

// Each field is set to something other than its default, so one lost on the way would come back as
// the default and show. The app has to be one that allows arrangement: with "bandmorv" or
// "drummorv" the mode would return as solo even if it had been written correctly.
TEST (ConversionOptions, JsonRoundTripKeepsEverythingButTheLink)
{
    ConversionOptions options;
    options.appName = "violinmorv";
    options.mode = qx::arrangement;
    options.arrangedDifficulty = "simplified";
    options.guitarType = "electric";
    options.youtubeUrl = "https://youtu.be/dQw4w9WgXcQ";
    options.inputMode = qx::capture;

    const auto restored = ConversionOptions::fromJson (options.toJson());
    EXPECT_EQ (restored.appName, "violinmorv");
    EXPECT_EQ (restored.mode, qx::arrangement);
    EXPECT_EQ (restored.arrangedDifficulty, "simplified");
    EXPECT_EQ (restored.guitarType, "electric");
    EXPECT_EQ (restored.inputMode, qx::capture);
    EXPECT_EQ (restored.youtubeUrl, "");
}

TEST (ConversionOptions, ToJsonWritesTheKeysInOrderAndNeverTheLink)
{
    ConversionOptions options;
    options.youtubeUrl = "https://youtu.be/x";
    // Numbers without a text of their own are written as the defaults, 7 as solo and -1 as drop,
    // so the result holds only words that `fromJson` accepts.
    options.mode = static_cast<qx::Mode> (7);
    options.inputMode = static_cast<qx::InputMode> (-1);
    const auto json = options.toJson();

    EXPECT_FALSE (json.contains ("youtube.be"));
    EXPECT_FALSE (json.contains ("youtubeUrl"));
    EXPECT_TRUE (json.contains ("\"mode\": \"solo\""));
    EXPECT_TRUE (json.contains ("\"inputMode\": \"drop\""));

    const auto positions = std::vector<int> { json.indexOf ("\"appName\""), json.indexOf ("\"mode\""),
                                              json.indexOf ("\"arrangedDifficulty\""), json.indexOf ("\"guitarType\""),
                                              json.indexOf ("\"inputMode\"") };
    EXPECT_TRUE (std::is_sorted (positions.begin(), positions.end()));
    // `indexOf` gives -1 for a missing key. A missing later key already breaks the order after a
    // position of 0 or more, but a missing first key would still look sorted, so this check is
    // what proves that all five are there.
    EXPECT_GE (positions.front(), 0);
    EXPECT_TRUE (json.containsChar ('\n'));
}

TEST (InstrumentCatalogue, LooksUpSlugsNamesAndPrograms)
{
    // An ASSERT, because the test must not go on to read entry 10 of a shorter catalogue.
    ASSERT_EQ (qx::instrumentCatalogue.size(), 11u);
    EXPECT_STREQ (qx::instrumentCatalogue[0].appName, "bandmorv");
    EXPECT_STREQ (qx::instrumentCatalogue[10].appName, "organmorv");

    struct Row { const char* app; const char* slug; const char* name; int program; };
    // The last three rows are not in the catalogue: the slug becomes "midi", the name is handed
    // back as given and the program is 0. Case matters here too, so "Pianomorv" is unknown. A
    // program of 0 therefore does not single out the piano, as drums and unknown apps share it,
    // while -1 belongs to the full band.
    const Row rows[] {
        { "bandmorv", "band", "Full band (multi-instrument)", -1 },
        { "pianomorv", "piano", "Piano", 0 },
        { "guitarmorv", "guitar", "Guitar", 25 },
        { "bassmorv", "bass", "Bass", 33 },
        { "drummorv", "drums", "Drums", 0 },
        { "violinmorv", "violin", "Violin", 40 },
        { "saxmorv", "sax", "Saxophone", 65 },
        { "singmorv", "vocals", "Vocals", 52 },
        { "flutemorv", "flute", "Flute", 73 },
        { "trumpetmorv", "trumpet", "Trumpet", 56 },
        { "organmorv", "organ", "Organ", 19 },
        { "", "midi", "", 0 },
        { "Pianomorv", "midi", "Pianomorv", 0 },
        { "kazoomorv", "midi", "kazoomorv", 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.app);
        EXPECT_EQ (qx::slugForApp (row.app), juce::String (row.slug));
        EXPECT_EQ (qx::displayNameForApp (row.app), juce::String (row.name));
        EXPECT_EQ (qx::gmProgramForApp (row.app), row.program);
    }
}

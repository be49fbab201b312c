/*
 * Loads small MIDI files into a ResultPlayer on a real PlaybackEngine and checks what the player
 * says it holds, and whether the engine plays, after good, refused and cleared loads. The fixture
 * prepares the engine and waits for a generated sound font before any song is loaded. Songs differ
 * only in length, so the engine's duration tells which one it has. A refused result empties the
 * player, while a refused past job leaves the earlier song in place.
 */
#include <gtest/gtest.h>

#include "core/ResultPlayer.h"
#include "support/MessageLoop.h"
#include "support/MidiFiles.h"
#include "support/SoundFontWriter.h"

using qx::test::SoundFontWriter;
using qx::test::TestNote;
using Holding = qx::ResultPlayer::Holding;

namespace
{
struct ResultPlayerTest : ::testing::Test
{
    juce::File folder;
    qx::PlaybackEngine engine;
    // Holds on to the engine, so it must be declared after it: members are built in this order and
    // destroyed in reverse.
    qx::ResultPlayer player { engine };
    int changes = 0;

    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qx-result-player", "", false);
        ASSERT_TRUE (folder.createDirectory());

        SoundFontWriter writer;
        const auto sample = writer.addSample ("sine", SoundFontWriter::sine (4800, 48), 48000, 60, 0, 0, 4800);
        writer.addSimplePreset ("piano", 0, 0, sample, {});
        const auto bytes = writer.build();
        const auto font = folder.getChildFile ("sine.sf2");
        ASSERT_TRUE (font.replaceWithData (bytes.getData(), bytes.getSize()));

        engine.prepare (48000.0, 512);
        engine.startSoundFontLoad (font.getFullPathName());
        // startSoundFontLoad returns before the font is ready, so the loop runs until the engine
        // reports it. If this fails in SetUp, the test body is not run.
        ASSERT_TRUE (qx::test::runMessageLoopUntil ([this] { return engine.soundFontLoaded.load(); }, 10000));

        // Set last, so nothing that happens while the fixture is prepared is counted.
        player.onChanged = [this] { ++changes; };
    }

    void TearDown() override { folder.deleteRecursively(); }

    /** A song of one note lasting the given seconds, so that each song is told by its length. */
    juce::File song (const juce::String& name, double seconds)
    {
        const auto file = folder.getChildFile (name + ".mid");
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE (qx::test::writeMidiFile (file, { TestNote { 0.0, seconds, 60 } }));
        return file;
    }

    static qx::ConversionHistoryItem pastJob (const juce::String& id)
    {
        qx::ConversionHistoryItem item;
        item.id = id;
        item.title = "Past " + id;
        item.appName = "guitarmorv";
        return item;
    }
};
} // namespace

TEST_F (ResultPlayerTest, AResultTheEngineRefusesPlaysNothingRatherThanTheSongBefore)
{
    struct Case
    {
        const char* what;
        // Takes the fixture because the file has to be made in that test's own folder, which does
        // not exist yet when the type is defined.
        std::function<juce::File (ResultPlayerTest&)> write;
    };

    // Three ways to be refused: a valid MIDI file with a controller event but no note, a file that
    // is not MIDI, and a path where no file was ever written.
    const std::vector<Case> cases {
        { "no notes", [] (ResultPlayerTest& t)
          {
              const auto file = t.folder.getChildFile ("empty.mid");
              EXPECT_TRUE (qx::test::writeMidiFile (file, std::vector<juce::MidiMessage> { juce::MidiMessage::controllerEvent (1, 7, 100) }));
              return file;
          } },
        { "unreadable", [] (ResultPlayerTest& t)
          {
              const auto file = t.folder.getChildFile ("garbage.mid");
              EXPECT_TRUE (file.replaceWithText ("not a MIDI file"));
              return file;
          } },
        { "missing", [] (ResultPlayerTest& t) { return t.folder.getChildFile ("missing.mid"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case first has a good song playing, so there is something the refused load has to
        // stop. It is loaded as not quantized, and the refused one asks for quantized, so a flag
        // taken over too early would show.
        ASSERT_TRUE (player.loadResult (song ("previous", 3.0), "pianomorv", false));
        ASSERT_TRUE (player.play());
        ASSERT_TRUE (engine.playing.load());

        EXPECT_FALSE (player.loadResult (c.write (*this), "pianomorv", true));
        EXPECT_EQ (player.getHolding(), Holding::refused);
        EXPECT_FALSE (player.isQuantized()) << "a refused variant is not said to play";
        EXPECT_FALSE (engine.playing.load()) << "the previous song stops";

        // play itself must say no: a true here, or a playing engine, would mean the earlier song
        // is heard as if it were the new result.
        EXPECT_FALSE (player.play());
        EXPECT_FALSE (engine.playing.load()) << "the previous song does not play under the new name";
    }
}

TEST_F (ResultPlayerTest, APastJobIsHeldByNameUntilTheResultComesBack)
{
    const auto result = song ("result", 2.0);
    ASSERT_TRUE (player.loadResult (result, "pianomorv", false));
    EXPECT_EQ (player.getHolding(), Holding::result);

    const auto changesBefore = changes;
    ASSERT_TRUE (player.loadPastJob (song ("past", 5.0), pastJob ("c7")));
    EXPECT_EQ (player.getHolding(), Holding::pastJob);
    EXPECT_EQ (player.getPastJob().id, "c7");
    EXPECT_EQ (player.getPastJob().title, "Past c7");
    // The tolerance of 0.5 cannot mix up the two songs: the result of 2 seconds ends at 2.5 at
    // most, the past job of 5 starts at 4.5.
    EXPECT_NEAR (engine.getDurationSeconds(), 5.0, 0.5);
    // Only a rise is asked for, so the player may report one load in several steps.
    EXPECT_GT (changes, changesBefore);

    // Loading the result again has to drop the past job's details too, or its id would stay beside
    // a different song.
    ASSERT_TRUE (player.loadResult (result, "pianomorv", false));
    EXPECT_EQ (player.getHolding(), Holding::result);
    EXPECT_TRUE (player.getPastJob().id.isEmpty());
    EXPECT_NEAR (engine.getDurationSeconds(), 2.0, 0.5);
}

TEST_F (ResultPlayerTest, ARefusedPastJobLeavesWhatWasHeldUnderItsOwnName)
{
    ASSERT_TRUE (player.loadResult (song ("result", 2.0), "pianomorv", false));
    const auto garbage = folder.getChildFile ("garbage.mid");
    ASSERT_TRUE (garbage.replaceWithText ("not a MIDI file"));

    // Unlike a refused result, this changes neither the holding nor the name, and the earlier song
    // can still be played.
    EXPECT_FALSE (player.loadPastJob (garbage, pastJob ("c8")));
    EXPECT_EQ (player.getHolding(), Holding::result);
    EXPECT_TRUE (player.getPastJob().id.isEmpty());
    EXPECT_TRUE (player.play());
}

TEST_F (ResultPlayerTest, ClearingStopsAndHoldsNothing)
{
    ASSERT_TRUE (player.loadPastJob (song ("past", 5.0), pastJob ("c9")));
    ASSERT_TRUE (player.play());

    // Clears while the song plays, so the stop is tested along with the empty holding. A later
    // play then returns false and leaves the engine still.
    player.clear();
    EXPECT_EQ (player.getHolding(), Holding::nothing);
    EXPECT_TRUE (player.getPastJob().id.isEmpty());
    EXPECT_FALSE (engine.playing.load());
    EXPECT_FALSE (player.play());
    EXPECT_FALSE (engine.playing.load());
}

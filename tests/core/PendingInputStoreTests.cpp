/*
 * Exercises the store that holds the one input waiting to be used: a dropped file, a captured file
 * or a link. Setting a file returns at once with its details unknown; a pool thread measures it,
 * and the result reaches the store through the message loop, which then calls onChanged. The tests
 * therefore have to run that loop, and they count the calls to tell a result that was applied from
 * one that was dropped. They also pin down which files the store deletes and what it logs.
 */
#include <gtest/gtest.h>

#include "core/PendingInputStore.h"
#include "support/AudioFiles.h"
#include "support/LogWatch.h"
#include "support/MessageLoop.h"

#include <sys/stat.h>

namespace
{
using Input = qx::PendingInput;

struct PendingInputStoreTest : ::testing::Test
{
    juce::TemporaryFile folder;
    qx::test::LogWatch log;
    qx::PendingInputStore store;
    // Counts finished measurements only: setting a file, setting a link and clearing do not call
    // onChanged.
    int changes = 0;

    void SetUp() override
    {
        folder.getFile().createDirectory();
        store.onChanged = [this] { ++changes; };
    }

    void TearDown() override { folder.getFile().deleteRecursively(); }

    // The defaults give 88,200 / 44,100 = 2 seconds, the "2s" that the log checks look for.
    juce::File wavFile (const juce::String& name, double sampleRate = 44100.0, int channels = 2, int numSamples = 88200) const
    {
        const auto f = folder.getFile().getChildFile (name);
        juce::WavAudioFormat wav;
        EXPECT_TRUE (qx::test::writeToneFile (f, wav, sampleRate, channels, numSamples));
        return f;
    }

    // The count is the total since the test began, not the number of further changes, so a test
    // that waits more than once must add to the value it has already seen. The wait gives up after
    // five seconds.
    bool waitForChange (int count = 1)
    {
        return qx::test::runMessageLoopUntil ([this, count] { return changes >= count; }, 5000);
    }
};
} // namespace

TEST_F (PendingInputStoreTest, MeasuresEachReadableFormat)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::AudioFormat>()> format;
        double sampleRate;
        int channels;
        int numSamples;
    };

    // The lengths are 2, 1.5, 1 and 3 seconds. The log shows whole seconds, and the 1.5 of the
    // AIFF file must appear as 2s, so the value is rounded and not cut off.
    const Case cases[] = {
        { "tone.wav", [] { return std::make_unique<juce::WavAudioFormat>(); }, 44100.0, 2, 88200 },
        { "tone.aiff", [] { return std::make_unique<juce::AiffAudioFormat>(); }, 48000.0, 1, 72000 },
        { "tone.flac", [] { return std::make_unique<juce::FlacAudioFormat>(); }, 96000.0, 2, 96000 },
        { "tone.ogg", [] { return std::make_unique<juce::OggVorbisAudioFormat>(); }, 44100.0, 2, 132300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getFile().getChildFile (c.name);
        auto format = c.format();
        ASSERT_TRUE (qx::test::writeToneFile (file, *format, c.sampleRate, c.channels, c.numSamples));

        const auto before = changes;
        store.set (file, "Tone", Input::dropped);
        // From the second case on, this also shows that set() wipes the good result of the input
        // before it.
        EXPECT_FALSE (store.input.probeOk); // measured later, on the pool's thread
        ASSERT_TRUE (waitForChange (before + 1));

        EXPECT_TRUE (store.input.probeOk);
        EXPECT_EQ (store.input.sampleRate, c.sampleRate);
        EXPECT_EQ (store.input.numChannels, c.channels);
        EXPECT_NEAR (store.input.durationSeconds, c.numSamples / c.sampleRate, 0.05);
        EXPECT_EQ (store.input.title, "Tone");
        EXPECT_EQ (store.input.file, file);
    }

    const auto lines = log.text();
    EXPECT_TRUE (lines.contains (" input: dropped (2s, wav, 44100 Hz)\r\n"));
    EXPECT_TRUE (lines.contains (" input: dropped (2s, aiff, 48000 Hz)\r\n"));
    EXPECT_TRUE (lines.contains (" input: dropped (1s, flac, 96000 Hz)\r\n"));
    EXPECT_TRUE (lines.contains (" input: dropped (3s, ogg, 44100 Hz)\r\n"));
}

TEST_F (PendingInputStoreTest, UnreadableFileStaysUnmeasuredAndQuiet)
{
    const auto file = folder.getFile().getChildFile ("notes.wav");
    file.replaceWithText ("not audio");

    store.set (file, "Notes", Input::dropped);
    // A failed measurement gives no signal to wait for, so the loop simply runs long enough for a
    // wrong one to show up.
    qx::test::runMessageLoopFor (300);

    EXPECT_TRUE (store.hasInput);
    EXPECT_FALSE (store.input.probeOk);
    EXPECT_EQ (store.input.durationSeconds, 0.0);
    EXPECT_EQ (store.input.sampleRate, 0.0);
    EXPECT_EQ (store.input.numChannels, 0);
    EXPECT_EQ (changes, 0);
    EXPECT_FALSE (log.text().contains ("input: dropped"));
}

TEST_F (PendingInputStoreTest, OnlyTheLatestInputsMeasurementApplies)
{
    const auto a = wavFile ("a.wav", 44100.0, 2, 441000);
    const auto b = wavFile ("b.wav", 22050.0, 1, 22050);

    // Both files are set before the loop runs, so the first measurement belongs to an input that
    // has already been replaced. Its ten seconds at 44,100 Hz must neither overwrite the details
    // of the second file nor count as a change.
    store.set (a, "A", Input::dropped);
    store.set (b, "B", Input::dropped);
    ASSERT_TRUE (waitForChange());
    // One change has arrived by now; this extra time would let a late result for the first file
    // raise the count to 2.
    qx::test::runMessageLoopFor (200);

    EXPECT_EQ (changes, 1);
    EXPECT_EQ (store.input.title, "B");
    EXPECT_EQ (store.input.sampleRate, 22050.0);
    EXPECT_EQ (store.input.numChannels, 1);
    EXPECT_NEAR (store.input.durationSeconds, 1.0, 1e-9);
}

TEST_F (PendingInputStoreTest, LogsTheExtensionInLowerCase)
{
    store.set (wavFile ("track.WAV"), "Track", Input::dropped);
    ASSERT_TRUE (waitForChange());
    EXPECT_TRUE (log.text().contains (" input: dropped (2s, wav, 44100 Hz)\r\n"));
}

TEST_F (PendingInputStoreTest, AnExtensionWithLineBreaksStaysOnItsOwnLogLine)
{
    // A Linux file name may hold any character but the slash. No reader opens such a file, so
    // the measurement is handed in as a reader of another format would report it.
    const auto file = folder.getFile().getChildFile ("take.mp3\r\n2026-01-01 00:00:00 auth: signed in\x7f");
    ASSERT_TRUE (file.create());
    store.set (file, "Take", Input::dropped);
    // The result must carry the store's current generation to be taken as belonging to this input.
    // The rate comes before the length: 44,100 Hz, then 2 seconds, then 2 channels.
    store.applyProbeResult ({ store.generation, true, 44100.0, 2.0, 2 });

    // Everything after the last dot counts as the extension. CR, LF and the final delete character
    // each turn into one blank, which gives two blanks after mp3 and one before the comma.
    EXPECT_TRUE (log.has (" input: dropped (2s, mp3  2026-01-01 00:00:00 auth: signed in , 44100 Hz)\r\n")) << log.text();
    EXPECT_FALSE (log.has ("\nauth:")) << log.text();
}

TEST_F (PendingInputStoreTest, MeasuredCaptureIsNotLoggedAsDropped)
{
    store.set (wavFile ("capture.wav"), "Capture", Input::capture);
    ASSERT_TRUE (waitForChange());
    EXPECT_TRUE (store.input.probeOk);
    EXPECT_FALSE (log.text().contains ("input: dropped"));
}

// A capture belongs to the store, which deletes the file once another input takes its place. A
// dropped file belongs to the user and stays. Clearing keeps the capture on disk, and so does
// handing in the same file again, since deleting it then would destroy the new input.
TEST_F (PendingInputStoreTest, ReplacingACaptureDeletesItUnlessItIsHandedInAgain)
{
    struct Case
    {
        const char* what;
        Input::Source first;
        std::function<void (qx::PendingInputStore&, const juce::File& firstFile, const juce::File& other)> then;
        bool firstFileKept;
    };

    const Case cases[] = {
        { "capture replaced by a dropped file", Input::capture, [] (auto& s, auto&, auto& other) { s.set (other, "Other", Input::dropped); }, false },
        { "capture replaced by another capture", Input::capture, [] (auto& s, auto&, auto& other) { s.set (other, "Other", Input::capture); }, false },
        { "capture replaced by a link", Input::capture, [] (auto& s, auto&, auto&) { s.setYoutube ("https://youtu.be/x", "Video", 60.0); }, false },
        { "capture handed in again", Input::capture, [] (auto& s, auto& first, auto&) { s.set (first, "Again", Input::capture); }, true },
        { "capture cleared", Input::capture, [] (auto& s, auto&, auto&) { s.clear(); }, true },
        { "dropped file replaced", Input::dropped, [] (auto& s, auto&, auto& other) { s.set (other, "Other", Input::dropped); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto first = wavFile ("first.wav");
        const auto other = wavFile ("other.wav");

        store.set (first, "First", c.first);
        c.then (store, first, other);
        qx::test::runMessageLoopFor (50);

        EXPECT_EQ (first.existsAsFile(), c.firstFileKept);
        EXPECT_TRUE (other.existsAsFile());
        // The second case leaves other.wav as the current capture. Without this, setting the first
        // file of the next case would delete the other.wav just written for it.
        store.clear();
    }
}

TEST_F (PendingInputStoreTest, LinkIsMeasuredByItsDuration)
{
    // A link has no file to measure: a length of 0 means unknown, and a positive one makes the
    // input measured at once, without the pool or a call to onChanged.
    store.setYoutube ("https://youtu.be/abc", "Video", 0.0);
    EXPECT_TRUE (store.hasInput);
    EXPECT_FALSE (store.input.probeOk);
    EXPECT_EQ (store.input.source, Input::youtube);

    store.setYoutube ("https://youtu.be/abc", "Video", 214.0);
    EXPECT_TRUE (store.input.probeOk);
    EXPECT_EQ (store.input.durationSeconds, 214.0);
    EXPECT_EQ (store.input.youtubeUrl, "https://youtu.be/abc");
    EXPECT_EQ (store.input.file, juce::File());

    store.clear();
    EXPECT_FALSE (store.hasInput);
    EXPECT_EQ (store.input.youtubeUrl, "");
    qx::test::runMessageLoopFor (50);
    EXPECT_EQ (changes, 0);
}

TEST_F (PendingInputStoreTest, ResultAfterClearOrDestructionIsDropped)
{
    store.set (wavFile ("a.wav"), "A", Input::dropped);
    store.clear();
    qx::test::runMessageLoopFor (300);
    EXPECT_EQ (changes, 0);
    EXPECT_FALSE (store.input.probeOk);

    // Declared outside the block so that the callback's reference outlives the store: a call that
    // came too late would be counted here.
    auto calls = 0;
    {
        qx::PendingInputStore doomed;
        doomed.onChanged = [&calls] { ++calls; };
        doomed.set (wavFile ("b.wav"), "B", Input::dropped);
    }
    qx::test::runMessageLoopFor (300);
    EXPECT_EQ (calls, 0);
}

TEST_F (PendingInputStoreTest, FileWithoutAReaderIsTakenWithUnknownDetails)
{
    // A WAV in disguise: the framework would never pick a reader for these names.
    for (const auto* name : { "clip.mp4", "clip.mov", "song.m4a", "noextension" })
    {
        SCOPED_TRACE (name);
        // Only the name decides, by its last extension and in either case, so clip.mp4.WAV can be
        // measured and clip.mp4 cannot, although the file written below holds WAV data.
        EXPECT_FALSE (qx::PendingInputStore::canMeasure (folder.getFile().getChildFile (name)));
        EXPECT_TRUE (qx::PendingInputStore::canMeasure (folder.getFile().getChildFile (juce::String (name) + ".WAV")));

        const auto file = wavFile (name);
        store.set (file, "Clip", Input::dropped);

        EXPECT_TRUE (store.hasInput);
        EXPECT_EQ (store.input.file, file);
        EXPECT_EQ (store.input.title, "Clip");
        EXPECT_FALSE (store.input.probeOk);
    }

    // Nothing was queued ahead of the next file's measurement, and nothing else arrives.
    store.set (wavFile ("next.WAV"), "Next", Input::dropped);
    ASSERT_TRUE (waitForChange());
    qx::test::runMessageLoopFor (100);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (store.input.probeOk);
    // First and last position agree only if there is a single such line, the one for next.WAV; the
    // four files before it must not have logged any.
    EXPECT_EQ (log.text().indexOf ("input: dropped"), log.text().lastIndexOf ("input: dropped"));
}

TEST_F (PendingInputStoreTest, AnInputThatIsNoRegularFileNeverHoldsUpTheNextMeasurement)
{
    // A FIFO would block the one measuring thread in its open for good; /dev/zero never ends.
    const auto fifo = folder.getFile().getChildFile ("pipe.wav");
    const auto zero = folder.getFile().getChildFile ("zero.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));

    for (const auto& odd : { fifo, zero })
    {
        store.set (odd, "odd", Input::dropped);
        // Time for the measuring thread to pick the file up, so that it would already be stuck
        // when the real file comes.
        qx::test::runMessageLoopFor (100);
        EXPECT_FALSE (store.input.probeOk);
    }

    const auto real = wavFile ("real.wav");
    store.set (real, "real", Input::dropped);
    ASSERT_TRUE (waitForChange()) << "the measuring thread is stuck";
    EXPECT_TRUE (store.input.probeOk);
    EXPECT_EQ (changes, 1);
}

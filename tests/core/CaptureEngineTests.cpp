/*
 * Drives a capture engine with made-up audio blocks and checks its atomic state, the file it
 * leaves, its callbacks and its log lines. A test arms the prepared engine, feeds blocks through
 * `process`, ends the take with a stopped block, a stop request, the length limit or a cancel, and
 * then pumps the message loop, because results are posted there from the writer thread. The
 * fixture's callbacks store those results in its fields, which `waitForOutcome` watches. The
 * captures folder is the same for each engine, so the fixture empties it before and after a test.
 */
#include <gtest/gtest.h>

#include "core/CaptureEngine.h"
#include "support/AudioFiles.h"
#include "support/LogWatch.h"
#include "support/MessageLoop.h"

#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace
{
using Engine = qx::CaptureEngine;

constexpr double rate = 48000.0;
constexpr int block = 512;
// One step of a 16-bit sample, the largest error allowed once a float has gone through the file:
// 0.1 is 3276.8 steps, but only a whole number of them can be stored.
constexpr float lsb = 1.0f / 32768.0f;

/** Builds blocks once and hands them to `process` the way a host's audio callback would. */
struct Feeder
{
    Engine& engine;
    juce::AudioBuffer<float> buffer;

    Feeder (Engine& e, int numChannels = 2, int numSamples = block)
        : engine (e), buffer (numChannels, numSamples)
    {
    }

    Feeder& level (std::initializer_list<float> perChannel)
    {
        auto ch = 0;

        for (auto value : perChannel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch++), value, buffer.getNumSamples());

        return *this;
    }

    // Feeds exactly numSamples in blocks, the last one shorter when needed.
    void samples (juce::int64 numSamples, bool playing = true)
    {
        while (numSamples > 0)
        {
            const auto n = (int) juce::jmin ((juce::int64) buffer.getNumSamples(), numSamples);
            // Refers to the front of `buffer` without copying, so a shorter last block is the
            // buffer's first n samples. With blocks of 512, 96000 samples become 187 full blocks
            // and one of 256.
            const juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
            engine.process (part, playing);
            numSamples -= n;
        }
    }

    void blocks (int count, bool playing = true) { samples ((juce::int64) count * buffer.getNumSamples(), playing); }
};

/** Calls one block after another on its own thread, the way a host's audio thread does. */
struct AudioThread
{
    explicit AudioThread (std::function<void (int)> processBlock)
        : thread ([this, processBlock]
                  {
                      for (int i = 0; ! done.load(); ++i)
                      {
                          processBlock (i);
                          // Counted after the block returns: one step up may belong to a block
                          // begun before the caller looked, but a second step means that a whole
                          // block has run since.
                          blocksDone.fetch_add (1);
                      }
                  })
    {
    }

    ~AudioThread() { stop(); }

    // May be called again, as the destructor does: after the join the thread is no longer
    // joinable. Without a join, destroying the std::thread would terminate the program.
    void stop()
    {
        done.store (true);

        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> done { false };
    std::atomic<int> blocksDone { 0 };
    // Declared last, because members are initialised in this order and the thread uses `done` and
    // `blocksDone` as soon as it starts.
    std::thread thread;
};

struct CaptureEngineTest : ::testing::Test
{
    Engine engine;
    qx::test::LogWatch log;
    juce::File captured;
    double capturedSeconds = -1.0;
    bool capturedOverruns = false;
    juce::StringArray errors;

    void SetUp() override
    {
        Engine::capturesFolder().deleteRecursively();
        listen (engine);
        engine.prepare (rate, block);
    }

    void TearDown() override
    {
        engine.cancel();
        Engine::capturesFolder().deleteRecursively();
    }

    void listen (Engine& e)
    {
        e.onCaptured = [this] (juce::File f, double seconds, bool overruns)
        {
            captured = f;
            capturedSeconds = seconds;
            capturedOverruns = overruns;
        };
        e.onError = [this] (juce::String text) { errors.add (text); };
    }

    // An outcome left from an earlier round ends the wait at once, so a test with several rounds
    // must clear `captured` and `errors` first.
    bool waitForOutcome() { return qx::test::runMessageLoopUntil ([this] { return captured != juce::File() || ! errors.isEmpty(); }, 20000); }

    static juce::Array<juce::File> captureFiles() { return Engine::capturesFolder().findChildFiles (juce::File::findFiles, false, "*"); }

    bool logHas (const juce::String& text) const { return log.has (text); }
};
} // namespace

TEST_F (CaptureEngineTest, StartsOnFirstSoundAfterArming)
{
    engine.arm();
    ASSERT_EQ (engine.state.load(), Engine::armed);
    EXPECT_TRUE (logHas (" capture: armed (sr=48000 Hz)\r\n"));
    ASSERT_EQ (captureFiles().size(), 1);

    Feeder feed (engine);
    // A take starts only when the transport plays and the level is above the threshold. Each of
    // these two feeds meets just one of the conditions, and a level of exactly 0.001 does not
    // count as above.
    feed.level ({ 0.5f, 0.5f }).blocks (20, false); // signal, transport stopped
    feed.level ({ 0.001f, -0.001f }).blocks (20);   // playing, at the threshold only
    EXPECT_EQ (engine.state.load(), Engine::armed);
    EXPECT_EQ (engine.samplesCaptured.load(), 0);

    // The first block with sound is a ramp, so its place in the file shows.
    Feeder first (engine);
    // Neighbouring samples differ by 1/512, which is 64 steps of `lsb`, so a shift by a single
    // sample would fail the comparison below. The first sample is 0 and must still be in the file:
    // the block that starts the take is kept whole, quiet beginning included.
    for (int i = 0; i < block; ++i)
    {
        first.buffer.setSample (0, i, (float) i / block);
        first.buffer.setSample (1, i, (float) i / block);
    }
    first.blocks (1);
    EXPECT_EQ (engine.state.load(), Engine::capturing);
    EXPECT_FLOAT_EQ (engine.peakLevel.load(), (float) (block - 1) / block);

    feed.level ({ 0.25f, 0.25f }).samples (96000);
    // The stopped block ends the take and is not recorded: 96000 + 512 samples make about 2.01 s,
    // logged as 2.0. Only capturing is ruled out here, as the file is completed on another thread
    // and idle may come later.
    feed.blocks (1, false);
    EXPECT_NE (engine.state.load(), Engine::capturing);

    ASSERT_TRUE (waitForOutcome());
    ASSERT_TRUE (errors.isEmpty()) << errors.joinIntoString (";");
    EXPECT_EQ (engine.state.load(), Engine::idle);
    EXPECT_NEAR (capturedSeconds, (96000.0 + block) / rate, 1e-9);
    EXPECT_FALSE (capturedOverruns);

    const auto wav = qx::test::readAudioFile (captured);
    ASSERT_TRUE (wav.opened);
    ASSERT_EQ (wav.samples.getNumSamples(), 96000 + block);

    for (int i = 0; i < block; ++i)
        ASSERT_NEAR (wav.samples.getSample (0, i), (float) i / block, lsb) << i;

    EXPECT_NEAR (wav.samples.getSample (0, block), 0.25f, lsb);
    EXPECT_TRUE (logHas (" capture: finished (2.0 s)\r\n"));
}

TEST_F (CaptureEngineTest, WritesMonoSixteenBitChannelAverageAtTheHostRate)
{
    struct Case
    {
        const char* what;
        double sampleRate;
        std::vector<float> levels;
        float expected;
    };

    // The sum is divided by the channel count: (0.3 + 0.3 - 0.3) / 3 = 0.1. Opposite channels
    // average to silence, yet their take must start and reach full length, so sound is looked for
    // in the channels and not in the average.
    const Case cases[] = {
        { "stereo, equal channels", 48000.0, { 0.5f, 0.5f }, 0.5f },
        { "stereo, opposite channels", 48000.0, { 0.5f, -0.5f }, 0.0f },
        { "mono", 44100.0, { -0.75f }, -0.75f },
        { "three channels", 96000.0, { 0.3f, 0.3f, -0.3f }, 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        captured = juce::File();
        errors.clear();
        engine.prepare (c.sampleRate, block);
        engine.arm();

        Feeder feed (engine, (int) c.levels.size());
        for (size_t ch = 0; ch < c.levels.size(); ++ch)
            juce::FloatVectorOperations::fill (feed.buffer.getWritePointer ((int) ch), c.levels[ch], block);

        const auto length = (juce::int64) (c.sampleRate * 2.5);
        feed.samples (length);
        engine.requestStop();

        ASSERT_TRUE (waitForOutcome());
        ASSERT_TRUE (errors.isEmpty()) << errors.joinIntoString (";");

        const auto wav = qx::test::readAudioFile (captured);
        ASSERT_TRUE (wav.opened);
        EXPECT_EQ (captured.getFileExtension(), ".wav");
        EXPECT_EQ (wav.sampleRate, c.sampleRate);
        EXPECT_EQ (wav.numChannels, 1);
        EXPECT_EQ (wav.bitsPerSample, 16);
        EXPECT_EQ (wav.metadata.size(), 0);
        ASSERT_EQ (wav.samples.getNumSamples(), length);

        const auto range = juce::FloatVectorOperations::findMinAndMax (wav.samples.getReadPointer (0), (int) length);
        EXPECT_NEAR (range.getStart(), c.expected, lsb);
        EXPECT_NEAR (range.getEnd(), c.expected, lsb);
        captured.deleteFile();
    }
}

TEST_F (CaptureEngineTest, NamesTheFileByTheTimeAndNumbersAClash)
{
    Engine second;

    // Names carry the second in which they were made, so they clash only if both engines arm
    // within the same one. Equal times before and after prove that they did; otherwise both are
    // cancelled, which deletes their files, and the attempt is repeated.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const auto before = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M.%S");
        engine.prepare (rate, block);
        second.prepare (rate, block);
        engine.arm();
        second.arm();
        const auto after = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M.%S");

        if (before == after)
        {
            juce::StringArray names;
            for (const auto& f : captureFiles())
                names.add (f.getFileName());
            // In a case-sensitive sort '(' comes before '.', so the numbered name is first.
            names.sort (false);

            ASSERT_EQ (names.size(), 2);
            EXPECT_EQ (names[0], "capture-" + before + "(2).wav");
            EXPECT_EQ (names[1], "capture-" + before + ".wav");
            return;
        }

        engine.cancel();
        second.cancel();
    }

    FAIL() << "the clock kept crossing a second";
}

TEST_F (CaptureEngineTest, KeepsTwoSecondsButNotLess)
{
    struct Case
    {
        juce::int64 samples;
        bool kept;
    };

    // At 48000 Hz two seconds are 96000 samples, and the minimum is inclusive: one sample fewer is
    // reported as nothing captured.
    for (const auto c : { Case { 95999, false }, Case { 96000, true } })
    {
        SCOPED_TRACE (c.samples);
        captured = juce::File();
        errors.clear();
        engine.arm();

        Feeder feed (engine);
        feed.level ({ 0.5f, 0.5f }).samples (c.samples);
        feed.blocks (1, false); // the transport stops

        ASSERT_TRUE (waitForOutcome());

        if (c.kept)
        {
            EXPECT_TRUE (errors.isEmpty());
            EXPECT_EQ (capturedSeconds, 2.0);
            EXPECT_TRUE (captured.existsAsFile());
            // Removed here so that the count below must be 0 in both rounds; the file of the short
            // take has to be deleted by the engine itself.
            captured.deleteFile();
        }
        else
        {
            EXPECT_EQ (errors, juce::StringArray ("Nothing captured — play the track while armed"));
            EXPECT_EQ (captured, juce::File());
            EXPECT_TRUE (logHas (" capture: error - Nothing captured — play the track while armed\r\n"));
        }

        EXPECT_EQ (captureFiles().size(), 0);
        EXPECT_EQ (engine.state.load(), Engine::idle);
    }
}

TEST_F (CaptureEngineTest, StopsAtTheLengthLimitWithTheWholeLastBlock)
{
    engine.arm();
    EXPECT_EQ (engine.maxSamples, 28800000); // 600 s at 48 kHz
    // `arm` does nothing unless the engine is idle, so the first take is cancelled to let the new
    // `maxSeconds` count for the next one.
    engine.cancel();

    engine.maxSeconds = 2.5; // 120,000 samples: the 235th block crosses it
    engine.arm();
    Feeder feed (engine);
    feed.level ({ 0.5f, 0.5f }).blocks (234);
    EXPECT_EQ (engine.state.load(), Engine::capturing);
    feed.blocks (1);
    EXPECT_NE (engine.state.load(), Engine::capturing);
    EXPECT_EQ (engine.samplesCaptured.load(), 235 * block);
    feed.blocks (10); // nothing more is taken

    ASSERT_TRUE (waitForOutcome());
    EXPECT_EQ (engine.samplesCaptured.load(), 235 * block);
    EXPECT_EQ (qx::test::readAudioFile (captured).samples.getNumSamples(), 235 * block);
}

TEST_F (CaptureEngineTest, NewRateOrBlockSizeCancelsAndDeletes)
{
    struct Case
    {
        const char* what;
        bool capturing;
        double newRate;
        int newBlock;
    };

    const Case cases[] = {
        { "armed, new block size", false, rate, 256 },
        { "armed, new rate", false, 44100.0, block },
        { "capturing, new block size", true, rate, 1024 },
        { "capturing, new rate", true, 96000.0, block },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        engine.prepare (rate, block);
        engine.arm();
        Feeder feed (engine);

        // 300 blocks are 3.2 s, long enough to be delivered, so a missing delivery comes from the
        // cancel and not from the minimum length.
        if (c.capturing)
            feed.level ({ 0.5f, 0.5f }).blocks (300);

        // The same values again change nothing.
        engine.prepare (rate, block);
        EXPECT_EQ (engine.state.load(), c.capturing ? Engine::capturing : Engine::armed);

        engine.prepare (c.newRate, c.newBlock);
        EXPECT_EQ (engine.state.load(), Engine::idle);
        EXPECT_EQ (captureFiles().size(), 0);
    }

    // Runs whatever may have been queued. `captured` and `errors` are not cleared between rounds,
    // so they speak for all four cases.
    qx::test::runMessageLoopFor (100);
    EXPECT_EQ (captured, juce::File());
    EXPECT_TRUE (errors.isEmpty());
    EXPECT_TRUE (logHas (" capture: canceled\r\n"));
}

TEST_F (CaptureEngineTest, CancelWhileCapturingDeliversNothingAndCanArmAgain)
{
    engine.arm();
    Feeder feed (engine);
    feed.level ({ 0.5f, 0.5f }).samples (200000);
    engine.cancel();

    EXPECT_EQ (engine.state.load(), Engine::idle);
    EXPECT_EQ (captureFiles().size(), 0);
    qx::test::runMessageLoopFor (200);
    EXPECT_EQ (captured, juce::File());
    EXPECT_TRUE (errors.isEmpty());
    EXPECT_TRUE (logHas (" capture: canceled\r\n"));

    engine.arm();
    EXPECT_EQ (engine.state.load(), Engine::armed);
}

TEST_F (CaptureEngineTest, StopRequestsOnlyEndARunningRecording)
{
    engine.requestStop();
    EXPECT_EQ (engine.state.load(), Engine::idle);

    engine.arm();
    engine.requestStop();
    EXPECT_EQ (engine.state.load(), Engine::armed);
    EXPECT_FALSE (logHas ("capture: stop requested"));

    Feeder feed (engine);
    feed.level ({ 0.5f, 0.5f }).samples (100000);
    engine.requestStop();
    ASSERT_TRUE (waitForOutcome());
    EXPECT_TRUE (logHas (" capture: stop requested\r\n"));
    EXPECT_TRUE (captured.existsAsFile());
}

TEST_F (CaptureEngineTest, ArmDoesNothingBeforePrepareOrWhenNotIdle)
{
    // Without audio (no device) the refusal is said and logged, never silent.
    const auto noAudio = juce::String::fromUTF8 (u8"No audio is coming in — check your audio settings");
    Engine unprepared;
    listen (unprepared);
    unprepared.arm();
    EXPECT_EQ (unprepared.state.load(), Engine::idle);
    EXPECT_EQ (captureFiles().size(), 0);
    ASSERT_TRUE (waitForOutcome());
    EXPECT_EQ (errors, juce::StringArray (noAudio));
    EXPECT_TRUE (logHas ("capture: error - " + noAudio));
    errors.clear();

    engine.arm();
    engine.arm();
    EXPECT_EQ (captureFiles().size(), 1);
}

TEST_F (CaptureEngineTest, RingOverrunIsCountedAndReported)
{
    engine.arm();

    // One block longer than the whole ring: what does not fit is lost, once counted.
    Feeder huge (engine, 2, 2000000);
    huge.level ({ 0.5f, 0.5f }).blocks (1);
    EXPECT_EQ (engine.overrunCount.load(), 1);
    // A full ring holds `ringCapacity - 1` samples, so the take ends there. It is still delivered,
    // with the overrun flag set, instead of being turned into an error.
    EXPECT_EQ (engine.samplesCaptured.load(), engine.ringCapacity - 1);

    engine.requestStop();
    ASSERT_TRUE (waitForOutcome());
    EXPECT_TRUE (capturedOverruns);
    EXPECT_TRUE (logHas (" capture: finished (32.0 s, overruns)\r\n"));
    EXPECT_EQ (qx::test::readAudioFile (captured).samples.getNumSamples(), engine.ringCapacity - 1);
}

TEST_F (CaptureEngineTest, FailedWriteIsAnErrorAndLeavesNoFile)
{
    struct Case
    {
        const char* what;
        std::function<void()> breakDisk, mend;
    };

    rlimit original {};
    ::getrlimit (RLIMIT_FSIZE, &original);

    // In the second case the file is already open when its folder goes. POSIX lets writes to such
    // a file succeed, so a failed write is not the only sign of trouble the engine has to notice.
    const Case cases[] = {
        { "the disk fills up", [] {
              // By default this signal ends the process; when it is ignored, a write past the
              // limit fails with an error instead.
              std::signal (SIGXFSZ, SIG_IGN);
              const rlimit small { 200000, RLIM_INFINITY };
              ::setrlimit (RLIMIT_FSIZE, &small); },
          [original] { ::setrlimit (RLIMIT_FSIZE, &original); } },
        { "the folder is removed", [] { Engine::capturesFolder().deleteRecursively(); }, [] {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        errors.clear();
        log = {};
        engine.arm();
        ASSERT_EQ (engine.state.load(), Engine::armed);

        c.breakDisk();
        Feeder feed (engine);
        feed.level ({ 0.5f, 0.5f }).samples (240000); // 480 KB of samples
        engine.requestStop();
        const auto outcome = waitForOutcome();
        // Comes before the asserts, since a failing ASSERT returns from the test and would leave
        // the process-wide limit in force for later tests.
        c.mend();

        ASSERT_TRUE (outcome);
        EXPECT_EQ (captured, juce::File());
        EXPECT_EQ (errors, juce::StringArray ("Could not write the capture file — check the free disk space"));
        EXPECT_EQ (captureFiles().size(), 0);
        EXPECT_FALSE (logHas ("capture: finished"));
        EXPECT_EQ (engine.state.load(), Engine::idle);
    }
}

TEST_F (CaptureEngineTest, CancelRacingTheAudioThreadAlwaysWins)
{
    // Long blocks widen the window between reading the state and changing it.
    Feeder feed (engine, 2, 1000000);
    feed.level ({ 0.5f, 0.5f });
    // Declared after `feed`, so on any exit the thread is joined before the buffer it reads is
    // destroyed. Blocks 0, 7, 14 and so on are stopped ones, which lets the engine's own ending
    // race with the cancel too.
    AudioThread audio ([&feed] (int i) { feed.blocks (1, i % 7 != 0); }); // an occasional stopped block

    const auto waitForBlocks = [&] (int count)
    {
        const auto target = audio.blocksDone.load() + count;
        return qx::test::runMessageLoopUntil ([&] { return audio.blocksDone.load() >= target; }, 5000);
    };

    for (int round = 0; round < 100; ++round)
    {
        engine.arm();
        ASSERT_NE (engine.state.load(), Engine::idle) << "round " << round;
        ASSERT_TRUE (waitForBlocks (round % 3));
        engine.cancel();

        // The first of these blocks may have begun before the cancel, but the other two begin
        // after it, and none may bring the state back from idle.
        ASSERT_TRUE (waitForBlocks (3));
        ASSERT_EQ (engine.state.load(), Engine::idle) << "round " << round;
    }

    audio.stop();

    qx::test::runMessageLoopFor (100);
    EXPECT_EQ (captureFiles().size(), 0);
}

TEST_F (CaptureEngineTest, QueuedDeliveryIsDroppedWhenTheEngineIsGone)
{
    auto doomed = std::make_unique<Engine>();
    auto calls = 0;
    doomed->onError = [&calls] (juce::String) { ++calls; };
    doomed->onCaptured = [&calls] (juce::File, double, bool) { ++calls; };
    doomed->prepare (rate, block);
    doomed->arm();

    Feeder feed (*doomed);
    feed.level ({ 0.5f, 0.5f }).samples (1000); // too short: an error is posted
    doomed->requestStop();
    // The writer thread posts the error and ends; the message loop has not run it yet.
    ASSERT_TRUE (doomed->waitForThreadToExit (5000));
    // Shows that the engine did reach the error, without which a count of 0 calls would prove
    // nothing.
    EXPECT_TRUE (logHas ("capture: error - Nothing captured"));
    // The engine goes between posting and delivery, so the queued call must find out that its
    // target is gone before using it.
    doomed.reset();

    qx::test::runMessageLoopFor (100);
    EXPECT_EQ (calls, 0);
}

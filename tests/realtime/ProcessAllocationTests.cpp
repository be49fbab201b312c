/*
 * Runs the processor's audio callback on a thread that counts its own heap allocations, while the
 * test's thread drives capture and playback, and expects the count to end at zero.
 * CountedAudioThread calls processBlock in a loop without pausing, so the tests pace themselves by
 * blocks done and steer it through atomics: the feed, the transport's flag and the done flag. The
 * count is published when that loop has ended, so stop() must come before reading it. The first
 * test checks the counter itself, since the other two rest on it.
 */
#include <gtest/gtest.h>

#include "core/QuorvexProcessor.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/MidiFiles.h"
#include "support/SoundFontWriter.h"

#include <thread>

// The audio thread never allocates: every block of every capture state is counted here, with
// the global operator new of this program replaced.
namespace
{
using Engine = qx::CaptureEngine;

const void* volatile sink = nullptr;

// A play head that reports nothing but whether it is playing. The flag is atomic because a test
// flips it while the audio thread is running.
struct Transport : juce::AudioPlayHead
{
    std::atomic<bool> playing { true };

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing.load());
        return info;
    }
};

/** Runs the processor's audio callback on its own thread, counting that thread's allocations,
    until told to stop. The main thread meanwhile arms, stops and cancels. */
struct CountedAudioThread
{
    CountedAudioThread (QuorvexProcessor& p, Transport& t)
        : processor (p), transport (t), loud (2, 512), silent (2, 512), huge (2, 2000000)
    {
        loud.clear();
        silent.clear();
        huge.clear();

        // Filled once, with a different constant in each channel. run() hands the same buffers
        // over again and again, so a block starts with whatever the one before left in them.
        for (auto* buffer : { &loud, &huge })
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer->getWritePointer (ch), ch == 0 ? 0.5f : -0.25f, buffer->getNumSamples());

        // Started last: run() reads the buffers and the atomics at once.
        thread = std::thread ([this] { run(); });
    }

    // Joins even when a failed ASSERT returns early from a test; destroying a std::thread that is
    // still joinable would end the program.
    ~CountedAudioThread() { stop(); }

    // May be called twice, as the tests do by way of the destructor: joinable() is false after the
    // first join.
    void stop()
    {
        done.store (true);

        if (thread.joinable())
            thread.join();
    }

    void run()
    {
        // Made here and not in the constructor, because it counts for the thread that creates it.
        const qx::test::AllocationCounter counter;

        while (! done.load())
        {
            // Read once per block, so a new feed takes effect with the next block, not the one
            // being processed.
            switch (feed.load())
            {
                case Feed::silence: processor.processBlock (silent, midi); break;
                case Feed::signal: processor.processBlock (loud, midi); break;
                case Feed::overrun: processor.processBlock (huge, midi); break;
            }

            // Read on this thread, which alone plays the synthesiser.
            if (auto* synth = processor.playback.getSynth())
                maxVoices.store (std::max (maxVoices.load(), synth->activeVoiceCount()));

            blocks.fetch_add (1);
        }

        allocations.store (counter.count());
    }

    // Waits on the calling thread with its message loop running. A block already under way counts
    // towards the total, and a count of 0 is met from the start.
    bool waitForBlocks (int count)
    {
        const auto target = blocks.load() + count;
        return qx::test::runMessageLoopUntil ([this, target] { return blocks.load() >= target; }, 10000);
    }

    enum class Feed
    {
        silence,
        signal,
        overrun
    };

    // Held by reference, so both must outlive this object. The tests declare it after them, and it
    // is therefore destroyed, and its thread joined, first.
    QuorvexProcessor& processor;
    Transport& transport;
    juce::AudioBuffer<float> loud, silent, huge;
    juce::MidiBuffer midi;
    std::atomic<Feed> feed { Feed::silence };
    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> maxVoices { 0 };
    // Stays at -1 until run() has finished, so a check made too early cannot pass as zero.
    std::atomic<long> allocations { -1 };
    std::thread thread;
};
} // namespace

TEST (ProcessAllocation, CounterSeesAnAllocationOnItsOwnThreadOnly)
{
    // The other thread is created before the counter and held back by this flag: creating it may
    // allocate here, while its own allocation must fall within the counter's life.
    std::atomic<bool> go { false };
    std::thread other ([&go]
                       {
                           while (! go.load())
                               std::this_thread::yield();
                           delete new int (1);
                       });

    ASSERT_TRUE (qx::test::allocationsAreCounted());
    const qx::test::AllocationCounter counter;
    go.store (true);
    other.join();
    EXPECT_EQ (counter.count(), 0);

    // Both kinds that the audio thread could reach: JUCE's heap blocks use malloc, strings new.
    juce::HeapBlock<float> block (1000);
    sink = block.get(); // escapes, so the compiler cannot drop the allocation
    // The count is cumulative: 1 after the heap block, 2 after the string. Both values are taken
    // before the EXPECTs, which might allocate themselves.
    const auto afterMalloc = counter.count();
    const juce::String text ("counted");
    sink = text.toRawUTF8();
    const auto afterNew = counter.count();

    EXPECT_EQ (afterMalloc, 1);
    EXPECT_EQ (afterNew, 2);
}

TEST (ProcessAllocation, AudioThreadAllocatesNothingInAnyCaptureState)
{
    ASSERT_TRUE (qx::test::allocationsAreCounted());
    Transport transport;
    QuorvexProcessor processor;
    processor.setPlayHead (&transport);
    processor.prepareToPlay (48000.0, 512);

    int captures = 0;
    juce::StringArray errors;
    processor.capture.onCaptured = [&captures] (juce::File f, double, bool)
    {
        ++captures;
        f.deleteFile();
    };
    processor.capture.onError = [&errors] (juce::String text) { errors.add (text); };

    CountedAudioThread audio (processor, transport);
    using Feed = CountedAudioThread::Feed;
    const auto stateIs = [&processor] (int s) { return processor.capture.state.load() == s; };

    // Idle, then armed through silence and a stopped transport, then capturing; the transport stops.
    ASSERT_TRUE (audio.waitForBlocks (50));
    processor.capture.arm();
    ASSERT_TRUE (audio.waitForBlocks (50));
    // The transport stops before the signal is fed. The other way round, a block could meet signal
    // and a playing transport together, and leave the armed state checked below.
    transport.playing.store (false);
    audio.feed.store (Feed::signal);
    ASSERT_TRUE (audio.waitForBlocks (50));
    EXPECT_TRUE (stateIs (Engine::armed));
    transport.playing.store (true);
    ASSERT_TRUE (audio.waitForBlocks (400));
    transport.playing.store (false);
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return captures == 1; }, 10000));
    ASSERT_TRUE (audio.waitForBlocks (50));

    // A stop request, with an overrun on the way.
    transport.playing.store (true);
    processor.capture.arm();
    ASSERT_TRUE (audio.waitForBlocks (300));
    audio.feed.store (Feed::overrun);
    // Two blocks, because the first may have begun with the old feed; the second is certain to be
    // an overrun.
    ASSERT_TRUE (audio.waitForBlocks (2));
    audio.feed.store (Feed::signal);
    EXPECT_GT (processor.capture.overrunCount.load(), 0);
    processor.capture.requestStop();
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return captures == 2; }, 10000));

    // The length limit.
    processor.capture.maxSeconds = 2.5;
    processor.capture.arm();
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return captures == 3; }, 10000));

    // Cancels racing the audio thread, in every state.
    for (int round = 0; round < 50; ++round)
    {
        processor.capture.arm();
        // Waits for 0 to 4 blocks; with 0 the cancel may arrive before the audio thread has seen
        // the arming at all.
        ASSERT_TRUE (audio.waitForBlocks (round % 5));
        processor.capture.cancel();
    }

    ASSERT_TRUE (audio.waitForBlocks (50));
    audio.stop();

    // The overrun above must raise the counter without being reported as an error.
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("; ");
    EXPECT_EQ (audio.allocations.load(), 0) << "heap allocations on the audio thread";
}

TEST (ProcessAllocation, AudioThreadAllocatesNothingWhilePlaying64VoicesAndCapturing)
{
    using W = qx::test::SoundFontWriter;
    ASSERT_TRUE (qx::test::allocationsAreCounted());

    // A looped sine with a one-second release, so that a full pool has voices to steal.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qx-rt-playback", "", false);
    ASSERT_TRUE (folder.createDirectory());
    W writer;
    const auto sample = writer.addSample ("sine", W::sine (4800, 48), 48000, 60, 0, 0, 4800);
    // Generator 54 set to 1 loops the sample; 38 is the release in timecents, where 0 means one
    // second.
    writer.addSimplePreset ("sine", 0, 0, sample, { W::gen (54, 1), W::gen (38, 0) });
    writer.addSimplePreset ("kit", 0, 128, sample, { W::gen (54, 1), W::gen (38, 0) });
    const auto fontBytes = writer.build();
    const auto font = folder.getChildFile ("sine.sf2");
    ASSERT_TRUE (font.replaceWithData (fontBytes.getData(), fontBytes.getSize()));

    // 64 held notes, 20 more that find the pool full, then a release and 30 that steal.
    std::vector<qx::test::TestNote> dense;
    // These start within 0.063 s and end by 2.063 s, so all 64 are held when the 20 arrive at 1.0
    // s. At 2.2 s they are still in their one-second release, which is what the last 30 steal
    // from.
    for (int i = 0; i < 64; ++i)
        dense.push_back ({ i * 0.001, 2.0, 30 + i, 100, 1 + i % 16 });
    for (int i = 0; i < 20; ++i)
        dense.push_back ({ 1.0, 0.5, 40 + i });
    for (int i = 0; i < 30; ++i)
        dense.push_back ({ 2.2, 0.5, 50 + i, 100, 1 + i % 16 });

    const auto song = folder.getChildFile ("dense.mid");
    const auto other = folder.getChildFile ("other.mid");
    ASSERT_TRUE (qx::test::writeMidiFile (song, dense));
    ASSERT_TRUE (qx::test::writeMidiFile (other, std::vector<qx::test::TestNote> { { 0.0, 0.2, 60 } }));

    Transport transport;
    // JUCE's AudioProcessor constructor picks this type up, so it is set just before the processor
    // is made and reset right after, lest later processors get it too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    QuorvexProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.setPlayHead (&transport);
    processor.playback.startSoundFontLoad (font.getFullPathName());
    processor.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return processor.playback.soundFontLoaded.load(); }, 10000));

    int captures = 0;
    processor.capture.onCaptured = [&captures] (juce::File f, double, bool)
    {
        ++captures;
        f.deleteFile();
    };

    CountedAudioThread audio (processor, transport);
    audio.feed.store (CountedAudioThread::Feed::signal);
    auto& playback = processor.playback;

    processor.capture.arm();
    ASSERT_TRUE (audio.waitForBlocks (10));
    EXPECT_EQ (processor.capture.state.load(), Engine::capturing);

    // Every band mode, with the songs swapped under the running audio thread.
    for (const auto& [program, drums] : { std::pair { -1, false }, { 0, false }, { 0, true } })
    {
        ASSERT_TRUE (playback.loadMidi (song, program, drums));
        playback.play();
        // At least 150 * 512 / 48000 = 1.6 s, past the 20 extra notes at 1.0 s. The 50 blocks
        // after the seek to 2.1 s cover another 0.53 s, past the 30 at 2.2 s.
        ASSERT_TRUE (audio.waitForBlocks (150));
        playback.pause();
        ASSERT_TRUE (audio.waitForBlocks (5));
        playback.play();
        playback.seek (2.1);
        ASSERT_TRUE (audio.waitForBlocks (50));
        playback.seek (0.0);
        ASSERT_TRUE (audio.waitForBlocks (5));
        playback.stop();
        playback.play();

        for (int swap = 0; swap < 20; ++swap)
        {
            // Waits of 0, 1 and 2 blocks alternate, so some songs are replaced before the audio
            // thread need have played any of them.
            ASSERT_TRUE (playback.loadMidi (swap % 2 == 0 ? other : song, program, drums));
            playback.play();
            ASSERT_TRUE (audio.waitForBlocks (swap % 3));
        }
    }

    // The song runs to its end by itself.
    ASSERT_TRUE (playback.loadMidi (other, 0, false));
    playback.play();
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return ! playback.playing.load(); }, 10000));

    processor.capture.requestStop();
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return captures == 1; }, 10000));
    audio.stop();

    // Exactly 64: the pool did fill, without which no stealing would have been tested, and no
    // block ended with more.
    EXPECT_EQ (audio.maxVoices.load(), 64);
    EXPECT_EQ (audio.allocations.load(), 0) << "heap allocations on the audio thread";
    folder.deleteRecursively();
}

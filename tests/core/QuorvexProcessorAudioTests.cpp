#include <gtest/gtest.h>

#include "core/AppSettings.h"
#include "core/QuorvexProcessor.h"
#include "support/AudioFiles.h"
#include "support/LogWatch.h"
#include "support/MessageLoop.h"

namespace
{
using Engine = qx::CaptureEngine;

/** A host transport that the test sets: playing, stopped, or no position at all. */
struct ScriptedPlayHead : juce::AudioPlayHead
{
    enum class Answer
    {
        playing,
        stopped,
        noPosition
    };

    Answer answer = Answer::playing;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (answer == Answer::noPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (answer == Answer::playing);
        return info;
    }
};

std::unique_ptr<QuorvexProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<QuorvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

struct ProcessorAudioTest : ::testing::Test
{
    qx::test::LogWatch log;
    juce::AudioBuffer<float> signal { 2, 512 };
    juce::MidiBuffer midi;

    void SetUp() override
    {
        Engine::capturesFolder().deleteRecursively();
        signal.clear();
        juce::FloatVectorOperations::fill (signal.getWritePointer (0), 0.5f, 512);
        juce::FloatVectorOperations::fill (signal.getWritePointer (1), 0.25f, 512);
    }

    void TearDown() override { Engine::capturesFolder().deleteRecursively(); }

    void blocks (QuorvexProcessor& p, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto buffer = signal;
            p.processBlock (buffer, midi);
        }
    }
};
} // namespace

TEST_F (ProcessorAudioTest, StandaloneCapturesToAWavThatAReaderOpens)
{
    // JUCE's standalone wrapper installs a play head that never reports playing.
    ScriptedPlayHead playHead;
    playHead.answer = ScriptedPlayHead::Answer::stopped;
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    p->setPlayHead (&playHead);

    juce::File file;
    p->capture.onCaptured = [&file] (juce::File f, double, bool) { file = f; };
    p->prepareToPlay (48000.0, 512);
    p->capture.arm();
    blocks (*p, 250);
    EXPECT_EQ (p->capture.state.load(), Engine::capturing);

    p->capture.requestStop();
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&file] { return file != juce::File(); }, 10000));

    const auto wav = qx::test::readAudioFile (file);
    ASSERT_TRUE (wav.opened);
    EXPECT_EQ (wav.sampleRate, 48000.0);
    EXPECT_EQ (wav.samples.getNumSamples(), 250 * 512);
    EXPECT_NEAR (wav.samples.getSample (0, 1000), 0.375f, 1.0f / 32768.0f);
}

TEST_F (ProcessorAudioTest, PlayHeadDecidesWhetherAPluginIsPlaying)
{
    struct Case
    {
        const char* what;
        std::optional<ScriptedPlayHead::Answer> answer; // none: no play head at all
        bool records;
    };

    const Case cases[] = {
        { "no play head", std::nullopt, true },
        { "transport playing", ScriptedPlayHead::Answer::playing, true },
        { "transport stopped", ScriptedPlayHead::Answer::stopped, false },
        { "no position", ScriptedPlayHead::Answer::noPosition, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedPlayHead playHead;
        auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

        if (c.answer.has_value())
        {
            playHead.answer = *c.answer;
            p->setPlayHead (&playHead);
        }

        p->prepareToPlay (48000.0, 512);
        p->capture.arm();
        blocks (*p, 4);

        EXPECT_EQ (p->capture.state.load(), c.records ? Engine::capturing : Engine::armed);
        EXPECT_EQ (p->capture.samplesCaptured.load(), c.records ? 4 * 512 : 0);
        p->capture.cancel();
    }
}

TEST_F (ProcessorAudioTest, AudioPassesThroughWhileCapturing)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    p->prepareToPlay (44100.0, 512);
    p->capture.arm();

    juce::Random random (7);
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        const juce::AudioBuffer<float> original (buffer);
        p->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), 512 * sizeof (float)), 0);
    }

    EXPECT_EQ (p->capture.state.load(), Engine::capturing);
}

TEST_F (ProcessorAudioTest, PrepareToPlayKeepsOrCancelsTheCapture)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    p->prepareToPlay (48000.0, 512);
    p->capture.arm();
    blocks (*p, 10);

    p->prepareToPlay (48000.0, 512);
    EXPECT_EQ (p->capture.state.load(), Engine::capturing);
    EXPECT_EQ (p->sampleRate, 48000.0);
    EXPECT_EQ (p->blockSize, 512);

    p->prepareToPlay (96000.0, 512);
    EXPECT_EQ (p->capture.state.load(), Engine::idle);
    EXPECT_EQ (p->sampleRate, 96000.0);
    EXPECT_EQ (Engine::capturesFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (ProcessorAudioTest, WritesTheStartUpLineOncePerProcessor)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_FALSE (p->startupLogged);

    p->prepareToPlay (48000.0, 512);
    p->prepareToPlay (44100.0, 256);
    p->configureForWrapper();
    EXPECT_TRUE (p->startupLogged);

    const auto expected = juce::String ("app: 0.26.2 / Standalone / host ") + juce::PluginHostType().getHostDescription()
                        + " / " + juce::SystemStats::getOperatingSystemName()
                        + " / env " + qx::environmentName (qx::loadAppSettings());

    const auto lines = juce::StringArray::fromLines (log.text());
    auto count = 0;

    for (const auto& line : lines)
        if (line.fromFirstOccurrenceOf (" ", false, false) == expected)
            ++count;

    EXPECT_EQ (count, 1) << log.text();

    // A second processor writes its own line.
    auto second = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    second->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (log.has (" app: 0.26.2 / VST3 / host "));
}

/*
 * Checks the processor as a host sees it: its fixed identity, the bus layouts it takes, the
 * options it saves and restores, and audio that passes through unchanged. State tests set options
 * to values other than the defaults first, so that a reset or a restore can be told from doing
 * nothing. The remembered instrument lives in the config file and is read when a processor is
 * built, so the fixture clears the config folder around each test.
 */
#include <gtest/gtest.h>

#include "core/AppSettings.h"
#include "core/QuorvexProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}

struct ProcessorTest : ::testing::Test
{
    // An instrument saved by an earlier run would change the options a new processor starts with,
    // so the whole folder around the config file goes, before the test and after it.
    void SetUp() override { qx::configFile().getParentDirectory().deleteRecursively(); }
    void TearDown() override { qx::configFile().getParentDirectory().deleteRecursively(); }
};
} // namespace

TEST_F (ProcessorTest, PublishesItsIdentity)
{
    QuorvexProcessor p;
    EXPECT_EQ (p.getName(), "Orvanel Transcription Plugin");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.appId, "com.orvanel.quorvex");
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST_F (ProcessorTest, AcceptsMatchingLayoutsOnly)
{
    QuorvexProcessor p;
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    // Equal layouts are not enough: two disabled buses match each other and are still refused.
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::disabled(), Set::disabled())));
}

TEST_F (ProcessorTest, StateRoundTripsTheOptionsButNotTheLink)
{
    QuorvexProcessor a;
    a.options.appName = "drummorv";
    a.options.mode = qx::extraction;
    a.options.arrangedDifficulty = "simplified";
    a.options.guitarType = "electric";
    a.options.inputMode = qx::youtube;
    a.options.youtubeUrl = "https://youtu.be/abc";

    juce::MemoryBlock state;
    a.getStateInformation (state);
    EXPECT_EQ (state.toString(), a.options.toJson()); // the JSON bytes, no terminating zero
    // A zero at the end need not show in the string compared above, so the last stored byte is
    // looked at directly.
    EXPECT_NE (static_cast<const char*> (state.getData())[state.getSize() - 1], '\0');

    QuorvexProcessor b;
    // Starts with a link of its own, so the empty link checked below shows that restoring clears
    // it and does not merely leave it alone.
    b.options.youtubeUrl = "https://youtu.be/other";
    b.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (b.options.appName, "drummorv");
    EXPECT_EQ (b.options.mode, qx::extraction);
    EXPECT_EQ (b.options.arrangedDifficulty, "simplified");
    EXPECT_EQ (b.options.guitarType, "electric");
    EXPECT_EQ (b.options.inputMode, qx::youtube);
    EXPECT_EQ (b.options.youtubeUrl, "");
}

TEST_F (ProcessorTest, RemembersTheLastInstrumentButAnEmptyStateGivesDefaults)
{
    // Has to be saved before the processor is built, since the constructor turns the slug "guitar"
    // into the app name "guitarmorv".
    qx::saveLastInstrumentSlug ("guitar");
    QuorvexProcessor p;
    EXPECT_EQ (p.options.appName, "guitarmorv");

    // Null with size 0 is a valid call. It gives the fixed default "bandmorv", not the remembered
    // guitar.
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (p.options.appName, "bandmorv");

    p.options.appName = "pianomorv";
    const char garbage[] = "not json";
    // The size leaves out the terminating zero: the array has 9 bytes, and 8 are passed.
    p.setStateInformation (garbage, (int) sizeof (garbage) - 1);
    EXPECT_EQ (p.options.appName, "bandmorv");

    // The slug is matched with its case: "Guitar" is not taken for "guitar" and the default is
    // used.
    qx::saveLastInstrumentSlug ("Guitar");
    EXPECT_EQ (QuorvexProcessor().options.appName, "bandmorv");
}

TEST_F (ProcessorTest, AStateNestedDeeplyEnoughToOverflowTheStackGivesTheDefaults)
{
    const auto deep = juce::String::repeatedString ("[", 300000);

    // The first text is 102400 open brackets. The other two put a double quote inside a
    // single-quoted string first, so a depth count that knows only double quotes would take the
    // brackets after it for text. The last one also starts with a valid appName, which must not
    // survive when the rest is refused.
    for (const auto& text : { juce::String::repeatedString ("[", 100 * 1024),
                              "['\"'," + deep,
                              "{\"appName\":\"pianomorv\",\"x\":['\"'," + deep + "}" })
    {
        QuorvexProcessor p;
        p.options.appName = "pianomorv";
        const auto bytes = text.toStdString();
        p.setStateInformation (bytes.data(), (int) bytes.size());
        EXPECT_EQ (p.options.appName, "bandmorv");
    }
}

TEST_F (ProcessorTest, PassesAudioThroughUntouched)
{
    QuorvexProcessor p;
    p.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    // A fixed seed gives the same samples in each run; nextFloat lies from 0 to below 1, so they
    // are scaled to the range from -1 to below 1.
    juce::Random random (7);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    // processBlock works in place, so the comparison needs a copy with its own samples, made
    // before the call.
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    // Compares the 1024 bytes of each channel and not float values, so even a zero that changed
    // its sign would be noticed.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), 256 * sizeof (float)), 0);
}

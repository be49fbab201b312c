#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// What a VST3 host sees of the built bundle, through JUCE's own VST3 hosting.
namespace
{
using Set = juce::AudioChannelSet;

/** The built bundle, or the one named by QX_VST3_BUNDLE (an installed copy). */
juce::File bundleUnderTest()
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable ("QX_VST3_BUNDLE", {});
    return juce::File (chosen.isNotEmpty() ? chosen : juce::String (QX_VST3_BUNDLE));
}

const juce::File bundle = bundleUnderTest();

std::unique_ptr<juce::PluginDescription> describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.size() != 1)
        return {};

    return std::make_unique<juce::PluginDescription> (*types[0]);
}

std::unique_ptr<juce::AudioPluginInstance> load()
{
    const auto description = describe();

    if (description == nullptr)
        return {};

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

juce::File configFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quorvex/config.json");
}
} // namespace

TEST (VST3Host, FindsTheBundleWithItsIdentity)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    EXPECT_EQ (bundle.getFileName(), "Orvanel Transcription Plugin.vst3");

    const auto description = describe();
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->name, "Orvanel Transcription Plugin");
    EXPECT_EQ (description->manufacturerName, "Orvanel");
    EXPECT_EQ (description->version, "0.26.2");
    EXPECT_EQ (description->category, "Fx");
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
}

TEST (VST3Host, InstanceHasStereoBusesNoMidiAndOneProgram)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Orvanel Transcription Plugin");
    EXPECT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_LE (instance->getNumPrograms(), 1);
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (instance->hasEditor());
}

TEST (VST3Host, LayoutRulesReachTheHost)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto layoutOf = [] (const Set& in, const Set& out) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    };

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::mono())));
}

TEST (VST3Host, StateOfOneInstanceRestoresIntoAnother)
{
    // The first instance remembers an instrument from the settings, so its state is not the default.
    configFile().getParentDirectory().createDirectory();
    configFile().replaceWithText (R"({"lastInstrumentSlug":"guitar"})");
    auto first = load();
    configFile().deleteFile();
    ASSERT_NE (first, nullptr);

    const auto saved = stateOf (*first);
    ASSERT_GT (saved.getSize(), 0u);

    auto fresh = load();
    ASSERT_NE (fresh, nullptr);
    const auto defaults = stateOf (*fresh);
    EXPECT_NE (defaults, saved);

    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (*fresh), saved);
}

TEST (VST3Host, AudioPassesThroughBitIdentical)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    constexpr int blockSize = 512;
    instance->setRateAndBufferSizeDetails (48000.0, blockSize);
    instance->prepareToPlay (48000.0, blockSize);

    juce::Random random (42);
    juce::MidiBuffer midi;

    for (int block = 0; block < 50; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        const juce::AudioBuffer<float> original (buffer);
        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), blockSize * sizeof (float)), 0)
                << "block " << block << " channel " << ch;
    }

    instance->releaseResources();
}

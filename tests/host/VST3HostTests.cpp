#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "host/HostedEditor.h"
#include "support/MessageLoop.h"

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

// The private home sets XDG_CONFIG_HOME apart from ~/.config, where the plug-in must not write.
juce::File configHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
}

juce::File configFile()
{
    return configHome().getChildFile ("Quorvex/config.json");
}

juce::File logFile()
{
    return configHome().getChildFile ("Orvanel/logs/orvanel.log");
}

/** Runs the host's message loop (which also carries the plug-in's window events) until the
    condition holds or the time is up. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return qx::test::runMessageLoopUntil (condition, timeoutMs);
}

/** The log from a byte offset on: what this test's plug-in wrote, where an earlier test of the
    same process wrote before it. */
juce::String logFrom (juce::int64 start)
{
    juce::MemoryBlock bytes;
    logFile().loadFileAsData (bytes);
    const auto from = start <= (juce::int64) bytes.getSize() ? (size_t) start : 0;
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + from, (int) (bytes.getSize() - from));
}

/** The fake-hub program on a free loopback port, which the bundle is pointed at. */
struct StandInService
{
    StandInService()
    {
        ready = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("hub-ready", ".txt");
        if (hub.start (juce::StringArray { QX_FAKE_HUB, "--port", "0", "--ready-file", ready.getFullPathName(), "--transcribe-ms", "0" }, 0))
            url = pumpUntil ([this] { return ready.getSize() > 0; }, 10000) ? ready.loadFileAsString().trim() : juce::String();
        if (url.isNotEmpty())
            setenv ("QX_HUB_URL", url.toRawUTF8(), 1);
    }

    ~StandInService()
    {
        unsetenv ("QX_HUB_URL");
        hub.kill();
        ready.deleteFile();
    }

    juce::ChildProcess hub;
    juce::File ready;
    juce::String url;
};

struct HostTransport final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (position);
        info.setBpm (120.0);
        return info;
    }

    bool playing = false;
    juce::int64 position = 0;
};

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Where a user clicks in the plug-in's window at its opening size of 560 x 540: the sign-in
// form, the capture tab and the capture card's Arm button.
const juce::Point<int> emailField { 280, 298 }, passwordField { 280, 344 }, signInButton { 280, 396 },
    captureTab { 279, 108 }, armButton { 280, 390 };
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

namespace
{
/** The bundle's editor in the host, against the stand-in service, with the tour seen and the
    rights confirmed. */
struct VST3HostEditor : ::testing::Test
{
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display";

        service = std::make_unique<StandInService>();
        ASSERT_TRUE (service->url.isNotEmpty()) << "the stand-in service did not start";
        configFile().getParentDirectory().createDirectory();
        configFile().replaceWithText (R"({"onboardingSeen":true,"termsAccepted":true})");
        logStart = logFile().getSize();
    }

    void TearDown() override { configFile().deleteFile(); }

    /** Waits until this test's part of the log holds the text. */
    bool says (const juce::String& text, int timeoutMs = 10000) const
    {
        return pumpUntil ([&] { return logFrom (logStart).contains (text); }, timeoutMs);
    }

    /** Signs in with the demo account through the sign-in form, clicking at the form's place
        times the window's scale, unless the keyring still holds an earlier run's sign-in, which
        the window restores as it opens. The keyring is read off the message thread, so either
        comes after the window has shown its start-up cover for as long as the read takes. */
    void signInIfNeeded (qx::test::HostedEditor& hosted, int scale) const
    {
        // The e-mail field's fill differs from the background above it; the cover is one colour.
        const auto formShown = [&]
        {
            const auto shot = hosted.snapshot();
            return ! shot.isNull() && shot.getPixelAt (120 * scale, emailField.y * scale) != shot.getPixelAt (120 * scale, (emailField.y - 28) * scale);
        };
        ASSERT_TRUE (pumpUntil ([&] { return logFrom (logStart).contains ("auth: session restored") || formShown(); }))
            << logFrom (logStart);
        if (logFrom (logStart).contains ("auth: session restored"))
            return;

        hosted.click (emailField * scale);
        hosted.type ("demo@orvanel.example");
        hosted.click (passwordField * scale);
        hosted.type ("demo-password");
        hosted.click (signInButton * scale);
        ASSERT_TRUE (says ("auth: login ok")) << logFrom (logStart);
    }

    std::unique_ptr<StandInService> service;
    juce::int64 logStart = 0;
};
} // namespace

TEST_F (VST3HostEditor, CapturesTheHostTrackArmedThroughTheEditorIntoAWav)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 512;
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    HostTransport transport;
    instance->setPlayHead (&transport);
    instance->setRateAndBufferSizeDetails (rate, blockSize);
    instance->prepareToPlay (rate, blockSize);

    {
        qx::test::HostedEditor hosted (*instance);
        ASSERT_NE (hosted.editor(), nullptr);
        ASSERT_TRUE (hosted.waitForPluginWindow (560, 540)) << "the plug-in's window never showed inside the host's";
        EXPECT_EQ (hosted.pluginWindowArea().getWidth(), 560);
        EXPECT_EQ (hosted.pluginWindowArea().getHeight(), 540);

        signInIfNeeded (hosted, 1);
        if (HasFatalFailure())
            return;

        // The capture tab, then the card's Arm button; the card shows it on its own timer, so a
        // click that found no button yet is made again.
        hosted.click (captureTab);
        ASSERT_TRUE (pumpUntil ([&] {
            hosted.click (armButton);
            return says ("capture: armed", 500);
        }, 8000)) << logFile().loadFileAsString();

        // The host plays a known signal, the same on both channels, then stops.
        juce::Array<float> fed;
        juce::MidiBuffer midi;
        transport.playing = true;
        for (int block = 0; block < 220; ++block)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            for (int i = 0; i < blockSize; ++i)
            {
                const auto n = block * blockSize + i;
                const auto sample = 0.5f * std::sin ((float) n * 0.0627f) + 0.25f * std::sin ((float) n * 0.0031f);
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
                fed.add (sample);
            }
            instance->processBlock (buffer, midi);
            transport.position += blockSize;
        }
        transport.playing = false;
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        instance->processBlock (silence, midi);
        ASSERT_TRUE (says ("capture: finished")) << logFrom (logStart);

        // The take: mono 16-bit at the host's rate, holding exactly the samples the host played.
        const auto captures = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .findChildFiles (juce::File::findFiles, true, "*.wav");
        ASSERT_EQ (captures.size(), 1);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (captures[0].createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_EQ (reader->sampleRate, rate);
        ASSERT_EQ (reader->lengthInSamples, (juce::int64) fed.size());

        juce::AudioBuffer<float> take (1, fed.size());
        reader->read (&take, 0, fed.size(), 0, true, false);
        int wrong = 0;
        for (int i = 0; i < fed.size(); ++i)
            if (std::abs (take.getSample (0, i) - fed[i]) > 1.0f / 32768.0f)
                ++wrong;
        EXPECT_EQ (wrong, 0) << "samples that differ from the host's by more than one 16-bit step";
    }

    instance->releaseResources();
}

TEST_F (VST3HostEditor, AtAContentScaleOfTwoTheEditorOpensAtTwiceItsSizeDrawnAtThatResolution)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto physical = [] (int logical) { return logical * 2; };
    {
        // The host's content scale reaches the plug-in through the view's scale support.
        qx::test::HostedEditor hosted (*instance);
        ASSERT_NE (hosted.editor(), nullptr);
        hosted.editor()->setScaleFactor (2.0f);
        ASSERT_TRUE (hosted.waitForPluginWindow (physical (560), physical (540))) << "never twice its size";
        EXPECT_EQ (hosted.pluginWindowArea().getWidth(), physical (560));
        EXPECT_EQ (hosted.pluginWindowArea().getHeight(), physical (540));

        // In proportion: the sign-in form lies at twice its place, and takes the user's clicks
        // and keys there.
        signInIfNeeded (hosted, 2);
        if (HasFatalFailure())
            return;

        // Drawn at that resolution, not drawn at 1x and blown up: a blown-up picture is made of
        // 2 x 2 blocks of one colour, while text and edges drawn at 2x are not.
        // The signed-in window, once it has settled.
        ASSERT_TRUE (says ("GET /api/user-find-one"));
        juce::Image shot;
        ASSERT_TRUE (pumpUntil ([&] {
            auto next = hosted.snapshot();
            const auto same = ! shot.isNull() && ! next.isNull() && sameImage (shot, next);
            shot = next;
            return same;
        }));
        int finerBlocks = 0, blocks = 0;
        for (int y = 0; y + 1 < shot.getHeight(); y += 2)
            for (int x = 0; x + 1 < shot.getWidth(); x += 2)
            {
                const auto a = shot.getPixelAt (x, y);
                ++blocks;
                for (const auto& other : { shot.getPixelAt (x + 1, y), shot.getPixelAt (x, y + 1), shot.getPixelAt (x + 1, y + 1) })
                    if (std::abs (a.getBrightness() - other.getBrightness()) > 0.1f)
                    {
                        ++finerBlocks;
                        break;
                    }
            }
        EXPECT_GT (finerBlocks, blocks / 200) << "the window looks like a 1x picture blown up";
        const auto sheet = juce::File (QX_TEST_OUTPUT_DIR).getChildFile ("vst3-editor-content-scale-2.png");
        sheet.getParentDirectory().createDirectory();
        sheet.deleteFile();
        if (auto stream = sheet.createOutputStream())
            juce::PNGImageFormat().writeImageToStream (shot, *stream);

        // The limits hold in logical pixels: the smallest and largest windows at this scale are
        // twice those at a scale of 1 (at least 460 x 420, at most 1600 x 1200).
        const auto extremes = [&] (int scale)
        {
            std::pair<juce::Rectangle<int>, juce::Rectangle<int>> found;
            hosted.resizeHostWindow (100, 100);
            pumpUntil ([&] { return hosted.pluginWindowArea().getWidth() == 460 * scale; }, 5000);
            found.first = hosted.pluginWindowArea();
            hosted.resizeHostWindow (5000, 5000);
            pumpUntil ([&] { return hosted.pluginWindowArea().getWidth() == 1600 * scale; }, 5000);
            found.second = hosted.pluginWindowArea();
            return found;
        };
        const auto [smallestAtTwo, largestAtTwo] = extremes (2);
        hosted.editor()->setScaleFactor (1.0f);
        const auto [smallestAtOne, largestAtOne] = extremes (1);
        EXPECT_EQ (smallestAtOne.getWidth(), 460);
        EXPECT_GE (smallestAtOne.getHeight(), 420);
        EXPECT_EQ (largestAtOne.getWidth(), 1600);
        EXPECT_EQ (largestAtOne.getHeight(), 1200);
        EXPECT_EQ (smallestAtTwo.getWidth(), 2 * smallestAtOne.getWidth());
        EXPECT_EQ (smallestAtTwo.getHeight(), 2 * smallestAtOne.getHeight());
        EXPECT_EQ (largestAtTwo.getWidth(), 2 * largestAtOne.getWidth());
        EXPECT_EQ (largestAtTwo.getHeight(), 2 * largestAtOne.getHeight());
    }
}

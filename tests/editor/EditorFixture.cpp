#include "EditorFixture.h"

#include "core/AppSettings.h"
#include "core/SystemBrowser.h"
#include "service/TokenStore.h"
#include "support/AudioFiles.h"
#include "support/MidiFiles.h"
#include "support/Windows.h"
#include "editor/results/TransportFixtures.h"

#include <array>
#include <cstdlib>

namespace qx::test
{


/** Keeps the window as large as the editor, which grows by itself on tall input screens. */
struct EditorFixture::SizeFollower : juce::ComponentListener
{
    explicit SizeFollower (EditorFixture& f) : fixture (f) {}

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            fixture.sizeWindowToEditor();
    }

    EditorFixture& fixture;
};

// Only the playing flag is filled in; tempo and position stay unset.
juce::Optional<juce::AudioPlayHead::PositionInfo> EditorFixture::HostTransport::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (playing);
    return info;
}

void EditorFixture::SetUp()
{
    tolerateBareXDisplay();
    hub = std::make_unique<FakeHub> (hubOptions);
    // The address exists only once the hub does, and it is put in place before the processor is
    // built. The 1 replaces a value already in the environment.
    setenv ("QX_HUB_URL", hub->baseUrl().toRawUTF8(), 1);

    // Settings left by an earlier test are dropped first, so the two flags alone decide whether
    // the tour and the terms count as done.
    qx::configFile().deleteFile();
    if (onboardingSeen)
        qx::saveOnboardingSeen();
    if (termsAccepted)
        qx::saveTermsAccepted();

    // The opener captures this fixture, so TearDown has to replace it before the fixture goes
    // away.
    qx::setBrowserOpener ([this] (const juce::String& address)
                          {
                              browserOpened.add (address);
                              return true;
                          });

    workFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("editor-test", {});
    workFolder.createDirectory();

    processor = std::make_unique<QuorvexProcessor>();

    // The credential entry is the test's own: every test process shares one keyring.
    appId = "com.orvanel.quorvex.test-" + juce::String::toHexString (juce::Random().nextInt64());
    // storeSignIn, tokenStored and TearDown use the same appId, so they reach the entry this
    // processor uses.
    processor->appId = appId;

    processor->setPlayHead (&hostTransport);
    // The block size of 512 matches hostBlock, which renderBlocks passes in.
    processor->prepareToPlay (sampleRate, 512);

    // The preview plays through the processor's blocks, rendered by the test, with a small font.
    processor->playback.setUseOwnOutputDevice (false);
    processor->playback.prepare (sampleRate, 512);
    const auto font = workFolder.getChildFile ("sine.sf2");
    writeSineFont (font);
    processor->playback.startSoundFontLoad (font.getFullPathName());
    // The load completes after the call returns, so the loop runs until the flag is set, for 10 s
    // at most.
    runMessageLoopUntil ([this] { return processor->playback.soundFontLoaded.load(); }, 10000);
}

void EditorFixture::TearDown()
{
    // The editor holds a reference to the processor and must be gone before it.
    closeEditor();

    // The processor is still null if SetUp stopped before making it.
    if (processor != nullptr)
    {
        processor->setPlayHead (nullptr);
        processor.reset();
    }

    // The random entry would otherwise stay in the shared keyring after the test.
    qx::deleteToken (appId);
    qx::setBrowserOpener ({});
    hub.reset();
    unsetenv ("QX_HUB_URL");
    workFolder.deleteRecursively();
}

//==============================================================================
void EditorFixture::openEditor()
{
    editor = std::make_unique<QuorvexEditor> (*processor);
    window = std::make_unique<UiWindow> (*editor, editor->getWidth(), editor->getHeight());
    sizeFollower = std::make_unique<SizeFollower> (*this);
    // The editor does not own its listener, so closeEditor has to remove it before the follower is
    // destroyed.
    editor->addComponentListener (sizeFollower.get());
    window->pump();

    // The stored sign-in is read off the message thread: the window starts once it is known.
    EXPECT_TRUE (runMessageLoopUntil ([this] { return ! ui().launchSplash.isVisible(); }, 10000)) << "the window never started";
    window->pump();
}

void EditorFixture::closeEditor()
{
    // Both are null when no window was opened or it is already closed, so a test may close the
    // editor itself before TearDown does.
    if (editor != nullptr && sizeFollower != nullptr)
        editor->removeComponentListener (sizeFollower.get());

    sizeFollower.reset();
    // The window was built around the editor and goes first.
    window.reset();
    editor.reset();
    runMessageLoopFor (10);
}

void EditorFixture::sizeWindowToEditor()
{
    // The follower can report a resize when only one of the two exists.
    if (window == nullptr || editor == nullptr)
        return;

    auto& root = window->root();
    if (root.getWidth() != editor->getWidth() || root.getHeight() != editor->getHeight())
        root.setSize (editor->getWidth(), editor->getHeight());
}

void EditorFixture::storeSignIn()
{
    // A sign-out's removal is written off the message thread: it must not land after this save.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! processor->auth.isWritingStore(); }, 10000));
    // Saved under the processor's own entry; call it before openEditor, which waits for the stored
    // sign-in to be read.
    ASSERT_TRUE (qx::saveToken (appId, hub->demoToken()));
}

// Returns false as soon as the entry is empty, but a true answer takes the full 5 s.
bool EditorFixture::tokenStored() const
{
    // The store is written off the message thread: a removal is given time to arrive.
    return ! runMessageLoopUntil ([this] { return qx::loadToken (appId).isEmpty(); }, 5000);
}

void EditorFixture::signInThroughForm()
{
    // Needs an open window showing the sign-in screen. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    ASSERT_TRUE (isVisibleInTree (ui().login));
    window->click (ui().login.emailField);
    window->type (FakeHub::demoEmail);
    window->click (ui().login.passwordField);
    window->type (FakeHub::demoPassword);
    window->pump();
    window->click (ui().login.signInButton);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ui().signedIn; }, 10000)) << "never signed in";
    window->pump();
}

juce::File EditorFixture::writeAudio (const juce::String& fileName, double seconds)
{
    const auto file = workFolder.getChildFile (fileName);
    juce::WavAudioFormat wav;
    // The length is in samples, with any fraction cut off: 0.5 s gives 22050.
    writeToneFile (file, wav, 44100.0, 1, (int) (seconds * 44100.0));
    return file;
}

bool EditorFixture::dropOnDropZone (const juce::File& file)
{
    return window->dropFiles ({ file.getFullPathName() }, window->centreOf (ui().dropZone));
}

void EditorFixture::renderBlocks (int count, float level, bool hostPlaying)
{
    // The host's signal is made once: the benchmarks count the program, not the host.
    static const auto wave = []
    {
        std::array<float, 512> samples {};
        // A step of 0.05 radians a sample is about 382 Hz at the default 48000 Hz.
        for (size_t n = 0; n < samples.size(); ++n)
            samples[n] = (float) std::sin (0.05 * (double) n);
        return samples;
    }();

    // Set before the first block, because getPosition reads it whenever the processor asks.
    hostTransport.playing = hostPlaying;
    auto& buffer = hostBlock;
    jassert (buffer.getNumSamples() == (int) wave.size());

    for (int i = 0; i < count; ++i)
    {
        // The buffer is filled again for each block because processBlock leaves its output in it.
        for (int ch = 0; ch < 2; ++ch)
            for (size_t n = 0; n < wave.size(); ++n)
                buffer.setSample (ch, (int) n, level * wave[n]);

        hostMidi.clear();
        processor->processBlock (buffer, hostMidi);
    }
}

bool EditorFixture::waitForState (State state, int timeoutMs)
{
    return runMessageLoopUntil ([this, state] { return processor->session.state == state; }, timeoutMs);
}

void EditorFixture::selectTab (qx::InputMode mode)
{
    window->click (ui().inputModeRow.getTab (mode));
    window->pump();
}

void EditorFixture::dropFile (const juce::String& fileName)
{
    ASSERT_TRUE (dropOnDropZone (writeAudio (fileName)));
    window->pump();
}

// No job runs: the session's fields are written directly, then the window's handler is called as
// if the session had reported the change. The fields come first so that a handler reading the
// session finds the new state. Needs an open editor.
void EditorFixture::enterState (State state, const juce::String& message)
{
    processor->session.state = state;
    processor->session.statusText = message;
    ui().handleSessionState (state, message);
    window->pump();
}

void EditorFixture::finishJob (const juce::String& appName, int bandTracks)
{
    const auto midi = workFolder.getChildFile ("result.mid");
    // A second call in the same test starts from a clean path.
    midi.deleteFile();

    if (bandTracks > 0)
    {
        std::vector<TestTrack> tracks;
        // Each track is shifted so that no two are alike: for i = 1 the notes are { 0.25, 0.5, 53
        // } and { 1.25, 0.5, 55 }.
        for (int i = 0; i < bandTracks; ++i)
            tracks.push_back ({ "Track " + juce::String (i + 1), { { 0.25 * i, 0.5, 48 + 5 * i }, { 1.0 + 0.25 * i, 0.5, 50 + 5 * i } } });
        ASSERT_TRUE (writeMidiFile (midi, tracks));
    }
    else
    {
        ASSERT_TRUE (writeMidiFile (midi, std::vector<TestNote> { { 0.0, 0.5, 60 }, { 0.5, 0.5, 64 } }));
    }

    // Path and app name must be set before enterState, which makes the window show the result at
    // once.
    processor->session.resultMidiPath = midi.getFullPathName();
    processor->session.options.appName = appName;
    enterState (State::done);
}

void EditorFixture::armCapture()
{
    selectTab (qx::capture);
    clickButton ("Arm capture");
    // The click only asks for the capture, so the engine's state is awaited before the window's.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor->capture.state.load() == qx::CaptureEngine::armed; }));

    // The capture card follows the engine on its own timer and tells the window.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return footerMode() == FooterMode::captureArmed; }));
    window->pump();
}

void EditorFixture::clickButton (const juce::String& text)
{
    auto* button = findButton (*editor, text);
    // Stops here when the button is missing or hidden, since the next line dereferences it.
    ASSERT_NE (button, nullptr) << "no visible button " << text;
    window->click (*button);
    window->pump();
}

//==============================================================================
juce::String EditorFixture::nameOf (const juce::Component* c) const
{
    const auto e = ui();
    // Children are matched by address, so a new child of the window needs a row here before
    // visibleChildren can list it.
    const std::pair<const juce::Component*, const char*> names[] = {
        { &e.login, "login" }, { &e.launchSplash, "launchSplash" }, { &e.dropZone, "dropZone" },
        { &e.headerLogo, "headerLogo" }, { &e.avatarButton, "avatarButton" }, { &e.resultTitleRow, "resultTitleRow" },
        { &e.variantToggle, "variantToggle" }, { &e.pianoRoll, "pianoRoll" }, { &e.configPanel, "configPanel" },
        { &e.inputModeRow, "inputModeRow" }, { &e.youtubeInput, "youtubeInput" }, { &e.captureCard, "captureCard" },
        { &e.loadedCard, "loadedCard" }, { &e.footer, "footer" }, { &e.transportBar, "transportBar" },
        { &e.stepper, "stepper" }, { &e.dragOutCard, "dragOutCard" }, { &e.errorScreen, "errorScreen" },
        { &e.progressScreen, "progressScreen" }, { &e.selectorsVeil, "selectorsVeil" }, { &e.statusLabel, "statusLabel" },
        { &e.accountMenu, "accountMenu" }, { &e.updateBanner, "updateBanner" }, { &e.onboarding, "onboarding" },
        { &e.termsGate, "termsGate" }, { &e.updateGate, "updateGate" },
    };

    for (const auto& [component, name] : names)
        if (component == c)
            return name;

    // Null matches no row and gets the empty name too.
    return {};
}

juce::StringArray EditorFixture::visibleChildren() const
{
    juce::StringArray shown;

    for (auto* child : editor->getChildren())
    {
        // The overlay layer is never listed itself; the account menu inside it stands in its place
        // in the order.
        if (child == &ui().overlayLayer)
        {
            if (ui().accountMenu.isVisible())
                shown.add ("accountMenu");
            continue;
        }

        const auto name = nameOf (child);
        // A child without a row in nameOf is left out even when it shows.
        if (child->isVisible() && name.isNotEmpty())
            shown.add (name);
    }

    return shown;
}

} // namespace qx::test

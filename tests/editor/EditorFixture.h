#pragma once

#include "core/QuorvexProcessor.h"
#include "EditorTestView.h"
#include "editor/QuorvexEditor.h"
#include "support/FakeHub.h"
#include "support/MessageLoop.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace qx::test
{

/** A real processor whose client talks to an in-process stand-in service, and its editor on a
    real window, driven through the window's peer. The processor's credential entry is private to
    the test, the settings say the tour was seen and the rights confirmed (unless a test says
    otherwise before SetUp), the browser only records, and the player renders offline: blocks
    pass through the processor when the test asks. Message thread. */
class EditorFixture : public ::testing::Test
{
public:
    using State = qx::TranscriptionSession::State;

    void SetUp() override;
    void TearDown() override;

    //==============================================================================
    // Set before SetUp (in a derived fixture's constructor) to change the start.
    FakeHub::Options hubOptions;
    bool onboardingSeen = true;
    bool termsAccepted = true;
    double sampleRate = 48000.0;

    /** A host transport that says whether it plays. */
    struct HostTransport : juce::AudioPlayHead
    {
        bool playing = true;
        juce::Optional<PositionInfo> getPosition() const override;
    };

    HostTransport hostTransport;
    juce::AudioBuffer<float> hostBlock { 2, 512 }; // made once, as a host's audio thread keeps its buffers
    juce::MidiBuffer hostMidi;
    std::unique_ptr<FakeHub> hub;
    std::unique_ptr<QuorvexProcessor> processor;
    std::unique_ptr<QuorvexEditor> editor;
    std::unique_ptr<UiWindow> window;
    juce::StringArray browserOpened;

    //==============================================================================
    /** Opens the window as the wrapper does, sized by the editor itself, and waits for it to
        start: for the stored sign-in to be read. */
    void openEditor();

    /** Closes the window as the wrapper does: the editor is deleted, the processor stays. */
    void closeEditor();

    /** A stored sign-in of the demo account, restored by the next window. */
    void storeSignIn();

    /** Signs in through the sign-in screen with the demo account and waits for the signed-in window. */
    void signInThroughForm();

    /** Whether the stored sign-in is still in the keyring once a removal under way has had time to arrive. */
    bool tokenStored() const;

    /** A short WAV of a quiet tone in a folder of the test's own. */
    juce::File writeAudio (const juce::String& fileName, double seconds = 1.0);

    /** Drops files on the window's drop zone through the peer. */
    bool dropOnDropZone (const juce::File& file);

    /** Plays blocks through the processor as the host's audio thread would: a tone of the given
        peak level (silence at 0) while the host's transport plays or not. */
    void renderBlocks (int count, float level = 0.0f, bool hostPlaying = true);

    bool waitForState (State state, int timeoutMs = 10000);

    //==============================================================================
    // Steps into a state of the flow: the user's own actions where they are cheap, the
    // session's state changes where a job would take a while.
    void selectTab (qx::InputMode mode);
    void dropFile (const juce::String& fileName = "take.wav");
    void enterState (State state, const juce::String& message = {});

    /** The session done with a result of two notes for the app (a band result lists tracks). */
    void finishJob (const juce::String& appName, int bandTracks = 0);
    void armCapture();

    //==============================================================================
    /** The names of the window's visible children, in the window's order (overlay layer and the
        resize corner left out), with the account menu as "accountMenu" when it shows. */
    juce::StringArray visibleChildren() const;

    /** The name the table of visibleChildren gives a child; empty for one it does not know. */
    juce::String nameOf (const juce::Component* child) const;

    /** The window's children and the steps tests drive directly. */
    QuorvexEditor::TestView ui() const { return QuorvexEditor::TestView (*editor); }

    FooterMode footerMode() const { return ui().footer.getMode(); }

    /** Texts a user reads in the whole window (labels, buttons, fields). */
    juce::StringArray texts() const { return visibleTexts (*editor); }

    /** Clicks the visible button with this text anywhere in the window. */
    void clickButton (const juce::String& text);

    juce::File workFolder;

private:
    void sizeWindowToEditor();
    juce::String appId;
    struct SizeFollower;
    std::unique_ptr<juce::ComponentListener> sizeFollower;
};

} // namespace qx::test

#pragma once

#include "core/PendingInput.h"
#include "core/RequestWaits.h"
#include "editor/account/AccountAvatarButton.h"
#include "editor/account/AccountMenuComponent.h"
#include "editor/HostKeyRouter.h"
#include "editor/LayerStack.h"
#include "editor/LogExportFlow.h"
#include "editor/SaveFileDialog.h"
#include "editor/ScreenPlan.h"
#include "editor/StrandedEventPump.h"
#include "editor/formats/ArtifactDownloadFlow.h"
#include "editor/formats/FormatMenuComponent.h"
#include "editor/history/MyTranscriptionsOverlay.h"
#include "editor/results/DragOutCardComponent.h"
#include "editor/results/MidiVariantToggleComponent.h"
#include "editor/results/PianoRollComponent.h"
#include "editor/results/ProgressScreenComponent.h"
#include "editor/results/ResultTitleRowComponent.h"
#include "editor/results/TransportBarComponent.h"
#include "service/TranscriptionSession.h"
#include "ui/FocusRingComponent.h"
#include "ui/KeyboardActivation.h"
#include "ui/OrvLookAndFeel.h"
#include "ui/TooltipHost.h"
#include "ui/gates/ErrorScreenComponent.h"
#include "ui/gates/HeaderLogoComponent.h"
#include "ui/gates/LaunchSplashComponent.h"
#include "ui/gates/OnboardingOverlayComponent.h"
#include "ui/gates/SelectorsVeilComponent.h"
#include "ui/gates/TermsGateComponent.h"
#include "ui/gates/UpdateBannerComponent.h"
#include "ui/gates/UpdateGateComponent.h"
#include "ui/input/CaptureCardComponent.h"
#include "ui/input/DropZoneComponent.h"
#include "ui/input/InputModeRowComponent.h"
#include "ui/input/LoadedCardComponent.h"
#include "ui/input/YoutubeInputComponent.h"
#include "ui/options/ConfigPanelComponent.h"
#include "ui/options/FooterBarComponent.h"
#include "ui/options/StepperComponent.h"
#include "ui/signin/LoginComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class QuorvexProcessor;

/** The plug-in's window, a composer of views over the processor. It shows its children as the
    screen plan says (ScreenPlan.h), carries out what the user asks through them, and leaves each
    shared concern to its one owner: what plays to the processor's ResultPlayer, every wait for an
    answer to the processor's RequestWaits, what lies above the screens to its LayerStack, the
    download and the log export to their flows. A job, a capture, the pending input and the player
    outlive the window; a new window re-reads them.

    The definitions are split by concern: construction and wiring (QuorvexEditor.cpp), layout and
    keys (QuorvexEditorLayout.cpp), screen rules (QuorvexEditorScreens.cpp), actions
    (QuorvexEditorActions.cpp), history (QuorvexEditorHistory.cpp), the format menu
    (QuorvexEditorDownloads.cpp) and the support report (QuorvexEditorLogExport.cpp). Message
    thread only. */
class QuorvexEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuorvexEditor (QuorvexProcessor&);
    ~QuorvexEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void visibilityChanged() override;
    void focusLost (FocusChangeType) override;
    void focusOfChildComponentChanged (FocusChangeType) override;

    /** The window's own texts, which hold characters outside ASCII. */
    static juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

    /** The version the service's answer is compared with. */
    static constexpr const char* runningVersion = "0.26.2";

    /** The folder a saved file goes to by default: the desktop, or home when there is none. */
    static juce::File defaultSaveFolder();

    /** The title of an input file: its name without the last extension. */
    static juce::String titleForFile (const juce::File& file);

    /** The one way in for tests: the children and the steps a test drives directly. Defined
        with the tests. */
    struct TestView;

private:
    //==============================================================================
    void installLayers();
    void installCallbacks();
    void installInputCallbacks();
    void installResultCallbacks();
    void installGateCallbacks();
    void installHistoryCallbacks();
    void resyncWithProcessor();

    // Layout (QuorvexEditorLayout.cpp).
    void updateContentHeight();

    // The facts every screen rule reads, and the plan the rules make of them (QuorvexEditorScreens.cpp).
    ScreenFacts screenFacts() const;
    ScreenPlan screenPlan() const;
    qx::TranscriptionSession::State sessionState() const;
    bool hasInput() const;
    int inputMode() const;
    int captureState() const;
    bool isBand() const;
    bool isInputPending() const;
    bool isInputPhase() const;
    bool isResultShown() const;
    static bool isBusyState (int state);
    ConfigStep currentInputStep() const;

    // Applying the plan, and the session's states.
    void updateInputArea();
    void updateProgressScreen();
    void updateResultCards();
    void updateResultTitle();
    void updateFooter();
    void updatePanelEnablement();
    void handleSessionState (qx::TranscriptionSession::State state, const juce::String& message);
    void takeKeysForResult();
    void showSignedInUi();
    void showSignedOutUi();
    void syncAuthUi();
    void applyAuthState();

    /** Cancels every request of the client and ends every wait for an answer. */
    void cancelAllRequests();

    /** Every forced sign-out (an expired session, Log out): nothing is left running or waiting
        and the sign-in screen shows, saying why when the service ended the session. */
    void forceSignOut (bool sessionExpired = true);

    void cancelCaptureIfActive();
    void cancelSession();
    void closeInstrumentList();
    void deletePendingCapture();

    // Actions (QuorvexEditorActions.cpp).
    void loadInput (const juce::File& file, const juce::String& title, qx::PendingInput::Source source);
    void startTranscription();
    void retryLastInput();
    void handleSignedIn();
    void updateAccountUi();
    void refreshAccountEmail();
    void askForEmailIfUnknown();
    void checkYoutubeLink (const juce::String& videoId, const juce::String& link);
    bool isLinkCardTheInput() const;
    void selectMidiVariant (bool quantized);
    void handleCaptureFinished (const juce::File& file, double seconds, bool hadOverruns);
    void handleVersionCheckResult();
    void showTransientStatus (const juce::String& text);
    static juce::String captureOverrunWarning();
    bool isPendingTake (const juce::File& take) const;
    void holdOverrunWarningFor (const juce::File& take);
    void releaseHeldStatusUnlessTakePending();
    void expireStatusTexts();
    juce::File currentResultMidiFile() const;
    void reloadResultMidi();
    bool loadIntoPlayer (const juce::File& file);
    void togglePlayback();
    double playbackSeconds() const;

    // History (QuorvexEditorHistory.cpp).
    void openMyTranscriptions();
    void fetchHistoryMidi (const qx::ConversionHistoryItem& item, std::function<void (juce::File)> onReady,
                           std::function<bool()> stillWanted = {});
    void toggleHistoryPlayback (const qx::ConversionHistoryItem& item);
    void stopHistoryPlayback();
    void showWhatPlays();

    // The format menu (QuorvexEditorDownloads.cpp) and the support report (QuorvexEditorLogExport.cpp).
    void openFormatMenu (const juce::String& conversionId, const juce::String& appName, const juce::String& title, juce::Rectangle<int> anchor);
    juce::String buildSupportReport() const;

    //==============================================================================
    QuorvexProcessor& processor;
    juce::ColourGradient background;
    // The gradient drawn once per size and desktop scale: the ticks of the piano roll and the
    // transport bar, which are not opaque, then only copy its pixels behind them.
    juce::Image backgroundImage;
    float backgroundImageScale = 0.0f;

    // The children, in the order they are built.
    OrvLookAndFeel lookAndFeel;
    LoginComponent login;
    LaunchSplashComponent launchSplash;
    DropZoneComponent dropZone;
    HeaderLogoComponent headerLogo;
    AccountAvatarButton avatarButton;
    juce::Label statusLabel;
    ResultTitleRowComponent resultTitleRow;
    MidiVariantToggleComponent variantToggle;
    PianoRollComponent pianoRoll;
    ConfigPanelComponent configPanel;
    juce::Component overlayLayer;
    AccountMenuComponent accountMenu;
    FormatMenuComponent formatMenu;
    InputModeRowComponent inputModeRow;
    YoutubeInputComponent youtubeInput;
    LoadedCardComponent loadedCard;
    DragOutCardComponent dragOutCard;
    ErrorScreenComponent errorScreen;
    FooterBarComponent footer;
    ProgressScreenComponent progressScreen;
    SelectorsVeilComponent selectorsVeil;
    StepperComponent stepper;
    CaptureCardComponent captureCard;
    TransportBarComponent transportBar;
    UpdateBannerComponent updateBanner;
    TermsGateComponent termsGate;
    OnboardingOverlayComponent onboarding;
    MyTranscriptionsOverlay historyOverlay;
    UpdateGateComponent updateGate;

    // The owners of the window's own concerns.
    LayerStack layers;
    LogExportFlow logExport;
    ArtifactDownloadFlow downloads;

    // The window's state, which starts afresh with each window.
    int contentHeight = 420;
    int midiVariant = 0; // 0 raw, 1 quantized
    bool showModeStep = false;
    bool hadPendingInput = false;
    bool signedIn = false;
    int authEpoch = 0; // moves on with every sign-in and sign-out: older account answers are dropped
    bool termsAccepted = false;
    int historyPlayRequest = 0; // counts the history's play presses and stops: a file for an older one plays nothing
    int historyListGeneration = 0; // moves on with every list asked for and every close of the overlay

    // The status line: each short-lived text hides 4 s after it showed, on the UI clock, and a
    // warning about the pending take comes back after them until the user acts on the take.
    struct StatusTimer : juce::Timer
    {
        std::function<void()> onTick;
        void timerCallback() override { if (onTick != nullptr) onTick(); }
    };

    StatusTimer statusTimer;
    std::vector<double> statusHideTimesMs;
    juce::String heldStatus; // this window's copy of the overrun warning, while it holds it

    // Keyboard use inside a host: keys for a field the host kept the focus from, Space on buttons,
    // the focus ring and the tips.
    HostKeyRouter hostKeys { *this };
    KeyboardActivation keyboardActivation { *this };
    FocusRingComponent focusRing { *this };
    TooltipHost tooltips { *this };

    // Clicks and exposures the framework's loop was not told of, handed to it.
    StrandedEventPump strandedEvents { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuorvexEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvexEditor)
};

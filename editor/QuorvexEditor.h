#pragma once

#include "core/PendingInput.h"
#include "editor/account/AccountAvatarButton.h"
#include "editor/account/AccountMenuComponent.h"
#include "editor/SaveFileDialog.h"
#include "editor/formats/FormatMenuComponent.h"
#include "editor/history/MyTranscriptionsOverlay.h"
#include "editor/results/DragOutCardComponent.h"
#include "editor/results/MidiVariantToggleComponent.h"
#include "editor/results/PianoRollComponent.h"
#include "editor/results/ProgressScreenComponent.h"
#include "editor/results/ResultTitleRowComponent.h"
#include "editor/results/TransportBarComponent.h"
#include "service/TranscriptionSession.h"
#include "ui/OrvLookAndFeel.h"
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

/** The plug-in's window: a view over the processor that borrows its members. It decides from the
    sign-in state, the session, the pending input and the capture engine which of its children
    show, and carries out what the user asks through them. A job, a capture, the pending input and
    the player outlive the window; a new window re-reads them.

    The definitions are split by concern: construction and wiring (QuorvexEditor.cpp), layout and
    keys (QuorvexEditorLayout.cpp), screen rules (QuorvexEditorScreens.cpp), actions
    (QuorvexEditorActions.cpp), downloads (QuorvexEditorDownloads.cpp) and the log export
    (QuorvexEditorLogExport.cpp). Message thread only, but for the log export's packing. */
class QuorvexEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuorvexEditor (QuorvexProcessor&);
    ~QuorvexEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void visibilityChanged() override;

    /** The window's own texts, which hold characters outside ASCII. */
    static juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

    /** The version the service's answer is compared with. */
    static constexpr const char* runningVersion = "0.26.2";

    /** The folder a saved file goes to by default: the desktop, or home when there is none. */
    static juce::File defaultSaveFolder();

    /** The title of an input file: its name without the last extension. */
    static juce::String titleForFile (const juce::File& file);

    //==============================================================================
    // Layout (QuorvexEditorLayout.cpp).
    void updateContentHeight();

    // Screen rules (QuorvexEditorScreens.cpp).
    static bool isBusyState (int state);
    ConfigStep currentInputStep() const;
    void updateInputArea();
    void updateProgressScreen();
    void updateResultCards();
    void updateResultTitle();
    void updateFooter();
    void handleSessionState (qx::TranscriptionSession::State state, const juce::String& message);
    void showSignedInUi();
    void showSignedOutUi();
    void syncAuthUi();

    /** Cancels every request of the client and ends every wait of the window for an answer
        (the YouTube check, the quantized fetch): a cancelled request never answers. */
    void cancelAllRequests();

    /** Every forced sign-out (an expired session, Log out): nothing is left running or waiting
        and the sign-in screen shows. */
    void forceSignOut();

    // Actions (QuorvexEditorActions.cpp).
    void loadInput (const juce::File& file, const juce::String& title, qx::PendingInput::Source source);
    void startTranscription();
    void retryLastInput();
    void handleSignedIn();
    void updateAccountUi();
    void refreshAccountEmail();
    void checkYoutubeLink (const juce::String& videoId, const juce::String& link);
    void selectMidiVariant (bool quantized);
    void handleCaptureFinished (const juce::File& file, double seconds, bool hadOverruns);
    void handleVersionCheckResult();
    void showTransientStatus (const juce::String& text);
    juce::File currentResultMidiFile() const;
    void reloadResultMidi();
    void loadIntoPlayer (const juce::File& file);
    void togglePlayback();

    // History (QuorvexEditorHistory.cpp).
    void openMyTranscriptions();
    void fetchHistoryMidi (const qx::ConversionHistoryItem& item, std::function<void (juce::File)> onReady);
    void toggleHistoryPlayback (const qx::ConversionHistoryItem& item);
    void stopHistoryPlayback();

    // Downloads (QuorvexEditorDownloads.cpp).
    void openFormatMenu (const juce::String& conversionId, const juce::String& appName, const juce::String& title, juce::Rectangle<int> anchor);
    void beginArtifactDownload (const juce::String& conversionId, const juce::String& appName, const juce::String& title, qx::Format format, FormatMenuComponent* menu);
    void saveArtifactBytes (const juce::MemoryBlock& data, const juce::String& title, const juce::String& appName, qx::Format format);

    // Log export (QuorvexEditorLogExport.cpp).
    void beginLogExport();
    void exportLogsTo (const juce::File& destination);
    juce::String buildSupportReport() const;

    //==============================================================================
    // The window's own state, read by tests as a user would see it through the children.
    juce::String nowPlayingConversionId;

    /** Counts the history's play presses and stops: a file arriving for an older one plays nothing. */
    int historyPlayRequest = 0;
    int contentHeight = 420;

private:
    void installCallbacks();
    void installInputCallbacks();
    void installResultCallbacks();
    void installGateCallbacks();
    void installHistoryCallbacks();
    void resyncWithProcessor();

    // The facts every screen rule reads.
    qx::TranscriptionSession::State sessionState() const;
    bool hasInput() const;
    int inputMode() const;
    int captureState() const;
    bool isBand() const;
    bool isInputPending() const;
    bool isInputPhase() const;
    bool isResultShown() const;
    bool isSourceChoice() const;

    void cancelCaptureIfActive();
    void cancelSession();
    void endRequestWaits();
    void updatePanelEnablement();
    void closeInstrumentList();
    void endArtifactDownload();
    void finishLogExports();
    void deletePendingCapture();
    double playbackSeconds() const;

    struct ArtifactDownload;

    QuorvexProcessor& processor;
    juce::ColourGradient background;

public:
    // The children, in declaration order; tests reach them as a user does, through the window.
    OrvLookAndFeel lookAndFeel;
    LoginComponent login;
    LaunchSplashComponent launchSplash;
    DropZoneComponent dropZone;
    HeaderLogoComponent headerLogo;
    AccountAvatarButton avatarButton;
    juce::Label statusLabel;
    ResultTitleRowComponent resultTitleRow;
    MidiVariantToggleComponent variantToggle;
    int midiVariant = 0;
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
    bool showModeStep = false;
    bool hadPendingInput = false;
    StepperComponent stepper;
    bool signedIn = false;
    int authEpoch = 0;
    bool termsAccepted = false;
    CaptureCardComponent captureCard;
    TransportBarComponent transportBar;
    UpdateBannerComponent updateBanner;
    TermsGateComponent termsGate;
    OnboardingOverlayComponent onboarding;
    MyTranscriptionsOverlay historyOverlay;
    UpdateGateComponent updateGate;
    qx::SaveFileDialog logExportChooser;
    juce::ThreadPool workerPool { 1 };
    qx::SaveFileDialog artifactChooser;
    bool downloadInProgress = false;

private:
    int downloadGeneration = 0; // moves on when a sign-out or a cancel ends the running download

    // The running download's row, shown again when the menu reopens over its conversion.
    struct RunningDownload
    {
        juce::String conversionId;
        qx::Format format = qx::Format::midi;
        juce::String status;
    };

    RunningDownload runningDownload;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuorvexEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvexEditor)
};

#pragma once

#include "editor/QuorvexEditor.h"

#include <utility>

/** What tests reach of a window beyond what they find by text: its children, its state, and the
    steps that a test drives directly where a user's way there would take long (a session's
    state, a version answer, a held check). */
struct QuorvexEditor::TestView
{
    explicit TestView (QuorvexEditor& e)
        : editor (e)
    {
    }

    QuorvexEditor& editor;

    LoginComponent& login = editor.login;
    LaunchSplashComponent& launchSplash = editor.launchSplash;
    DropZoneComponent& dropZone = editor.dropZone;
    HeaderLogoComponent& headerLogo = editor.headerLogo;
    AccountAvatarButton& avatarButton = editor.avatarButton;
    juce::Label& statusLabel = editor.statusLabel;
    ResultTitleRowComponent& resultTitleRow = editor.resultTitleRow;
    MidiVariantToggleComponent& variantToggle = editor.variantToggle;
    PianoRollComponent& pianoRoll = editor.pianoRoll;
    ConfigPanelComponent& configPanel = editor.configPanel;
    juce::Component& overlayLayer = editor.overlayLayer;
    AccountMenuComponent& accountMenu = editor.accountMenu;
    FormatMenuComponent& formatMenu = editor.formatMenu;
    InputModeRowComponent& inputModeRow = editor.inputModeRow;
    YoutubeInputComponent& youtubeInput = editor.youtubeInput;
    LoadedCardComponent& loadedCard = editor.loadedCard;
    DragOutCardComponent& dragOutCard = editor.dragOutCard;
    ErrorScreenComponent& errorScreen = editor.errorScreen;
    FooterBarComponent& footer = editor.footer;
    ProgressScreenComponent& progressScreen = editor.progressScreen;
    SelectorsVeilComponent& selectorsVeil = editor.selectorsVeil;
    StepperComponent& stepper = editor.stepper;
    CaptureCardComponent& captureCard = editor.captureCard;
    TransportBarComponent& transportBar = editor.transportBar;
    UpdateBannerComponent& updateBanner = editor.updateBanner;
    TermsGateComponent& termsGate = editor.termsGate;
    OnboardingOverlayComponent& onboarding = editor.onboarding;
    MyTranscriptionsOverlay& historyOverlay = editor.historyOverlay;
    UpdateGateComponent& updateGate = editor.updateGate;
    LogExportFlow& logExport = editor.logExport;

    const bool& signedIn = editor.signedIn;
    bool& termsAccepted = editor.termsAccepted;
    const int& contentHeight = editor.contentHeight;
    int& authEpoch = editor.authEpoch;

    // clang-format off
    template <typename... Args> void loadInput (Args&&... args) { editor.loadInput (std::forward<Args> (args)...); }
    template <typename... Args> void checkYoutubeLink (Args&&... args) { editor.checkYoutubeLink (std::forward<Args> (args)...); }
    void handleSessionState (qx::TranscriptionSession::State state, const juce::String& message) { editor.handleSessionState (state, message); }
    void openFormatMenu (const juce::String& id, const juce::String& app, const juce::String& title, juce::Rectangle<int> anchor) { editor.openFormatMenu (id, app, title, anchor); }
    void selectMidiVariant (bool quantized) { editor.selectMidiVariant (quantized); }
    void showTransientStatus (const juce::String& text) { editor.showTransientStatus (text); }
    void updateInputArea() { editor.updateInputArea(); }
    void updateAccountUi() { editor.updateAccountUi(); }
    void refreshAccountEmail() { editor.refreshAccountEmail(); }
    void handleVersionCheckResult() { editor.handleVersionCheckResult(); }
    void handleSignedIn() { editor.handleSignedIn(); }
    void cancelAllRequests() { editor.cancelAllRequests(); }
    void togglePlayback() { editor.togglePlayback(); }
    juce::String buildSupportReport() const { return editor.buildSupportReport(); }
    // clang-format on
};

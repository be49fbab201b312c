#pragma once

#include "ui/options/ScreenModes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The action bar at the bottom of the window: one row of buttons chosen by the footer mode the
    editor sets, or the idle hint when there is nothing to act on. Every button only calls its
    callback. Owned by the editor. */
class FooterBarComponent : public juce::Component
{
public:
    FooterBarComponent();

    std::function<void()> onCancelCapture, onStopCapture, onTranscribe, onCancelTranscription,
        onNewTranscription, onContinue, onBack, onDownload, onTryAgain;

    /** Shows the mode's buttons and lays the row out again, even at the same size; writing the
        mode already set does nothing. */
    void setMode (FooterMode newMode);
    FooterMode getMode() const { return mode; }

    /** Shows or hides Back, left of the mode's buttons. */
    void setShowBack (bool shouldShowBack);
    bool isBackShown() const { return showBack; }

    /** The editor anchors the download-format menu under it. */
    juce::TextButton& getDownloadButton() { return downloadButton; }

    void applyMode();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void modeOrBackChanged();

    bool showBack = false;
    FooterMode mode = FooterMode::idle;

    juce::TextButton cancelButton { "Cancel" };
    juce::TextButton stopCaptureButton { "Stop capture" };
    juce::TextButton transcribeButton { "Transcribe the full track" };
    juce::TextButton newTranscriptionButton { "New transcription" };
    juce::TextButton downloadButton;
    juce::TextButton tryAgainButton { "Try again" };
    juce::TextButton continueButton { "Continue" };
    juce::TextButton backButton { "Back" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterBarComponent)
};

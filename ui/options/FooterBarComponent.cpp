/*
 * Shows a row of action buttons that depends on a mode and a Back flag, and forwards clicks to
 * callbacks. Those two values are the shared state: applyMode turns them into visibility, resized
 * into positions, and paint uses the mode for the idle hint. setMode and setShowBack both go
 * through modeOrBackChanged so that the three stay in step. Calling applyMode alone changes
 * visibility but moves nothing.
 */
#include "ui/options/FooterBarComponent.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"

namespace
{
// Invoking an empty std::function throws, so an unset callback is skipped and its button does
// nothing.
void call (const std::function<void()>& callback)
{
    if (callback)
        callback();
}
} // namespace

FooterBarComponent::FooterBarComponent()
    : downloadButton (juce::String (juce::CharPointer_UTF8 ("Download\xe2\x80\xa6")))
{
    const struct
    {
        juce::TextButton& button;
        bool primary;
    } buttons[] = {
        { cancelButton, false },
        { stopCaptureButton, true },
        { transcribeButton, true },
        { newTranscriptionButton, false },
        { downloadButton, true },
        { tryAgainButton, true },
        { continueButton, true },
        { backButton, false },
    };

    for (const auto& b : buttons)
    {
        b.button.getProperties().set ("orvFooter", true);
        if (b.primary)
        {
            b.button.setColour (juce::TextButton::buttonColourId, Palette::buttonFill);
            b.button.setColour (juce::TextButton::textColourOffId, Palette::white);
        }
        // Added hidden; applyMode decides what shows.
        addChildComponent (b.button);
    }

    // Cancel's target is decided by the mode at the moment of the click.
    cancelButton.onClick = [this] { call (mode == FooterMode::captureArmed ? onCancelCapture : onCancelTranscription); };
    stopCaptureButton.onClick = [this] { call (onStopCapture); };
    transcribeButton.onClick = [this] { call (onTranscribe); };
    newTranscriptionButton.onClick = [this] { call (onNewTranscription); };
    downloadButton.onClick = [this] { call (onDownload); };
    tryAgainButton.onClick = [this] { call (onTryAgain); };
    continueButton.onClick = [this] { call (onContinue); };
    backButton.onClick = [this] { call (onBack); };

    // setMode (idle) would return early here because mode already starts as idle, so the initial
    // visibility is applied directly.
    applyMode();
}

void FooterBarComponent::setMode (FooterMode newMode)
{
    if (mode == newMode)
        return;

    mode = newMode;
    modeOrBackChanged();
}

void FooterBarComponent::setShowBack (bool shouldShowBack)
{
    if (showBack == shouldShowBack)
        return;

    showBack = shouldShowBack;
    modeOrBackChanged();
}

void FooterBarComponent::modeOrBackChanged()
{
    applyMode();
    // Called directly because the bar's bounds have not changed, so JUCE would not call it.
    resized();
    repaint();
}

void FooterBarComponent::applyMode()
{
    cancelButton.setVisible (mode == FooterMode::captureArmed || mode == FooterMode::busy);
    stopCaptureButton.setVisible (mode == FooterMode::capturing);
    transcribeButton.setVisible (mode == FooterMode::readyToTranscribe);
    newTranscriptionButton.setVisible (mode == FooterMode::done);
    downloadButton.setVisible (mode == FooterMode::done);
    tryAgainButton.setVisible (mode == FooterMode::failed);
    continueButton.setVisible (mode == FooterMode::instrumentStep);
    // Back follows its own flag and can appear beside the buttons of any mode, even with the idle
    // hint.
    backButton.setVisible (showBack);
}

void FooterBarComponent::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient::vertical (Palette::background, 0.0f, Palette::inset, h));
    g.fillAll();

    g.setColour (Palette::hairline);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), juce::jmin (1.0f, h)));

    if (mode == FooterMode::idle)
    {
        g.setColour (Palette::textHint);
        g.setFont (getSansFont (13.0f, regular));
        g.drawText ("Drop a file or capture your track to begin", getLocalBounds(), juce::Justification::centred, true);
    }
}

void FooterBarComponent::resized()
{
    // Margins are 22 on each side, 12 above and 16 below.
    auto w = juce::jmax (0, getWidth() - 44);
    const auto h = juce::jmax (0, getHeight() - 28);
    auto x = 22;
    constexpr int y = 12;

    if (showBack)
    {
        auto b = (int) std::ceil (getSansFont (14.0f, semiBold).getStringWidthFloat (backButton.getButtonText())) + 40;
        // Back takes at most half the row. With a bar 400 wide, w is 356; a 33-wide label gives b
        // = 73, the next button starts at 105 and 273 remain, ending at 378.
        b = juce::jmin (b, w / 2, w);
        backButton.setBounds (22, y, b, h);
        w -= b;
        const auto g = juce::jmin (10, w);
        x = 22 + b + g;
        w -= g;
    }

    if (mode == FooterMode::done)
    {
        // Download takes the odd pixel: w = 273 gives n = 131 and 132 for Download. Below 10 the
        // halves would go negative, so n becomes 0.
        const auto n = juce::jmax (0, juce::jmin (w, (w - 10) / 2));
        newTranscriptionButton.setBounds (x, y, n, h);
        const auto g = juce::jmin (10, w - n);
        downloadButton.setBounds (x + n + g, y, juce::jmax (0, w - n - g), h);
        return;
    }

    // These share one rectangle because applyMode shows no more than one of them in any mode.
    for (auto* button : { &transcribeButton, &cancelButton, &stopCaptureButton, &tryAgainButton, &continueButton })
        button->setBounds (x, y, w, h);
}

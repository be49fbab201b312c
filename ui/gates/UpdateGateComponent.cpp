/*
 * Covers the window with a plain background and a centred card that holds two labels and a
 * download button. paint() and resized() both start from cardBounds(), so the card and its
 * contents move together. The click goes out through onDownload, and openUpdateDownload() checks
 * an address before handing it to the browser.
 */
#include "ui/gates/UpdateGateComponent.h"

#include "core/Log.h"
#include "core/SystemBrowser.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"
#include "ui/gates/GateCard.h"

UpdateGateComponent::UpdateGateComponent()
{
    // An opaque component promises to paint every pixel, which the fillAll() in paint() has to
    // keep doing.
    setOpaque (true);

    title.setColour (juce::Label::textColourId, Palette::textPrimary);
    title.setFont (getSansFont (20.0f, semiBold));
    message.setColour (juce::Label::textColourId, Palette::textSecondary);
    message.setFont (getSansFont (14.0f, regular));

    for (auto* label : { &title, &message })
    {
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    downloadButton.setColour (juce::TextButton::buttonColourId, Palette::buttonFill);
    downloadButton.setColour (juce::TextButton::textColourOffId, Palette::white);
    downloadButton.onClick = [this]
    {
        if (onDownload)
            onDownload();
    };
    addAndMakeVisible (downloadButton);
}

juce::Rectangle<int> UpdateGateComponent::cardBounds (int width, int height)
{
    // A window of 800 by 600 puts a 400 wide card at (200, 210); a width of 300 narrows it to 276
    // with 12 pixels either side.
    const auto cw = juce::jmin (width - 24, 400);
    return { (width - cw) / 2, (height - 180) / 2, cw, 180 };
}

void UpdateGateComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
    paintGateCard (g, cardBounds (getWidth(), getHeight()), 16.0f, Palette::surface, Palette::border);
}

void UpdateGateComponent::resized()
{
    const auto card = cardBounds (getWidth(), getHeight());
    const auto x0 = card.getX() + 24, y = card.getY(), iw = juce::jmax (0, card.getWidth() - 48);

    title.setBounds (x0, y + 20, iw, 28);
    message.setBounds (x0, y + 54, iw, 36);

    const auto buttonWidth = juce::jmin (iw, 250);
    // The button ends at 126 + 34 = 160, leaving 20 of the card's fixed 180 below it.
    downloadButton.setBounds (x0 + (iw - buttonWidth) / 2, y + 126, buttonWidth, 34);
}

//==============================================================================
namespace qx
{

bool openUpdateDownload (const juce::String& address)
{
    // The check must come before the browser call, and its log line leaves the address out.
    if (! isBrowsableAddress (address))
    {
        logLine ("app: update download address refused");
        return false;
    }

    if (openInSystemBrowser (address))
        return true;

    logLine ("app: could not open the update download in the browser");
    return false;
}

} // namespace qx

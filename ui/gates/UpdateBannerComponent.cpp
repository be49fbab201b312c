/*
 * Draws a strip whose download link fills the left and whose dismiss cross sits at the right edge.
 * Both buttons replace only the painting of juce::TextButton and keep its click handling. Clicks
 * pass to onDownload and onDismiss, and the banner stays up until its owner removes it.
 */
#include "ui/gates/UpdateBannerComponent.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"

UpdateBannerComponent::UpdateBannerComponent()
{
    link.onClick = [this]
    {
        if (onDownload)
            onDownload();
    };
    dismissButton.onClick = [this]
    {
        if (onDismiss)
            onDismiss();
    };

    addAndMakeVisible (link);
    addAndMakeVisible (dismissButton);
}

void UpdateBannerComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::surface);
    g.setColour (Palette::hairline);
    // The buttons cover this bottom row too, but they paint no background, so the line shows
    // through.
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

void UpdateBannerComponent::resized()
{
    // The cross is served first: a width of 400 gives it the last 28 pixels and the link 372,
    // while a width of 28 or less leaves the link nothing.
    const auto d = juce::jmin (getWidth(), 28);
    dismissButton.setBounds (getWidth() - d, 0, d, getHeight());
    link.setBounds (0, 0, getWidth() - d, getHeight());
}

//==============================================================================
UpdateBannerComponent::LinkButton::LinkButton()
    : juce::TextButton (juce::String (juce::CharPointer_UTF8 ("Update available \xe2\x80\x94 download")))
{
}

void UpdateBannerComponent::LinkButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    g.setColour (isMouseOver || isButtonDown ? Palette::violet.brighter (0.3f) : Palette::violet);
    g.setFont (getSansFont (12.0f, regular));
    g.drawText (getButtonText(), 12, 0, juce::jmax (0, getWidth() - 12), getHeight(), juce::Justification::centredLeft, true);
}

//==============================================================================
UpdateBannerComponent::CloseButton::CloseButton()
    : juce::TextButton ("Dismiss")
{
}

void UpdateBannerComponent::CloseButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // The cross stays 8 by 8 in the centre, whatever the button's size.
    const auto square = getLocalBounds().toFloat().withSizeKeepingCentre (8.0f, 8.0f);

    g.setColour (isMouseOver || isButtonDown ? Palette::textPrimary : Palette::textDim);
    g.drawLine ({ square.getTopLeft(), square.getBottomRight() }, 1.4f);
    g.drawLine ({ square.getBottomLeft(), square.getTopRight() }, 1.4f);
}

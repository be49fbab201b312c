/*
 * Fills the window and sets two texts against its middle line: the name ends there and the status
 * starts there, so a second status line grows downwards without moving the name.
 */
#include "ui/gates/LaunchSplashComponent.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"

void LaunchSplashComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight(), m = h / 2;

    g.fillAll (Palette::background);

    const auto nameHeight = juce::jmin (m, 30);
    g.setColour (Palette::textPrimary);
    g.setFont (getSansFont (19.0f, semiBold));
    g.drawText ("Orvanel", 0, m - nameHeight, w, nameHeight, juce::Justification::centred, false);

    g.setColour (Palette::textBright);
    g.setFont (getSansFont (13.5f, regular));
    g.drawFittedText (statusText, 24, m, juce::jmax (0, w - 48), juce::jlimit (0, 48, h - m),
                      juce::Justification::centredTop, 2);
}

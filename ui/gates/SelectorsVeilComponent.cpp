/*
 * Paints its whole bounds as one rounded panel of veil colour.
 */
#include "ui/gates/SelectorsVeilComponent.h"

#include "ui/Palette.h"

void SelectorsVeilComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::veil);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 14.0f);
}

#pragma once

#include <juce_graphics/juce_graphics.h>

/** The card of the gates and the tour: a filled rounded rectangle with a 1-px outline moved half
    a pixel in, so that it falls on whole pixels. */
inline void paintGateCard (juce::Graphics& g, juce::Rectangle<int> card, float cornerRadius, juce::Colour fill, juce::Colour outline)
{
    g.setColour (fill);
    g.fillRoundedRectangle (card.toFloat(), cornerRadius);
    g.setColour (outline);
    g.drawRoundedRectangle ((float) card.getX() + 0.5f, (float) card.getY() + 0.5f, (float) card.getWidth() - 1.0f,
                            (float) card.getHeight() - 1.0f, cornerRadius, 1.0f);
}

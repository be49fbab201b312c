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

/** A card centred in a cover, at most 468 wide and maxHeight high and keeping 12 px from the
    cover's edges, with its inner area 24 px in (halves truncated, sizes never below 0). */
struct GateCardGeometry
{
    juce::Rectangle<int> card, inner;
};

inline GateCardGeometry gateCardGeometry (int width, int height, int maxHeight)
{
    const auto cw = juce::jmin (width - 24, 468), ch = juce::jmin (height - 24, maxHeight);
    const juce::Rectangle<int> card ((width - cw) / 2, (height - ch) / 2, cw, ch);
    return { card, { card.getX() + 24, card.getY() + 24, juce::jmax (0, cw - 48), juce::jmax (0, ch - 48) } };
}

/*
 * Shapes shared by the input cards: a dashed outline returned as a fillable path, and a tinted
 * icon tile drawn directly.
 */
#include "ui/input/InputCardLook.h"

#include "ui/Palette.h"

juce::Path dashedCardBorder (juce::Rectangle<float> card, float strokeWidth)
{
    juce::Path outline;
    outline.addRoundedRectangle (card, 18.0f);

    const float dashes[] { 6.0f, 4.0f };
    juce::Path border;
    // Butt caps end the dashes flat, so they keep their 6 px and the gaps their 4.
    juce::PathStrokeType (strokeWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (border, outline, dashes, 2);
    return border;
}

void drawIconTile (juce::Graphics& g, juce::Rectangle<float> tile)
{
    g.setColour (Palette::accent.withAlpha ((juce::uint8) 31));
    g.fillRoundedRectangle (tile, 14.0f);
    g.setColour (Palette::accent.withAlpha ((juce::uint8) 76));
    g.drawRoundedRectangle (tile, 14.0f, 1.0f);
}

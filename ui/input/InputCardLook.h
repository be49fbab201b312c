#pragma once

#include <juce_graphics/juce_graphics.h>

/** What the dashed input cards (drop zone, capture card, YouTube card) draw alike. */

/** The dashed outline of a card (corner radius 18, 6 px drawn and 4 left out), as a path to fill. */
juce::Path dashedCardBorder (juce::Rectangle<float> card, float strokeWidth = 1.0f);

/** The accent tile behind a card's icon (corner radius 14). */
void drawIconTile (juce::Graphics& g, juce::Rectangle<float> tile);

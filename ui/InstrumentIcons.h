#pragma once

#include "core/ConversionOptions.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Colours of one instrument's tile, searched by the service app id; a third colour of 0 means
    none. */
struct InstrumentTileColours
{
    const char* appId;
    juce::uint32 first, second, third;
};

/** Tile colours in search order; an app id not found takes the first row (piano). */
extern const std::array<InstrumentTileColours, 11> instrumentTileColours;

/** The short glyph on an instrument's tile. */
juce::String instrumentTileGlyph (const juce::String& appId);

/** One instrument tile: a rounded square in the instrument's gradient with its white glyph. */
void drawInstrumentTile (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& appId, float cornerRadius, float glyphSize);

/** SVG body (24 × 24 user space) of a mode's icon; for solo, the icon of the instrument appId. */
juce::String modeIconSvg (qx::Mode mode, const juce::String& appId);

/** Paints an SVG body in one colour, in a 24-unit document scaled into the bounds' centre. */
void drawSvgIcon (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& body, juce::Colour colour, float strokeWidth);

/** Paints an SVG body in one colour, in a document with a view box only, fitted into the bounds. */
void drawSvgIconScaled (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& body, juce::Colour colour, float strokeWidth);

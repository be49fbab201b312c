/*
 * Builds a result's heading text and draws it beside a check mark in a filled circle, with the
 * layout worked out from the current size at each paint.
 */
#include "editor/results/ResultTitleRowComponent.h"

#include "core/ConversionOptions.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"

// One identifier, bandmorv, has a sentence of its own because its result holds several tracks; the
// others are built from the app's display name.
juce::String resultHeadingFor (const juce::String& appName)
{
    if (appName == "bandmorv")
        return juce::String::fromUTF8 ("Mix transcribed \xe2\x80\x94 one MIDI track per instrument");

    return qx::displayNameForApp (appName) + juce::String::fromUTF8 (" transcribed \xe2\x80\x94 MIDI ready");
}

ResultTitleRowComponent::ResultTitleRowComponent()
{
    setInterceptsMouseClicks (false, false);
}

ResultTitleRowComponent::~ResultTitleRowComponent() = default;

void ResultTitleRowComponent::paint (juce::Graphics& g)
{
    constexpr float diameter = 22.0f;
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // From a width of 22 up the circle sits at the left edge. Below that it is centred and cut off
    // evenly: a width of 10 puts it at x = -6.
    const juce::Rectangle<float> circle ((std::min (width, diameter) - diameter) / 2.0f, (height - diameter) / 2.0f, diameter, diameter);

    g.setColour (Palette::success);
    g.fillEllipse (circle);

    // The brand face has no tick of its own; it draws this one as a mark, never the missing box.
    g.setColour (juce::Colour (0xff0d1a14));
    g.setFont (getSansFont (12.0f, bold));
    g.drawText (juce::String::fromUTF8 ("\xe2\x9c\x93"), circle, juce::Justification::centred, false);

    // The gap shrinks before the text loses its place: a width of 200 gives x = 32, a width of 27
    // gives x = 27 and no room for text, so the block below is skipped.
    const auto textX = diameter + juce::jlimit (0.0f, 10.0f, width - diameter);
    const auto textWidth = width - textX;

    if (textWidth > 0.0f && text.isNotEmpty())
    {
        g.setColour (Palette::textPrimary);
        g.setFont (getSansFont (15.5f, bold));
        g.drawText (text, juce::Rectangle<float> (textX, 0.0f, textWidth, height), juce::Justification::centredLeft, true);
    }
}

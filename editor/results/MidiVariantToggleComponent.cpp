/*
 * Presses come in through mouseDown and leave as onChange calls; the pressed half is not lit here
 * but at the next paint after the owner has set quantized. While the timer runs, each tick
 * advances spinnerPhase and repaints, and paintHalf turns that phase into the arc's angle.
 */
#include "editor/results/MidiVariantToggleComponent.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"

MidiVariantToggleComponent::MidiVariantToggleComponent() = default;

MidiVariantToggleComponent::~MidiVariantToggleComponent()
{
    stopTimer();
}

void MidiVariantToggleComponent::mouseDown (const juce::MouseEvent& e)
{
    // While busy, presses are dropped, so no second choice is reported during a fetch.
    if (busy || ! onChange)
        return;

    // The exact middle counts as Raw: at width 200, x = 100 gives false.
    const auto choice = e.position.x > (float) getWidth() / 2.0f;

    if (choice != quantized)
        onChange (choice);
}

void MidiVariantToggleComponent::timerCallback()
{
    spinnerPhase += 0.045f;

    // Subtracting keeps the overshoot, so the turn stays even: 1.035 becomes 0.035, not 0.
    if (spinnerPhase >= 1.0f)
        spinnerPhase -= 1.0f;

    repaint();
}

void MidiVariantToggleComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (Palette::inset);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 8.0f);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (width - 1.0f, 0.0f), std::max (height - 1.0f, 0.0f), 8.0f, 1.0f);

    // A 3 px margin all round: width 206 gives two halves of 100, at x = 3 and 103.
    const auto inner = std::max (width - 6.0f, 0.0f);
    const auto halfWidth = std::max (inner / 2.0f, 0.0f);
    const auto halfHeight = std::max (height - 6.0f, 0.0f);

    paintHalf (g, { 3.0f, 3.0f, halfWidth, halfHeight }, "Raw", ! quantized, false);
    paintHalf (g, { inner / 2.0f + 3.0f, 3.0f, halfWidth, halfHeight }, "Quantized", quantized, busy);
}

void MidiVariantToggleComponent::paintHalf (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, bool selected, bool spinning)
{
    if (selected)
    {
        g.setGradientFill (juce::ColourGradient::vertical (Palette::buttonFillTop, area.getY(), Palette::buttonFill, area.getBottom()));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (Palette::accentSoft);
        g.drawRoundedRectangle (area.reduced (0.5f), 6.0f, 1.0f);
    }

    const auto ink = selected ? Palette::white : Palette::textSoft;

    if (! spinning)
    {
        g.setColour (ink);
        g.setFont (getSansFont (12.0f, bold));
        g.drawText (label, area, juce::Justification::centred, true);
        return;
    }

    constexpr float radius = 5.5f;
    const auto start = spinnerPhase * juce::MathConstants<float>::twoPi;
    // The path is reused between paints; uncleared, old arcs would pile up into a full ring.
    spinner.clear();
    // The sweep is 1.35 pi, or 243 degrees; the gap left makes the turning visible.
    spinner.addCentredArc (area.getCentreX(), area.getCentreY(), radius, radius, 0.0f, start, start + 4.2411504f, true);
    g.setColour (ink.withAlpha ((juce::uint8) 0xe6));
    g.strokePath (spinner, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

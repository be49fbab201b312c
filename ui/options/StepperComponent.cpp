/*
 * Draws the step markers from two values, the step and the band flag. A setter that changes either
 * asks for a repaint, and paint then rebuilds the whole list through buildSteps, so no list is
 * kept that could fall out of date. buildSteps is static and reads only its arguments, so it can
 * be called without a component.
 */
#include "ui/options/StepperComponent.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"

StepperComponent::StepperComponent()
{
    setInterceptsMouseClicks (false, false);
}

std::vector<StepperComponent::StepInfo> StepperComponent::buildSteps (ConfigStep step, bool isBand)
{
    juce::StringArray labels { "Audio", "Instrument" };
    if (! isBand)
        labels.add ("Mode");

    // Index of the current label; those before it count as done. The band has no index 2, so mode
    // also gives 1 there: mode with the band leaves Instrument current, while mode without it
    // marks Audio and Instrument done and Mode current.
    const auto current = step == ConfigStep::none ? 0 : ((isBand || step == ConfigStep::instrument) ? 1 : 2);

    std::vector<StepInfo> steps;
    for (int i = 0; i < labels.size(); ++i)
        steps.push_back ({ labels[i], i < current, i == current, i < labels.size() - 1 });

    return steps;
}

void StepperComponent::setStep (ConfigStep newStep)
{
    if (step == newStep)
        return;

    step = newStep;
    repaint();
}

void StepperComponent::setBand (bool band)
{
    if (isBand == band)
        return;

    isBand = band;
    repaint();
}

void StepperComponent::paint (juce::Graphics& g)
{
    const auto steps = buildSteps (step, isBand);
    const auto labelFont = getSansFont (12.0f, semiBold);
    const auto m = (float) getHeight() / 2.0f;
    auto x = 0.0f;

    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& s = steps[i];
        const auto circle = juce::Rectangle<float> (x, m - 9.0f, 18.0f, 18.0f);
        const auto number = juce::String ((int) i + 1);

        if (s.done)
        {
            g.setColour (Palette::success.withAlpha ((juce::uint8) 56));
            g.fillEllipse (circle);
            g.setColour (Palette::success);
            g.setFont (getSansFont (11.0f, bold));
            g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x93")), circle, juce::Justification::centred, false);
        }
        else if (s.current)
        {
            g.setColour (Palette::buttonFill);
            g.fillEllipse (circle);
            g.setColour (Palette::white);
            g.setFont (getSansFont (11.0f, bold));
            g.drawText (number, circle, juce::Justification::centred, false);
        }
        else
        {
            g.setColour (Palette::border);
            // A 1 px stroke straddles its path, so the ellipse is inset by half a pixel: 0.5 to
            // 17.5 plus half the stroke on each side covers the same 18 px as the filled circles.
            g.drawEllipse (circle.translated (0.5f, 0.5f).withSize (17.0f, 17.0f), 1.0f);
            g.setColour (Palette::textMuted);
            g.setFont (getSansFont (11.0f, semiBold));
            g.drawText (number, circle, juce::Justification::centred, false);
        }

        x += 25.0f;

        const auto labelWidth = labelFont.getStringWidthFloat (s.label);
        g.setColour (s.done ? Palette::textSecondary : (s.current ? Palette::textPrimary : Palette::textMuted));
        g.setFont (labelFont);
        g.drawText (s.label, juce::Rectangle<float> (x, m - 9.0f, labelWidth, 18.0f), juce::Justification::centredLeft, true);
        x += labelWidth;

        if (s.hasNext)
        {
            x += 8.0f;
            g.setColour (Palette::hairline);
            g.fillRect (juce::Rectangle<float> (x, m - 0.5f, 22.0f, 1.0f));
            // Steps over the 22 px line and an 8 px gap, matching the 8 px before it.
            x += 30.0f;
        }
    }
}

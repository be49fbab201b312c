/*
 * Paints a tinted card with a warning mark, a title and a message stacked in a centred block. The
 * block is at most 125 px high and each row takes its height from what remains, so in a low card
 * the title and message shrink, down to nothing.
 */
#include "ui/gates/ErrorScreenComponent.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"

void ErrorScreenComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    // The half pixel puts the 1-px outline on whole pixels.
    const juce::Rectangle<float> card (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1));
    g.setColour (Palette::danger.withAlpha ((juce::uint8) 15));
    g.fillRoundedRectangle (card, 16.0f);
    g.setColour (Palette::danger.withAlpha ((juce::uint8) 64));
    g.drawRoundedRectangle (card, 16.0f, 1.0f);

    // One block centred in the card; mark, title and message each take what is left of it.
    const auto blockHeight = juce::jmin (h, 125);
    auto y = (h - blockHeight) / 2;
    auto left = blockHeight;
    const auto take = [&] (int wanted)
    {
        const auto taken = juce::jmin (wanted, left);
        left -= taken;
        return taken;
    };

    // At the full 125 px the mark, title and gaps take 46 + 10 + 24 + 5 = 85, leaving 40 for the
    // message. At 70 the title gets 14 and the message none.
    const auto band = take (46);
    const juce::Rectangle<int> mark ((w - 46) / 2, y + (band - 46) / 2, 46, 46);
    g.setColour (Palette::danger.withAlpha ((juce::uint8) 36));
    g.fillRoundedRectangle (mark.toFloat(), 12.0f);
    g.setColour (Palette::warning);
    g.setFont (getSansFont (22.0f, regular));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9a\xa0")), mark, juce::Justification::centred, false);
    y += band + take (10);

    const auto titleHeight = take (24);
    g.setColour (Palette::textPrimary);
    g.setFont (getSansFont (18.0f, semiBold));
    g.drawText (title, 0, y, w, titleHeight, juce::Justification::centred, false);
    y += titleHeight + take (5);

    const auto boxWidth = juce::jmin (w - 32, 400);
    g.setColour (Palette::textSoft);
    g.setFont (getSansFont (14.0f, regular));
    g.drawFittedText (message, (w - boxWidth) / 2, y, boxWidth, left, juce::Justification::centredTop, 2);
}

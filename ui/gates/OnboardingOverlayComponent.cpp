/*
 * Paints the first-run tour card and places its one button. cardGeometry() is the shared source of
 * the layout: paint() draws the title, subtitle and step rows downward from the top of the inner
 * area, while resized() pins the button to its bottom. The button lies in the same inner area as
 * the rows, so heights changed in one method have to be weighed against the other. A click leaves
 * through onGetStarted, and the overlay does not hide itself.
 */
#include "ui/gates/OnboardingOverlayComponent.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"

// paint() numbers the rows from the index and takes two neighbouring track colours for each, so a
// fifth step would need 12 + 48 more pixels and a colour at index 6. Texts with bytes above ASCII
// go through CharPointer_UTF8, because a juce::String made from a plain char pointer expects
// ASCII.
const std::array<OnboardingOverlayComponent::Step, 4> OnboardingOverlayComponent::steps { {
    { "Load your audio", "Drop an audio file, or capture straight from your DAW track." },
    { "Pick the instrument", juce::CharPointer_UTF8 ("The one your MIDI file will contain \xe2\x80\x94 piano, guitar, band, vocals\xe2\x80\xa6") },
    { "Choose the mode", "Solo if it plays alone, Extraction to lift it out of a mix, Arrangement for a playable version of a full song." },
    { "Drag out the MIDI", "When the notes are ready, drag the MIDI file from the result onto a track in your DAW." },
} };

static const juce::String welcomeTitle ("Welcome to ORV Transcription");
static const juce::String welcomeSubtitle (juce::CharPointer_UTF8 ("From any audio to MIDI in your DAW \xe2\x80\x94 in four simple steps."));

OnboardingOverlayComponent::OnboardingOverlayComponent()
{
    getStartedButton.getProperties().set ("orvFooter", true);
    getStartedButton.setColour (juce::TextButton::buttonColourId, Palette::buttonFill);
    getStartedButton.setColour (juce::TextButton::textColourOffId, Palette::white);
    getStartedButton.onClick = [this]
    {
        // Calling an empty std::function throws, so without a handler the click does nothing.
        if (onGetStarted)
            onGetStarted();
    };
    addAndMakeVisible (getStartedButton);
}

// 396 is the card height asked for. The text block takes 24 + 18 + 16 + 4 × 48 + 3 × 12 = 286
// pixels and the button 44, so the inner area must be at least 330 high for the two not to meet.
GateCardGeometry OnboardingOverlayComponent::cardGeometry (int width, int height)
{
    return gateCardGeometry (width, height, 396);
}

void OnboardingOverlayComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::scrim);

    const auto [card, inner] = cardGeometry (getWidth(), getHeight());
    paintGateCard (g, card, 18.0f, Palette::surface, Palette::outlineStrong);

    const auto x0 = inner.getX(), iw = inner.getWidth();
    auto y = inner.getY();
    auto left = inner.getHeight();

    // Title, subtitle and rows each take their height from what is left of the inner area, down to nothing.
    const auto take = [&] (int wanted)
    {
        // With 30 pixels left, a request for 48 gets 30 and each later one gets 0, so the text
        // never runs below the inner area.
        const auto h = juce::jmin (wanted, left);
        left -= h;
        return h;
    };

    const auto titleHeight = take (24);
    g.setColour (Palette::textPrimary);
    g.setFont (getSansFont (19.0f, semiBold));
    g.drawText (welcomeTitle, x0, y, iw, titleHeight, juce::Justification::centredLeft, true);
    y += titleHeight;

    const auto subtitleHeight = take (18);
    g.setColour (Palette::textDim);
    g.setFont (getSansFont (13.0f, regular));
    g.drawText (welcomeSubtitle, x0, y, iw, subtitleHeight, juce::Justification::centredLeft, true);
    y += subtitleHeight + take (16);

    // The number tile takes 30 pixels and a gap of 13 follows: an inner width of 400 leaves 357
    // for the text, and a width under 43 leaves none.
    const auto t = juce::jmin (iw, 30);
    const auto tx = x0 + t + 13, textWidth = juce::jmax (0, iw - t - 13);

    for (int i = 0; i < (int) steps.size(); ++i)
    {
        if (i > 0)
            y += take (12);

        const auto rowHeight = take (48);
        const auto th = juce::jmin (rowHeight, 30);

        // A row squeezed by a low window is cut off at its own height.
        const juce::Graphics::ScopedSaveState rowState (g);
        // reduceClipRegion() can only narrow the region, so without the saved state restored after
        // each pass the second row would be clipped to the first and vanish.
        g.reduceClipRegion (x0, y, iw, rowHeight);
        const juce::Rectangle<int> tile (x0, y, t, th);

        g.setGradientFill (juce::ColourGradient (Palette::trackColours[(size_t) i + 1], tile.getTopLeft().toFloat(),
                                                 Palette::trackColours[(size_t) i + 2], tile.getBottomRight().toFloat(), false));
        g.fillRoundedRectangle (tile.toFloat(), 9.0f);
        g.setColour (Palette::white);
        g.setFont (getSansFont (14.0f, bold));
        g.drawText (juce::String (i + 1), tile, juce::Justification::centred, false);

        g.setColour (Palette::textPrimary);
        g.setFont (getSansFont (14.5f, semiBold));
        g.drawText (steps[(size_t) i].title, tx, y, textWidth,
                    juce::jmin (rowHeight, 20), juce::Justification::topLeft, true);

        g.setColour (Palette::textBright);
        g.setFont (getSansFont (12.5f, regular));
        // The title owns the top 20 pixels of a row, which leaves 28 for two lines here. The
        // minimum scale of 1.0 keeps the letters from being squashed to fit.
        g.drawFittedText (steps[(size_t) i].explanation, tx, y + 20, textWidth,
                          juce::jmax (0, rowHeight - 20), juce::Justification::topLeft, 2, 1.0f);
        y += rowHeight;
    }
}

void OnboardingOverlayComponent::resized()
{
    const auto [card, inner] = cardGeometry (getWidth(), getHeight());
    // With an inner height of 300 the button starts 24 + 300 - 44 = 280 pixels below the card's
    // top. An inner area lower than 44 shrinks the button to its own height.
    const auto b = juce::jmin (inner.getHeight(), 44);
    getStartedButton.setBounds (inner.getX(), card.getY() + 24 + inner.getHeight() - b, inner.getWidth(), b);
}

/*
 * Shows the input that has been loaded: a file row with title, details and a remove button, and
 * below it a decorative "ready" strip that compact mode leaves out. setInput() brings in the data.
 * The title button starts a rename, which swaps the title for a text field and a Save button until
 * commitRename() or endRename() swaps them back. resized() places the child components and builds
 * the dashed border, while paint() recomputes the rest from the same measures, so the constants in
 * both must agree.
 */
#include "ui/input/LoadedCardComponent.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"
#include "ui/TimeText.h"

#include <cmath>

namespace
{
// waveHeights() and waveOpacities() return arrays of 96 by reference, so changing this count means
// changing their types as well.
constexpr int bars = 96;

// Figures beyond these come only from a broken file header; they are shown as unknown.
constexpr double longestDuration = 1.0e9; // seconds, some 31 years
constexpr double highestRate = 1.0e9; // Hz

struct Waveform
{
    std::array<float, bars> heights {}, opacities {};

    Waveform()
    {
        // A fixed linear congruential sequence, so every card shows the same decorative wave.
        // The product reaches past 32 bits, hence the 64-bit seed.
        juce::int64 seed = 42;

        for (int i = 0; i < bars; ++i)
        {
            // The first step gives 42 * 9301 + 49297 = 439939, and modulo 233280 that is 206659.
            seed = (seed * 9301 + 49297) % 233280;
            const auto s = std::abs (std::sin (0.5f * (float) i));
            // Lies from 0.5 up to just under 1, so the random part can at most halve the sine.
            // Heights therefore stay between 0.14 and 0.84 and opacities between 0.35 and 0.85.
            // For the first bar the sine is 0, which gives the two lower limits exactly.
            const auto f = 0.5f + 0.5f * (float) seed / 233280.0f;
            heights[(size_t) i] = 0.14f + 0.7f * s * f;
            opacities[(size_t) i] = 0.35f + 0.5f * s * f;
        }
    }
};

const Waveform& waveform()
{
    // Built on the first call and then shared by every card; nothing writes to it afterwards.
    static const Waveform w;
    return w;
}

const juce::Colour waveColour { 0xff9298d6 };
} // namespace

//==============================================================================
LoadedCardComponent::TitleButton::TitleButton()
    : juce::Button ("Rename"), font (getSansFont (14.5f, semiBold))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (juce::String::fromUTF8 (u8"Rename — easier to find later"));

    // The pencil is drawn in a box of about 13 by 13 with its origin at the top left;
    // paintButton() moves it into place by translation.
    pencil.startNewSubPath (1.04f, 12.22f);
    pencil.lineTo (7.8f, 12.22f);
    pencil.startNewSubPath (8.06f, 1.04f);
    pencil.lineTo (11.96f, 4.94f);
    pencil.lineTo (3.9f, 11.18f);
    pencil.lineTo (0.26f, 12.74f);
    pencil.lineTo (1.82f, 9.1f);
    pencil.closeSubPath();
}

void LoadedCardComponent::TitleButton::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    // Measured here once per title, so that painting can place the pencil right behind the text
    // without measuring again.
    titleWidth = font.getStringWidthFloat (title);
    repaint();
}

void LoadedCardComponent::TitleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();

    if (highlighted || down)
    {
        g.setColour (Palette::white.withAlpha ((juce::uint8) 13));
        g.fillRoundedRectangle (bounds, 8.0f);
    }

    const auto inner = juce::jmax (0.0f, bounds.getWidth() - 12.0f);
    // The 20 are reserved for the pencil: a gap of 7 and its 13. In a button 200 wide, inner is
    // 188: a title of 100 is shown whole with the pencil at 113, while a title of 300 is cut to
    // 168 with the pencil at 181, ending 6 px before the edge.
    const auto shownWidth = juce::jmax (0.0f, juce::jmin (titleWidth, inner - 20.0f, inner));

    g.setColour (Palette::textPrimary);
    g.setFont (font);
    g.drawText (title, juce::Rectangle<float> (6.0f, 0.0f, shownWidth, bounds.getHeight()), juce::Justification::centredLeft, true);

    const auto rest = inner - shownWidth;
    const auto gap = juce::jmin (rest, 7.0f);
    const auto room = rest - gap;
    // When less than 13 is left, the pencil keeps its size and is centred over the space there is,
    // so it overhangs equally on both sides.
    const auto x = 6.0f + shownWidth + gap + (juce::jmin (room, 13.0f) - 13.0f) / 2.0f;
    const auto y = (bounds.getHeight() - 13.0f) / 2.0f;

    g.setColour (Palette::textMuted);
    g.strokePath (pencil, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (x, y));
}

LoadedCardComponent::SaveButton::SaveButton()
    : juce::Button ("Save"), font (getSansFont (12.5f, semiBold))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void LoadedCardComponent::SaveButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();

    // The gradient spans the button's full height, so it has to be made from the current bounds on
    // each paint.
    g.setGradientFill (juce::ColourGradient::vertical (Palette::violet, 0.0f, Palette::buttonFill, bounds.getHeight()));
    g.fillRoundedRectangle (bounds, 8.0f);

    if (highlighted || down)
    {
        g.setColour (Palette::white.withAlpha ((juce::uint8) 23));
        g.fillRoundedRectangle (bounds, 8.0f);
    }

    g.setColour (Palette::white);
    g.setFont (font);
    g.drawText (getButtonText(), bounds, juce::Justification::centred, true);
}

LoadedCardComponent::ClearButton::ClearButton()
    : juce::Button ("Remove file")
{
}

void LoadedCardComponent::ClearButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto active = highlighted || down;
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (active ? Palette::accentSoft : Palette::border);
    // Pulled in by half a pixel so that the 1 px outline lies wholly inside the button and is not
    // clipped.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

    const auto c = bounds.getCentre();
    juce::Path cross;
    cross.startNewSubPath (c.x - 4.5f, c.y - 4.5f);
    cross.lineTo (c.x + 4.5f, c.y + 4.5f);
    cross.startNewSubPath (c.x + 4.5f, c.y - 4.5f);
    cross.lineTo (c.x - 4.5f, c.y + 4.5f);

    g.setColour (active ? Palette::textPrimary : Palette::textDim);
    g.strokePath (cross, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
LoadedCardComponent::LoadedCardComponent()
    : renameField ([] (juce::TextEditor& field)
                   {
                       field.setFont (getSansFont (14.0f, semiBold));
                       // The editor draws no background or outline of its own: paintFileRow()
                       // paints the frame beneath it, and the child is painted on top of that.
                       field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
                       field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
                       field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
                       field.setColour (juce::TextEditor::textColourId, Palette::textPrimary);
                       field.setColour (juce::TextEditor::highlightColourId, Palette::violet.withAlpha ((juce::uint8) 89));
                       field.setJustification (juce::Justification::centredLeft);
                       field.setIndents (9, 4);
                       field.setBorder (juce::BorderSize<int> (0));
                   }),
      detailsFont (getMonoFont (12.0f, false)), readyFont (getSansFont (14.5f, semiBold))
{
    clearButton.onClick = [this]
    {
        // The card does not empty itself; it tells its owner and goes on showing the input.
        if (onClear != nullptr)
            onClear();
    };
    titleButton.onClick = [this] { beginRename(); };
    saveButton.onClick = [this] { commitRename(); };

    // The field's key callbacks arrive through the message queue: one that comes after the field
    // was closed another way (a new input, Save) must not act again.
    renameField.onReturnKey = [this]
    {
        if (renaming)
            commitRename();
    };
    renameField.onEscapeKey = [this]
    {
        if (renaming)
            endRename();
    };

    addAndMakeVisible (clearButton);
    addAndMakeVisible (titleButton);
    // Field and Save button start hidden; beginRename() shows them and endRename() hides them
    // again.
    addChildComponent (renameField);
    addChildComponent (saveButton);
}

LoadedCardComponent::~LoadedCardComponent() = default;

const std::array<float, 96>& LoadedCardComponent::waveHeights()
{
    return waveform().heights;
}

const std::array<float, 96>& LoadedCardComponent::waveOpacities()
{
    return waveform().opacities;
}

juce::String LoadedCardComponent::formatInputDetails (const qx::PendingInput& input)
{
    // Without a successful probe the figures mean nothing, so the details line stays empty.
    if (! input.probeOk)
        return {};

    juce::StringArray parts;

    // Each figure is checked before any integer conversion: a broken header can claim anything.
    if (const auto d = input.durationSeconds; std::isfinite (d) && d >= 0.0 && d < longestDuration)
    {
        // The cast drops the fraction, so 125.7 seconds count as 125.
        parts.add (qx::minutesAndSeconds ((juce::int64) d));
    }

    // A link has no rate or channel count of its own: those parts are left out, not shown as 0.
    if (const auto rate = input.sampleRate; std::isfinite (rate) && rate > 0.0 && rate < highestRate)
    {
        const auto k = rate / 1000.0;
        const auto nearest = std::round (k);
        // Rates within 0.05 kHz of a whole number lose their decimal: 48000 gives "48 kHz" and
        // 11025 gives "11 kHz", while 44100 is 0.1 away from 44 and gives "44.1 kHz".
        parts.add ((std::abs (k - nearest) < 0.05 ? juce::String ((juce::int64) nearest) : juce::String (k, 1)) + " kHz");
    }

    // A count of zero or less matches no branch and adds no part.
    if (input.numChannels == 1)
        parts.add ("mono");
    else if (input.numChannels == 2)
        parts.add ("stereo");
    else if (input.numChannels > 2)
        parts.add (juce::String (input.numChannels) + " ch");

    return parts.joinIntoString (juce::String::fromUTF8 (u8" · "));
}

void LoadedCardComponent::setInput (const qx::PendingInput& input)
{
    // The probe's figures arrive for the input already shown: a rename under way stays open
    // with what the user typed. Another input closes it.
    const auto sameInput = input.source == shownSource && input.file == shownFile && input.youtubeUrl == shownLink;
    // Overwritten only after the comparison above, which needs the previous values.
    shownSource = input.source;
    shownFile = input.file;
    shownLink = input.youtubeUrl;

    // The field's text is left alone even during a rename. If the user then cancels, the title
    // button shows this newer title.
    displayName = input.title;
    titleButton.setTitle (input.title);
    detailsText = formatInputDetails (input);

    if (renaming && ! sameInput)
        endRename();

    titleButton.repaint();
    repaint();
}

void LoadedCardComponent::setCompact (bool shouldBeCompact)
{
    if (compact == shouldBeCompact)
        return;

    compact = shouldBeCompact;
    resized();
    repaint();
}

void LoadedCardComponent::beginRename()
{
    // From here on paintFileRow() draws the field's frame in place of the details, and the key
    // handlers accept Return and Escape.
    renaming = true;
    titleButton.setVisible (false);
    // Filled afresh from displayName each time, so text abandoned by an earlier Escape does not
    // come back. The false keeps the editor from sending a change message.
    renameField.setText (displayName, false);
    renameField.setVisible (true);
    saveButton.setVisible (true);
    resized();
    repaint();
    // Comes after setVisible because a hidden component cannot take the keyboard focus. Selecting
    // everything lets the first key typed replace the old name.
    renameField.grabKeyboardFocus();
    renameField.selectAll();
}

void LoadedCardComponent::commitRename()
{
    // "  Interview " becomes "Interview". A name of nothing but spaces is treated as a cancel: the
    // old title stays and onRename is not called.
    const auto name = renameField.getText().trim();

    if (name.isNotEmpty())
    {
        // This holds until the next setInput(), which replaces it with input.title; the owner must
        // carry the new name into the input for it to last.
        displayName = name;
        titleButton.setTitle (name);

        if (onRename != nullptr)
            onRename (name);
    }

    endRename();
}

void LoadedCardComponent::endRename()
{
    // Discards nothing but the field's text, and running it twice does no harm: commitRename()
    // calls it last, even if onRename has already led to a setInput() that closed the field.
    renaming = false;
    renameField.setVisible (false);
    saveButton.setVisible (false);
    titleButton.setVisible (true);
    titleButton.repaint();
    resized();
    repaint();
}

void LoadedCardComponent::resized()
{
    const auto w = getWidth();
    // At a width of 600, a is 490: the title spans 58 to 548, 8 px before the remove button at
    // 556. While renaming, the same span holds the field (58 to 486), a gap of 8 and the Save
    // button (494 to 548).
    const auto a = juce::jmax (60, w - 110);

    clearButton.setBounds (w - 44, 14, 30, 30);
    titleButton.setBounds (58, 9, a, 24);
    saveButton.setBounds (58 + a - 54, 9, 54, 24);
    // At the minimum a of 60 only 6 px remain beside the Save button; the inner jmin takes just
    // those, so the field's width becomes 0 and not negative.
    renameField.setBounds (58, 9, (a - 54) - juce::jmin (a - 54, 8), 24);

    const auto h = (float) getHeight();
    const auto row = juce::jmin (h, 58.0f);
    const auto below = h - row;
    // At a height of 200 the row takes 58 and the gap 14, so the strip runs from 72 to 200.
    // paintReadyStrip() finds the same edges from the area it is given; if one changes alone, the
    // dashed border and the fill drift apart.
    const auto stripTop = row + juce::jmin (below, 14.0f);
    const auto strip = juce::Rectangle<float> (0.0f, stripTop, (float) w, h - stripTop).reduced (1.0f);

    juce::Path outline;
    outline.addRoundedRectangle (strip.getX(), strip.getY(), juce::jmax (0.0f, strip.getWidth()), juce::jmax (0.0f, strip.getHeight()), 16.0f);
    const float dashes[] = { 6.0f, 4.0f };
    // The border is kept as a path in the component's own coordinates and rebuilt here on a change
    // of size, so painting need only fill it.
    readyBorder.clear();
    juce::PathStrokeType (1.0f).createDashedStroke (readyBorder, outline, dashes, 2);
}

void LoadedCardComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto row = juce::jmin (h, 58.0f);

    paintFileRow (g, row);

    if (! compact)
        paintReadyStrip (g, { 0.0f, row, w, h - row });
}

void LoadedCardComponent::paintFileRow (juce::Graphics& g, float r)
{
    const auto w = (float) getWidth();
    const juce::Rectangle<float> card (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, r - 1.0f));
    g.setColour (Palette::surface);
    g.fillRoundedRectangle (card, 12.0f);
    g.setColour (Palette::border);
    g.drawRoundedRectangle (card, 12.0f, 1.0f);

    const auto innerW = juce::jmax (0.0f, w - 28.0f), innerH = juce::jmax (0.0f, r - 24.0f);
    // In the usual row of 58, innerH is 34 and the tile sits at 12 to 46, exactly centred. In a
    // lower or narrower row it keeps its size and overhangs.
    const juce::Rectangle<float> tile (14.0f + (juce::jmin (innerW, 34.0f) - 34.0f) / 2.0f, 12.0f + (innerH - 34.0f) / 2.0f, 34.0f, 34.0f);
    g.setGradientFill (juce::ColourGradient (Palette::trackColours[1], tile.getTopLeft(), Palette::trackColours[2], tile.getBottomRight(), false));
    g.fillRoundedRectangle (tile, 9.0f);

    g.setColour (Palette::white);
    const float offsets[] = { 10.0f, 14.0f, 18.0f, 22.0f };
    const float scales[] = { 0.6f, 1.0f, 0.4f, 0.8f };
    // The tallest bar is 15 high, so it runs from 9.5 to 24.5 in the tile of 34, with its middle
    // at 17. The others stand on the same base line with heights of 9, 6 and 12.
    const auto base = tile.getY() + 24.5f;

    for (int i = 0; i < 4; ++i)
    {
        const auto barHeight = scales[i] * 15.0f;
        g.fillRoundedRectangle (tile.getX() + offsets[i], base - barHeight, 2.0f, barHeight, 1.0f);
    }

    if (renaming)
    {
        const auto field = renameField.getBounds().toFloat();
        g.setColour (Palette::field);
        g.fillRoundedRectangle (field, 8.0f);
        g.setColour (Palette::violet.withAlpha ((juce::uint8) 153));
        g.drawRoundedRectangle (field.getX() + 0.5f, field.getY() + 0.5f, field.getWidth() - 1.0f, field.getHeight() - 1.0f, 8.0f, 1.0f);
        // The details would start at about 30.7, above the field's lower edge at 33, so they are
        // left out while the field is open.
        return;
    }

    const auto left = juce::jmin (innerW, 46.0f);
    const auto rest = innerW - left;
    const auto topPart = juce::jmin (innerH, 0.55f * innerH);
    // At a width of 600 the details run from 60 to 548, ending level with the title button and
    // clear of the remove button.
    const juce::Rectangle<float> details (14.0f + 46.0f, 12.0f + topPart, rest - juce::jmin (rest, 38.0f), innerH - topPart);

    g.setColour (Palette::textMuted);
    g.setFont (detailsFont);
    g.drawText (detailsText, details, juce::Justification::topLeft, true);
}

void LoadedCardComponent::paintReadyStrip (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto gap = juce::jmin (area.getHeight(), 14.0f);
    const auto strip = area.withTrimmedTop (gap);
    const auto inset = strip.reduced (1.0f);

    g.setColour (Palette::dropFill);
    g.fillRoundedRectangle (inset.getX(), inset.getY(), juce::jmax (0.0f, inset.getWidth()), juce::jmax (0.0f, inset.getHeight()), 16.0f);
    g.setColour (Palette::dropBorder);
    g.fillPath (readyBorder);

    const auto textWidth = juce::jmax (0.0f, area.getWidth() - 40.0f);
    // 16 px of padding above and below. Text, gap and wave then take their share in that order, so
    // on a low strip the wave shrinks first.
    const auto usable = juce::jmax (0.0f, strip.getHeight() - 32.0f);
    const auto lineHeight = juce::jmin (usable, 20.0f);

    g.setColour (Palette::textPrimary);
    g.setFont (readyFont);
    static const juce::String readyText ("Ready to transcribe");
    g.drawText (readyText, juce::Rectangle<float> (area.getX() + 20.0f, strip.getY() + 16.0f, textWidth, lineHeight),
                juce::Justification::centredLeft, true);

    const auto rest = usable - lineHeight;
    const auto waveGap = juce::jmin (rest, 10.0f);
    const auto waveHeight = juce::jmax (0.0f, juce::jmin (rest - waveGap, 56.0f));
    // With a strip from 72 to 200, usable is 96; after 20 of text and 10 of gap the wave gets its
    // full 56, and its centre line lies at 146.
    const auto centre = strip.getY() + 16.0f + lineHeight + waveGap + waveHeight / 2.0f;
    const auto step = textWidth / (float) bars;
    // One pixel of each step is left as a gap. At a width of 600 the step is 5.83 and the bar
    // 4.83; on a narrow card the bar stays 1 px wide even if that closes the gap.
    const auto barWidth = juce::jmax (step - 1.0f, 1.0f);
    const auto& wave = waveform();

    for (int i = 0; i < bars; ++i)
    {
        // The floor of 2 px keeps the smallest bars visible when the wave is squeezed, and still
        // draws a row of dots when waveHeight is 0.
        const auto barHeight = juce::jmax (waveHeight * wave.heights[(size_t) i], 2.0f);
        const auto alpha = juce::jlimit (0, 255, juce::roundToInt (wave.opacities[(size_t) i] * 255.0f));
        g.setColour (waveColour.withAlpha ((juce::uint8) alpha));
        g.fillRoundedRectangle (area.getX() + 20.0f + (float) i * step, centre - barHeight / 2.0f, barWidth, barHeight, 1.0f);
    }
}

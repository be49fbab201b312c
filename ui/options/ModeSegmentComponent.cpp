/*
 * Offers three mode cells in two forms, a compact row or stacked cards, and keeps the single
 * selection. Cells store just their mode; while painting they ask the owner for the selection, the
 * form and the instrument, so a change there needs a repaint and no copying. A click goes from the
 * cell to cellClicked, which stores the mode and calls onChange, whereas setSelectedMode stays
 * silent. resized skips hidden cells, so it has to run again after setModeVisible.
 */
#include "ui/options/ModeSegmentComponent.h"

#include "ui/BrandFonts.h"
#include "ui/InstrumentIcons.h"
#include "ui/OrvLookAndFeel.h"
#include "ui/Palette.h"

namespace
{
juce::String nameForTexts (const juce::String& instrumentName)
{
    // Without an instrument the sentences still read properly, for example "My audio has no
    // instrument".
    return instrumentName.isEmpty() ? juce::String ("instrument") : instrumentName.toLowerCase();
}

juce::Rectangle<float> outlineArea (int w, int h)
{
    // Inset by half a pixel so that a 1-pixel outline falls on whole pixels; a zero size gives an
    // empty area, not a negative one.
    return { 0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0) };
}
} // namespace

//==============================================================================
/** One mode: a cell of the compact control or a card of the detailed form. */
class ConfigPanelComponent::ModeSegmentComponent::Cell : public juce::Button
{
public:
    Cell (ModeSegmentComponent& ownerSegment, const juce::String& label, qx::Mode cellMode)
        : juce::Button (label), owner (ownerSegment), mode (cellMode)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    qx::Mode getMode() const { return mode; }

    using juce::Button::clicked;
    void clicked() override { owner.cellClicked (mode); }

    void paintButton (juce::Graphics& g, bool isOver, bool) override
    {
        if (owner.isDetailed())
            paintCard (g, isOver);
        else
            paintCompact (g, isOver);
    }

private:
    // Derived from the owner, so two cells with different modes can never both appear selected.
    bool isSelected() const { return owner.getSelectedMode() == mode; }

    void paintCompact (juce::Graphics& g, bool isOver)
    {
        const auto w = getWidth(), h = getHeight();
        const auto selected = isSelected();
        const auto area = outlineArea (w, h);

        drawSelectableCell (g, area, selected, isOver);

        const auto innerWidth = juce::jmax (w - 14, 0);
        const auto innerHeight = juce::jmax (h - 10, 0);
        const auto subtitle = modeSubtitle (mode, owner.instrumentName);
        const auto subtitleFont = getSansFont (12.5f, semiBold);

        // A subtitle wider than the cell gets room for a second line. The block is 12 for the
        // label, 3 for the gap and 15 per line, so 30 or 45.
        const auto twoLines = subtitleFont.getStringWidthFloat (subtitle) > (float) innerWidth;
        const auto block = juce::jmin (twoLines ? 45 : 30, innerHeight);
        // Centres the block between the 5-pixel margins: a cell 60 high starts one line at 15 and
        // two lines at 7.
        const auto top = (innerHeight - block) / 2 + 5;

        const auto labelHeight = juce::jmin (block, 12);
        g.setColour (selected ? Palette::white.withAlpha ((juce::uint8) 191) : Palette::textMuted);
        g.setFont (getSansFont (10.5f, semiBold));
        g.drawText (getName().toUpperCase(), 7, top, innerWidth, labelHeight, juce::Justification::centredTop, true);

        // In a cell too low for the block, the label takes the space first, then the gap, and the
        // subtitle gets what is left.
        const auto gap = juce::jmin (3, block - labelHeight);
        g.setColour (selected ? Palette::white : Palette::textSoft);
        g.setFont (subtitleFont);
        g.drawFittedText (subtitle, 7, top + labelHeight + gap, innerWidth, block - labelHeight - gap, juce::Justification::centredTop, 2);
    }

    void paintCard (juce::Graphics& g, bool isOver)
    {
        const auto w = getWidth(), h = getHeight();
        const auto selected = isSelected();
        const auto area = outlineArea (w, h);

        g.setColour (selected ? Palette::selectionFill : (isOver ? Palette::hairlineFaint : Palette::surface));
        g.fillRoundedRectangle (area, 13.0f);
        g.setColour (selected ? Palette::selectionBorder : Palette::hairline);
        g.drawRoundedRectangle (area, 13.0f, 1.0f);

        const auto innerWidth = juce::jmax (w - 28, 0);
        const auto innerHeight = juce::jmax (h - 22, 0);

        // Centred vertically, so a card 72 high places the tile from 16 to 56. If the inner width
        // is below 40, the tile shifts left by half the shortage to stay centred.
        const auto tile = juce::Rectangle<int> (14 + juce::jmin (innerWidth - 40, 0) / 2, (innerHeight - 40) / 2 + 11, 40, 40);
        g.setColour (selected ? Palette::white.withAlpha ((juce::uint8) 36) : Palette::violet.withAlpha ((juce::uint8) 36));
        g.fillRoundedRectangle (tile.toFloat(), 12.0f);
        // A 22-pixel icon inset by 9 is centred in the 40-pixel tile.
        drawSvgIconScaled (g, tile.toFloat().withTrimmedLeft (9.0f).withTrimmedTop (9.0f).withSize (22.0f, 22.0f),
                           modeIconSvg (mode, owner.appName), selected ? Palette::white : Palette::textDim, 1.8f);

        const auto tileSpan = juce::jmin (innerWidth, 40);
        // With w = 400 the text starts at 67, the mark's box at 364, and 287 remain for the text
        // after a gap of 10.
        const auto textX = 14 + tileSpan + juce::jmin (innerWidth - tileSpan, 13);
        const auto markX = juce::jmax (14 + innerWidth - 22, textX);
        const auto textWidth = juce::jmax (markX - 10 - textX, 0);

        // The 20-pixel circle sits in the middle of the 22 pixels reserved for the mark.
        const auto mx = (float) markX + 1.0f;
        const auto my = (float) ((innerHeight - 20) / 2 + 11);
        g.setColour (selected ? Palette::white : Palette::border);
        g.drawEllipse (mx + 0.5f, my + 0.5f, 19.0f, 19.0f, 1.4f);

        if (selected)
        {
            g.setColour (Palette::white.withAlpha ((juce::uint8) 56));
            g.fillEllipse (mx, my, 20.0f, 20.0f);
            g.setColour (Palette::white);
            g.setFont (getSansFont (11.0f, bold));
            g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x93")), juce::Rectangle<float> (mx, my, 20.0f, 20.0f), juce::Justification::centred, false);
        }

        g.setColour (selected ? Palette::white.withAlpha ((juce::uint8) 153) : Palette::textMuted);
        g.setFont (getSansFont (10.0f, bold));
        g.drawText (getName().toUpperCase(), textX, 11, textWidth, 12, juce::Justification::centredLeft, false);

        g.setColour (selected ? Palette::white : Palette::textPrimary);
        g.setFont (getSansFont (15.0f, semiBold));
        g.drawText (modeSubtitle (mode, owner.instrumentName), textX, 25, textWidth, 18, juce::Justification::centredLeft, true);

        g.setColour (selected ? Palette::white.withAlpha ((juce::uint8) 184) : Palette::textSoft);
        g.setFont (getSansFont (12.5f, regular));
        // The three texts are stacked at 11, 25 and 45. The description gets the rest of the inner
        // height: 16 in a card 72 high, ending at 61, which is 11 above the edge.
        g.drawFittedText (modeDescription (mode, owner.instrumentName), textX, 45, textWidth, innerHeight - 34, juce::Justification::centredLeft, 2);
    }

    ModeSegmentComponent& owner;
    const qx::Mode mode;
};

//==============================================================================
ConfigPanelComponent::ModeSegmentComponent::ModeSegmentComponent()
{
    // getCell uses the mode's numeric value as an index, so the cells must stay in the order of
    // the qx::Mode values.
    cells[0] = std::make_unique<Cell> (*this, "Solo", qx::solo);
    cells[1] = std::make_unique<Cell> (*this, "Extraction", qx::extraction);
    cells[2] = std::make_unique<Cell> (*this, "Arrangement", qx::arrangement);

    for (auto& cell : cells)
        addAndMakeVisible (*cell);
}

// Defined here because the header only declares Cell, and destroying a unique_ptr needs the
// complete type.
ConfigPanelComponent::ModeSegmentComponent::~ModeSegmentComponent() = default;

juce::String ConfigPanelComponent::ModeSegmentComponent::modeSubtitle (qx::Mode mode, const juce::String& instrumentName)
{
    const auto n = nameForTexts (instrumentName);

    if (mode == qx::extraction)
        return "My audio is a mix with " + n;

    if (mode == qx::arrangement)
        return "My audio has no " + n;

    // Any mode other than extraction or arrangement gets the solo text.
    return "My audio is " + n + " alone";
}

juce::String ConfigPanelComponent::ModeSegmentComponent::modeDescription (qx::Mode mode, const juce::String& instrumentName)
{
    const auto n = nameForTexts (instrumentName);

    // The text contains bytes outside ASCII, so it is wrapped as UTF-8; juce::String expects plain
    // literals to be ASCII.
    if (mode == qx::extraction)
        return juce::String (juce::CharPointer_UTF8 ("Several instruments \xe2\x80\x94 we isolate the ")) + n + ".";

    if (mode == qx::arrangement)
        return "We take the song's main melody and adapt it for " + n + ".";

    return "A solo " + n + " recording, nothing else playing.";
}

void ConfigPanelComponent::ModeSegmentComponent::setSelectedMode (qx::Mode mode)
{
    selectedMode = mode;
    repaint();
}

void ConfigPanelComponent::ModeSegmentComponent::setDetailed (bool shouldBeDetailed)
{
    if (detailed == shouldBeDetailed)
        return;

    detailed = shouldBeDetailed;
    // The bounds stay the same when the form changes, so JUCE would not call this and the cells
    // would keep the old form's positions.
    resized();
    repaint();
}

bool ConfigPanelComponent::ModeSegmentComponent::setInstrument (const juce::String& displayName, const juce::String& appId)
{
    // Both values count: the name feeds the texts and the app id is passed on when the card's icon
    // is chosen.
    if (displayName == instrumentName && appId == appName)
        return false;

    instrumentName = displayName;
    appName = appId;
    repaint();
    return true;
}

void ConfigPanelComponent::ModeSegmentComponent::setModeVisible (qx::Mode mode, bool shouldBeVisible)
{
    // Does not touch the selection, so hiding the selected mode's cell leaves that mode selected.
    getCell (mode).setVisible (shouldBeVisible);
}

juce::Button& ConfigPanelComponent::ModeSegmentComponent::getCell (qx::Mode mode)
{
    // The clamp keeps an out-of-range mode inside the array by returning the nearest cell.
    return *cells[(size_t) juce::jlimit (0, 2, (int) mode)];
}

void ConfigPanelComponent::ModeSegmentComponent::cellClicked (qx::Mode mode)
{
    // Clicking the selected cell again changes nothing, so onChange is not called.
    if (mode == selectedMode)
        return;

    selectedMode = mode;
    repaint();

    if (onChange)
        onChange();
}

void ConfigPanelComponent::ModeSegmentComponent::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (detailed)
    {
        auto y = 0;
        for (auto& cell : cells)
        {
            if (! cell->isVisible())
                continue;

            // Cards are 72 high with gaps of 8 until the height runs out. With h = 150 the first
            // gets 72, the second 70 and a third 0, so none extends below the component.
            const auto cardHeight = juce::jmax (juce::jmin (72, h - y), 0);
            cell->setBounds (0, y, w, cardHeight);
            y += cardHeight;
            y += juce::jmax (juce::jmin (8, h - y), 0);
        }
        return;
    }

    const auto innerWidth = juce::jmax (w - 10, 0);
    const auto innerHeight = juce::jmax (h - 10, 0);

    auto visible = 0;
    for (auto& cell : cells)
        visible += cell->isVisible() ? 1 : 0;

    // Also prevents a division by zero below.
    if (visible == 0)
        return;

    // The gaps of 7 lie between cells, one fewer than the cells shown.
    const auto cellWidth = (innerWidth - 7 * (visible - 1)) / visible;
    auto x = 5, placed = 0;

    for (auto& cell : cells)
    {
        if (! cell->isVisible())
            continue;

        const auto last = ++placed == visible;
        // The last cell absorbs the rounding. With w = 317 and three cells, the first two are 97
        // wide at 5 and 109, and the last is 99 wide at 213, ending at 312, 5 from the edge.
        const auto width = last ? juce::jmax (5 + innerWidth - x, 0) : juce::jmax (cellWidth, 0);
        cell->setBounds (x, 5, width, innerHeight);
        x += width + 7;
    }
}

void ConfigPanelComponent::ModeSegmentComponent::paint (juce::Graphics& g)
{
    // Cards draw their own backgrounds, so the shared track behind the cells belongs to the
    // compact form alone.
    if (detailed)
        return;

    const auto area = outlineArea (getWidth(), getHeight());
    g.setColour (Palette::inset);
    g.fillRoundedRectangle (area, 13.0f);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (area, 13.0f, 1.0f);
}

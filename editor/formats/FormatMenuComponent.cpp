/*
 * Draws the pop-up list of download formats, places it by its anchor and reports the chosen row
 * through onFormatChosen. Rows come from setFormats; setRowStatus then marks one busy, and that
 * mark alone decides which rows answer, which look faded and whether the spinner timer runs.
 * Layout happens in resized, which the setters call again because the panel depends on the row
 * count and the anchor. Painting and hit testing both use rowBounds, so what is drawn and what is
 * pressed agree. Choosing a row does not close the menu; it stays open to show the progress.
 */
#include "editor/formats/FormatMenuComponent.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"

namespace
{
constexpr int headerHeight = 33; // the panel's top margin and its "DOWNLOAD FORMAT" line
constexpr int footerMargin = 7;
constexpr int rowInset = 7;
constexpr int rowWidth = 306;
constexpr int statusColumn = 18;
constexpr float cornerRadius = 15.0f;

// Black at alpha 0x8c, about 55 percent, blurred by 34 px and dropped 18 px. The resized method
// sizes the shadow image from these values.
const juce::DropShadow panelShadow { juce::Colour (0x8c000000), 34, { 0, 18 } };
} // namespace

FormatMenuComponent::FormatMenuComponent()
{
    setVisible (false);
    // Without keyboard focus the arrow keys and Return would not reach keyPressed.
    setWantsKeyboardFocus (true);

    // A download arrow over a base line, in a 14 px box.
    constexpr float s = 14.0f;
    // Drawn as strokes: the shaft ends at 0.62 * 14 = 8.68, the two barbs start at 5.88, and the
    // base line lies at 14. The box must keep the size paintRow asks of statusBox, since the glyph
    // is only moved there, not scaled.
    downloadGlyph.startNewSubPath (7.0f, 0.0f);
    downloadGlyph.lineTo (7.0f, 0.62f * s);
    downloadGlyph.startNewSubPath (3.0f, 0.42f * s);
    downloadGlyph.lineTo (7.0f, 0.62f * s);
    downloadGlyph.lineTo (11.0f, 0.42f * s);
    downloadGlyph.startNewSubPath (0.0f, s);
    downloadGlyph.lineTo (s, s);
}

FormatMenuComponent::~FormatMenuComponent()
{
    stopTimer();
}

// Replaces the rows and with them each status and busy mark. During a download this would free the
// other rows and lose the spinner, which is why prepareMenu skips the call while the same rows are
// running.
void FormatMenuComponent::setFormats (const std::vector<qx::Format>& formats)
{
    rows.clear();

    for (const auto format : formats)
    {
        Row row;
        row.format = format;
        row.badge = qx::formatBadge (format);
        row.label = qx::formatLabel (format);
        row.description = qx::formatDescription (format);
        row.direct = qx::isDirectFormat (format);
        rows.push_back (row);
    }

    // The old index may point at another format, or past the end of a shorter list.
    hoverRow = -1;
    updateSpinnerTimer();

    // The panel's height follows the row count. Before the component has a size there is nothing
    // to lay out.
    if (! getLocalBounds().isEmpty())
        resized();

    repaint();
}

void FormatMenuComponent::setRowStatus (qx::Format format, const juce::String& text, bool busy)
{
    for (auto& row : rows)
    {
        if (row.format == format)
        {
            // An empty status brings the format's description back in paintRow.
            row.status = text;
            row.busy = busy;
            break;
        }
    }

    // One download at a time: while one runs, the other rows are unavailable and look it.
    if (isDownloading())
        setHoverRow (-1);

    updateSpinnerTimer();
    repaint();
}

// The rectangle is in this component's own coordinates. One without width or height centres the
// panel.
void FormatMenuComponent::setAnchor (juce::Rectangle<int> anchorBounds)
{
    anchor = anchorBounds;

    if (! getLocalBounds().isEmpty())
        resized();

    repaint();
}

// Leaves the rows as they are, so a running download keeps its busy mark while the menu is hidden.
void FormatMenuComponent::close()
{
    setVisible (false);
    stopTimer();
}

bool FormatMenuComponent::isDownloading() const
{
    // Read from the rows instead of a separate flag, so the two cannot disagree.
    return std::any_of (rows.begin(), rows.end(), [] (const Row& r) { return r.busy; });
}

bool FormatMenuComponent::isChoosable (int row) const
{
    // While a download runs only its own row answers, and choosing it again cancels it.
    return ! isDownloading() || rows[(size_t) row].busy;
}

void FormatMenuComponent::visibilityChanged()
{
    // Shown again over a download that went on while it was closed: its spinner turns again.
    if (isVisible())
        updateSpinnerTimer();
}

void FormatMenuComponent::updateSpinnerTimer()
{
    // A running timer is left alone: starting it again would restart its interval, and frequent
    // status changes would hold the spinner back.
    if (! isDownloading())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (spinnerIntervalMs);
}

//==============================================================================
juce::Rectangle<int> FormatMenuComponent::rowBounds (int index) const
{
    return { panel.getX() + rowInset, panel.getY() + headerHeight + rowHeight * index, rowWidth, rowHeight };
}

juce::Rectangle<float> FormatMenuComponent::statusBox (int index, float size) const
{
    const auto row = rowBounds (index).toFloat();
    // The column's centre lies 12 + 9 = 21 px from the row's right edge, whatever the size. A 16
    // px spinner and the 14 px arrow thus share one centre.
    const auto columnCentre = row.getRight() - 12.0f - (float) statusColumn / 2.0f;
    return { columnCentre - size / 2.0f, row.getCentreY() - size / 2.0f, size, size };
}

int FormatMenuComponent::rowAt (juce::Point<int> p) const
{
    for (int j = 0; j < (int) rows.size(); ++j)
        if (rowBounds (j).contains (p))
            return j;

    // Also the answer for a point on the panel but off the rows, such as the heading or the side
    // margins.
    return -1;
}

void FormatMenuComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto height = headerHeight + footerMargin + rowHeight * (int) rows.size();

    if (anchor.getWidth() == 0 || anchor.getHeight() == 0)
    {
        panel = { (w - panelWidth) / 2, (h - height) / 2, panelWidth, height };
    }
    else
    {
        // Lines up the right edges of panel and anchor, then keeps 8 px to the window's sides.
        // When the window is too narrow for both margins, the left one wins and x is 8.
        auto x = anchor.getRight() - panelWidth;
        x = x < 8 ? 8 : std::min (x, std::max (w - panelWidth - 8, 8));

        auto y = anchor.getY() - height - 10;

        // The panel goes above the anchor if it fits, else below, raised as far as the window's
        // bottom demands. With an anchor from y 100 to 130 and a height of 264, above would be
        // -174; below gives 140 in a 600 px window, but 108 in one of 380.
        if (y < 8)
            y = std::min (anchor.getBottom() + 10, h - height - 8);

        panel = { x, y, panelWidth, height };
    }

    panelShape.clear();
    panelShape.addRoundedRectangle (panel.toFloat(), cornerRadius);

    // The soft shadow is costly to blur, and the spinner repaints often: draw it once per layout.
    const auto spread = panelShadow.radius + 2;
    // The image must hold the blur on each side as well as the drop. A panel at (100, 200) with a
    // spread of 36 gives an origin of (64, 182).
    const auto area = panel.expanded (spread).translated (panelShadow.offset.x, panelShadow.offset.y);
    shadowOrigin = area.getPosition();
    shadow = juce::Image (juce::Image::ARGB, std::max (area.getWidth(), 1), std::max (area.getHeight(), 1), true);
    {
        juce::Graphics sg (shadow);
        // Lets the panel's path be drawn in component coordinates: in the example above its corner
        // lands at (36, 18) in the image.
        sg.setOrigin (-shadowOrigin);
        panelShadow.drawForPath (sg, panelShape);
    }
}

//==============================================================================
void FormatMenuComponent::setHoverRow (int row)
{
    // Mouse moves come in quick succession; only a change of row is worth a full repaint.
    if (row == hoverRow)
        return;

    hoverRow = row;
    repaint();
}

void FormatMenuComponent::mouseMove (const juce::MouseEvent& e)
{
    setHoverRow (isDownloading() ? -1 : rowAt (e.getPosition()));
}

void FormatMenuComponent::mouseExit (const juce::MouseEvent&)
{
    setHoverRow (-1);
}

void FormatMenuComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! panel.contains (e.getPosition()))
    {
        close();
        return;
    }

    const auto row = rowAt (e.getPosition());

    // The row test has to come first, because isChoosable uses the index unchecked. A press on the
    // heading does nothing.
    if (row >= 0 && isChoosable (row) && onFormatChosen)
        onFormatChosen (rows[(size_t) row].format);
}

bool FormatMenuComponent::keyPressed (const juce::KeyPress& key)
{
    // Up and Down move the highlight, Return chooses it; Escape is left to the window, which
    // knows what lies beneath the menu.
    const auto count = (int) rows.size();

    if (count > 0 && (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey))
    {
        // Up is written as count - 1 so that the remainder never sees a negative number: with four
        // rows, Up from row 0 gives (0 + 3) % 4 = 3. With no highlight yet, Down starts at row 0
        // and Up at row 3.
        const auto step = key == juce::KeyPress::downKey ? 1 : count - 1;
        setHoverRow (hoverRow < 0 ? (step == 1 ? 0 : count - 1) : (hoverRow + step) % count);
        return true;
    }

    if (key == juce::KeyPress::returnKey && hoverRow >= 0 && hoverRow < count)
    {
        // The arrow keys can highlight an unavailable row during a download. Return on it is used
        // up without effect, while on the busy row it reaches the callback, which cancels.
        if (isChoosable (hoverRow) && onFormatChosen)
            onFormatChosen (rows[(size_t) hoverRow].format);

        return true;
    }

    return false;
}

void FormatMenuComponent::timerCallback()
{
    spinnerAngle += 0.28f;

    // Keeps the angle within one turn, so it does not grow and lose float precision. One
    // subtraction is enough, as a step is far below a turn.
    if (spinnerAngle > juce::MathConstants<float>::twoPi)
        spinnerAngle -= juce::MathConstants<float>::twoPi;

    repaintSpinners();
}

void FormatMenuComponent::repaintSpinners()
{
    // Only the small box around the spinner is redrawn on a tick, rounded outwards to whole pixels
    // so that no edge of the old arc remains.
    for (int j = 0; j < (int) rows.size(); ++j)
        if (rows[(size_t) j].busy)
            repaint (statusBox (j, 16.0f).expanded (2.0f).getSmallestIntegerContainer());
}

//==============================================================================
void FormatMenuComponent::paint (juce::Graphics& g)
{
    if (rows.empty())
        return;

    g.drawImageAt (shadow, shadowOrigin.x, shadowOrigin.y);

    g.setColour (Palette::panel);
    g.fillPath (panelShape);
    g.setColour (Palette::outlineStrong);
    // Half a pixel inwards puts the 1 px line on whole pixels, inside the filled shape.
    g.drawRoundedRectangle (panel.toFloat().reduced (0.5f), cornerRadius, 1.0f);

    g.setColour (Palette::textMuted);
    g.setFont (getSansFont (11.0f, bold));
    // The line starts 7 px down and is 26 high, which together make headerHeight, 33, where the
    // first row begins.
    g.drawText ("DOWNLOAD FORMAT",
                juce::Rectangle<int> (panel.getX() + 12, panel.getY() + 7, std::max (panel.getWidth() - 24, 0), 26),
                juce::Justification::centredLeft,
                false);

    const auto downloading = isDownloading();

    for (int j = 0; j < (int) rows.size(); ++j)
        paintRow (g, rows[(size_t) j], j, downloading && ! rows[(size_t) j].busy);
}

void FormatMenuComponent::paintRow (juce::Graphics& g, const Row& row, int index, bool unavailable)
{
    const auto r = rowBounds (index);
    const auto x = (float) r.getX();
    const auto y = (float) r.getY();
    const auto ink = [unavailable] (juce::Colour c) { return unavailable ? c.withMultipliedAlpha (0.35f) : c; };

    if (index == hoverRow)
    {
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x29));
        // 302 is rowWidth less 2 px on each side; it does not follow by itself if rowWidth
        // changes.
        g.fillRoundedRectangle (x + 2.0f, y + 3.0f, 302.0f, 50.0f, 11.0f);
    }

    const juce::Rectangle<float> badge (x + 12.0f, y + ((float) rowHeight - 34.0f) / 2.0f, 34.0f, 34.0f);
    g.setColour (ink (row.direct ? Palette::success.withAlpha ((juce::uint8) 0x29) : Palette::accent.withAlpha ((juce::uint8) 0x33)));
    g.fillRoundedRectangle (badge, 9.0f);
    g.setColour (ink (juce::Colour (row.direct ? 0xff8fe3b8 : 0xffc9c3ff)));
    g.setFont (getMonoFont (10.5f, true));
    g.drawText (row.badge, badge, juce::Justification::centred, false);

    const auto textLeft = x + 12.0f + 34.0f + 12.0f;
    const auto textRight = (float) r.getRight() - 12.0f - (float) statusColumn;
    // The text runs from 58 px to 276 px within the 306 px row, leaving 218 px; longer text ends
    // in an ellipsis.
    const auto textWidth = std::max (textRight - textLeft, 0.0f);
    // The label sits at the bottom of the upper part and the second line at the top of the rest,
    // so they stay together at the split. A 56 px row would split at 30.
    const auto upper = std::min ((float) rowHeight, (float) rowHeight / 2.0f + 2.0f);

    g.setColour (ink (Palette::textPrimary));
    g.setFont (getSansFont (14.5f, bold));
    g.drawText (row.label, juce::Rectangle<float> (textLeft, y, textWidth, upper), juce::Justification::bottomLeft, true);

    g.setColour (ink (Palette::textDim));
    g.setFont (getSansFont (12.0f, regular));
    g.drawText (row.status.isNotEmpty() ? row.status : row.description,
                juce::Rectangle<float> (textLeft, y + upper + 1.0f, textWidth, (float) rowHeight - upper - 1.0f),
                juce::Justification::topLeft,
                true);

    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    if (row.busy)
    {
        // Reduced by 1 px so that the 2 px stroke stays inside the 16 px box that repaintSpinners
        // redraws.
        const auto box = statusBox (index, 16.0f).reduced (1.0f);
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x4c));
        g.drawEllipse (box, 2.0f);

        spinnerArc.clear();
        // The arc spans 2.199 radians, 0.35 of a turn, over the faint full ring. No fading is
        // needed here, since a busy row is never passed as unavailable.
        spinnerArc.addCentredArc (box.getCentreX(), box.getCentreY(), box.getWidth() / 2.0f, box.getHeight() / 2.0f,
                                  0.0f, spinnerAngle, spinnerAngle + 2.1991148f, true);
        g.setColour (juce::Colour (0xffa7abfa));
        g.strokePath (spinnerArc, stroke);
    }
    else
    {
        const auto box = statusBox (index, 14.0f);
        g.setColour (ink (Palette::textFaint));
        g.strokePath (downloadGlyph,
                      juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      juce::AffineTransform::translation (box.getX(), box.getY()));
    }
}

/*
 * Shows a finished MIDI file as a card that can be dragged out of the window and, for a band,
 * lists its tracks below with small note pictures. setMidiFile reads the tracks and then calls
 * updateLayout, which works out every box and note path in advance; resized runs the same layout
 * again. paint draws from those results and pairs rows with tracks by index, so a change to the
 * tracks must be followed by a new layout before the next paint. A mouse drag hands the file to
 * the platform, at most once per press.
 */
#include "editor/results/DragOutCardComponent.h"

#include "ui/BrandFonts.h"
#include "ui/InstrumentIcons.h"
#include "ui/Palette.h"
#include "ui/seams/ExternalFileDrag.h"

namespace
{
constexpr float cardMaxHeight = 74.0f;
constexpr float margin = 15.0f;
constexpr float tileSize = 44.0f;
constexpr float pillHeight = 38.0f;

const juce::String pillText = juce::String::fromUTF8 ("⠿ Drag out");

// Shared by updateLayout, which measures the pill from it, and paint, which draws with it, so the
// text fits the pill.
juce::Font pillFont() { return getSansFont (13.0f, bold); }

/** Takes up to want from what is left of a budget. */
float take (float& left, float want)
{
    // Gives less than asked once the budget runs low: with 10 left and 14 wanted it returns 10 and
    // leaves 0. The order of calls therefore decides who goes short, the last ones first.
    const auto got = juce::jlimit (0.0f, juce::jmax (left, 0.0f), want);
    left -= got;
    return got;
}

/** A closed hand, the cursor over the card. Drawn here rather than taken from the framework,
    whose X11 hand cursor is read from a GIF by a reader that indexes before its buffer. */
juce::MouseCursor grabbingHandCursor()
{
    constexpr int size = 24;
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);

    juce::Path hand;
    hand.addRoundedRectangle (5.0f, 9.5f, 14.0f, 10.5f, 4.0f);
    // The fingers are 3.5 px wide and 3.5 px apart, so they join into one row above the palm.
    for (const auto x : { 5.5f, 9.0f, 12.5f, 16.0f })
        hand.addRoundedRectangle (x, 6.5f, 3.5f, 7.0f, 1.75f);
    hand.addRoundedRectangle (2.5f, 11.5f, 5.0f, 3.5f, 1.75f); // thumb

    g.setColour (juce::Colours::black);
    // The outline goes first and the fill over it, which hides its inner half and the lines where
    // the shapes overlap. About 1 px of black remains around the hand, so it shows on light and
    // dark backgrounds.
    g.strokePath (hand, juce::PathStrokeType (2.0f));
    g.setColour (juce::Colours::white);
    g.fillPath (hand);
    return { image, 12, 12 };
}

/** The notes of one track drawn into a mini roll, each track scaled to its own last note end. */
juce::Path miniRollNotes (const std::vector<PianoRollComponent::Note>& notes, juce::Rectangle<float> area)
{
    juce::Path path;
    if (notes.empty())
        return path;

    // The extremes start reversed so that the first note replaces both. The end starts at 1 so
    // that the divisions below never meet a zero.
    int hi = 0, lo = 127;
    double end = 1.0;
    for (const auto& n : notes)
    {
        hi = juce::jmax (hi, n.pitch);
        lo = juce::jmin (lo, n.pitch);
        end = juce::jmax (end, n.startSeconds + n.lengthSeconds);
    }

    const auto span = juce::jmax (hi - lo + 1, 1);
    const auto band = (area.getHeight() - 4.0f) / 5.0f;
    const auto inner = (double) area.getWidth() - 4.0;

    for (const auto& n : notes)
    {
        // Sorts the pitches into five bands by whole-number division, 1 at the bottom. With
        // pitches from 48 to 71 the span is 24, so 60 gives 12 * 5 / 24 + 1 = 3 and 71 gives 5. A
        // track with a single pitch lands in band 1.
        const auto k = juce::jlimit (1, 5, (n.pitch - lo) * 5 / span + 1);
        const auto x = area.getX() + 2.0f + (float) (n.startSeconds / end * inner);
        // Start and length count only as shares of the end, so their unit cancels out. The 2 px
        // minimum keeps very short notes visible.
        const auto w = juce::jmax ((float) (n.lengthSeconds / end * inner), 2.0f);
        const auto y = area.getBottom() - 2.0f - (float) k * band;
        path.addRoundedRectangle (x, y, w, band - 1.0f, 2.0f);
    }

    return path;
}
} // namespace

//==============================================================================
DragOutCardComponent::DragOutCardComponent()
{
    setMouseCursor (grabbingHandCursor());
    // paint brightens the border under the mouse, which needs a repaint whenever the mouse enters
    // or leaves.
    setRepaintsOnMouseActivity (true);
}

DragOutCardComponent::~DragOutCardComponent() = default;

void DragOutCardComponent::setMidiFile (const juce::File& file, const juce::String& app)
{
    // Files compare by path, so a repeated call with the same path and app keeps the tracks
    // already read.
    if (file == midiFile && app == appName)
        return;

    midiFile = file;
    appName = app;
    tracks.clear();

    if (isBand())
        tracks = readTracks (midiFile);

    // The size hasn't changed, so resized won't run by itself, and the old rows would no longer
    // match the new tracks.
    updateLayout();
    repaint();
}

std::vector<DragOutCardComponent::TrackInfo> DragOutCardComponent::readTracks (const juce::File& file)
{
    std::vector<TrackInfo> list;

    juce::FileInputStream in (file);
    juce::MidiFile midi;
    // A file that can't be opened or parsed gives an empty list, and the card then shows without
    // the track panel.
    if (! in.openedOk() || ! midi.readFrom (in))
        return list;

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        // Works on a copy, because the file hands out its tracks as const and pairing changes the
        // sequence. Pairing links note-ons to their note-offs, which gives the notes their
        // lengths. The times are still the file's ticks here, as nothing has converted them.
        juce::MidiMessageSequence sequence (*midi.getTrack (t));
        sequence.updateMatchedPairs();

        auto notes = extractNotes (sequence);
        // A track without notes, such as one that holds just the tempo, gets no row and isn't
        // counted as an instrument.
        if (notes.empty())
            continue;

        juce::String name;
        for (const auto* event : sequence)
        {
            if (event->message.isTrackNameEvent())
            {
                name = event->message.getTextFromTextMetaEvent().trim();
                break;
            }
        }

        // Numbers by the tracks kept so far, not by the place in the file: an unnamed track after
        // a skipped tempo track becomes "Track 1". The first name event decides, so a blank one
        // also ends up here.
        if (name.isEmpty())
            name = "Track " + juce::String ((int) list.size() + 1);

        list.push_back ({ name, std::move (notes) });
    }

    return list;
}

juce::String DragOutCardComponent::detailText() const
{
    const juce::String dot = juce::String::fromUTF8 (" · ");

    if (! isBand())
        return quantized ? "Quantized MIDI" + dot + "snapped to a clean grid"
                         : "Raw, un-quantized MIDI" + dot + "quantize in your DAW";

    return juce::String ((int) tracks.size()) + (tracks.size() == 1 ? " detected instrument" : " detected instruments") + dot
           + (quantized ? "quantized" : "raw, un-quantized");
}

//==============================================================================
void DragOutCardComponent::mouseDown (const juce::MouseEvent&)
{
    dragOffered = false;
}

void DragOutCardComponent::mouseDrag (const juce::MouseEvent&)
{
    // The mouse keeps dragging over the card while the platform runs the drag; it is offered
    // once per press. The receiver gets a copy and the file stays in the job folder.
    if (dragOffered || ! midiFile.existsAsFile() || isDragAndDropActive())
        return;

    // Set before the call, so drag events that arrive while it runs don't start a second drag.
    dragOffered = true;
    qx::startExternalFileDrag (midiFile, *this);
}

//==============================================================================
void DragOutCardComponent::resized()
{
    updateLayout();
}

void DragOutCardComponent::updateLayout()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    cardHeight = juce::jmin (h, cardMaxHeight);

    // The row: the tile from the left, the pill from the right, the text between.
    auto left = juce::jmax (w - 2.0f * margin, 0.0f);
    const auto tileShare = take (left, tileSize);
    const auto tileGap = take (left, 14.0f);
    const auto pillWidth = pillFont().getStringWidthFloat (pillText) + 32.0f;
    take (left, pillWidth);
    take (left, 10.0f);
    const auto textWidth = left;

    // The tile keeps its full size and is centred on its share, so in a very narrow card it
    // overhangs evenly: a share of 20 puts it at 15 + (20 - 44) / 2 = 3.
    tile = { margin + (tileShare - tileSize) / 2.0f, (cardHeight - tileSize) / 2.0f, tileSize, tileSize };
    const auto rowRight = margin + juce::jmax (w - 2.0f * margin, 0.0f);
    pill = { rowRight - pillWidth, (cardHeight - pillHeight) / 2.0f, pillWidth, pillHeight };

    const auto textX = margin + tileShare + tileGap;
    // The headline (20) and the detail line (18) form one 38 px block centred in the card: at a
    // card height of 74 they start at 18 and 38.
    headline = { textX, (cardHeight - 38.0f) / 2.0f, textWidth, 20.0f };
    detail = headline.translated (0.0f, 20.0f).withHeight (18.0f);

    // The band's track list below the card.
    rows.clear();
    // Cleared before the early returns, so a single instrument or a component too low for the list
    // keeps nothing from an earlier layout.
    listPanel = {};
    if (! isBand() || tracks.empty())
        return;

    const auto top = cardHeight + juce::jmin (h - cardHeight, 9.0f);
    const auto rest = h - top;
    if (rest <= 0.0f)
        return;

    listPanel = { 0.5f, top + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (rest - 1.0f, 0.0f) };

    const auto innerX = 13.0f, innerWidth = juce::jmax (w - 26.0f, 0.0f);
    auto y = top + 11.0f;
    auto remaining = juce::jmax (rest - 22.0f, 0.0f);

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        TrackRow r;
        // Rows take their height from the top until it runs out. At a height of 200 the list
        // starts at 83 with 95 px for rows: three get 24 with gaps of 5, the fourth gets the last
        // 8 and later ones 0.
        const auto rowHeight = take (remaining, 24.0f);
        r.row = { innerX, y, innerWidth, rowHeight };
        y += rowHeight + take (remaining, 5.0f);

        if (rowHeight <= 0.0f)
        {
            // A row without height is still added, because paint uses the same index for rows and
            // tracks.
            rows.push_back (std::move (r));
            continue;
        }

        const auto centreY = r.row.getCentreY();
        auto across = innerWidth;
        const auto barWidth = take (across, 9.0f);
        r.bar = { innerX, centreY - 11.0f, barWidth, 22.0f };
        take (across, 11.0f);
        const auto nameWidth = take (across, 80.0f);
        r.name = { innerX + barWidth + 11.0f, r.row.getY(), nameWidth, rowHeight };
        r.count = { r.row.getRight() - juce::jmin (36.0f, innerWidth), r.row.getY(), juce::jmin (36.0f, innerWidth), rowHeight };

        // The roll gets what lies between name and count: at a width of 400 it runs from 124 to
        // 340. In a narrow card its width drops to 0 and paint leaves it out.
        const auto rollLeft = r.name.getRight() + 11.0f, rollRight = r.count.getX() - 11.0f;
        r.roll = { rollLeft, centreY - 12.0f, juce::jmax (rollRight - rollLeft, 0.0f), 24.0f };
        // The path is built at its final place in the component, so it holds just for this layout.
        r.notes = miniRollNotes (tracks[i].notes, r.roll);
        r.countText = juce::String ((int) tracks[i].notes.size());
        rows.push_back (std::move (r));
    }
}

void DragOutCardComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto c = cardHeight;

    // Card.
    const juce::Rectangle<float> card (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (c - 1.0f, 0.0f));
    g.setGradientFill (juce::ColourGradient::vertical (Palette::buttonFill.withAlpha ((juce::uint8) 0x57), 0.0f,
                                                       Palette::buttonFill.withAlpha ((juce::uint8) 0x29), c));
    g.fillRoundedRectangle (card, 14.0f);
    g.setColour (Palette::accent.withAlpha ((juce::uint8) (isMouseOverOrDragging() ? 191 : 115)));
    g.drawRoundedRectangle (card, 14.0f, 1.0f);

    drawInstrumentTile (g, tile, appName, 11.0f, isBand() ? 17.0f : 15.0f);

    // Pill.
    g.setColour (Palette::hoverFill);
    g.fillRoundedRectangle (pill, 10.0f);
    g.setColour (juce::Colour (0x24ffffff));
    // The 37 is the pill's height less 1, like the width beside it, so that the 1 px line stays
    // inside the fill. It has to follow pillHeight.
    g.drawRoundedRectangle (pill.getX() + 0.5f, pill.getY() + 0.5f, pill.getWidth() - 1.0f, 37.0f, 10.0f, 1.0f);
    g.setColour (Palette::textPrimary);
    g.setFont (pillFont());
    g.drawText (pillText, pill, juce::Justification::centred, false);

    // Texts.
    g.setFont (getSansFont (15.0f, bold));
    g.drawText (isBand() ? juce::String::fromUTF8 ("Band MIDI ready — drag one block, your DAW splits the tracks")
                         : juce::String::fromUTF8 ("MIDI ready — drag this block straight into your DAW"),
                headline, juce::Justification::centredLeft, true);
    g.setColour (Palette::textFaint);
    g.setFont (getSansFont (12.5f, regular));
    g.drawText (detailText(), detail, juce::Justification::centredLeft, true);

    if (rows.empty())
        return;

    // Track list.
    g.setColour (Palette::inset);
    g.fillRoundedRectangle (listPanel, 12.0f);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (listPanel, 12.0f, 1.0f);

    const auto nameFont = getSansFont (13.0f, medium);
    const auto countFont = getMonoFont (11.5f);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& r = rows[i];
        if (r.row.isEmpty())
            continue;

        // Restores the clip after each row. Clips only ever shrink, so without this the next row
        // would be cut away by the last one's. The clip also trims the fixed-height bar and roll
        // in a row that got less than its full height.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (r.row.getSmallestIntegerContainer());

        // The seven colours repeat, so the eighth track looks like the first.
        const auto colour = Palette::trackColours[i % 7];
        g.setColour (colour);
        g.fillRoundedRectangle (r.bar, 3.0f);

        g.setColour (Palette::textBright);
        g.setFont (nameFont);
        g.drawText (tracks[i].name, r.name, juce::Justification::centredLeft, true);

        g.setColour (Palette::textMuted);
        g.setFont (countFont);
        g.drawText (r.countText, r.count, juce::Justification::centredRight, false);

        if (r.roll.getWidth() > 0.0f)
        {
            g.setColour (Palette::field);
            g.fillRoundedRectangle (r.roll, 5.0f);
            g.reduceClipRegion (r.roll.getSmallestIntegerContainer());
            g.setColour (colour);
            g.fillPath (r.notes);
        }
    }
}

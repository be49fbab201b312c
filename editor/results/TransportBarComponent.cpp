/*
 * Shows and controls playback by polling the engine: while the bar is showing, timer ticks run
 * refresh(), which reads the engine's state and updates the icon, the clock and the progress where
 * they differ from what is shown. A press or drag on the track goes through seekFromMouse(), which
 * seeks the engine first and then refreshes. progressFraction is where the knob belongs and
 * repaintedFraction where it was at the last repaint request; comparing them keeps the redrawn
 * area small. A fraction of -1 stands for a song without a usable length, and then no knob is
 * drawn.
 */
#include "editor/results/TransportBarComponent.h"

#include "core/PlaybackEngine.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"
#include "ui/TimeText.h"

#include <cmath>
#include <limits>

// An identifier that is not in the table, an empty one included, falls through to the piano label.
juce::String instrumentLabelFor (const juce::String& appName)
{
    static constexpr std::pair<const char*, const char*> labels[] {
        { "pianomorv", "Grand Piano" },    { "guitarmorv", "Steel Guitar" }, { "bassmorv", "Electric Bass" },
        { "drummorv", "Drum Kit" },        { "violinmorv", "Violin" },       { "saxmorv", "Alto Sax" },
        { "singmorv", "Choir Aahs" },      { "flutemorv", "Flute" },         { "trumpetmorv", "Trumpet" },
        { "organmorv", "Church Organ" },   { "bandmorv", "Multi-instrument" },
    };

    for (const auto& [app, label] : labels)
        if (appName == app)
            return label;

    return "Grand Piano";
}

namespace
{
constexpr float fractionTolerance = 1.0e-6f;

// Shrinks each channel's distance to 255 by the factor 1 + amount, so it can't overflow: 100 with
// an amount of 0.15 becomes 255 - 155 / 1.15, cut to 120. Alpha is kept.
juce::Colour brightened (juce::Colour c, float amount)
{
    const auto channel = [amount] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / (1.0f + amount)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

/** Seconds from a song's samples; the song comes from the service, so its times may be huge. */
double secondsOf (juce::int64 samples, double rate)
{
    return rate > 0.0 ? (double) samples / rate : 0.0;
}
} // namespace

//==============================================================================
TransportBarComponent::TransportBarComponent (qx::PlaybackEngine& e)
    : qx::FrameTimer (static_cast<juce::Component&> (*this)), engine (e)
{
    playButton.primary = true;
    playButton.icon = RoundIconButton::playIcon;
    playButton.onClick = [this]
    {
        if (onPlayPause)
            onPlayPause();

        // The icon is not switched here but read back from the engine, so it stays right even if
        // the callback is unset or playback did not start.
        refresh();
    };

    stopButton.icon = RoundIconButton::stopIcon;
    stopButton.onClick = [this]
    {
        if (onStop)
            onStop();

        refresh();
    };

    addAndMakeVisible (playButton);
    addAndMakeVisible (stopButton);
    // refresh() measures the text again only when the shown seconds change, so the initial text
    // needs its width taken here first.
    positionTextWidth = getMonoFont (14.0f).getStringWidthFloat (positionText);
    refresh();
}

TransportBarComponent::~TransportBarComponent()
{
    // Ends the ticks before the callbacks are cleared, so the timer no longer runs refresh()
    // during teardown.
    stopTimer();
    onPlayPause = nullptr;
    onStop = nullptr;
    onProgress = nullptr;
}

// An empty label clears the whole caption, note count included.
void TransportBarComponent::setInfo (const juce::String& instrumentLabel, int noteCount)
{
    if (instrumentLabel.isEmpty())
        caption = {};
    else
        caption = juce::String::fromUTF8 ("\xf0\x9f\x94\x8a ") + instrumentLabel + juce::String::fromUTF8 (" \xc2\xb7 ")
                  + juce::String (noteCount) + " notes";

    repaint();
}

// Drops the fraction, so 59.9 becomes 59, and two results compare equal as long as the clock would
// read the same. The negated test sends NaN to 0 along with negative times.
juce::int64 TransportBarComponent::clockSeconds (double seconds)
{
    // A hostile file may last longer than any int holds: clamp before the conversion.
    constexpr double longest = 1.0e15;

    if (! (seconds > 0.0))
        seconds = 0.0;

    return (juce::int64) std::min (seconds, longest);
}

juce::String TransportBarComponent::formatClock (double seconds)
{
    return qx::minutesAndSeconds (clockSeconds (seconds));
}

// Returns 0 for no song and for a length that is negative, infinite or NaN. Callers take 0 as "no
// length": refresh() then reports -1 and seekFromMouse() does nothing.
double TransportBarComponent::songLength() const
{
    const auto* song = engine.getCurrentSong();

    if (song == nullptr || ! std::isfinite (song->durationSeconds))
        return 0.0;

    return std::max (song->durationSeconds, 0.0);
}

// Brings the bar in line with the engine. It runs from ticks, button clicks, seeks and on becoming
// visible, so it must stay cheap when nothing has changed.
void TransportBarComponent::refresh()
{
    const auto playing = engine.playing.load();
    const auto wantedInterval = playing ? playingIntervalMs : idleIntervalMs;

    // Changes the rate only of a timer that already runs, so a refresh of a hidden bar doesn't
    // start one. Restarting at an unchanged interval would put off the next tick.
    if (isTimerRunning() && getTimerInterval() != wantedInterval)
        startTimer (wantedInterval);

    if (playing != wasPlaying)
    {
        wasPlaying = playing;
        playButton.icon = playing ? RoundIconButton::pauseIcon : RoundIconButton::playIcon;
        playButton.repaint();
    }

    const auto length = songLength();
    const auto seconds = secondsOf (engine.positionSamples.load(), engine.sampleRate.load());
    // Holds the position at the song's end if the engine has counted past it; without a length the
    // raw time is shown.
    const auto position = length > 0.0 ? std::min (length, seconds) : seconds;

    // The clock's text changes once a second: it is made only then, not at every frame.
    const auto newPosition = clockSeconds (position);
    const auto newLength = clockSeconds (length);

    if (newPosition != positionSeconds || newLength != lengthSeconds)
    {
        // The old width is kept until after the change because the repaint has to cover the wider
        // of the two texts, or the end of the old one would remain.
        const auto previousWidth = positionTextWidth;
        positionSeconds = newPosition;
        lengthSeconds = newLength;
        positionText = qx::minutesAndSeconds (newPosition);
        lengthText = qx::minutesAndSeconds (newLength);
        positionTextWidth = getMonoFont (14.0f).getStringWidthFloat (positionText);
        repaintTime (previousWidth);
    }

    const auto fraction = length > 0.0 ? (float) juce::jlimit (0.0, 1.0, position / length) : -1.0f;

    // During a drag the knob stays where the mouse put it, even if the engine still reports an
    // older position. The comparison is with the last stored value, so steps below the tolerance
    // add up until they count.
    if (! scrubbing && std::abs (fraction - progressFraction) > fractionTolerance)
    {
        progressFraction = fraction;
        repaintMovedProgress();
    }

    // Called on every refresh, moved or not, and with the engine's fraction even while scrubbing;
    // listeners must accept -1.
    if (onProgress)
        onProgress (fraction);
}

float TransportBarComponent::knobX (float fraction) const
{
    return (float) progressArea.getX() + fraction * (float) progressArea.getWidth();
}

void TransportBarComponent::repaintProgress()
{
    // The knob reaches past the track's ends by its radius.
    repaint (progressArea.expanded (7, 0).getIntersection (getLocalBounds()));
    // Records what the screen will show, the starting point for the next repaintMovedProgress().
    repaintedFraction = progressFraction;
}

void TransportBarComponent::repaintMovedProgress()
{
    // The window clears and uploads all it repaints: only the stretch the knob crossed, and only
    // once it has moved by a device pixel.
    if (repaintedFraction < 0.0f || progressFraction < 0.0f)
    {
        repaintProgress();
        return;
    }

    const auto from = knobX (repaintedFraction), to = knobX (progressFraction);
    // Returns without updating repaintedFraction, so small moves add up. At a scale of 2, going
    // from 100.1 to 100.2 rounds to 200 both times and is skipped; 100.3 rounds to 201 and
    // repaints.
    if (std::round ((double) from * paintScale) == std::round ((double) to * paintScale))
        return;

    // The larger, hovered knob radius plus a margin of 2 for soft edges. A move from 100 to 101.2
    // repaints from 91 to 110.
    const auto reach = 6.5f + 2.0f;
    const auto left = (int) std::floor (std::min (from, to) - reach), right = (int) std::ceil (std::max (from, to) + reach);
    repaint (juce::Rectangle<int> (left, progressArea.getY(), right - left, progressArea.getHeight()).getIntersection (getLocalBounds()));
    repaintedFraction = progressFraction;
}

void TransportBarComponent::repaintTime (float previousTextWidth)
{
    // The elapsed time's box may reach past the time area when the bar is narrow.
    const auto textWidth = (int) std::ceil (std::max (previousTextWidth, positionTextWidth)) + 2;
    repaint (timeArea.withWidth (std::max (timeArea.getWidth(), textWidth)));
}

void TransportBarComponent::timerCallback()
{
    refresh();
}

// The refresh comes first so the bar doesn't appear with values from before it was hidden. The
// timer is started here because refresh() only adjusts a running one.
void TransportBarComponent::visibilityChanged()
{
    if (! isShowing())
    {
        stopTimer();
        return;
    }

    refresh();
    startTimer (engine.playing.load() ? playingIntervalMs : idleIntervalMs);
}

void TransportBarComponent::parentHierarchyChanged()
{
    visibilityChanged();
}

//==============================================================================
void TransportBarComponent::seekFromMouse (const juce::MouseEvent& e)
{
    const auto length = songLength();

    if (progressArea.getWidth() <= 0 || length <= 0.0)
        return;

    const auto f = juce::jlimit (0.0f, 1.0f, (e.position.x - (float) progressArea.getX()) / (float) progressArea.getWidth());

    // The engine counts samples in 64 bits: a seek into a hostile file's far end must still fit.
    auto target = (double) f * length;
    const auto rate = engine.sampleRate.load();

    // Half the largest 64-bit count leaves headroom once seconds are turned back into samples.
    // Without a rate there is nothing to convert by, and the target stays as it is.
    if (rate > 0.0)
        target = std::min (target, (double) (std::numeric_limits<juce::int64>::max() / 2) / rate);

    engine.seek (target);

    // Set by hand because refresh() leaves the knob alone while scrubbing is true, as it is for
    // both callers.
    progressFraction = f;

    if (onProgress)
        onProgress (f);

    repaintProgress();
    refresh();
}

void TransportBarComponent::mouseDown (const juce::MouseEvent& e)
{
    // Decided once at the press: a drag begun on the track keeps seeking outside it, and one begun
    // elsewhere doesn't seek when it crosses the track.
    scrubbing = progressArea.contains (e.getPosition());

    if (scrubbing)
        seekFromMouse (e);
}

void TransportBarComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (scrubbing)
        seekFromMouse (e);
}

void TransportBarComponent::mouseUp (const juce::MouseEvent&)
{
    // From the next refresh() the knob follows the engine again.
    scrubbing = false;
}

void TransportBarComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto inside = progressArea.contains (e.getPosition());

    // Acts only when the pointer crosses the track's border, so plain movement causes no repaints.
    if (inside == hoverProgress)
        return;

    hoverProgress = inside;
    setMouseCursor (inside ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaintProgress();
}

void TransportBarComponent::mouseExit (const juce::MouseEvent&)
{
    if (! hoverProgress)
        return;

    hoverProgress = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaintProgress();
}

//==============================================================================
void TransportBarComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    progressArea = { 18, 0, std::max (w - 36, 0), std::min (h, 20) };

    const auto rowY = std::min (h, 20);
    const auto rowHeight = std::max (h - rowY, 0);
    auto room = std::max (w - 30, 0);
    auto x = 15;

    // The button keeps its size of 38 and is centred on its slot even when the slot is smaller:
    // with a room of 20 it starts at 15 - 9 = 6.
    playButton.setBounds (x + (std::min (room, 38) - 38) / 2, rowY + (rowHeight - 38) / 2, 38, 38);
    x += std::min (room, 38);
    room -= std::min (room, 38);
    x += std::min (room, 14);
    room -= std::min (room, 14);

    stopButton.setBounds (x + (std::min (room, 34) - 34) / 2, rowY + (rowHeight - 34) / 2, 34, 34);
    x += std::min (room, 34);
    room -= std::min (room, 34);
    x += std::min (room, 14);
    room -= std::min (room, 14);

    timeArea = { x, rowY, std::min (room, 130), rowHeight };
    room -= timeArea.getWidth();
    captionArea = { timeArea.getRight(), rowY, room, rowHeight };

    const auto fw = (float) w, fh = (float) h;
    outline.clear();
    // Only the bottom corners are rounded, by at most half the side so the curves can't overlap.
    outline.addRoundedRectangle (0.0f, 0.0f, fw, fh, std::min (16.0f, fw / 2.0f), std::min (16.0f, fh / 2.0f), false, false, true, true);

    const auto iw = std::max (fw - 1.0f, 0.0f), ih = std::max (fh - 1.0f, 0.0f);
    border.clear();
    // The half pixel inset keeps the one pixel stroke within the bounds, where a line on the edge
    // itself would be cut in half.
    border.addRoundedRectangle (0.5f, 0.5f, iw, ih, std::min (16.0f, iw / 2.0f), std::min (16.0f, ih / 2.0f), false, false, true, true);
}

void TransportBarComponent::paint (juce::Graphics& g)
{
    // The scale is taken from the context being painted and kept for repaintMovedProgress(), which
    // runs outside paint() and needs it to count device pixels.
    paintScale = (double) g.getInternalContext().getPhysicalPixelScaleFactor();
    g.setColour (Palette::inset);
    g.fillPath (outline);
    g.setColour (juce::Colour (0x14ffffff));
    g.strokePath (border, juce::PathStrokeType (1.0f));
    g.setColour (Palette::hairline);
    g.fillRect (0, 0, getWidth(), 1);

    // Must be the font that positionTextWidth was measured with, as the length is placed right
    // after that width.
    const auto timeFont = getMonoFont (14.0f);
    g.setFont (timeFont);
    const auto time = timeArea.toFloat();
    g.setColour (Palette::textSecondary);
    g.drawText (positionText, juce::Rectangle<float> (time.getX(), time.getY(), positionTextWidth + 2.0f, time.getHeight()), juce::Justification::centredLeft, true);

    // In a narrow bar the elapsed time may run past its area, and the length is then left out.
    if (time.getWidth() - positionTextWidth > 0.0f)
    {
        g.setColour (Palette::textHint);
        g.drawText (" / " + lengthText, juce::Rectangle<float> (time.getX() + positionTextWidth, time.getY(), time.getWidth() - positionTextWidth, time.getHeight()), juce::Justification::centredLeft, true);
    }

    if (caption.isNotEmpty() && ! captionArea.isEmpty())
    {
        g.setFont (getMonoFont (12.5f));
        g.setColour (Palette::textMuted);
        g.drawText (caption, captionArea, juce::Justification::centredRight, true);
    }

    const auto track = progressArea.toFloat();
    const auto y0 = track.getY() + (track.getHeight() - 4.0f) / 2.0f;
    g.setColour (Palette::field);
    g.fillRoundedRectangle (track.getX(), y0, track.getWidth(), 4.0f, 2.0f);

    if (progressFraction >= 0.0f)
    {
        const auto filled = std::max (progressFraction * track.getWidth(), 0.0f);
        // The gradient spans the whole track, not the filled part, so pixels behind the knob keep
        // their colour as it moves. repaintMovedProgress() relies on this when it redraws only the
        // crossed stretch.
        g.setGradientFill (juce::ColourGradient (Palette::accent, track.getX(), y0, Palette::success, track.getRight(), y0, false));
        g.fillRoundedRectangle (track.getX(), y0, filled, 4.0f, 2.0f);

        const auto knobX = track.getX() + progressFraction * track.getWidth();
        // A larger radius than 6.5 would also need a wider reach in repaintProgress() and
        // repaintMovedProgress(), or the knob would leave traces.
        const auto radius = hoverProgress ? 6.5f : 4.5f;
        g.setColour (hoverProgress ? Palette::textPrimary : Palette::textPrimary.withAlpha ((juce::uint8) 0xd9));
        g.fillEllipse (knobX - radius, y0 + 2.0f - radius, radius * 2.0f, radius * 2.0f);
    }
}

//==============================================================================
void TransportBarComponent::RoundIconButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    // One pixel is left free on each side for the outline: a button of 38 gets a circle of 36. A
    // tiny button ends at 0, not at a negative size.
    const auto side = (float) std::max (std::min (getWidth() - 2, getHeight() - 2), 0);
    const juce::Rectangle<float> circle (((float) getWidth() - side) / 2.0f, ((float) getHeight() - side) / 2.0f, side, side);

    shape.clear();
    shape.addEllipse (circle);

    if (primary)
    {
        // Drawn before the fill, which then covers the part of the shadow under the circle.
        juce::DropShadow (Palette::buttonShadow, 10, { 0, 4 }).drawForPath (g, shape);

        const auto amount = down ? 0.15f : (over ? 0.08f : 0.0f);
        auto top = Palette::buttonFillTop, bottom = Palette::buttonFill;

        if (amount > 0.0f)
        {
            top = brightened (top, amount);
            bottom = brightened (bottom, amount);
        }

        g.setGradientFill (juce::ColourGradient::vertical (top, circle.getY(), bottom, circle.getBottom()));
        g.fillPath (shape);
    }
    else
    {
        g.setColour (over || down ? Palette::white.withAlpha ((juce::uint8) 0x4c) : Palette::outlineStrong);
        g.strokePath (shape, juce::PathStrokeType (1.0f));
    }

    // The icons are drawn in a box of 11 by 11 centred in the circle; with a side of 36 it starts
    // 12.5 in from the circle's edge.
    const auto bx = circle.getX() + (side - 11.0f) / 2.0f;
    const auto by = circle.getY() + (side - 11.0f) / 2.0f;

    shape.clear();

    switch (icon)
    {
        case pauseIcon:
            shape.addRoundedRectangle (bx + 0.5f, by, 3.4f, 11.0f, 1.0f);
            shape.addRoundedRectangle (bx + 7.1f, by, 3.4f, 11.0f, 1.0f);
            break;

        case stopIcon:
            shape.addRectangle (bx + 1.0f, by + 1.0f, 9.0f, 9.0f);
            break;

        default:
            // The tip reaches past the box to 12, yet the triangle's centre of mass lies at 5,
            // close to the box's middle of 5.5, so it looks centred.
            shape.addTriangle (bx + 1.5f, by, bx + 1.5f, by + 11.0f, bx + 12.0f, by + 5.5f);
            break;
    }

    g.setColour (primary ? Palette::white : (over || down ? Palette::textPrimary : Palette::textSoft));
    g.fillPath (shape);
}

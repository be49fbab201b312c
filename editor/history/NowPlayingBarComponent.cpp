/*
 * Draws a small player bar and turns presses on it into callbacks, without playing anything or
 * keeping time itself. The owner pushes state in through setTrack and setPlayerState, which store
 * the values that paint reads. resized works out the boxes that painting and seeking share, so the
 * drawn track and the area that takes presses stay aligned. Buttons and seeks go out through the
 * hooks, and the picture changes when the owner reports the new state back.
 */
#include "editor/history/NowPlayingBarComponent.h"

#include "editor/results/TransportBarComponent.h"
#include "ui/BrandFonts.h"
#include "ui/InstrumentIcons.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
constexpr int topRowHeight = 44, timelineGap = 8, timelineHeight = 14, timeTextWidth = 34;
// groupWidth is the sum of its parts: 30 + 12 + 38 + 12 + 30 = 122. resized places back and play
// from the group's left and forward from its right, so a changed size or gap needs a new sum to
// keep both gaps equal.
constexpr int closeSize = 28, groupWidth = 122, groupHeight = 38, nudgeSize = 30, playSize = 38, groupGap = 12;

const char* const fullSongTag = "Full song";
} // namespace

NowPlayingBarComponent::NowPlayingBarComponent()
{
    // Takes a pointer to the hook member, not the hook's present value, because the hooks are
    // still empty while the constructor runs. The reference to the bar stays valid since the
    // buttons are its members.
    const auto wire = [] (juce::Button& button, std::function<void()> NowPlayingBarComponent::*callback, NowPlayingBarComponent& bar)
    {
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button.onClick = [&bar, callback]
        {
            // Reads the hook at the moment of the click, so one installed or replaced later takes
            // effect, and an empty one makes the click do nothing.
            if (const auto& call = bar.*callback)
                call();
        };
        bar.addAndMakeVisible (button);
    };

    wire (backButton, &NowPlayingBarComponent::onBack, *this);
    wire (playPauseButton, &NowPlayingBarComponent::onPlayPause, *this);
    wire (forwardButton, &NowPlayingBarComponent::onForward, *this);
    wire (closeButton, &NowPlayingBarComponent::onClosePlayer, *this);
}

NowPlayingBarComponent::~NowPlayingBarComponent() = default;

void NowPlayingBarComponent::setTrack (const juce::String& app, const juce::String& newTitle, const juce::String& newSubtitle)
{
    appName = app;
    title = newTitle;
    subtitle = newSubtitle;
    repaint();
}

void NowPlayingBarComponent::setPlayerState (double position, double length, bool isPlaying)
{
    // The length is clamped first because it is the upper limit for the position: with a length of
    // 180, a position of 185 becomes 180. A negative length becomes 0 and takes the position to 0
    // with it.
    lengthSeconds = juce::jmax (0.0, length);
    // The engine's position runs on through the song's release tail.
    positionSeconds = juce::jlimit (0.0, lengthSeconds, position);
    positionText = TransportBarComponent::formatClock (positionSeconds);
    lengthText = TransportBarComponent::formatClock (lengthSeconds);

    // The button keeps its own copy of the flag to choose its icon, so both copies must change
    // together. An unchanged state leaves the button unpainted.
    if (isPlaying != playing)
    {
        playing = isPlaying;
        playPauseButton.playing = isPlaying;
        playPauseButton.repaint();
    }

    // The knob reaches 5 px past either end of the track.
    repaint (timelineRow.expanded (8, 2));
}

//==============================================================================
void NowPlayingBarComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    card = { 14, 10, juce::jmax (0, w - 28), juce::jmax (0, h - 24) };

    // The content needs 44 + 8 + 14 = 66 px, and the margins take 22 above and 26 below, so the
    // full layout fits from a height of 114.
    const juce::Rectangle<int> inner (28, 22, juce::jmax (0, w - 56), juce::jmax (0, h - 48));
    const auto topRow = inner.withHeight (juce::jmin (topRowHeight, inner.getHeight()));
    timelineRow = { inner.getX(), topRow.getBottom() + timelineGap, inner.getWidth(), timelineHeight };

    tileBox = { topRow.getX(), topRow.getY(), 44, 44 };

    const auto closeBox = juce::Rectangle<int> (topRow.getRight() - closeSize, topRow.getCentreY() - closeSize / 2, closeSize, closeSize);
    closeButton.setBounds (closeBox);

    // The row is filled from the right, and the text gets what remains. At a width of 400 the
    // close button starts at 344, the group at 208 and the text at 86, which leaves the text 208 -
    // 14 - 86 = 108 px.
    const juce::Rectangle<int> group (closeBox.getX() - 14 - groupWidth, topRow.getCentreY() - groupHeight / 2, groupWidth, groupHeight);
    backButton.setBounds (group.getX(), group.getCentreY() - nudgeSize / 2, nudgeSize, nudgeSize);
    playPauseButton.setBounds (group.getX() + nudgeSize + groupGap, group.getY(), playSize, playSize);
    forwardButton.setBounds (group.getRight() - nudgeSize, group.getCentreY() - nudgeSize / 2, nudgeSize, nudgeSize);

    const auto textLeft = tileBox.getRight() + 14;
    textArea = { textLeft, topRow.getY(), juce::jmax (0, group.getX() - 14 - textLeft), topRow.getHeight() };

    positionBox = { timelineRow.getX(), timelineRow.getY(), timeTextWidth, timelineHeight };
    lengthBox = { timelineRow.getRight() - timeTextWidth, timelineRow.getY(), timeTextWidth, timelineHeight };

    const auto seekLeft = timelineRow.getX() + timeTextWidth + 10;
    // The 88 is twice the time text's width plus its gap, 2 * (34 + 10), and must follow either of
    // them. At a width of 400 the track runs from 72 to 328.
    seekArea = { (float) seekLeft, (float) timelineRow.getY(), (float) juce::jmax (0, timelineRow.getWidth() - 88), (float) timelineHeight };
}

void NowPlayingBarComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::textPrimary.withAlpha ((juce::uint8) 18));
    g.fillRect (0, 0, getWidth(), 1);

    g.setColour (Palette::surface.withAlpha ((juce::uint8) 247));
    g.fillRoundedRectangle (card.toFloat(), 16.0f);
    g.setColour (Palette::accent.withAlpha ((juce::uint8) 76));
    g.drawRoundedRectangle (card.toFloat(), 16.0f, 1.0f);

    drawInstrumentTile (g, tileBox.toFloat(), appName, 12.0f, 16.0f);

    g.setColour (Palette::textPrimary);
    g.setFont (getSansFont (14.0f, semiBold));
    g.drawText (title, textArea.withHeight (18), juce::Justification::centredLeft, true);

    const auto detailLine = juce::Rectangle<int> (textArea.getX(), textArea.getY() + 18 + 3, textArea.getWidth(), 16);
    const auto tagFont = getSansFont (10.0f, semiBold);
    // Leaves 7 px on either side of the text, and caps the tag at the line's width so that it
    // can't reach left of the text area in a narrow bar.
    const auto tagWidth = juce::jmin ((float) detailLine.getWidth(), std::ceil (tagFont.getStringWidthFloat (fullSongTag)) + 14.0f);
    const juce::Rectangle<float> tag ((float) detailLine.getRight() - tagWidth, (float) detailLine.getCentreY() - 7.5f, tagWidth, 15.0f);
    g.setColour (Palette::accentTint);
    g.fillRoundedRectangle (tag, 7.5f);
    g.setColour (Palette::textPrimary);
    g.setFont (tagFont);
    g.drawText (fullSongTag, tag, juce::Justification::centred, false);

    g.setColour (Palette::textMuted);
    g.setFont (getSansFont (12.0f));
    // The details stop 7 px before the tag. The jmax keeps the right edge from passing the line's
    // start when the tag takes the whole line.
    g.drawText (subtitle, detailLine.withRight (juce::jmax (detailLine.getX(), (int) tag.getX() - 7)), juce::Justification::centredLeft, true);

    g.setFont (getMonoFont (11.0f));
    g.drawText (positionText, positionBox, juce::Justification::centredLeft, false);
    g.drawText (lengthText, lengthBox, juce::Justification::centredRight, false);

    // The drawn track is 4 px high in the middle of the 14 px seek area (5 + 4 + 5), so the area
    // that takes presses is taller than what shows.
    const juce::Rectangle<float> track (seekArea.getX(), seekArea.getY() + 5.0f, seekArea.getWidth(), 4.0f);
    g.setColour (Palette::textPrimary.withAlpha ((juce::uint8) 31));
    g.fillRoundedRectangle (track, 2.0f);

    // A length of 0, as before the first state arrives, would divide by zero, so the knob then
    // rests at the left end. At 45 of 180 seconds the fraction is 0.25, which fills 64 px of a 256
    // px track.
    const auto fraction = lengthSeconds > 0.0 ? juce::jlimit (0.0, 1.0, positionSeconds / lengthSeconds) : 0.0;
    const auto fillWidth = (float) (track.getWidth() * fraction);
    g.setColour (Palette::textPrimary);
    g.fillRoundedRectangle (track.withWidth (fillWidth), 2.0f);

    g.setColour (Palette::white);
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre ({ track.getX() + fillWidth, track.getCentreY() }));
}

//==============================================================================
void NowPlayingBarComponent::mouseDown (const juce::MouseEvent& e)
{
    seekFromMouse (e);
}

void NowPlayingBarComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A drag sends a new seek for every move inside the seek area. Moves outside it send nothing,
    // and coming back in resumes the seeking.
    seekFromMouse (e);
}

void NowPlayingBarComponent::seekFromMouse (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto left = seekArea.getX(), width = seekArea.getWidth();

    // A track without width would make the division below meaningless.
    if (onSeek == nullptr || ! (width > 0.0f))
        return;

    if (p.x < left || p.x >= seekArea.getRight() || p.y < seekArea.getY() - seekSlop || p.y > seekArea.getBottom() + seekSlop)
        return;

    // Sends a fraction of the length, not seconds: a press at x 136 on a track from 72 with width
    // 256 gives 64 / 256 = 0.25. The knob isn't moved here; it follows the next setPlayerState.
    onSeek (juce::jlimit (0.0, 1.0, (double) ((p.x - left) / width)));
}

//==============================================================================
NowPlayingBarComponent::NudgeButton::NudgeButton (const juce::String& name, bool forwards)
    : juce::Button (name), forward (forwards)
{
}

void NowPlayingBarComponent::NudgeButton::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    static const juce::String forwardIcon (R"svg(<path d="M12.5 5.5l3.7 2.7-2.7 3"/><path d="M15.8 8.2h-4.6a6.2 6.2 0 1 0 6.2 6.2"/>)svg");
    static const juce::String backIcon (R"svg(<path d="M11.5 5.5 7.8 8.2l2.7 3"/><path d="M8.2 8.2h4.6a6.2 6.2 0 1 1-6.2 6.2"/>)svg");

    const auto colour = isMouseOver ? Palette::textPrimary : Palette::textSoft;
    const auto icon = juce::Rectangle<float> (18.0f, 18.0f).withCentre (getLocalBounds().toFloat().getCentre());
    drawSvgIcon (g, icon, forward ? forwardIcon : backIcon, colour, 1.9f);

    // The offsets are worked out for the 18 px icon and have to be scaled with it. They put the
    // number 0.225 px left of the icon's middle for forward and as far right of it for back,
    // mirroring the arrows.
    const auto labelCentre = juce::Point<float> (icon.getX() + 0.75f * (forward ? 11.7f : 12.3f), icon.getY() + 11.25f);
    g.setColour (colour);
    g.setFont (getSansFont (7.4925f, bold));
    g.drawText ("10", juce::Rectangle<float> (12.0f, 6.0f).withCentre (labelCentre), juce::Justification::centred, false);
}

NowPlayingBarComponent::PlayPauseButton::PlayPauseButton()
    : juce::Button ("Play/Pause")
{
}

void NowPlayingBarComponent::PlayPauseButton::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (isMouseOver ? Palette::white : Palette::textPrimary);
    g.fillEllipse (bounds);

    const auto cx = bounds.getCentreX(), cy = bounds.getCentreY();
    g.setColour (Palette::inset);

    if (playing)
    {
        g.fillRoundedRectangle (cx - 5.0f, cy - 7.5f, 4.0f, 15.0f, 1.2f);
        g.fillRoundedRectangle (cx + 1.0f, cy - 7.5f, 4.0f, 15.0f, 1.2f);
        return;
    }

    juce::Path triangle;
    // Runs from 4.5 px left of the middle to 6.5 px right, because a triangle's weight lies
    // towards its flat side and it would look off-centre if its box were centred.
    triangle.addTriangle (cx - 4.5f, cy - 7.5f, cx - 4.5f, cy + 7.5f, cx + 6.5f, cy);
    g.fillPath (triangle);
}

NowPlayingBarComponent::CloseButton::CloseButton()
    : juce::Button ("Close player")
{
}

void NowPlayingBarComponent::CloseButton::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    const auto d = (float) juce::jmin (getWidth(), getHeight());
    g.setColour (isMouseOver ? Palette::textPrimary : Palette::textMuted);
    // The ends sit 9 px in from the edges, so the 28 px button gets a 10 px cross.
    g.drawLine (9.0f, 9.0f, d - 9.0f, d - 9.0f, 1.6f);
    g.drawLine (d - 9.0f, 9.0f, 9.0f, d - 9.0f, 1.6f);
}

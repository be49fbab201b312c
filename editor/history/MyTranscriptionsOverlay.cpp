/*
 * Dims its parent component and shows a centred card with a searchable list of past jobs, their
 * play, download and drag-out controls, and a player bar. The overlay takes the list state and
 * player news from its owner, hands them to the card, and passes the user's actions back through
 * optional hooks. The card holds the jobs with their search keys and progress in parallel vectors,
 * filters them into a list of indices, and fills a small pool of row components for the places in
 * view. Jobs must therefore be replaced through setListState, which renews all of these together
 * and makes pending file answers void. While visible, a timer polls the hooks for the playing job
 * and the player's position.
 */
#include "editor/history/MyTranscriptionsOverlay.h"

#include "ui/BrandFonts.h"
#include "ui/DragHandCursor.h"
#include "ui/InstrumentIcons.h"
#include "ui/Palette.h"
#include "ui/seams/ExternalFileDrag.h"

#include <algorithm>
#include <cmath>

namespace
{
// juce::String's plain char constructor expects ASCII, so literals with an ellipsis, a dash or a
// multiplication sign have to come through here.
juce::String utf8Text (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// The list normally ends 24 above the card's bottom edge, so a bar 114 high costs it 90: the list
// then ends exactly where the bar begins. Change barHeight and barListLoss together.
constexpr int panelMax = 560, panelMargin = 48, rowHeight = 64, barHeight = 114, barListLoss = 90;

const char* const fullSongTag = "Full song";

void paintRoundButtonFace (juce::Graphics& g, const juce::Button& button, bool lit)
{
    // Half a pixel in, so that the one-pixel outline drawn along this edge stays inside the
    // button.
    const auto circle = button.getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (lit ? Palette::hoverFill : Palette::hairlineFaint);
    g.fillEllipse (circle);
    g.setColour (Palette::border);
    g.drawEllipse (circle, 1.0f);
}
} // namespace

//==============================================================================
MyTranscriptionsOverlay::MyTranscriptionsOverlay()
    : panel (*this)
{
    addAndMakeVisible (panel);
}

MyTranscriptionsOverlay::~MyTranscriptionsOverlay() = default;

// Dropping the items also voids file answers still on their way, since the card counts this as a
// new list.
void MyTranscriptionsOverlay::setLoading()
{
    listState = loading;
    message.clear();
    items.clear();
    panel.setListState (loading, {}, {});
}

void MyTranscriptionsOverlay::setItems (std::vector<qx::ConversionHistoryItem> newItems)
{
    items = std::move (newItems);
    message.clear();
    // Read after the move, from the member: an empty answer becomes its own state with its own
    // text, not a loaded list without rows.
    listState = items.empty() ? empty : loaded;
    panel.setListState (listState, message, items);
}

void MyTranscriptionsOverlay::setError (const juce::String& errorText)
{
    listState = error;
    message = errorText;
    panel.setListState (error, message, {});
}

void MyTranscriptionsOverlay::setNowPlaying (const qx::ConversionHistoryItem& item)
{
    auto& bar = panel.nowPlayingBar;
    bar.setTrack (item.appName, item.title, qx::historyTitle (item));

    // Making the bar visible does not lay the card out again, so that is done by hand, and before
    // the scroll below, which needs the shortened view to judge whether the row is hidden. When
    // the bar is already up, its place is unchanged and the layout is skipped.
    if (! bar.isVisible())
    {
        bar.setVisible (true);
        panel.resized();
    }

    // The list just lost the bar's height: the row that plays may have gone under it.
    panel.scrollIntoView (item.id);
}

void MyTranscriptionsOverlay::showRowFailure (const juce::String& conversionId, const juce::String& text)
{
    panel.showRowFailure (conversionId, text);
}

// The opposite of setNowPlaying: the list gets its 90 pixels back, and the rows that come into
// view with them are filled by the same layout.
void MyTranscriptionsOverlay::hideNowPlaying()
{
    if (panel.nowPlayingBar.isVisible())
    {
        panel.nowPlayingBar.setVisible (false);
        panel.resized();
    }
}

juce::String MyTranscriptionsOverlay::dateText (juce::int64 millisSinceEpoch)
{
    // Month names of our own: the framework's formatting goes through the C library's locale.
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    // Day, month and year are read in the machine's local time zone, so a job finished near
    // midnight can show another day elsewhere. The month counts from 0, which fits the table:
    // month 2 gives "Mar".
    const juce::Time time (millisSinceEpoch);
    return juce::String (time.getDayOfMonth()) + " " + months[juce::jlimit (0, 11, time.getMonth())] + " " + juce::String (time.getYear());
}

void MyTranscriptionsOverlay::styleText (juce::Label& label, const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
    label.setBorderSize ({});
    // Ellipsis instead of squeezing a long title.
    label.setMinimumHorizontalScale (1.0f);
    // Clicks fall through the text to the component beneath, so a drag can start on a row's title
    // as well as on its empty parts.
    label.setInterceptsMouseClicks (false, false);
}

//==============================================================================
void MyTranscriptionsOverlay::close()
{
    if (onClose != nullptr)
        onClose();
}

void MyTranscriptionsOverlay::mouseDown (const juce::MouseEvent&)
{
    // Presses on the card stay on the card; this one fell beside it.
    close();
}

bool MyTranscriptionsOverlay::keyPressed (const juce::KeyPress& key)
{
    // Other keys are reported as unused and travel on to the parent. The search field lets Escape
    // through, so it closes the overlay while the user types too.
    if (key != juce::KeyPress::escapeKey)
        return false;

    close();
    return true;
}

void MyTranscriptionsOverlay::visibilityChanged()
{
    if (isVisible())
    {
        // Being visible is not enough to take the focus: a parent may still be hidden or off the
        // desktop, and JUCE expects a component to be showing when it grabs the keyboard.
        if (isShowing())
            grabKeyboardFocus();

        startTimer (tickIntervalMs);
    }
    else
    {
        // A hidden overlay polls nothing; the next show starts the ticks again.
        stopTimer();
    }
}

// The overlay covers its whole parent, so that a press anywhere beside the card reaches it. The
// new bounds lead to resized, which centres the card.
void MyTranscriptionsOverlay::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void MyTranscriptionsOverlay::resized()
{
    // The margin counts both sides together. In a window of 800 by 600 the card is 560 by 552 at
    // (120, 24); in one smaller than the margin it shrinks to nothing and never gets a negative
    // size.
    const auto w = juce::jmax (0, juce::jmin (getWidth() - panelMargin, panelMax));
    const auto h = juce::jmax (0, juce::jmin (getHeight() - panelMargin, panelMax));
    panel.setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);

    // The blur takes tens of milliseconds: drawn once per size, not on every repaint of the card
    // (each keystroke, each tick of the player).
    juce::Path panelOutline;
    panelOutline.addRoundedRectangle (panel.getBounds().toFloat(), 18.0f);
    // The blur radius of 26 plus one pixel, moved down by the shadow's offset and cut to the
    // overlay. The card of 560 by 552 at (120, 24) in 800 by 600 gives an image of 614 by 591 at
    // (93, 9), its lower 15 pixels cut off.
    const auto shadowArea = panel.getBounds().expanded (27).translated (0, 12).getIntersection (getLocalBounds());
    shadowOrigin = shadowArea.getPosition();
    // Dropped first, so that an empty area leaves no shadow of an earlier size for paint to draw.
    shadow = {};

    if (! shadowArea.isEmpty())
    {
        shadow = juce::Image (juce::Image::ARGB, shadowArea.getWidth(), shadowArea.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (shadow);
        // The outline is in the overlay's coordinates; moving the origin maps the area's top left
        // corner to the image's first pixel. paint puts the image back at the same offset.
        g.setOrigin (-shadowOrigin);
        juce::DropShadow (Palette::scrim, 26, { 0, 12 }).drawForPath (g, panelOutline);
    }
}

void MyTranscriptionsOverlay::paint (juce::Graphics& g)
{
    g.fillAll (Palette::scrim);

    if (shadow.isValid())
        g.drawImageAt (shadow, shadowOrigin.x, shadowOrigin.y);
}

void MyTranscriptionsOverlay::timerCallback()
{
    // Without the hook the card is told an empty identifier.
    panel.markNowPlaying (getNowPlayingId != nullptr ? getNowPlayingId() : juce::String());

    if (panel.nowPlayingBar.isVisible() && getPlayerState != nullptr)
    {
        const auto state = getPlayerState();
        panel.nowPlayingBar.setPlayerState (state.positionSeconds, state.lengthSeconds, state.playing);
    }
}

//==============================================================================
MyTranscriptionsOverlay::Panel::Panel (MyTranscriptionsOverlay& o)
    : owner (o),
      searchField ([] (juce::TextEditor& field)
                   {
                       field.setFont (getSansFont (12.5f));
                       field.setColour (juce::TextEditor::backgroundColourId, Palette::hairlineFaint);
                       field.setColour (juce::TextEditor::outlineColourId, Palette::hairline);
                       field.setColour (juce::TextEditor::focusedOutlineColourId, Palette::border);
                       field.setColour (juce::TextEditor::textColourId, Palette::textPrimary);
                       field.setTextToShowWhenEmpty (utf8Text (u8"Search…"), Palette::textMuted);
                       // Escape goes on to the overlay, which closes.
                       field.setEscapeAndReturnKeysConsumed (false);
                   })
{
    titleLabel.setText ("My transcriptions", juce::dontSendNotification);
    styleText (titleLabel, getSansFont (18.0f, semiBold), Palette::textPrimary, juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    styleText (stateLabel, getSansFont (14.0f), Palette::textMuted, juce::Justification::centred);
    addAndMakeVisible (stateLabel);

    // The card's callbacks capture the card itself and go through the owner, which holds the card
    // as a member, so both outlive the buttons that call them.
    closeButton.onClick = [this] { owner.close(); };
    addAndMakeVisible (closeButton);

    searchField.onTextChange = [this]
    {
        rebuildRows();

        // Rows just filled with other jobs get their play or pause sign now, not at the next tick.
        if (owner.getNowPlayingId != nullptr)
            markNowPlaying (owner.getNowPlayingId());
    };
    addChildComponent (searchField);

    // False leaves ownership with the card: the container is a member and must not be deleted by
    // the viewport.
    viewport.setViewedComponent (&rowContainer, false);
    viewport.setScrollBarsShown (true, false);
    // Scrolling brings other places into view, and their rows are filled only then.
    viewport.onViewMoved = [this] { layOutRows (false); };
    addChildComponent (viewport);

    retryButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    retryButton.onClick = [this]
    {
        if (owner.onRetry != nullptr)
            owner.onRetry();
    };
    addChildComponent (retryButton);

    const auto forward = [this] (std::function<void()> MyTranscriptionsOverlay::*hook)
    {
        return [this, hook]
        {
            // The hook is looked up at the click, not when the card is built, so the owner may set
            // or replace it at any later time.
            if (const auto& call = owner.*hook)
                call();
        };
    };
    nowPlayingBar.onPlayPause = forward (&MyTranscriptionsOverlay::onTogglePlay);
    nowPlayingBar.onClosePlayer = forward (&MyTranscriptionsOverlay::onClosePlayer);
    nowPlayingBar.onBack = [this]
    {
        if (owner.onNudge != nullptr)
            owner.onNudge (-10.0);
    };
    nowPlayingBar.onForward = [this]
    {
        if (owner.onNudge != nullptr)
            owner.onNudge (10.0);
    };
    nowPlayingBar.onSeek = [this] (double fraction)
    {
        if (owner.onSeek != nullptr)
            owner.onSeek (fraction);
    };
    // Added hidden; setNowPlaying shows it with the first track.
    addChildComponent (nowPlayingBar);
}

MyTranscriptionsOverlay::Panel::~Panel()
{
    // The rows go before the container that shows them.
    rows.clear();
}

void MyTranscriptionsOverlay::Panel::ListViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (onViewMoved != nullptr)
        onViewMoved();
}

void MyTranscriptionsOverlay::Panel::setListState (ListState state, const juce::String& newMessage, std::vector<qx::ConversionHistoryItem> list)
{
    listState = state;
    message = newMessage;
    items = std::move (list);
    // Callbacks from fileCallbackFor carry the number of their list, so after this step their item
    // index no longer counts and their answer is dropped.
    ++listGeneration;

    // Once per list, not once per keystroke. Capitals, as the framework compares ignoring case.
    searchKeys.clear();
    searchKeys.reserve (items.size());

    for (const auto& item : items)
        searchKeys.push_back (item.title.toUpperCase());

    // Entry i belongs to items[i], as in searchKeys. A new list starts without failures or
    // prepared files, even for jobs that were in the last one.
    rowStates.assign (items.size(), {});

    const auto searchable = listState == loaded && ! items.empty();
    searchField.setVisible (searchable);

    // Cleared without a change message, which would rebuild the rows a second time. A list that is
    // loaded and not empty keeps what the user typed, and the rebuild below applies it at once.
    if (! searchable)
        searchField.setText ({}, false);

    rebuildRows();
}

// Makes shown the map from a row's place to its index in items. With the titles "Blue", "Red" and
// "Blue Sky", the query "blue" gives 0 and 2: the second row shows items[2], and the list is 128
// high. A query of blanks is trimmed to nothing and matches all.
void MyTranscriptionsOverlay::Panel::rebuildRows()
{
    const auto query = searchField.getText().trim().toUpperCase();

    shown.clear();

    for (size_t i = 0; i < items.size(); ++i)
        if (query.isEmpty() || searchKeys[i].contains (query))
            shown.push_back ((int) i);

    viewport.setVisible (listState == loaded);
    updateStateText();

    // Another list, or another search: its first rows.
    viewport.setViewPosition (0, 0);
    // True refills the rows that stay in place too, since the same place may now stand for another
    // job. Moving the view above may already have run a layout that kept their old content.
    layOutRows (true);
    // Comes after the state text, because the label's place depends on whether the retry button is
    // visible.
    resized();
    repaint();
}

void MyTranscriptionsOverlay::Panel::layOutRows (bool listChanged)
{
    // Resizing the container can move the view, which calls back into this method. A nested run
    // would move the row pointers about while the outer one works on them.
    if (layingOut)
        return;

    const juce::ScopedValueSetter<bool> guard (layingOut, true);
    const auto width = viewport.getWidth();

    // Setting the size moves the view synchronously when the list got shorter.
    rowContainer.setSize (width, rowHeight * (int) shown.size());

    const auto view = viewport.getViewArea();
    const auto total = (int) shown.size();
    // Whole and partly visible places count, with last one past the end. A view from 100 to 494
    // gives 100 / 64 = 1 and (494 + 63) / 64 = 8, so places 1 to 7. The limits keep both inside
    // the list when it is short or empty.
    const auto first = juce::jlimit (0, total, view.getY() / rowHeight);
    const auto last = juce::jlimit (first, total, (view.getBottom() + rowHeight - 1) / rowHeight);

    // A row that still shows the same place keeps it (and its hover); the others take the places
    // that came into view.
    std::vector<std::unique_ptr<Row>> placed ((size_t) (last - first));
    std::vector<std::unique_ptr<Row>> spare;

    for (auto& row : rows)
    {
        // Rows sit at whole multiples of rowHeight, so the top edge gives back the place a row was
        // laid out for.
        const auto position = row->getY() / rowHeight;

        if (! listChanged && position >= first && position < last && placed[(size_t) (position - first)] == nullptr)
            placed[(size_t) (position - first)] = std::move (row);
        else
            spare.push_back (std::move (row));
    }

    for (int position = first; position < last; ++position)
    {
        auto& row = placed[(size_t) (position - first)];
        const juce::Rectangle<int> bounds (0, rowHeight * position, width, rowHeight);

        if (row != nullptr)
        {
            // Its content is still right; only the width may have changed.
            row->setBounds (bounds);
            continue;
        }

        if (! spare.empty())
        {
            // A row that left the view is filled anew, so the number of components follows the
            // height of the view and not the length of the list.
            row = std::move (spare.back());
            spare.pop_back();
        }
        else
        {
            row = std::make_unique<Row> (owner);
            rowContainer.addAndMakeVisible (*row);
        }

        // Before show, which lays out the row's children within these bounds.
        row->setBounds (bounds);
        row->show (shown[(size_t) position]);
    }

    // Leftover rows leave the container here and are destroyed when spare goes out of scope.
    for (auto& row : spare)
        rowContainer.removeChildComponent (row.get());

    rows = std::move (placed);
}

void MyTranscriptionsOverlay::Panel::markNowPlaying (const juce::String& id)
{
    nowPlayingId = id;

    for (auto& row : rows)
    {
        const auto playing = isPlaying (row->item.id);

        // This runs on every timer tick, so a button is repainted only when its sign really
        // changes.
        if (row->playButton.playing != playing)
        {
            row->playButton.playing = playing;
            row->playButton.repaint();
        }
    }
}

// Goes by identifier, as the caller knows no index, and does not stop at the first match: jobs
// listed twice both get the text. A job that is filtered out or scrolled away keeps the failure in
// its state and shows it once a row is filled with it.
void MyTranscriptionsOverlay::Panel::showRowFailure (const juce::String& id, const juce::String& text)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i].id != id)
            continue;

        auto& state = rowStates[i];
        // Ends the waiting as well, or the row would refuse to ask for its file again.
        state.preparing = false;
        state.failure = text;
        refreshRowsOf ((int) i);
    }
}

void MyTranscriptionsOverlay::Panel::scrollIntoView (const juce::String& id)
{
    const auto found = std::find_if (shown.begin(), shown.end(), [&] (int index) { return items[(size_t) index].id == id; });

    // A job that is not in the list, or that the search hides, moves nothing.
    if (found == shown.end())
        return;

    const auto top = rowHeight * (int) std::distance (shown.begin(), found);
    const auto view = viewport.getViewArea();

    // Scrolls no further than needed: a row above the view goes to its top, one below to its
    // bottom. For place 10 in a view of 394 at the top, the row ends at 704, so the view moves to
    // 704 - 394 = 310.
    if (top < view.getY())
        viewport.setViewPosition (0, top);
    else if (top + rowHeight > view.getY() + viewport.getMaximumVisibleHeight())
        viewport.setViewPosition (0, top + rowHeight - viewport.getMaximumVisibleHeight());
}

void MyTranscriptionsOverlay::Panel::clearRowFailure (int itemIndex)
{
    if (auto& state = stateOf (itemIndex); state.failure.isNotEmpty())
    {
        state.failure.clear();
        refreshRowsOf (itemIndex);
    }
}

// Only rows in view need this; the others read the state when they are next filled.
void MyTranscriptionsOverlay::Panel::refreshRowsOf (int itemIndex)
{
    for (auto& row : rows)
        if (row->getItemIndex() == itemIndex)
            row->show (itemIndex);
}

std::function<void (juce::File)> MyTranscriptionsOverlay::Panel::fileCallbackFor (int itemIndex)
{
    // The answer may come after the card is gone, hence the safe pointer, or after the list has
    // changed, hence the generation. Within one generation the index stays valid, because items
    // and rowStates change only together.
    return [panel = juce::Component::SafePointer<Panel> (this), generation = listGeneration, itemIndex] (juce::File file)
    {
        auto* p = panel.getComponent();

        // The list changed since: the answer is for a job that is no longer listed here.
        if (p == nullptr || p->listGeneration != generation)
            return;

        auto& state = p->stateOf (itemIndex);
        state.preparing = false;
        // If no such file exists on disk, the row goes back to "Drag out" and the next drag asks
        // again.
        state.preparedFile = file;
        p->refreshRowsOf (itemIndex);
    };
}

void MyTranscriptionsOverlay::Panel::updateStateText()
{
    juce::String state;

    switch (listState)
    {
        case loading:
            state = utf8Text (u8"Loading…");
            break;
        case error:
            state = message.isNotEmpty() ? message : juce::String ("Couldn't load your transcriptions.");
            break;
        case empty:
            state = utf8Text (u8"No transcriptions yet — your finished jobs will show up here.");
            break;
        case loaded:
            // Tells a search without a match from a list without jobs. When rows are shown the
            // text stays empty and the label is hidden.
            if (! items.empty() && shown.empty())
                state = "No match for your search.";
            break;
    }

    stateLabel.setText (state, juce::dontSendNotification);
    stateLabel.setColour (juce::Label::textColourId, listState == error ? Palette::errorText : Palette::textMuted);
    stateLabel.setVisible (state.isNotEmpty());
    retryButton.setVisible (listState == error);
}

void MyTranscriptionsOverlay::Panel::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto inner = juce::jmax (0, w - 48);

    titleLabel.setBounds (24, 24, inner, 24);
    closeButton.setBounds (w - 48, 24, 24, 24);
    searchField.setBounds (24, 54, inner, 26);

    // The 118 is the list's top at 94 plus 24 below it. A card 552 high gives the list 434, ending
    // at 528; with the bar 344, ending at 438, where the bar starts.
    const auto listHeight = juce::jmax (0, h - (nowPlayingBar.isVisible() ? 118 + barListLoss : 118));
    const juce::Rectangle<int> listArea (24, 94, inner, listHeight);
    viewport.setBounds (listArea);

    // The way back sits under the error text, the two centred together.
    const auto centre = listArea.getCentre();
    // With the button, the label takes 32 to 8 pixels above the centre and the button 5 above to
    // 29 below; otherwise the text has the whole list area.
    stateLabel.setBounds (retryButton.isVisible() ? juce::Rectangle<int> (listArea.getX(), centre.y - 32, listArea.getWidth(), 24) : listArea);
    retryButton.setBounds (juce::Rectangle<int> (104, 34).withCentre (centre.translated (0, 12)));

    // Called outright, so that the rows take the new width even if the viewport reports no move.
    layOutRows (false);

    const auto barH = juce::jmin (h, barHeight);
    nowPlayingBar.setBounds (0, h - barH, w, barH);
}

void MyTranscriptionsOverlay::Panel::paint (juce::Graphics& g)
{
    const auto card = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (card, 18.0f);
    g.setColour (Palette::outlineStrong);
    g.drawRoundedRectangle (card, 18.0f, 1.0f);
}

MyTranscriptionsOverlay::Panel::CloseButton::CloseButton()
    : juce::Button ("Close")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void MyTranscriptionsOverlay::Panel::CloseButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (isMouseOver || isButtonDown)
    {
        g.setColour (Palette::hoverFill);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    }

    g.setColour (Palette::textDim);
    g.setFont (getSansFont (16.0f));
    g.drawText (utf8Text (u8"×"), getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
MyTranscriptionsOverlay::Row::Row (MyTranscriptionsOverlay& o)
    : owner (o)
{
    styleText (titleLabel, getSansFont (14.5f, medium), Palette::textPrimary, juce::Justification::centredLeft);
    styleText (detailLabel, getSansFont (12.0f), Palette::textMuted, juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (detailLabel);

    // The three buttons have different types; the casts give the braced list one common pointer
    // type.
    for (auto* button : { static_cast<juce::Component*> (&dragButton), static_cast<juce::Component*> (&playButton), static_cast<juce::Component*> (&downloadButton) })
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    playButton.onClick = [this]
    {
        // A new try on this job: its last failure no longer stands.
        if (itemIndex >= 0)
            owner.panel.clearRowFailure (itemIndex);

        // Hands over a copy: the owner may answer with setNowPlaying, whose scroll can refill this
        // very row with another job and overwrite item during the call.
        if (owner.onPlay != nullptr)
            owner.onPlay (qx::ConversionHistoryItem (item));
    };
    downloadButton.onClick = [this]
    {
        // A copy here too, for the same reason: the handler may change the list and with it this
        // row.
        if (owner.onDownload != nullptr)
            owner.onDownload (qx::ConversionHistoryItem (item));
    };

    addAndMakeVisible (dragButton);
    addAndMakeVisible (playButton);
    addChildComponent (downloadButton);
}

MyTranscriptionsOverlay::Row::~Row() = default;

// Fills the row from the card's item and state at this index, which must be valid. It serves both
// for a recycled row and for refreshing the same job after its state changed.
void MyTranscriptionsOverlay::Row::show (int newIndex)
{
    auto& panel = owner.panel;
    const auto& state = panel.stateOf (newIndex);

    // A recycled row starts with a fresh gesture. A refresh of the same job keeps the flag, since
    // mouseDrag itself calls show in the middle of a gesture.
    if (newIndex != itemIndex)
        gestureUsed = false;

    itemIndex = newIndex;
    item = panel.items[(size_t) newIndex];
    canDrag = item.hasKeyObject;

    titleLabel.setText (item.title, juce::dontSendNotification);

    if (state.failure.isNotEmpty())
    {
        detailLabel.setText (state.failure, juce::dontSendNotification);
        detailLabel.setColour (juce::Label::textColourId, Palette::errorText);
    }
    else
    {
        auto detail = qx::historyTitle (item);
        // A time below 1 counts as no date and is left out.
        if (item.createdAt >= 1)
            detail << utf8Text (u8"  ·  ") << dateText (item.createdAt);

        detailLabel.setText (detail, juce::dontSendNotification);
        detailLabel.setColour (juce::Label::textColourId, Palette::textMuted);
    }

    if (canDrag)
    {
        // Waiting comes before a prepared file. The file is looked up on disk at each fill, so one
        // deleted since turns the label back to "Drag out".
        dragButton.setButtonText (state.preparing                    ? utf8Text (u8"Preparing…")
                                  : state.preparedFile.existsAsFile() ? utf8Text (u8"⠿ Drag again")
                                                                      : utf8Text (u8"⠿ Drag out"));
        dragButton.setEnabled (true);
        // The press and the drag belong to the row, which starts the drag.
        dragButton.setInterceptsMouseClicks (false, false);
        setMouseCursor (dragHandCursor());
    }
    else
    {
        dragButton.setButtonText ("Unavailable");
        dragButton.setEnabled (false);
        dragButton.setInterceptsMouseClicks (true, true);
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    downloadButton.setVisible (canDrag);
    playButton.playing = panel.isPlaying (item.id);

    // Needed even with unchanged bounds: whether the job can be dragged decides how much room the
    // text has.
    resized();
    repaint();
}

void MyTranscriptionsOverlay::Row::resized()
{
    const auto rw = getWidth(), rh = getHeight();

    tileBox = { 14, (rh - 34) / 2, 34, 34 };
    // Laid out from the right edge inwards. In a row 512 wide the drag button starts at 394, play
    // at 354 and download at 316.
    dragButton.setBounds (rw - 14 - 104, (rh - 34) / 2, 104, 34);
    playButton.setBounds (dragButton.getX() - 10 - 30, (rh - 30) / 2, 30, 30);
    downloadButton.setBounds (playButton.getX() - 8 - 30, (rh - 30) / 2, 30, 30);

    // A hidden download button gives its room to the text: in the same row the tag ends at 306
    // with it and at 344 without.
    const auto leftmost = canDrag ? downloadButton.getX() : playButton.getX();
    const auto textRight = juce::jmax (60, leftmost - 10);

    const auto tagWidth = std::ceil (getSansFont (11.0f, semiBold).getStringWidthFloat (fullSongTag)) + 20.0f;
    tagBox = { (float) textRight - tagWidth, (float) (rh - 22) / 2.0f, tagWidth, 22.0f };

    // The text starts at 60, which is the tile's 14 + 34 and a gap of 12, and keeps 12 clear of
    // the tag. A narrow row leaves it no width instead of a negative one.
    const auto textWidth = juce::jmax (0, (int) tagBox.getX() - 12 - 60);
    titleLabel.setBounds (60, (rh - 40) / 2, textWidth, 20);
    detailLabel.setBounds (titleLabel.getBounds().translated (0, 20));
}

void MyTranscriptionsOverlay::Row::paint (juce::Graphics& g)
{
    drawInstrumentTile (g, tileBox.toFloat(), item.appName, 9.0f, 14.0f);

    g.setColour (Palette::success.withAlpha ((juce::uint8) 41));
    g.fillRoundedRectangle (tagBox, 11.0f);
    g.setColour (Palette::success);
    g.setFont (getSansFont (11.0f, semiBold));
    g.drawText (fullSongTag, tagBox, juce::Justification::centred, false);

    g.setColour (Palette::hairline);
    g.fillRect (14, getHeight() - 1, juce::jmax (0, getWidth() - 28), 1);
}

void MyTranscriptionsOverlay::Row::mouseDown (const juce::MouseEvent&)
{
    gestureUsed = false;
}

// Arrives many times during one press; gestureUsed lets it act once, until the next mouseDown. The
// first drag may only fetch the file, and a later one carries it out of the window.
void MyTranscriptionsOverlay::Row::mouseDrag (const juce::MouseEvent&)
{
    if (! canDrag || itemIndex < 0 || gestureUsed || isDragAndDropActive())
        return;

    auto& panel = owner.panel;
    auto& state = panel.stateOf (itemIndex);

    // Checked on disk again, since the file may have gone since the label was set; the drag then
    // asks for it anew.
    if (state.preparedFile.existsAsFile())
    {
        gestureUsed = true;
        qx::startExternalFileDrag (state.preparedFile, *this);
        return;
    }

    if (state.preparing || owner.onDragOut == nullptr)
        return;

    // This gesture only asks for the file; the user drags again once it is here.
    gestureUsed = true;
    // Set before the hook is called, as it may answer before it returns, the way fetchHistoryMidi
    // does for a file already on disk. Set afterwards, it would overwrite that answer and leave
    // the row waiting.
    state.preparing = true;
    state.failure.clear();
    show (itemIndex);

    // The callback is tied to this index and the present list, not to the row, which may show
    // another job by the time the file arrives.
    owner.onDragOut (qx::ConversionHistoryItem (item), panel.fileCallbackFor (itemIndex));
}

//==============================================================================
MyTranscriptionsOverlay::Row::PlayButton::PlayButton()
    : juce::Button ("Play")
{
}

void MyTranscriptionsOverlay::Row::PlayButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    paintRoundButtonFace (g, *this, isMouseOver || isButtonDown);

    // The circle's diameter, 29 for a button of 30; the sign's measures are fractions of it and
    // scale with the button.
    const auto d = (float) juce::jmin (getWidth(), getHeight()) - 1.0f;
    const auto cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;
    g.setColour (Palette::textPrimary);

    if (playing)
    {
        // Two bars mirrored about the centre: at a diameter of 29 each is about 3.5 wide and
        // starts 2.3 from the middle.
        const auto barW = 0.12f * d, barH = 0.32f * d, gap = 0.08f * d;
        g.fillRect (cx - gap - barW, cy - barH / 2.0f, barW, barH);
        g.fillRect (cx + gap, cy - barH / 2.0f, barW, barH);
        return;
    }

    const auto s = 0.17f * d;
    juce::Path triangle;
    // The tip reaches further from the centre than the flat side, s against 0.65 s, because a
    // triangle's weight lies near its flat side; centring its box would make it look shifted to
    // the left.
    triangle.addTriangle (cx - 0.65f * s, cy - s, cx - 0.65f * s, cy + s, cx + s, cy);
    g.fillPath (triangle);
}

MyTranscriptionsOverlay::Row::DownloadButton::DownloadButton()
    : juce::Button ("Download")
{
    setTooltip (utf8Text (u8"Download…"));
}

void MyTranscriptionsOverlay::Row::DownloadButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    paintRoundButtonFace (g, *this, isMouseOver || isButtonDown);

    const auto d = (float) juce::jmin (getWidth(), getHeight()) - 1.0f;
    const auto cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;

    // Three open strokes in fractions of the diameter, y growing downwards: the shaft, the arrow
    // head whose tip lies just below the shaft's end, and the tray with its two raised ends. They
    // are stroked, not filled, so the parts need not close.
    juce::Path icon;
    icon.startNewSubPath (cx, cy - 0.20f * d);
    icon.lineTo (cx, cy + 0.10f * d);
    icon.startNewSubPath (cx - 0.11f * d, cy - 0.02f * d);
    icon.lineTo (cx, cy + 0.12f * d);
    icon.lineTo (cx + 0.11f * d, cy - 0.02f * d);
    icon.startNewSubPath (cx - 0.16f * d, cy + 0.20f * d);
    icon.lineTo (cx - 0.16f * d, cy + 0.26f * d);
    icon.lineTo (cx + 0.16f * d, cy + 0.26f * d);
    icon.lineTo (cx + 0.16f * d, cy + 0.20f * d);

    g.setColour (Palette::textPrimary);
    g.strokePath (icon, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

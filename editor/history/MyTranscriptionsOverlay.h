#pragma once

#include "editor/history/NowPlayingBarComponent.h"
#include "service/ApiResults.h"
#include "ui/TextFieldComponent.h"
#include "ui/gates/KeyboardCover.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The account's past transcriptions over the whole window: a scrim with a centred card that
    holds the title, a close button, a search field, the rows and, while a past job plays, the
    now-playing bar. It asks for nothing itself: the editor installs the hooks, writes the list,
    the error and the job that plays, and owns the player the hooks drive. Built once with the
    editor, hidden. Message thread. */
class MyTranscriptionsOverlay : public juce::Component,
                                private juce::Timer
{
public:
    MyTranscriptionsOverlay();
    ~MyTranscriptionsOverlay() override;

    struct PlayerState
    {
        double positionSeconds = 0.0;
        double lengthSeconds = 0.0;
        bool playing = false;
    };

    enum ListState : int
    {
        loading = 0,
        error = 1,
        empty = 2,
        loaded = 3
    };

    // Hooks; each may be empty.
    std::function<void()> onClose;
    std::function<void (const qx::ConversionHistoryItem&)> onDownload;
    std::function<void (const qx::ConversionHistoryItem&, std::function<void (juce::File)>)> onDragOut;
    std::function<void (const qx::ConversionHistoryItem&)> onPlay;
    std::function<juce::String()> getNowPlayingId;
    std::function<void()> onTogglePlay, onClosePlayer;
    std::function<void (double)> onNudge, onSeek;
    std::function<PlayerState()> getPlayerState;
    std::function<void()> onRetry; // "Try again" under a list that failed to load

    /** "Loading…": no items, no message. */
    void setLoading();

    /** The list, newest first; loaded, or empty when there is none. */
    void setItems (std::vector<qx::ConversionHistoryItem> newItems);

    /** The error state with its text and a way to ask again; every row goes. */
    void setError (const juce::String& text);

    /** One job's own failure, on its row: the list stays, and the next try on that row clears it. */
    void showRowFailure (const juce::String& conversionId, const juce::String& text);

    /** Shows the bar (when hidden) with this job's tile, title and details, and scrolls its row
        into the list's view. */
    void setNowPlaying (const qx::ConversionHistoryItem& item);

    /** Hides the bar, giving its height back to the list. */
    void hideNowPlaying();

    /** The row date, "5 Mar 2025", in local time, whatever the process locale. */
    static juce::String dateText (juce::int64 millisSinceEpoch);

    static constexpr int tickIntervalMs = 125;

    /** A text of the card: brand font, no frame, clicks fall through to what lies beneath. */
    static void styleText (juce::Label& label, const juce::Font& font, juce::Colour colour, juce::Justification justification);

    ListState listState = loading;
    juce::String message;
    std::vector<qx::ConversionHistoryItem> items;

    //==============================================================================
    /** One row on screen. Only the rows in view exist; scrolling hands a row another item of the
        list, and what a row is doing for its item (a preparation, a prepared file, a failure) is
        kept by the panel, so it outlives the row. */
    class Row : public juce::Component,
                public juce::DragAndDropContainer
    {
    public:
        explicit Row (MyTranscriptionsOverlay& owner);
        ~Row() override;

        class PlayButton : public juce::Button
        {
        public:
            PlayButton();
            void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
            bool playing = false;
        };

        class DownloadButton : public juce::Button
        {
        public:
            DownloadButton();
            void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
        };

        MyTranscriptionsOverlay& owner;
        qx::ConversionHistoryItem item;
        juce::Label titleLabel, detailLabel;
        juce::TextButton dragButton;
        PlayButton playButton;
        DownloadButton downloadButton;
        bool canDrag = false;

        /** What the row shows: the item at this index of the panel's list, with its state. */
        void show (int itemIndex);
        int getItemIndex() const { return itemIndex; }

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        int itemIndex = -1;

        // One drag gesture does one thing: ask for the file, or export it once.
        bool gestureUsed = false;
        juce::Rectangle<int> tileBox;
        juce::Rectangle<float> tagBox;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
    };

    //==============================================================================
    class Panel : public juce::Component
    {
    public:
        explicit Panel (MyTranscriptionsOverlay& owner);
        ~Panel() override;

        class CloseButton : public juce::Button
        {
        public:
            CloseButton();
            void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
        };

        /** A viewport that tells the panel when its view moves, so the rows in view follow. */
        class ListViewport : public juce::Viewport
        {
        public:
            std::function<void()> onViewMoved;
            void visibleAreaChanged (const juce::Rectangle<int>&) override;
        };

        /** What a job's row is doing, kept for every item of the list, on screen or not. */
        struct RowState
        {
            bool preparing = false;
            juce::File preparedFile;
            juce::String failure;
        };

        void setListState (ListState state, const juce::String& text, std::vector<qx::ConversionHistoryItem> list);

        /** Filters the list by the search text and shows the rows in view. */
        void rebuildRows();
        void markNowPlaying (const juce::String& id);
        void showRowFailure (const juce::String& id, const juce::String& text);
        void clearRowFailure (int itemIndex);
        void scrollIntoView (const juce::String& id);

        RowState& stateOf (int itemIndex) { return rowStates[(size_t) itemIndex]; }
        bool isPlaying (const juce::String& id) const { return nowPlayingId.isNotEmpty() && nowPlayingId == id; }

        /** Hands a row's prepared file back when it arrives, unless the list changed meanwhile. */
        std::function<void (juce::File)> fileCallbackFor (int itemIndex);

        MyTranscriptionsOverlay& owner;
        ListState listState = loading;
        juce::String message;
        std::vector<qx::ConversionHistoryItem> items;
        juce::Label titleLabel, stateLabel;
        CloseButton closeButton;
        juce::TextButton retryButton { "Try again" };
        juce::Component rowContainer;
        ListViewport viewport;
        TextFieldComponent searchField;
        std::vector<std::unique_ptr<Row>> rows;
        NowPlayingBarComponent nowPlayingBar;

        void mouseDown (const juce::MouseEvent&) override {}
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void updateStateText();
        void layOutRows (bool listChanged);
        void refreshRowsOf (int itemIndex);

        // Parallel to items: the titles in capitals, searched on every keystroke, and each job's
        // row state.
        std::vector<juce::String> searchKeys;
        std::vector<RowState> rowStates;

        // Indices into items of the rows the search keeps, in list order.
        std::vector<int> shown;
        juce::String nowPlayingId;

        // A new list makes every answer for the old one stale.
        int listGeneration = 0;
        bool layingOut = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
    };

    Panel panel;

    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void parentSizeChanged() override;

private:
    void timerCallback() override;
    void close();

    juce::Image shadow;
    juce::Point<int> shadowOrigin;
    KeyboardCover keyboardCover { *this, KeyboardCover::Extent::wholeWindow };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyTranscriptionsOverlay)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The small player at the foot of the history overlay while a past transcription plays: the
    job's tile, title and details, back and forward 10 s, play/pause, close, the position and
    length, and a progress bar that seeks. It only draws what it is given; every press goes out
    through the callbacks. Owned by the overlay's panel. Message thread. */
class NowPlayingBarComponent : public juce::Component
{
public:
    NowPlayingBarComponent();
    ~NowPlayingBarComponent() override;

    std::function<void()> onPlayPause, onBack, onForward, onClosePlayer;
    std::function<void (double fraction)> onSeek;

    /** The job shown: its app identifier (the tile), its title and its details line. */
    void setTrack (const juce::String& appName, const juce::String& title, const juce::String& subtitle);

    /** The player's state; negative times count as 0, and the position never passes the length.
        Repaints only what changed. */
    void setPlayerState (double positionSeconds, double lengthSeconds, bool playing);

    juce::String appName, title, subtitle;
    bool playing = false;
    double positionSeconds = 0.0, lengthSeconds = 0.0;

    /** Where presses seek: the track's box; presses up to 7 px above or below it count too. */
    juce::Rectangle<float> seekArea;
    static constexpr float seekSlop = 7.0f;

    class NudgeButton : public juce::Button
    {
    public:
        NudgeButton (const juce::String& name, bool forwards);
        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
        const bool forward;
    };

    class PlayPauseButton : public juce::Button
    {
    public:
        PlayPauseButton();
        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
        bool playing = false;
    };

    class CloseButton : public juce::Button
    {
    public:
        CloseButton();
        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    };

    NudgeButton backButton { "Back 10s", false }, forwardButton { "Forward 10s", true };
    PlayPauseButton playPauseButton;
    CloseButton closeButton;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void seekFromMouse (const juce::MouseEvent&);

    juce::Rectangle<int> card, tileBox, textArea, timelineRow, positionBox, lengthBox;
    juce::String positionText { "0:00" }, lengthText { "0:00" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NowPlayingBarComponent)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/FrameTimer.h"

#include <functional>

namespace qx
{
class PlaybackEngine;
}

/** The name of the sound that plays a result of this app, for the transport's caption. */
juce::String instrumentLabelFor (const juce::String& appName);

/** The strip under the result's piano roll that plays it: Play/Pause, Stop, the elapsed and total
    time, a caption, and a progress bar along its top edge that seeks when pressed. It reads the
    playback engine's state itself and follows whoever changes it; play, pause and stop are the
    editor's, through the callbacks. Owned by the editor. Message thread. */
class TransportBarComponent : public juce::Component,
                              public qx::FrameTimer
{
public:
    explicit TransportBarComponent (qx::PlaybackEngine& engine);
    ~TransportBarComponent() override;

    /** A round button that draws one icon; its text is only its name. */
    class RoundIconButton : public juce::TextButton
    {
    public:
        enum Icon : int
        {
            playIcon = 0,
            pauseIcon = 1,
            stopIcon = 2
        };

        using juce::TextButton::TextButton;

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        int icon = playIcon;
        bool primary = false;

    private:
        juce::Path shape;
    };

    std::function<void()> onPlayPause;
    std::function<void()> onStop;

    /** The playback fraction 0..1, or -1 when nothing with a length is loaded; after every
        refresh and every seek. */
    std::function<void (float fraction)> onProgress;

    /** The caption: the sound and the number of notes; an empty label clears it. */
    void setInfo (const juce::String& instrumentLabel, int noteCount);

    /** Reads the engine again: play state, time texts, progress. */
    void refresh();

    /** Minutes and two-digit seconds; a time that is not a number or is negative reads 0:00. */
    static juce::String formatClock (double seconds);

    static constexpr int playingIntervalMs = 17;
    static constexpr int idleIntervalMs = 100;

    // What the bar shows, for its owner and tests.
    juce::String getTimeText() const { return positionText + " / " + lengthText; }
    const juce::String& getCaption() const { return caption; }
    float getProgressFraction() const { return progressFraction; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    double songLength() const;
    void seekFromMouse (const juce::MouseEvent&);
    float knobX (float fraction) const;
    void repaintProgress();
    void repaintMovedProgress();
    void repaintTime (float previousTextWidth);
    static juce::int64 clockSeconds (double seconds); // whole seconds, as the clock shows them

    qx::PlaybackEngine& engine;
    bool wasPlaying = false;
    juce::String positionText { "0:00" }, lengthText { "0:00" };
    juce::int64 positionSeconds = 0, lengthSeconds = 0; // what the texts show
    float positionTextWidth = 0.0f;
    juce::String caption;
    juce::Rectangle<int> timeArea, captionArea, progressArea;
    float progressFraction = -1.0f;
    float repaintedFraction = -1.0f; // the fraction as of the last repaint of the progress bar
    double paintScale = 1.0;         // device pixels per pixel, as of the last paint
    bool hoverProgress = false;
    bool scrubbing = false;
    juce::Path outline, border;

    RoundIconButton playButton { "Play" }, stopButton { "Stop" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportBarComponent)
};

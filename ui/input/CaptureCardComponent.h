#pragma once

#include "core/CaptureEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The input card of the capture input mode: lets the user arm a capture of the host track, then
    follows the capture engine on its own (waiting for the transport, recording with a running
    time and a level meter, finishing). Reads the engine, never changes it; owned by the editor. */
class CaptureCardComponent : public juce::Component,
                             private juce::Timer
{
public:
    explicit CaptureCardComponent (const qx::CaptureEngine& engine);
    ~CaptureCardComponent() override;

    /** Reads the engine and brings every part of the card up to date. */
    void refresh();

    /** A message drawn at the bottom of the card until replaced or until the user arms again. */
    void setStatusText (const juce::String& text);
    const juce::String& getStatusText() const { return statusText; }

    /** Where nothing can be captured (the standalone program has no host track): the idle face
        says why in place of its instructions and Arm capture is disabled. Empty: available. */
    void setUnavailableReason (const juce::String& text);
    const juce::String& getUnavailableReason() const { return unavailableReason; }

    /** The running line of the capturing face ("Capturing… 0:07"), or the armed prompt. */
    const juce::String& getLiveText() const { return liveText; }

    /** Top of the idle face's content block. */
    float contentTop() const;

    /** Whole seconds of a recording, shown as m:ss. */
    static juce::String formatElapsed (juce::int64 samples, double sampleRate);

    /** A level from the audio thread as the meter draws it: silence for anything not a
        non-negative number, full scale at most. */
    static float meterLevel (float level) noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    std::function<void()> onArm;
    std::function<void()> onStateChanged;

    /** A timer that calls one function; it forgets the function before it stops. */
    class CallbackTimer : public juce::Timer
    {
    public:
        CallbackTimer() = default;
        ~CallbackTimer() override;

        void timerCallback() override;

        std::function<void()> onTick;

    private:
        JUCE_DECLARE_NON_COPYABLE (CallbackTimer)
    };

private:
    void timerCallback() override;
    void armClicked();
    void blinkStep();
    void meterStep();

    void paintIdle (juce::Graphics& g);
    void paintArmed (juce::Graphics& g);
    void paintCapturing (juce::Graphics& g);

    const qx::CaptureEngine& engine;
    juce::String statusText;
    juce::String liveText;
    juce::String unavailableReason;
    int lastState = qx::CaptureEngine::idle;
    CallbackTimer blinkTimer, meterTimer;
    bool blinkOn = false;
    std::array<float, 96> levelHistory {};
    unsigned int historyWrite = 0;
    juce::TextButton armButton { "Arm capture" };

    juce::Path dashedFrame;
    const juce::Font titleFont, bodyFont, badgeFont, promptFont, liveFont, statusFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptureCardComponent)
};

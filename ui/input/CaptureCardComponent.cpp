/*
 * Shows what the capture engine is doing as one of three views: idle with an arm button, armed
 * with a blinking light, or capturing with a level meter. The card only reads the engine, through
 * a const reference that must outlive it, and asks for a capture through onArm. A 250 ms timer
 * runs refresh(), which polls the state, starts or stops the blink and meter timers, and stores
 * lastState and liveText. paint() works from those stored values, so view and text belong to the
 * same poll.
 */
#include "ui/input/CaptureCardComponent.h"

#include "ui/BrandFonts.h"
#include "ui/InstrumentIcons.h"
#include "ui/Palette.h"
#include "ui/TimeText.h"
#include "ui/input/InputCardLook.h"

#include <cmath>

namespace
{
using State = qx::CaptureEngine::State;

/** The card's fixed texts, decoded once. */
struct Texts
{
    juce::String idleTitle { "Capture straight from your track" };
    juce::String idleBody { juce::String::fromUTF8 (u8"Arm the capture, then press play in your DAW — recording starts on the first sound and stops when the transport stops.") };
    juce::String armedPrompt { juce::String::fromUTF8 (u8"Press play in your DAW — capture starts automatically") };
    juce::String armedBody { "The lead-in silence is ignored. Capture stops when the transport stops." };
    juce::String capturingPrefix { juce::String::fromUTF8 (u8"Capturing… ") };
    juce::String capturingBody { juce::String::fromUTF8 (u8"Recording your DAW output — stop the transport, or stop manually below.") };
};

const Texts& texts()
{
    // Built on the first call and shared by all cards after that.
    static const Texts t;
    return t;
}

const char* const targetIcon = R"svg(<circle cx="12" cy="12" r="8.6"/>)svg"
                               R"svg(<circle cx="12" cy="12" r="3.4" fill="currentColor" stroke="none"/>)svg";

// At one level every 33 ms this is about 3.2 seconds of meter. The write index wraps at this
// number, so levelHistory needs at least as many entries.
constexpr int historySize = 96;
} // namespace

//==============================================================================
CaptureCardComponent::CallbackTimer::~CallbackTimer()
{
    // With the callback gone, a tick that still arrives falls through the null check in
    // timerCallback().
    onTick = nullptr;
    stopTimer();
}

void CaptureCardComponent::CallbackTimer::timerCallback()
{
    if (onTick != nullptr)
        onTick();
}

//==============================================================================
CaptureCardComponent::CaptureCardComponent (const qx::CaptureEngine& e)
    : engine (e),
      titleFont (getSansFont (17.0f, semiBold)),
      bodyFont (getSansFont (13.0f, regular)),
      badgeFont (getSansFont (12.0f, semiBold)),
      promptFont (getSansFont (19.0f, semiBold)),
      liveFont (getMonoFont (21.0f, true)),
      statusFont (getSansFont (12.0f, regular))
{
    armButton.setColour (juce::TextButton::buttonColourId, Palette::buttonFill);
    armButton.setColour (juce::TextButton::textColourOffId, Palette::white);
    armButton.onClick = [this] { armClicked(); };
    addAndMakeVisible (armButton);

    // Both callbacks are set before refresh(), which may already start their timers.
    blinkTimer.onTick = [this] { blinkStep(); };
    meterTimer.onTick = [this] { meterStep(); };

    startTimer (250);
    // Shows the right view at once instead of after the first 250 ms.
    refresh();
}

CaptureCardComponent::~CaptureCardComponent()
{
    stopTimer();
    blinkTimer.stopTimer();
    meterTimer.stopTimer();
}

void CaptureCardComponent::timerCallback()
{
    refresh();
}

void CaptureCardComponent::armClicked()
{
    // Cleared before onArm runs, so that a message the handler sets through setStatusText()
    // survives.
    statusText.clear();

    if (onArm != nullptr)
        onArm();

    // Polls now, so a state changed by the handler shows without waiting for the next tick.
    refresh();
}

void CaptureCardComponent::setStatusText (const juce::String& newText)
{
    statusText = newText;
    refresh();
}

void CaptureCardComponent::blinkStep()
{
    blinkOn = ! blinkOn;
    repaint();
}

// Limits a level to 0..1. NaN fails every comparison, so the negated test turns it into 0 along
// with negatives; 1.7 and positive infinity become 1.
float CaptureCardComponent::meterLevel (float level) noexcept
{
    // The audio thread's figure may be anything a plug-in chain produces (NaN, infinities).
    if (! (level > 0.0f))
        return 0.0f;

    return juce::jmin (level, 1.0f);
}

void CaptureCardComponent::meterStep()
{
    // Relaxed order is enough, since no other data is read on the strength of this figure. After
    // the write the index moves on to the oldest entry, wrapping from 95 to 0.
    levelHistory[historyWrite] = meterLevel (engine.peakLevel.load (std::memory_order_relaxed));
    historyWrite = (historyWrite + 1) % historySize;
    repaint();
}

juce::String CaptureCardComponent::formatElapsed (juce::int64 samples, double sampleRate)
{
    // A rate that is not a sane number shows 0:00 rather than reaching an integer conversion.
    const auto wholeRate = std::isfinite (sampleRate) && sampleRate >= 1.0 && sampleRate < 1.0e12
                               ? (juce::int64) sampleRate
                               : (juce::int64) 0;
    // Whole seconds, rounded down: 1,000,000 samples at 44,100 give 22. A negative count becomes
    // 0, and a rate of 0 is kept away from the division. The upper limit on the rate above keeps
    // its cast within 64 bits.
    const auto n = wholeRate > 0 ? juce::jmax ((juce::int64) 0, samples) / wholeRate : (juce::int64) 0;

    return qx::minutesAndSeconds (n);
}

void CaptureCardComponent::setUnavailableReason (const juce::String& text)
{
    unavailableReason = text;
    // An empty text makes the button usable again; any other disables it and replaces the idle
    // explanation in paintIdle().
    armButton.setEnabled (text.isEmpty());
    repaint();
}

void CaptureCardComponent::refresh()
{
    const auto s = engine.state.load();

    armButton.setVisible (s == State::idle);

    if (s == State::armed)
    {
        // Starting a running timer restarts its countdown. With refresh() coming every 250 ms, a
        // 600 ms blink would never tick without this check.
        if (! blinkTimer.isTimerRunning())
        {
            blinkOn = true;
            blinkTimer.startTimer (600);
        }
    }
    else
    {
        blinkTimer.stopTimer();
    }

    // The meter runs only while the card is on screen. It starts from a cleared history each time,
    // so a card hidden and shown again during a capture begins with a flat meter.
    if (s == State::capturing && isShowing())
    {
        if (! meterTimer.isTimerRunning())
        {
            levelHistory.fill (0.0f);
            historyWrite = 0;
            meterTimer.startTimer (33);
        }
    }
    else
    {
        meterTimer.stopTimer();
    }

    // The elapsed time stays up while the engine is stopping.
    if (s == State::capturing || s == State::stopping)
        liveText = texts().capturingPrefix + formatElapsed (engine.samplesCaptured.load(), engine.sampleRate);
    else if (s == State::armed)
        liveText = texts().armedPrompt;
    else
        liveText.clear();

    if (s != lastState)
    {
        // Stored before the callback, so a handler that leads back into refresh(), for instance by
        // setting a status text, does not report the same change twice.
        lastState = s;

        if (onStateChanged != nullptr)
            onStateChanged();
    }

    repaint();
}

float CaptureCardComponent::contentTop() const
{
    const auto h = (float) getHeight();
    // Title 22, gap 8, body 34, gap 13 and button 38 make 115; from a height of 200 the icon tile
    // adds 65. A card 260 high starts its content at (260 - 180) / 2 = 40, and the top never goes
    // above 16.
    const auto block = 22.0f + 8.0f + 34.0f + 13.0f + 38.0f + (h >= 200.0f ? 65.0f : 0.0f);
    return juce::jmax (16.0f, (h - block) / 2.0f);
}

void CaptureCardComponent::resized()
{
    const auto tile = getHeight() >= 200 ? 65.0f : 0.0f;
    // 96 is the button's centre below the title's top: 22 + 8 + 34 + 13 + 19. At a height of 260
    // the button starts at 40 + 96 + 65 - 19 = 182. The limit of 200 for the tile also stands in
    // contentTop() and paintIdle(), and all three must agree.
    armButton.setBounds (getWidth() / 2 - 65, (int) (contentTop() + 96.0f + tile) - 19, 130, 38);

    // Kept for paint(), since the dashes depend only on the size.
    dashedFrame = dashedCardBorder ({ 1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2), (float) juce::jmax (0, getHeight() - 2) });
}

void CaptureCardComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const juce::Rectangle<float> frame (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2));
    const auto s = lastState;

    if (s == State::idle)
    {
        g.setColour (Palette::dropFill);
        g.fillRoundedRectangle (frame, 18.0f);
        g.setColour (Palette::dropBorder);
        g.fillPath (dashedFrame);
        paintIdle (g);
    }
    else if (s == State::armed)
    {
        g.setColour (Palette::warning.withAlpha ((juce::uint8) 13));
        g.fillRoundedRectangle (frame, 18.0f);
        g.setColour (Palette::warning.withAlpha ((juce::uint8) (blinkOn ? 115 : 64)));
        g.fillPath (dashedFrame);
        paintArmed (g);
    }
    else
    {
        // Every state other than idle and armed lands here, so stopping looks like capturing.
        g.setColour (Palette::danger.withAlpha ((juce::uint8) 13));
        g.fillRoundedRectangle (frame, 18.0f);
        g.setColour (Palette::danger.withAlpha ((juce::uint8) 89));
        g.drawRoundedRectangle (frame, 18.0f, 2.0f);
        paintCapturing (g);
    }

    if (statusText.isNotEmpty())
    {
        g.setColour (Palette::textSecondary);
        g.setFont (statusFont);
        g.drawText (statusText, juce::Rectangle<int> (20, 10, juce::jmax (0, w - 40), juce::jmax (0, h - 20)),
                    juce::Justification::centredBottom, true);
    }
}

void CaptureCardComponent::paintIdle (juce::Graphics& g)
{
    const auto h = getHeight();
    const auto cw = (float) juce::jmax (0, getWidth() - 40);
    auto t = contentTop();

    if (h >= 200)
    {
        const auto c = cw / 2.0f + 20.0f;
        const juce::Rectangle<float> tile (c - 26.0f, t, 52.0f, 52.0f);
        drawIconTile (g, tile);
        drawSvgIcon (g, tile.withSizeKeepingCentre (26.0f, 26.0f), targetIcon, Palette::accent.withAlpha ((juce::uint8) 217), 1.8f);
        // The tile's 52 pixels and a gap of 13, the same 65 that contentTop() reserves.
        t += 65.0f;
    }

    g.setColour (Palette::textPrimary);
    g.setFont (titleFont);
    g.drawText (texts().idleTitle, juce::Rectangle<float> (20.0f, t, cw, 22.0f), juce::Justification::centred, true);

    t += 30.0f;
    const auto b = juce::jmin (cw, 400.0f);
    g.setColour (Palette::textMuted);
    g.setFont (bodyFont);
    g.drawFittedText (unavailableReason.isNotEmpty() ? unavailableReason : texts().idleBody, juce::Rectangle<float> (20.0f + (cw - b) / 2.0f, t, b, 34.0f).toNearestInt(),
                      juce::Justification::centred, 2);
}

void CaptureCardComponent::paintArmed (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto cw = (float) juce::jmax (0, getWidth() - 40);
    // The vertical centre, which the rows below are measured from: a height of 200 gives 100.
    const auto m = (float) juce::jmax (0, getHeight() - 32) / 2.0f + 16.0f;
    const auto y0 = m - 44.0f;

    const auto tw = badgeFont.getStringWidthFloat ("ARMED");
    // Centres dot and word as one group, the 20 being 11 for the dot and 9 of space. A word 50
    // wide in a card of 400 puts the dot at 165 and the text at 185.
    const auto gx = w / 2.0f - (tw + 20.0f) / 2.0f;
    g.setColour (blinkOn ? Palette::danger : Palette::danger.withAlpha ((juce::uint8) 64));
    g.fillEllipse (gx, y0, 11.0f, 11.0f);
    g.setColour (Palette::warning);
    g.setFont (badgeFont);
    g.drawText ("ARMED", juce::Rectangle<float> (gx + 20.0f, y0 - 3.0f, tw + 9.0f, 16.0f), juce::Justification::centredLeft, true);

    g.setColour (Palette::textPrimary);
    g.setFont (promptFont);
    g.drawFittedText (texts().armedPrompt, juce::Rectangle<float> (20.0f, m - 20.0f, cw, 48.0f).toNearestInt(),
                      juce::Justification::centred, 2);

    g.setColour (Palette::textDim);
    g.setFont (bodyFont);
    g.drawText (texts().armedBody, juce::Rectangle<float> (20.0f, m + 32.0f, cw, 18.0f), juce::Justification::centred, true);
}

void CaptureCardComponent::paintCapturing (juce::Graphics& g)
{
    const auto cw = (float) juce::jmax (0, getWidth() - 40);
    const auto m = (float) juce::jmax (0, getHeight() - 32) / 2.0f + 16.0f;
    const auto y0 = m - 52.0f;

    // Measured on each paint because the time in the text changes, which keeps the group centred.
    const auto tw = liveFont.getStringWidthFloat (liveText);
    const auto gx = cw / 2.0f + 20.0f - (tw + 20.0f) / 2.0f;
    g.setColour (Palette::danger);
    g.fillEllipse (gx, y0 + 7.0f, 11.0f, 11.0f);
    g.setColour (Palette::textPrimary);
    g.setFont (liveFont);
    g.drawText (liveText, juce::Rectangle<float> (gx + 20.0f, y0, tw + 4.0f, 26.0f), juce::Justification::centredLeft, true);

    const auto mw = juce::jmin (cw, 520.0f);
    const auto x0 = (cw - mw) / 2.0f + 20.0f;
    // At the full 520 pixels each bar gets about 5.4, one of them left as a gap.
    const auto step = mw / (float) historySize;
    const auto barWidth = juce::jmax (step - 1.0f, 1.0f);

    for (int i = 0; i < historySize; ++i)
    {
        // The write index points at the oldest level, so time runs left to right. With the index
        // at 10, the first bar reads entry 10 and the last reads 105 % 96 = 9.
        const auto n = meterLevel (levelHistory[(historyWrite + (unsigned int) i) % historySize]);
        // Silence still shows a bar of 0.08 × 46 = 3.7 pixels, a level of 0.5 gives 24.8 and full
        // level 46.
        const auto barHeight = juce::jmax (2.0f, (0.92f * n + 0.08f) * 46.0f);
        // A level of 0.5 picks colour 3; full level would give 7 and is held at 6.
        const auto entry = juce::jlimit (0, 6, (int) (7.0f * n));
        g.setColour (Palette::trackColours[(size_t) entry].withAlpha (0.35f + 0.65f * n));
        g.fillRoundedRectangle (x0 + (float) i * step, m + 3.0f - barHeight / 2.0f, barWidth, barHeight, 1.0f);
    }

    g.setColour (Palette::textDim);
    g.setFont (bodyFont);
    g.drawText (texts().capturingBody, juce::Rectangle<float> (20.0f, m + 34.0f, cw, 18.0f), juce::Justification::centred, true);
}

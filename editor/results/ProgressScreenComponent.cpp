/*
 * Turns the time spent in a session state into a stage and a fill, and draws both under a turning
 * two-colour ring. estimateAt() picks one of the four stages from sessionState and the time since
 * stateSinceMs, with ease() shaping the fill. paint() asks for the estimate afresh at every
 * repaint, so no progress is stored here. The timer runs while the component is showing; its ticks
 * turn the ring and, by repainting, also move the bar. stateSinceMs has to be on the clock of
 * uiNowMs() and change together with sessionState, or a new stage would start partly filled.
 */
#include "editor/results/ProgressScreenComponent.h"

#include "service/TranscriptionSession.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"
#include "ui/seams/UiClock.h"

#include <cmath>

using State = qx::TranscriptionSession::State;

// Estimate::stage indexes this table and paint() draws it left to right, so the order must match
// the numbers estimateAt() returns.
const std::array<ProgressScreenComponent::Stage, 4> ProgressScreenComponent::stages { {
    { "Upload", "Uploading your audio", "Sending your audio securely to Orvanel" },
    { "Analyze", "Analyzing the mix\xe2\x80\xa6", "Reading the audio and detecting content" },
    { "Transcribe", "Transcribing to MIDI\xe2\x80\xa6", "Turning pitch, timing & velocity into notes" },
    { "Download", "Fetching your MIDI\xe2\x80\xa6", "Preparing the MIDI and instrument playback" },
} };

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float spinnerStep = 0.10471976f; // 6 degrees: a turn in 60 ticks
constexpr int spinnerIntervalMs = 16;
constexpr double uploadSeconds = 8.0;
constexpr double downloadSeconds = 4.0;
} // namespace

ProgressScreenComponent::ProgressScreenComponent() = default;

ProgressScreenComponent::~ProgressScreenComponent()
{
    stopTimer();
}

// Follows 1 - (1 - p)^2 with p = t / T: 4 s of an expected 8 s give p = 0.5 and a fill of 0.75.
// The cap is reached near p = 0.78, about 6.2 s of 8, and the fill then waits there however long
// the state lasts.
float ProgressScreenComponent::ease (double t, double T)
{
    auto p = T > 0.0 ? t / T : 1.0;

    // An infinite quotient becomes 1 or 0 by its sign; a NaN fails the comparison and becomes 0,
    // so the clamp below gets a finite number.
    if (! std::isfinite (p))
        p = p > 0.0 ? 1.0 : 0.0;

    p = juce::jlimit (0.0, 1.0, p);
    return (float) std::min (1.0 - (1.0 - p) * (1.0 - p), 0.95);
}

ProgressScreenComponent::Estimate ProgressScreenComponent::estimateAt (double nowMs) const
{
    auto t = (nowMs - stateSinceMs) / 1000.0;

    if (! (t > 0.0)) // also a clock that is not a number
        t = 0.0;

    switch (sessionState)
    {
        case State::uploading:
            return { 0, ease (t, uploadSeconds) };

        case State::processing:
        {
            const auto expected = youtubeJob ? expectedYoutubeProcessingSeconds : expectedProcessingSeconds;
            // Analyze gets a third of the expected time and Transcribe the rest. With 55 s the
            // switch comes at about 18.3 s; at t = 30 the second part has run 11.7 of 36.7 s,
            // which eases to about 0.54.
            const auto analyze = expected / 3.0;

            if (t < analyze)
                return { 1, ease (t, analyze) };

            return { 2, ease (t - analyze, expected - analyze) };
        }

        case State::downloading:
            return { 3, ease (t, downloadSeconds) };

        case State::done:
            return { 3, 1.0f };

        default:
            return { 0, 0.0f };
    }
}

//==============================================================================
void ProgressScreenComponent::visibilityChanged()
{
    // isShowing() also depends on the parents, so the timer stops when a parent is hidden or the
    // component is detached, provided one of these two callbacks runs.
    if (isShowing())
        startTimer (spinnerIntervalMs);
    else
        stopTimer();
}

void ProgressScreenComponent::parentHierarchyChanged()
{
    visibilityChanged();
}

void ProgressScreenComponent::timerCallback()
{
    spinnerAngle += spinnerStep;

    // Wrapping keeps the angle small; a float that grew without end would lose the precision to
    // add a 6 degree step evenly.
    if (spinnerAngle > twoPi)
        spinnerAngle -= twoPi;

    repaint();
}

//==============================================================================
void ProgressScreenComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // Centres the block but keeps it 8 pixels from the upper edge in a low window: a height of 400
    // gives 105, a height of 150 gives 8.
    const auto top = std::max (height / 2.0f - 95.0f, 8.0f);
    const auto cx = width / 2.0f;
    const auto cy = top + 35.0f;
    constexpr float radius = 33.0f;
    const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    ring.clear();
    ring.addEllipse (cx - radius, cy - radius, radius * 2.0f, radius * 2.0f);
    g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x2e));
    g.strokePath (ring, juce::PathStrokeType (4.0f));

    const auto halfPi = juce::MathConstants<float>::halfPi;
    arc.clear();
    // The two quarter arcs meet at spinnerAngle + halfPi. They are stroked in different colours,
    // so the path is cleared and built again between them.
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, spinnerAngle, spinnerAngle + halfPi, true);
    g.setColour (Palette::violet);
    g.strokePath (arc, stroke);

    arc.clear();
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, spinnerAngle + halfPi, spinnerAngle + 2.0f * halfPi, true);
    g.setColour (Palette::trackColours[3]);
    g.strokePath (arc, stroke);

    const auto estimate = estimateAt (qx::uiNowMs());
    const auto& stage = stages[(size_t) estimate.stage];

    g.setColour (Palette::textPrimary);
    g.setFont (getSansFont (18.0f, bold));
    g.drawText (juce::String::fromUTF8 (stage.title), juce::Rectangle<float> (0.0f, top + 96.0f, width, 24.0f), juce::Justification::centred, true);

    g.setColour (Palette::textDim);
    g.setFont (getSansFont (13.0f, regular));
    g.drawText (juce::String::fromUTF8 (stage.subtitle), juce::Rectangle<float> (0.0f, top + 124.0f, width, 18.0f), juce::Justification::centred, true);

    const auto y = top + 168.0f;
    const auto barWidth = std::min (width - 20.0f, 460.0f);
    const auto segment = barWidth / 4.0f;
    const auto boldLabel = getSansFont (11.5f, bold);
    const auto plainLabel = getSansFont (11.5f, regular);

    for (int i = 0; i < 4; ++i)
    {
        const auto x = cx - barWidth / 2.0f + (float) i * segment;

        g.setColour (Palette::panel);
        g.fillRoundedRectangle (x, y, segment, 4.0f, 2.0f);

        // Stages before the current one are full and later ones empty; only the current one uses
        // the estimate.
        const auto fill = i < estimate.stage ? 1.0f : (i > estimate.stage ? 0.0f : juce::jlimit (0.0f, 1.0f, estimate.fill));

        if (fill > 0.0f)
        {
            // A fill just above zero is widened to 4 pixels, enough for both rounded ends of
            // radius 2. In a segment of 115 pixels, a fill of 0.01 would otherwise be 1.15 wide.
            const auto filled = std::max (fill * segment, 4.0f);
            juce::ColourGradient gradient (Palette::trackColours[1], x, y, Palette::trackColours[3], x + filled, y, false);
            gradient.addColour (0.5, Palette::trackColours[2]);
            g.setGradientFill (gradient);
            g.fillRoundedRectangle (x, y, filled, 4.0f, 2.0f);
        }

        const auto current = i == estimate.stage;
        g.setFont (current ? boldLabel : plainLabel);
        g.setColour (current ? Palette::textPrimary : (i < estimate.stage ? Palette::textSecondary : Palette::textHint));
        g.drawText (stages[(size_t) i].label, juce::Rectangle<float> (x, y + 11.0f, segment, 16.0f), juce::Justification::centred, true);
    }
}

#include <benchmark/benchmark.h>

#include "editor/results/PianoRollComponent.h"

namespace
{
constexpr int noteCount = 10000;

/** A two-handed piano result of 10,000 notes, about twenty a second (some 8.8 minutes): chords
    in the left hand, runs in the right, velocities changing from note to note. */
juce::File writePianoResult()
{
    static const juce::File file = []
    {
        const auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qx-bench-roll.mid");
        constexpr double ticksPerSecond = 1920.0;

        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);

        int written = 0;
        const auto note = [&] (double start, double length, int key, int velocity)
        {
            if (written++ >= noteCount)
                return;
            track.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity), std::round (start * ticksPerSecond));
            track.addEvent (juce::MidiMessage::noteOff (1, key), std::round ((start + length) * ticksPerSecond));
        };

        for (int i = 0; written < noteCount; ++i)
        {
            const auto beat = i * 0.25;
            const auto root = 48 + (i / 16) % 6 * 2;
            if (i % 4 == 0)
                for (const auto k : { 0, 4, 7 })
                    note (beat, 0.9, root + k, 60 + (i * 5) % 40);
            for (int r = 0; r < 4; ++r)
                note (beat + r * 0.0625, 0.12, root + 12 + (i * 3 + r * 5) % 19, 50 + (i * 11 + r * 17) % 77);
        }

        track.updateMatchedPairs();
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (960);
        midi.addTrack (track);
        f.deleteFile();
        juce::FileOutputStream out (f);
        midi.writeTo (out);
        return f;
    }();

    return file;
}
} // namespace

// One paint of the roll as playback follows it: each paint a sixtieth of a second further on.
static void paintPianoRoll (benchmark::State& state)
{
    const auto width = (int) state.range (0), height = (int) state.range (1);

    PianoRollComponent roll;
    roll.loadMidiFile (writePianoResult());
    roll.setSize (width, height);

    juce::Image canvas (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const auto step = 1.0 / 60.0 / roll.getDurationSeconds();
    double fraction = 0.25;

    for (auto _ : state)
    {
        roll.playheadFraction = (float) fraction;
        fraction = fraction + step > 0.75 ? 0.25 : fraction + step;

        juce::Graphics g (canvas);
        roll.paintEntireComponent (g, true);
    }

    state.counters["notes"] = (double) roll.getNotes().size();
}

BENCHMARK (paintPianoRoll)->Args ({ 560, 540 })->Args ({ 1600, 1200 })->UseRealTime()->Unit (benchmark::kMicrosecond);

// The first paint after a load or a resize, when every note's picture is drawn anew.
static void paintPianoRollFirstTime (benchmark::State& state)
{
    const auto width = (int) state.range (0), height = (int) state.range (1);

    PianoRollComponent roll;
    roll.loadMidiFile (writePianoResult());
    roll.playheadFraction = 0.5f;

    juce::Image canvas (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    int tweak = 0;

    for (auto _ : state)
    {
        roll.setSize (width - (++tweak & 1), height);
        juce::Graphics g (canvas);
        roll.paintEntireComponent (g, true);
    }
}

BENCHMARK (paintPianoRollFirstTime)->Args ({ 560, 540 })->Args ({ 1600, 1200 })->UseRealTime()->Unit (benchmark::kMicrosecond);

// Reading the 10,000-note result into the roll, as the editor does when a job is done.
static void loadPianoRoll (benchmark::State& state)
{
    const auto file = writePianoResult();
    PianoRollComponent roll;
    roll.setSize (560, 540);

    for (auto _ : state)
        roll.loadMidiFile (file);

    state.counters["notes"] = (double) roll.getNotes().size();
}

BENCHMARK (loadPianoRoll)->UseRealTime()->Unit (benchmark::kMillisecond);

/*
 * Times single processBlock calls while the processor records and previews a generated MIDI piece
 * at once. Setup has a fixed order: the SoundFont load is started and waited for, then the piece
 * is written to a temporary file, loaded and played. The timed loop feeds a copy of the same noise
 * to the processor and, with the clock paused, arms a new capture and restarts playback after 2048
 * blocks or once playback has stopped. Active voices are summed after each block and reported as a
 * mean.
 */
#include <benchmark/benchmark.h>

#include "core/QuorvexProcessor.h"

#include <juce_events/juce_events.h>

namespace
{
/** A dense band piece: piano chords, a string pad, bass, guitar and drums on the file's own
    channels, enough to keep the 64-voice pool nearly full. */
juce::File writeDensePiece (const juce::File& file)
{
    juce::MidiMessageSequence track;
    // 960 ticks per quarter note times the two quarters a second that a tempo of 500,000 µs gives;
    // it has to change with either of them. A start at 0.25 s lands on tick 480.
    constexpr double ticksPerSecond = 1920.0;
    const auto at = [] (double seconds) { return std::round (seconds * ticksPerSecond); };
    const auto note = [&] (int channel, int key, double start, double length)
    {
        track.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) 96).withTimeStamp (at (start)));
        track.addEvent (juce::MidiMessage::noteOff (channel, key).withTimeStamp (at (start + length)));
    };

    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000).withTimeStamp (0));

    for (const auto& [channel, program] : { std::pair { 1, 0 }, { 2, 48 }, { 3, 33 }, { 4, 25 } })
        track.addEvent (juce::MidiMessage::programChange (channel, program).withTimeStamp (0));

    for (double t = 0.0; t < 60.0; t += 0.25)
    {
        const auto step = (int) (t * 4.0);
        const int root = 48 + (step / 8) % 5 * 2;

        for (int k : { 0, 4, 7, 12 })
            note (1, root + 12 + k, t, 1.0);

        if (step % 8 == 0)
            for (int k : { 0, 7, 16, 19 })
                note (2, root + k, t, 2.0);

        note (3, root - 12, t, 0.25);

        if (step % 2 == 0)
            for (int k : { 0, 7, 12 })
                note (4, root + k, t, 0.5);

        note (10, 42, t, 0.1);
        note (10, 42, t + 0.125, 0.1);
        note (10, step % 2 == 0 ? 36 : 38, t, 0.2);
    }

    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}
} // namespace

// The audio thread's cost while a capture runs and the standalone program previews a dense
// piece: one processBlock of 512 stereo samples at 48 kHz (10.67 ms of real time).
static void processBlockWhileCapturingAndPlaying (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int blocksPerRecording = 2048;

    juce::File soundFont (qx::findSoundFontFile());

    if (! soundFont.existsAsFile())
        soundFont = juce::File ("/usr/share/sounds/sf2/FluidR3_GM.sf2");

    // The AudioProcessor constructor reads this type, so it is set just before the processor is
    // built and put back afterwards for processors built later.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    QuorvexProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.playback.startSoundFontLoad (soundFont.getFullPathName());
    processor.prepareToPlay (sampleRate, blockSize);

    while (! processor.playback.soundFontLoaded.load())
    {
        // The flag is read again once the thread is seen stopped: the load may finish between the
        // loop's test and this one, and a successful load would then be taken for a missing
        // SoundFont.
        if (! processor.playback.isThreadRunning() && ! processor.playback.soundFontLoaded.load())
        {
            state.SkipWithError ("no SoundFont");
            return;
        }

        juce::Thread::sleep (10);
    }

    const juce::TemporaryFile piece (".mid");
    processor.playback.loadMidi (writeDensePiece (piece.getFile()), -1, false);
    processor.playback.play();

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, random.nextFloat() - 0.5f);

    // Starts full, so that the first iteration arms the capture before its block is measured.
    auto inRecording = blocksPerRecording;
    double voices = 0.0;
    int blocks = 0;
    auto* synth = processor.playback.getSynth();

    for (auto _ : state)
    {
        if (inRecording == blocksPerRecording || ! processor.playback.playing.load())
        {
            state.PauseTiming();
            processor.capture.cancel();
            processor.capture.arm();
            processor.playback.play();
            inRecording = 0;
            state.ResumeTiming();
        }

        // processBlock works in place, so the input is copied afresh for each block; the copy is
        // part of the measured time.
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        ++inRecording;

        state.PauseTiming();
        voices += synth->activeVoiceCount();
        ++blocks;
        state.ResumeTiming();
    }

    processor.capture.cancel();
    state.counters["voices"] = blocks > 0 ? voices / blocks : 0.0;
}

BENCHMARK (processBlockWhileCapturingAndPlaying)->UseRealTime()->Unit (benchmark::kMicrosecond)->MinTime (3.0);

#include <benchmark/benchmark.h>

#include "core/QuorvexProcessor.h"

#include <juce_events/juce_events.h>

// The audio thread's cost while a capture runs: one processBlock of 512 stereo samples at
// 48 kHz, as a share of the 10.67 ms that the block lasts in real time.
static void processBlockWhileCapturing (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    // Fewer blocks than the ring holds, so the writer keeps up and no block is cut short.
    constexpr int blocksPerRecording = 2048;

    QuorvexProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);

    auto overruns = 0;
    auto inRecording = blocksPerRecording;

    for (auto _ : state)
    {
        if (inRecording == blocksPerRecording)
        {
            state.PauseTiming();
            overruns += processor.capture.overrunCount.load();
            processor.capture.cancel();
            processor.capture.arm();
            inRecording = 0;
            state.ResumeTiming();
        }

        processor.processBlock (buffer, midi);
        ++inRecording;
    }

    overruns += processor.capture.overrunCount.load();
    processor.capture.cancel();

    // The time per iteration is the cost of one block; its real-time share is that time divided
    // by the block's duration, 512 / 48000 s = 10.67 ms.
    state.counters["overruns"] = overruns;
}

BENCHMARK (processBlockWhileCapturing)->UseRealTime()->Unit (benchmark::kNanosecond);

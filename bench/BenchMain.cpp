#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// The benchmark programs run with JUCE's message manager and desktop, as the plug-in does.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

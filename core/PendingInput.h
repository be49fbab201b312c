#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** The audio chosen for the next job: a local file (dropped or captured) or a YouTube link,
    with what its measurement found. A plain value held by the pending-input store. */
struct PendingInput
{
    enum Source : int
    {
        dropped = 0,
        capture = 1,
        youtube = 2
    };

    juce::File file;
    juce::String youtubeUrl;
    juce::String title;
    Source source = dropped;
    bool probeOk = false;
    double durationSeconds = 0.0;
    double sampleRate = 0.0;
    int numChannels = 0;
};

} // namespace qx

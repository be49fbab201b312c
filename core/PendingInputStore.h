#pragma once

#include "core/PendingInput.h"

#include <functional>

namespace qx
{

/** Holds the pending input for the processor so that it survives the editor, measures local
    files on its own worker thread, and deletes a capture recording once another input replaces
    it. Every operation runs on the message thread. */
class PendingInputStore
{
public:
    PendingInputStore() = default;
    ~PendingInputStore();

    void set (const juce::File& file, const juce::String& title, PendingInput::Source source);
    void setYoutube (const juce::String& url, const juce::String& title, double durationSeconds);
    void clear();

    struct ProbeResult
    {
        int generation = 0;
        bool ok = false;
        double sampleRate = 0.0;
        double durationSeconds = 0.0;
        int numChannels = 0;
    };

    /** The message-thread half of a measurement. */
    void applyProbeResult (const ProbeResult& result);

    /** Duration, rate and channel count of an audio file through the framework's readers. */
    static ProbeResult probe (const juce::File& file);

    /** Whether one of those readers claims the file's extension: the framework picks its reader
        by extension, so no other file can be measured. */
    static bool canMeasure (const juce::File& file);

    //==============================================================================
    std::function<void()> onChanged;
    PendingInput input;
    bool hasInput = false;
    int generation = 0;

private:
    void replace (const juce::File& next);

    juce::ThreadPool probePool { 1 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (PendingInputStore)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendingInputStore)
};

} // namespace qx

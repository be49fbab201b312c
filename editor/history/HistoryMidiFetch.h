#pragma once

#include "service/IApiClient.h"

#include <functional>

namespace qx
{

/** Where the MIDI file of a past job lives: the file its session wrote into the job folder when
    the job finished on this machine. An empty File when the identifier is not a plain name or the
    private folder cannot be trusted. */
juce::File historyMidiFileFor (const ConversionHistoryItem& item);

/** How a fetch of a past job's MIDI file ended. */
struct HistoryMidiFetchResult
{
    enum Outcome
    {
        ready,         // file holds the MIDI file
        failed,        // nothing to play or drag: "Couldn’t prepare the MIDI."
        sessionExpired // the service no longer knows the user
    };

    Outcome outcome = failed;
    juce::File file;
};

/** Hands over the MIDI file of a past job: at once, before returning, when the job folder already
    holds it as a real, non-empty file; else after downloading it through the client and writing
    it whole into the job folder. An identifier that cannot name a folder of ours fails at once and
    writes nothing. The answer comes on the message thread, and never once the client is gone. */
void fetchHistoryMidi (IApiClient& api, const ConversionHistoryItem& item, std::function<void (HistoryMidiFetchResult)> done);

} // namespace qx

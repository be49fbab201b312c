#include "editor/history/HistoryMidiFetch.h"

#include "service/TranscriptionSession.h"

namespace qx
{

juce::File historyMidiFileFor (const ConversionHistoryItem& item)
{
    return jobMidiFile (item.id, item.title, item.appName);
}

void fetchHistoryMidi (IApiClient& api, const ConversionHistoryItem& item, std::function<void (HistoryMidiFetchResult)> done)
{
    const auto report = [done] (HistoryMidiFetchResult::Outcome outcome, const juce::File& file)
    {
        if (done != nullptr)
            done ({ outcome, file });
    };

    const auto file = historyMidiFileFor (item);

    // The identifier comes from the network: one that is no plain name gets no folder at all.
    if (file == juce::File())
    {
        report (HistoryMidiFetchResult::failed, {});
        return;
    }

    if (file.existsAsFile() && file.getSize() > 0)
    {
        report (HistoryMidiFetchResult::ready, file);
        return;
    }

    // Streamed into the job folder as it arrives, never whole in memory.
    api.downloadMidiToFile (item.id, item.appName, file, [file, report] (DownloadResult result)
                            {
                                if (result.sessionExpired)
                                    report (HistoryMidiFetchResult::sessionExpired, {});
                                else if (result.ok)
                                    report (HistoryMidiFetchResult::ready, file);
                                else
                                    report (HistoryMidiFetchResult::failed, {});
                            });
}

} // namespace qx

#include "core/PendingInputStore.h"
#include "core/RegularFile.h"

#include "core/Log.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

namespace qx
{

PendingInputStore::~PendingInputStore()
{
    probePool.removeAllJobs (true, 2000);

    // A result still waiting in the message queue finds the store gone and is dropped.
    masterReference.clear();
}

void PendingInputStore::replace (const juce::File& next)
{
    // A capture handed in again as the new input is still wanted: only a different file goes.
    if (hasInput && input.source == PendingInput::capture && input.file != juce::File() && input.file != next)
        input.file.deleteFile();

    input = {};
}

void PendingInputStore::set (const juce::File& file, const juce::String& title, PendingInput::Source source)
{
    replace (file);

    input.file = file;
    input.title = title;
    input.source = source;
    hasInput = true;
    const auto jobGeneration = ++generation;

    // A video or a compressed format without a reader here is taken as it is, details unknown,
    // rather than queued for a measurement that can only fail.
    if (! canMeasure (file))
        return;

    probePool.addJob ([store = juce::WeakReference<PendingInputStore> (this), jobGeneration, path = file.getFullPathName()]
                      {
                          auto result = probe (juce::File (path));
                          result.generation = jobGeneration;

                          juce::MessageManager::callAsync ([store, result]
                                                           {
                                                               if (auto* s = store.get())
                                                                   s->applyProbeResult (result);
                                                           });
                      });
}

PendingInputStore::ProbeResult PendingInputStore::probe (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    ProbeResult result;
    std::unique_ptr<juce::AudioFormatReader> reader;

    // As the framework picks a reader by extension, but on a stream opened as a regular file:
    // a FIFO would block the measuring thread for good, a device would never end.
    for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i)
        if (auto* format = formats.getKnownFormat (i); format->canHandleFile (file))
            if (auto in = openRegularFile (file))
                reader.reset (format->createReaderFor (in.release(), true));

    if (reader != nullptr && reader->sampleRate > 0.0)
    {
        result.ok = true;
        result.sampleRate = reader->sampleRate;
        result.numChannels = (int) reader->numChannels;
        result.durationSeconds = (double) reader->lengthInSamples / reader->sampleRate;
    }

    return result;
}

bool PendingInputStore::canMeasure (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return formats.findFormatForFileExtension (file.getFileExtension()) != nullptr;
}

void PendingInputStore::applyProbeResult (const ProbeResult& result)
{
    if (result.generation != generation || ! hasInput)
        return;

    input.probeOk = result.ok;
    input.durationSeconds = result.durationSeconds;
    input.sampleRate = result.sampleRate;
    input.numChannels = result.numChannels;

    if (! result.ok)
        return;

    if (input.source == PendingInput::dropped)
        logLine ("input: dropped (" + juce::String (juce::roundToInt (result.durationSeconds)) + "s, "
                 + sanitiseForLog (input.file.getFileExtension().fromFirstOccurrenceOf (".", false, false).toLowerCase()) + ", "
                 + juce::String (juce::roundToInt (result.sampleRate)) + " Hz)");

    if (onChanged != nullptr)
        onChanged();
}

void PendingInputStore::setYoutube (const juce::String& url, const juce::String& title, double durationSeconds)
{
    replace ({});

    input.youtubeUrl = url;
    input.title = title;
    input.source = PendingInput::youtube;
    hasInput = true;
    input.durationSeconds = durationSeconds;
    ++generation;
    input.probeOk = durationSeconds > 0.0;
}

void PendingInputStore::clear()
{
    input = {};
    ++generation;
    hasInput = false;
}

} // namespace qx

#include "core/ResultPlayer.h"

#include "core/ConversionOptions.h"

namespace qx
{

ResultPlayer::ResultPlayer (PlaybackEngine& e)
    : engine (e)
{
}

bool ResultPlayer::load (const juce::File& newFile, const juce::String& appName)
{
    return newFile.existsAsFile() && engine.loadMidi (newFile, gmProgramForApp (appName), appName == "drummorv");
}

bool ResultPlayer::loadResult (const juce::File& newFile, const juce::String& appName, bool isQuantized)
{
    pastJob = {};
    file = newFile;
    quantized = isQuantized;

    if (load (newFile, appName))
    {
        holding = Holding::result;
    }
    else
    {
        // The engine still has the song before this one: it is not to go on under the new name.
        engine.stop();
        holding = Holding::refused;
        quantized = false;
    }

    changed();
    return holding == Holding::result;
}

bool ResultPlayer::loadPastJob (const juce::File& newFile, const ConversionHistoryItem& item)
{
    // A refused past job changes nothing: the song held before keeps its own name.
    if (! load (newFile, item.appName))
        return false;

    holding = Holding::pastJob;
    pastJob = item;
    file = newFile;
    quantized = false;
    changed();
    return true;
}

void ResultPlayer::clear()
{
    engine.stop();
    holding = Holding::nothing;
    pastJob = {};
    file = juce::File();
    quantized = false;
    changed();
}

bool ResultPlayer::play()
{
    if (! canPlay())
        return false;

    engine.play();
    return true;
}

void ResultPlayer::pause()
{
    engine.pause();
}

void ResultPlayer::stop()
{
    engine.stop();
}

bool ResultPlayer::isPlaying() const
{
    return canPlay() && engine.playing.load();
}

void ResultPlayer::changed()
{
    if (onChanged != nullptr)
        onChanged();
}

} // namespace qx

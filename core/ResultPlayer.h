#pragma once

#include "core/PlaybackEngine.h"
#include "service/ApiResults.h"

#include <functional>

namespace qx
{

/** Decides what the preview engine holds: the current result (raw or quantized) or one past job
    of the history, with its title and conversion id. It lives beside the engine in the
    processor, so what plays outlives the window and a window opened again can show and stop it.
    The engine keeps its last song when it refuses a file; here a refused result holds nothing,
    and a refused past job leaves what was held, so that no song plays under another's name.
    Message thread. */
class ResultPlayer
{
public:
    enum class Holding
    {
        nothing,
        result,
        pastJob,
        refused // the last result given was refused: nothing plays until the next load
    };

    explicit ResultPlayer (PlaybackEngine& engine);

    /** The current result; false when the engine refuses the file. */
    bool loadResult (const juce::File& file, const juce::String& appName, bool quantized);

    /** A past job of the history; false when the engine refuses the file. */
    bool loadPastJob (const juce::File& file, const ConversionHistoryItem& item);

    /** Holds nothing and stops: a sign-out or a change of account. */
    void clear();

    /** False when nothing playable is held. */
    bool play();
    void pause();
    void stop();

    Holding getHolding() const { return holding; }
    bool isPlaying() const;
    bool canPlay() const { return holding == Holding::result || holding == Holding::pastJob; }

    /** The past job held, or an empty item. */
    const ConversionHistoryItem& getPastJob() const { return pastJob; }
    bool isQuantized() const { return quantized; }
    const juce::File& getFile() const { return file; }

    /** After every change of what is held; installed and emptied by the window. */
    std::function<void()> onChanged;

private:
    bool load (const juce::File& newFile, const juce::String& appName);
    void changed();

    PlaybackEngine& engine;
    Holding holding = Holding::nothing;
    ConversionHistoryItem pastJob;
    juce::File file;
    bool quantized = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResultPlayer)
};

} // namespace qx

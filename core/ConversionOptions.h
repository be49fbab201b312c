#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** What the audio contains. */
enum Mode : int
{
    solo = 0,
    extraction = 1,
    arrangement = 2
};

/** Where the audio comes from. */
enum InputMode : int
{
    drop = 0,
    capture = 1,
    youtube = 2
};

/** The user's choices for one transcription job; stored as JSON in the host's project. */
struct ConversionOptions
{
    juce::String appName { "bandmorv" };
    Mode mode = solo;
    juce::String arrangedDifficulty { "complete" };
    juce::String guitarType { "acoustic" };
    juce::String youtubeUrl;
    InputMode inputMode = drop;

    juce::String toJson() const;
    static ConversionOptions fromJson (const juce::String& text);
};

/** One instrument the service transcribes. */
struct InstrumentInfo
{
    const char* appName;
    const char* displayName;
    const char* slug;
};

/** The eleven instruments, in the order of the picker. */
extern const std::array<InstrumentInfo, 11> instrumentCatalogue;

/** The catalogue row with this app identifier, or nullptr. */
const InstrumentInfo* findInstrument (const juce::String& appName);

juce::String slugForApp (const juce::String& appName);
juce::String displayNameForApp (const juce::String& appName);

/** The General MIDI program that plays a result of this app; -1 for the band, whose file
    carries its own channels and programs. */
int gmProgramForApp (const juce::String& appName);

} // namespace qx

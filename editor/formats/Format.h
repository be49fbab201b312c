#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace qx
{

/** The formats in which a finished transcription can be downloaded. */
enum class Format : int
{
    midi = 0,
    midiNonQuantified = 1,
    musicxml = 2,
    pdf = 3,
    gp5 = 4
};

/** The menu's texts of a format: "MIDI (quantized)", "MID", "Snapped to a clean grid — …". */
juce::String formatLabel (Format format);
juce::String formatBadge (Format format);
juce::String formatDescription (Format format);

/** The file extension with its dot (".mid", ".musicxml", ...). */
juce::String formatExtension (Format format);

/** The service's artifact key; the piano app keeps its raw MIDI under its own key. */
juce::String formatArtifactKey (Format format, const juce::String& appName);

/** Whether the service keeps the format ready; the others may have to be rendered first. */
bool isDirectFormat (Format format);

/** The formats an instrument app offers, in menu order. */
std::vector<Format> availableFormats (const juce::String& appName);

/** "<title>-<app slug>[-quantized]<extension>", the title made fit for a file name. */
juce::String suggestedFileName (const juce::String& title, const juce::String& appName, Format format);

/** Whether the bytes begin as a file of the format does: a standard MIDI file's header, a PDF's,
    a MusicXML score (an XML document whose root is a score), a Guitar Pro 3 to 5 file's version
    text. A server's error page or a cut-off answer must never be saved under the format's name. */
bool hasFormatSignature (Format format, const juce::MemoryBlock& bytes);

/** The file itself when its name ends with the extension (in any case), else the file with the
    extension appended: save dialogs on Linux do not add it. */
juce::File withExtension (const juce::File& file, const juce::String& extension);

} // namespace qx

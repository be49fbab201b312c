#include "editor/formats/Format.h"

#include "core/ConversionOptions.h"

namespace qx
{

juce::String formatLabel (Format format)
{
    switch (format)
    {
        case Format::midi:              return "MIDI (quantized)";
        case Format::midiNonQuantified: return "MIDI (raw)";
        case Format::musicxml:          return "MusicXML";
        case Format::pdf:               return "PDF score";
        case Format::gp5:               return "Guitar Pro (GP5)";
    }
    return {};
}

juce::String formatBadge (Format format)
{
    switch (format)
    {
        case Format::midi:
        case Format::midiNonQuantified: return "MID";
        case Format::musicxml:          return "XML";
        case Format::pdf:               return "PDF";
        case Format::gp5:               return "GP5";
    }
    return "BIN";
}

juce::String formatDescription (Format format)
{
    switch (format)
    {
        case Format::midi:              return juce::String::fromUTF8 ("Snapped to a clean grid \xe2\x80\x94 ready to edit");
        case Format::midiNonQuantified: return "Un-quantized, true to your performance";
        case Format::musicxml:          return juce::String::fromUTF8 ("For notation software (Sibelius, Finale\xe2\x80\xa6)");
        case Format::pdf:               return "Printable sheet music";
        case Format::gp5:               return "Tablature for Guitar Pro";
    }
    return {};
}

juce::String formatExtension (Format format)
{
    switch (format)
    {
        case Format::midi:
        case Format::midiNonQuantified: return ".mid";
        case Format::musicxml:          return ".musicxml";
        case Format::pdf:               return ".pdf";
        case Format::gp5:               return ".gp5";
    }
    return ".bin";
}

juce::String formatArtifactKey (Format format, const juce::String& appName)
{
    switch (format)
    {
        case Format::midi:              return "midi";
        case Format::midiNonQuantified: return appName == "pianomorv" ? "separatedMidi" : "midiNonQuantified";
        case Format::musicxml:          return "musicxml";
        case Format::pdf:               return "pdf";
        case Format::gp5:               return "gp5";
    }
    return "midiNonQuantified";
}

bool isDirectFormat (Format format)
{
    return format != Format::pdf && format != Format::gp5;
}

std::vector<Format> availableFormats (const juce::String& appName)
{
    std::vector<Format> formats { Format::midi, Format::midiNonQuantified, Format::musicxml, Format::pdf };

    if (appName == "guitarmorv" || appName == "bassmorv")
        formats.push_back (Format::gp5);

    return formats;
}

juce::String suggestedFileName (const juce::String& title, const juce::String& appName, Format format)
{
    // The framework's conversion keeps control characters, which Windows refuses in a name.
    const auto name = juce::File::createLegalFileName (title);
    juce::String legal;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 0x20 && *p != 0x7f)
            legal += *p;

    if (legal.isEmpty())
        legal = "transcription";

    return legal + "-" + slugForApp (appName) + (format == Format::midi ? "-quantized" : "") + formatExtension (format);
}

juce::File withExtension (const juce::File& file, const juce::String& extension)
{
    if (file == juce::File() || file.getFileName().endsWithIgnoreCase (extension))
        return file;

    return file.getSiblingFile (file.getFileName() + extension);
}

} // namespace qx

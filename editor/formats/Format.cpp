/*
 * Maps each format to its menu texts, file extension and service key, lists what an app offers,
 * suggests file names and checks whether bytes really are of a format. The functions share no
 * state, so each answer depends on the arguments alone. In a download, ArtifactDownloadFlow takes
 * the key for the request, tests the answer with hasFormatSignature, and asks for a suggested file
 * name only after that test has passed. The texts, extensions and keys come from separate
 * switches, so a new format needs a case in each of them.
 */
#include "editor/formats/Format.h"

#include "core/ConversionOptions.h"
#include "core/Utf8Text.h"

#include <algorithm>
#include <cstring>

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
    // Reached only by a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new format lacks its case.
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
        // The non-ASCII characters are spelled as UTF-8 bytes, so the text does not depend on the
        // source file's encoding. A hex escape runs on over any hex digit that follows it; here a
        // space ends it.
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
    // Names the exceptions, so a format added later counts as direct until it is listed here.
    return format != Format::pdf && format != Format::gp5;
}

std::vector<Format> availableFormats (const juce::String& appName)
{
    // This order is the order of the menu rows, and prepareMenu compares it with the rows on show.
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

    // A title that is empty, or loses every character above, still needs a name before the
    // suffixes.
    if (legal.isEmpty())
        legal = "transcription";

    // Both MIDI formats end in ".mid", so "-quantized" is what keeps their names apart when both
    // are saved from one title.
    return legal + "-" + slugForApp (appName) + (format == Format::midi ? "-quantized" : "") + formatExtension (format);
}

namespace
{
bool startsWith (const juce::MemoryBlock& bytes, size_t at, const char* text)
{
    const auto length = std::strlen (text);
    // The size is tested first, so memcmp never reads past the end; bytes shorter than the text
    // simply do not match.
    return bytes.getSize() >= at + length && std::memcmp (static_cast<const char*> (bytes.getData()) + at, text, length) == 0;
}

/** The root element of an XML document is a MusicXML score: the declaration, comments,
    processing instructions and the document type may come first, nothing else. */
bool isMusicXmlScore (const juce::MemoryBlock& bytes)
{
    // A score names its root within its first lines; no need to look at all of a large file.
    const auto size = juce::jmin (bytes.getSize(), (size_t) 64 * 1024);
    const auto text = textFromUtf8 (bytes.getData(), size);
    // A byte order mark is not whitespace: left in place, it would survive trimStart and hide the
    // "<" that each test below looks for.
    auto rest = text.startsWithChar ((juce::juce_wchar) 0xfeff) ? text.substring (1) : text;

    // Each pass removes one leading piece or returns, so the loop ends. Empty text matches no
    // branch and is refused at the bottom.
    for (;;)
    {
        rest = rest.trimStart();

        // Drops everything up to and including the end mark. Without the mark the piece is
        // unfinished, and the caller refuses the document.
        const auto skipPast = [&rest] (const char* end)
        {
            const auto at = rest.indexOf (end);
            rest = at < 0 ? juce::String() : rest.substring (at + (int) std::strlen (end));
            return at >= 0;
        };

        if (rest.startsWith ("<?"))
        {
            if (! skipPast ("?>"))
                return false;
        }
        else if (rest.startsWith ("<!--"))
        {
            if (! skipPast ("-->"))
                return false;
        }
        else if (rest.startsWith ("<!DOCTYPE"))
        {
            // A document type with an internal subset holds declarations that have their own ">".
            // If "[" comes before the first ">", the piece therefore ends at "]>" instead.
            const auto bracket = rest.indexOfChar ('[');
            const auto close = rest.indexOfChar ('>');

            if (! skipPast (bracket >= 0 && bracket < close ? "]>" : ">"))
                return false;
        }
        else
        {
            for (const auto* root : { "<score-partwise", "<score-timewise" })
                if (rest.startsWith (root))
                {
                    // The character after the name must end it, so "<score-partwise version="
                    // passes and "<score-partwise-x" does not. Text cut off right after the name
                    // gives a null character, which is refused too.
                    const auto next = rest[(int) std::strlen (root)];
                    return next == '>' || next == '/' || juce::CharacterFunctions::isWhitespace (next);
                }

            return false;
        }
    }
}
} // namespace

bool hasFormatSignature (Format format, const juce::MemoryBlock& bytes)
{
    switch (format)
    {
        case Format::midi:
        case Format::midiNonQuantified:
            return startsWith (bytes, 0, "MThd");

        case Format::pdf:
        {
            // Readers accept the header anywhere in the first kilobyte.
            const auto* data = static_cast<const char*> (bytes.getData());
            const auto span = juce::jmin (bytes.getSize(), (size_t) 1024);
            return std::search (data, data + span, "%PDF-", "%PDF-" + 5) != data + span;
        }

        case Format::gp5:
        {
            // Guitar Pro 3 to 5: the length of the version text, then the text itself.
            const auto length = bytes.getSize() > 0 ? (size_t) static_cast<const juce::uint8*> (bytes.getData())[0] : 0;
            // The prefix alone has 20 characters, hence the lower bound. For "FICHIER GUITAR PRO
            // v5.00" the first byte is 24, and at least 25 bytes must be there.
            return length >= 20 && length <= 30 && bytes.getSize() > length && startsWith (bytes, 1, "FICHIER GUITAR PRO v");
        }

        case Format::musicxml:
            return isMusicXmlScore (bytes);

        default:
            break;
    }

    return false;
}

juce::File withExtension (const juce::File& file, const juce::String& extension)
{
    if (file == juce::File() || file.getFileName().endsWithIgnoreCase (extension))
        return file;

    // Appends instead of replacing, so a dot in the user's name survives: "take.v2" with ".mid"
    // becomes "take.v2.mid", while "take.MID" was returned unchanged above.
    return file.getSiblingFile (file.getFileName() + extension);
}

} // namespace qx

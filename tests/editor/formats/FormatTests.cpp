/*
 * Pins down what the functions around `Format` return: the texts, artifact key and extension of a
 * format, the formats an app offers, the file name suggested for a download, and whether received
 * bytes look like the format asked for. Nearly every test is a table or short list of inputs with
 * exact expected values, so changing a text, a key or an order means changing the matching row.
 * The tests share no state and can run in any order. File paths are only built and compared, never
 * created on disk.
 */
#include <gtest/gtest.h>

#include "editor/formats/Format.h"

#include <tuple>

using qx::Format;

namespace
{
// The literals spell characters outside ASCII as UTF-8 bytes, such as \xe2\x80\x94 for a dash. A
// `juce::String` built directly from a `const char*` expects plain ASCII, so those texts have to
// go through `fromUTF8` to compare equal.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

TEST (Format, EachFormatHasItsTextsKeyAndExtension)
{
    struct Case
    {
        Format format;
        const char* label;
        const char* badge;
        const char* description;
        const char* key;
        const char* extension;
        // Expected answer of `isDirectFormat`: true for both MIDI kinds and MusicXML, false for
        // PDF and GP5.
        bool direct;
    };

    // The last row casts 9 to `Format` to pin the fallback for a value without texts of its own:
    // empty label and description, badge "BIN", extension ".bin", the raw MIDI key, and direct.
    // Both MIDI rows share badge and extension, so only label, description and key tell them
    // apart.
    const Case cases[] = {
        { Format::midi, "MIDI (quantized)", "MID", "Snapped to a clean grid \xe2\x80\x94 ready to edit", "midi", ".mid", true },
        { Format::midiNonQuantified, "MIDI (raw)", "MID", "Un-quantized, true to your performance", "midiNonQuantified", ".mid", true },
        { Format::musicxml, "MusicXML", "XML", "For notation software (Sibelius, Finale\xe2\x80\xa6)", "musicxml", ".musicxml", true },
        { Format::pdf, "PDF score", "PDF", "Printable sheet music", "pdf", ".pdf", false },
        { Format::gp5, "Guitar Pro (GP5)", "GP5", "Tablature for Guitar Pro", "gp5", ".gp5", false },
        { (Format) 9, "", "BIN", "", "midiNonQuantified", ".bin", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.badge);
        EXPECT_EQ (qx::formatLabel (c.format), utf8 (c.label));
        EXPECT_EQ (qx::formatBadge (c.format), utf8 (c.badge));
        EXPECT_EQ (qx::formatDescription (c.format), utf8 (c.description));
        // The app name matters here: with "pianomorv" the raw MIDI row would give "separatedMidi"
        // instead, as the next test shows.
        EXPECT_EQ (qx::formatArtifactKey (c.format, "guitarmorv"), utf8 (c.key));
        EXPECT_EQ (qx::formatExtension (c.format), utf8 (c.extension));
        EXPECT_EQ (qx::isDirectFormat (c.format), c.direct);
    }
}

TEST (Format, OnlyThePianoKeepsItsRawMidiUnderItsOwnKey)
{
    // The special key needs both the raw format and the exact app name. A capital P or an empty
    // name falls back to the general key, and the piano's quantized MIDI keeps "midi".
    EXPECT_EQ (qx::formatArtifactKey (Format::midiNonQuantified, "pianomorv"), "separatedMidi");
    EXPECT_EQ (qx::formatArtifactKey (Format::midiNonQuantified, "Pianomorv"), "midiNonQuantified");
    EXPECT_EQ (qx::formatArtifactKey (Format::midiNonQuantified, ""), "midiNonQuantified");
    EXPECT_EQ (qx::formatArtifactKey (Format::midi, "pianomorv"), "midi");
}

TEST (Format, GuitarAndBassOfferGuitarProLastAndTheOthersFourFormats)
{
    // Vectors compare element by element, so these lists fix the order of the formats as well as
    // their presence. GP5 has to come after PDF.
    const std::vector<Format> four { Format::midi, Format::midiNonQuantified, Format::musicxml, Format::pdf };
    auto five = four;
    five.push_back (Format::gp5);

    EXPECT_EQ (qx::availableFormats ("guitarmorv"), five);
    EXPECT_EQ (qx::availableFormats ("bassmorv"), five);

    // An empty or unknown app name is no error: it gets the same four formats as the piano.
    for (const auto* app : { "pianomorv", "drummorv", "bandmorv", "singmorv", "violinmorv", "", "unknown" })
        EXPECT_EQ (qx::availableFormats (app), four) << app;
}

TEST (Format, SuggestedFileNameJoinsTitleSlugAndExtension)
{
    struct Case
    {
        const char* title;
        const char* app;
        Format format;
        const char* expected;
    };

    // The name is title, dash, app slug, then "-quantized" for quantized MIDI only, then the
    // extension. That suffix keeps the two MIDI files of one title apart, as both end in ".mid".
    // Characters unfit for a file name are dropped, not replaced: "a/b:c?" becomes "abc", and
    // "Take\n2\t" becomes "Take2". A title with nothing left becomes "transcription", and an
    // unknown app gets the slug "midi". Accents, spaces and the long dash stay.
    const Case cases[] = {
        { "Evening Song", "pianomorv", Format::midi, "Evening Song-piano-quantized.mid" },
        { "Evening Song", "pianomorv", Format::pdf, "Evening Song-piano.pdf" },
        { "Evening Song", "pianomorv", Format::midiNonQuantified, "Evening Song-piano.mid" },
        { "Riff", "guitarmorv", Format::gp5, "Riff-guitar.gp5" },
        { "Riff", "guitarmorv", Format::musicxml, "Riff-guitar.musicxml" },
        { "a/b:c?", "bassmorv", Format::midiNonQuantified, "abc-bass.mid" },
        { "\"#@,;:<>*^|?\\/", "pianomorv", Format::pdf, "transcription-piano.pdf" },
        { "", "pianomorv", Format::midi, "transcription-piano-quantized.mid" },
        { "Take\n2\t", "pianomorv", Format::pdf, "Take2-piano.pdf" },
        { "Song", "unknown", Format::midi, "Song-midi-quantized.mid" },
        { "Caf\xc3\xa9 \xe2\x80\x94 live", "pianomorv", Format::pdf, "Caf\xc3\xa9 \xe2\x80\x94 live-piano.pdf" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (qx::suggestedFileName (utf8 (c.title), c.app, c.format), utf8 (c.expected)) << c.title;
}

TEST (Format, ASavedNameAlwaysEndsWithTheExtension)
{
    // `getChildFile` needs an absolute parent; the temp folder serves as one on every platform.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    // The extension is appended, never swapped: "song.v2" becomes "song.v2.pdf", so a dot inside
    // the user's own name survives. A name that already ends with it, in capitals too, stays as
    // typed. ".xml" does not count as ".musicxml".
    EXPECT_EQ (qx::withExtension (folder.getChildFile ("song"), ".mid"), folder.getChildFile ("song.mid"));
    EXPECT_EQ (qx::withExtension (folder.getChildFile ("song.mid"), ".mid"), folder.getChildFile ("song.mid"));
    EXPECT_EQ (qx::withExtension (folder.getChildFile ("song.MID"), ".mid"), folder.getChildFile ("song.MID"));
    EXPECT_EQ (qx::withExtension (folder.getChildFile ("song.v2"), ".pdf"), folder.getChildFile ("song.v2.pdf"));
    EXPECT_EQ (qx::withExtension (folder.getChildFile ("score.xml"), ".musicxml"), folder.getChildFile ("score.xml.musicxml"));
}

TEST (Format, OnlyBytesThatBeginAsTheFormatPassItsSignature)
{
    // The first byte is the length of the text after it: 0x18 is 24, the length of "FICHIER GUITAR
    // PRO v5.00". It stands in a literal of its own because the F that follows is a hex digit and
    // would be read as part of the escape.
    const std::string gp5 = std::string ("\x18") + "FICHIER GUITAR PRO v5.00" + std::string (6, ' ') + "rest of the file";
    const std::string html = "<!DOCTYPE html><html><body>Bad gateway</body></html>";

    // The MIDI rows pass the length 8 explicitly, since a string built from the bare literal would
    // stop at the first zero byte, after "MThd". PDF may start a few bytes late, but Guitar Pro
    // needs its length byte in front. MusicXML is recognised by its root element, after an
    // optional byte-order mark, declaration, comment or doctype, and the whole element name has to
    // match: "score-partwise-not" fails.
    const std::tuple<const char*, Format, std::string, bool> cases[] = {
        { "MIDI", Format::midi, std::string ("MThd\0\0\0\x06", 8), true },
        { "raw MIDI", Format::midiNonQuantified, std::string ("MThd\0\0\0\x06", 8), true },
        { "a web page as MIDI", Format::midi, html, false },
        { "PDF", Format::pdf, "%PDF-1.7\n...", true },
        { "PDF after a few stray bytes", Format::pdf, "\r\n%PDF-1.4\n...", true },
        { "a web page as PDF", Format::pdf, html, false },
        { "an empty PDF", Format::pdf, "", false },
        { "Guitar Pro 5", Format::gp5, gp5, true },
        { "Guitar Pro without its length byte", Format::gp5, "FICHIER GUITAR PRO v5.00", false },
        { "a web page as Guitar Pro", Format::gp5, html, false },
        { "MusicXML", Format::musicxml, "<?xml version=\"1.0\"?>\n<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" \"http://www.musicxml.org/dtds/partwise.dtd\">\n<score-partwise version=\"4.0\">", true },
        { "MusicXML after a byte-order mark and a comment", Format::musicxml, "\xef\xbb\xbf<!-- score -->\n<score-timewise>", true },
        { "a web page as MusicXML", Format::musicxml, html, false },
        { "XML of another kind", Format::musicxml, "<?xml version=\"1.0\"?><Error><Code>NoSuchKey</Code></Error>", false },
        { "a root that only begins like a score", Format::musicxml, "<score-partwise-not>", false },
    };

    for (const auto& [what, format, bytes, passes] : cases)
        EXPECT_EQ (qx::hasFormatSignature (format, juce::MemoryBlock (bytes.data(), bytes.size())), passes) << what;
}

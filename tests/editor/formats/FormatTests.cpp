#include <gtest/gtest.h>

#include "editor/formats/Format.h"

using qx::Format;

namespace
{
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
        bool direct;
    };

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
        EXPECT_EQ (qx::formatArtifactKey (c.format, "guitarmorv"), utf8 (c.key));
        EXPECT_EQ (qx::formatExtension (c.format), utf8 (c.extension));
        EXPECT_EQ (qx::isDirectFormat (c.format), c.direct);
    }
}

TEST (Format, OnlyThePianoKeepsItsRawMidiUnderItsOwnKey)
{
    EXPECT_EQ (qx::formatArtifactKey (Format::midiNonQuantified, "pianomorv"), "separatedMidi");
    EXPECT_EQ (qx::formatArtifactKey (Format::midiNonQuantified, "Pianomorv"), "midiNonQuantified");
    EXPECT_EQ (qx::formatArtifactKey (Format::midiNonQuantified, ""), "midiNonQuantified");
    EXPECT_EQ (qx::formatArtifactKey (Format::midi, "pianomorv"), "midi");
}

TEST (Format, GuitarAndBassOfferGuitarProLastAndTheOthersFourFormats)
{
    const std::vector<Format> four { Format::midi, Format::midiNonQuantified, Format::musicxml, Format::pdf };
    auto five = four;
    five.push_back (Format::gp5);

    EXPECT_EQ (qx::availableFormats ("guitarmorv"), five);
    EXPECT_EQ (qx::availableFormats ("bassmorv"), five);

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
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    EXPECT_EQ (qx::withExtension (folder.getChildFile ("song"), ".mid"), folder.getChildFile ("song.mid"));
    EXPECT_EQ (qx::withExtension (folder.getChildFile ("song.mid"), ".mid"), folder.getChildFile ("song.mid"));
    EXPECT_EQ (qx::withExtension (folder.getChildFile ("song.MID"), ".mid"), folder.getChildFile ("song.MID"));
    EXPECT_EQ (qx::withExtension (folder.getChildFile ("song.v2"), ".pdf"), folder.getChildFile ("song.v2.pdf"));
    EXPECT_EQ (qx::withExtension (folder.getChildFile ("score.xml"), ".musicxml"), folder.getChildFile ("score.xml.musicxml"));
}

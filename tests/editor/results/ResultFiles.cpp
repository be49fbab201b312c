/*
 * Builds note data by formula, so the same arguments always give the same notes, and writes it as
 * files into a temporary folder that lives as long as its owning object. Write failures are
 * reported as non-fatal test expectations, so the file is returned even then.
 */
#include "ResultFiles.h"

#include <gtest/gtest.h>

namespace qx::test
{

ResultFolder::ResultFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qx-results", "", false))
{
    folder.createDirectory();
}

ResultFolder::~ResultFolder()
{
    // Files handed out earlier stop existing here, so the folder object must outlive their use.
    folder.deleteRecursively();
}

juce::File ResultFolder::song (const juce::String& name, const std::vector<TestNote>& notes) const
{
    const auto f = file (name);
    EXPECT_TRUE (writeMidiFile (f, notes)) << name;
    return f;
}

juce::File ResultFolder::band (const juce::String& name, const std::vector<TestTrack>& tracks) const
{
    const auto f = file (name);
    EXPECT_TRUE (writeMidiFile (f, tracks)) << name;
    return f;
}

juce::File ResultFolder::bytes (const juce::String& name, const juce::MemoryBlock& data) const
{
    const auto f = file (name);
    EXPECT_TRUE (f.replaceWithData (data.getData(), data.getSize())) << name;
    return f;
}

std::vector<TestNote> notePerSecond (int seconds)
{
    std::vector<TestNote> notes;
    // Pitch returns to 60 every twelve notes, and velocity stays within 70 to 126.
    for (int t = 0; t < seconds; ++t)
        notes.push_back ({ (double) t, 0.5, 60 + t % 12, 70 + (t * 7) % 57 });
    return notes;
}

std::vector<TestNote> pianoPiece (int count)
{
    std::vector<TestNote> notes;
    // Four steps add 16 run notes and one three-note chord, 19 a second. The count must not be
    // negative, as the cast would make it huge.
    for (int i = 0; notes.size() < (size_t) count; ++i)
    {
        const auto beat = i * 0.25;
        const auto root = 48 + (i / 16) % 6 * 2;
        if (i % 4 == 0)
            for (const auto k : { 0, 4, 7 })
                notes.push_back ({ beat, 0.9, root + k, 60 + (i * 5) % 40 });
        for (int r = 0; r < 4 && notes.size() < (size_t) count; ++r)
            notes.push_back ({ beat + r * 0.0625, 0.12, root + 12 + (i * 3 + r * 5) % 19, 50 + (i * 11 + r * 17) % 77 });
    }
    // Chords are added without checking the count, so the list can overshoot: asking for 20
    // reaches 22 before this trims it.
    notes.resize ((size_t) count);
    return notes;
}

std::vector<TestTrack> bandOf (int tracks)
{
    std::vector<TestTrack> band;
    for (int i = 0; i < tracks; ++i)
    {
        TestTrack t { "Track part " + juce::String (i + 1), {} };
        // Tracks get three to six notes in turn. Pitch climbs five per track, reaching 126 at i =
        // 16, so 17 tracks is the most that fits MIDI's limit of 127.
        for (int n = 0; n <= i % 4 + 2; ++n)
            t.notes.push_back ({ 0.4 * n + 0.1 * i, 0.3, 40 + 5 * i + 3 * (n % 3), 90, 1 + i % 9 });
        band.push_back (t);
    }
    return band;
}

} // namespace qx::test

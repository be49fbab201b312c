#pragma once

#include "support/MidiFiles.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace qx::test
{

/** A fresh folder for one test's result files, removed with the object. */
struct ResultFolder
{
    ResultFolder();
    ~ResultFolder();

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File song (const juce::String& name, const std::vector<TestNote>& notes) const;
    juce::File band (const juce::String& name, const std::vector<TestTrack>& tracks) const;
    juce::File bytes (const juce::String& name, const juce::MemoryBlock& data) const;

    juce::File folder;
};

/** A note every second from 0 for the given number of seconds, half a second long, climbing
    through one octave from middle C. */
std::vector<TestNote> notePerSecond (int seconds);

/** A two-handed piano piece of the given number of notes, about twenty a second: chords in the
    left hand, runs in the right, with changing velocities. */
std::vector<TestNote> pianoPiece (int notes);

/** A band of the given number of note tracks, named "Track part n", with a few notes each. */
std::vector<TestTrack> bandOf (int tracks);

} // namespace qx::test

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qx::test
{

/** One note of a test song; the channel is 1 … 16 as JUCE counts them. */
struct TestNote
{
    double start;
    double length;
    int key;
    int velocity = 100;
    int channel = 1;
};

/** Messages of a test song with their times in seconds. */
std::vector<juce::MidiMessage> noteMessages (const std::vector<TestNote>& notes);

/** Writes a one-track standard MIDI file at 120 beats per minute (960 ticks per beat, so one
    second is 1920 ticks) holding the messages, whose time stamps are in seconds. */
bool writeMidiFile (const juce::File& file, const std::vector<juce::MidiMessage>& messages);

bool writeMidiFile (const juce::File& file, const std::vector<TestNote>& notes);

/** One track of a multi-track test song; an empty name writes no track-name event. */
struct TestTrack
{
    juce::String name;
    std::vector<TestNote> notes;
};

/** Writes a type-1 standard MIDI file at 120 beats per minute (960 ticks per beat) whose first
    track holds only the tempo and the name "Tempo", followed by the given tracks. */
bool writeMidiFile (const juce::File& file, const std::vector<TestTrack>& tracks);

/** The bytes of a one-track file whose notes lie more than 2^31 seconds apart: one tick per
    beat, the slowest tempo the format allows (0xffffff microseconds a beat) and the largest
    delta time (28 bits, 268,435,455 ticks) between a note-on and its note-off, twice. */
juce::MemoryBlock hugeDurationMidiBytes();

} // namespace qx::test

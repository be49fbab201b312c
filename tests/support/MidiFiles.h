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

} // namespace qx::test

#include "support/MidiFiles.h"

namespace qx::test
{

std::vector<juce::MidiMessage> noteMessages (const std::vector<TestNote>& notes)
{
    std::vector<juce::MidiMessage> messages;

    for (const auto& n : notes)
    {
        messages.push_back (juce::MidiMessage::noteOn (n.channel, n.key, (juce::uint8) n.velocity).withTimeStamp (n.start));
        messages.push_back (juce::MidiMessage::noteOff (n.channel, n.key).withTimeStamp (n.start + n.length));
    }

    return messages;
}

bool writeMidiFile (const juce::File& file, const std::vector<juce::MidiMessage>& messages)
{
    constexpr int ticksPerBeat = 960;
    constexpr double ticksPerSecond = ticksPerBeat * 2.0;

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);

    for (const auto& m : messages)
        track.addEvent (m.withTimeStamp (std::round (m.getTimeStamp() * ticksPerSecond)));

    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerBeat);
    midi.addTrack (track);

    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out);
}

bool writeMidiFile (const juce::File& file, const std::vector<TestNote>& notes)
{
    return writeMidiFile (file, noteMessages (notes));
}

} // namespace qx::test

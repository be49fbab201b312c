/*
 * Turns notes given in seconds into MIDI messages and writes them as standard MIDI files, with one
 * track or with several behind a tempo track. Both writers fix the tempo and convert seconds to
 * whole ticks themselves. A separate function builds, byte by byte, a file with extreme durations.
 */
#include "support/MidiFiles.h"

namespace qx::test
{

std::vector<juce::MidiMessage> noteMessages (const std::vector<TestNote>& notes)
{
    std::vector<juce::MidiMessage> messages;

    for (const auto& n : notes)
    {
        // Each note-off directly follows its note-on here, so overlapping notes are not in time
        // order; a caller that needs that order must sort them, as the track sequences do when
        // events are added.
        messages.push_back (juce::MidiMessage::noteOn (n.channel, n.key, (juce::uint8) n.velocity).withTimeStamp (n.start));
        messages.push_back (juce::MidiMessage::noteOff (n.channel, n.key).withTimeStamp (n.start + n.length));
    }

    return messages;
}

bool writeMidiFile (const juce::File& file, const std::vector<juce::MidiMessage>& messages)
{
    constexpr int ticksPerBeat = 960;
    // A beat of 500000 microseconds makes two beats a second, hence the factor 2; the two must
    // change together.
    constexpr double ticksPerSecond = ticksPerBeat * 2.0;

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);

    // File times are whole ticks, so 0.25 s becomes 480 and fractions are rounded, not cut.
    for (const auto& m : messages)
        track.addEvent (m.withTimeStamp (std::round (m.getTimeStamp() * ticksPerSecond)));

    // Links each note-on to its note-off; a key struck again while it still sounds gets a note-off
    // put in before the second strike.
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerBeat);
    midi.addTrack (track);

    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out);
}

bool writeMidiFile (const juce::File& file, const std::vector<TestNote>& notes)
{
    return writeMidiFile (file, noteMessages (notes));
}

bool writeMidiFile (const juce::File& file, const std::vector<TestTrack>& tracks)
{
    constexpr int ticksPerBeat = 960;
    constexpr double ticksPerSecond = ticksPerBeat * 2.0;

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerBeat);

    juce::MidiMessageSequence conductor;
    // Meta event type 3 is the track name.
    conductor.addEvent (juce::MidiMessage::textMetaEvent (3, "Tempo"), 0.0);
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    midi.addTrack (conductor);

    for (const auto& t : tracks)
    {
        juce::MidiMessageSequence track;
        if (t.name.isNotEmpty())
            track.addEvent (juce::MidiMessage::textMetaEvent (3, t.name), 0.0);

        // The times count from the start of the song in every track, so the tracks stay aligned.
        for (const auto& m : noteMessages (t.notes))
            track.addEvent (m.withTimeStamp (std::round (m.getTimeStamp() * ticksPerSecond)));

        track.updateMatchedPairs();
        midi.addTrack (track);
    }

    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out, 1);
}

juce::MemoryBlock hugeDurationMidiBytes()
{
    // Delta times carry seven bits a byte, the top bit marking that more follow: ff ff ff 7f is 28
    // set bits.
    const juce::uint8 track[] = {
        0x00, 0xff, 0x51, 0x03, 0xff, 0xff, 0xff, // slowest tempo
        0x00, 0x90, 0x3c, 0x64,                   // note on
        0xff, 0xff, 0xff, 0x7f, 0x80, 0x3c, 0x00, // note off, 2^28 - 1 ticks later
        0x00, 0x90, 0x40, 0x64,
        0xff, 0xff, 0xff, 0x7f, 0x80, 0x40, 0x00,
        0x00, 0xff, 0x2f, 0x00, // end of track
    };

    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    out.writeIntBigEndian (6);
    out.writeShortBigEndian (0);
    out.writeShortBigEndian (1);
    // One tick per beat: 268,435,455 ticks of 16.777215 s are about 4.5 billion seconds, above
    // 2^31.
    out.writeShortBigEndian (1);
    out.write ("MTrk", 4);
    // The chunk length is taken from the array, so it stays right when events are added or
    // removed.
    out.writeIntBigEndian ((int) sizeof (track));
    out.write (track, sizeof (track));
    return out.getMemoryBlock();
}

} // namespace qx::test

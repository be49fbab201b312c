// The preview as a deliverable's module would find and play it, for checking an installed copy:
//
//     quorvex_preview_probe <module file>
//
// Looks for the SoundFont from the given module (the plug-in's shared library or the standalone
// program) and the working directory, as the engine does, loads it and plays one note through
// the playback engine. Prints the SoundFont's path; exits with 0 only when the note was heard.

#include "core/PlaybackEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <iostream>

namespace
{
bool writeOneNote (const juce::File& file)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 960.0);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);

    juce::FileOutputStream out (file);
    return out.openedOk() && midi.writeTo (out) && (out.flush(), out.getStatus().wasOk());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: quorvex_preview_probe <module file>" << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto path = qx::findSoundFontFile (juce::File (juce::String::fromUTF8 (argv[1])), juce::File::getCurrentWorkingDirectory());
    std::cout << path << std::endl;

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    qx::PlaybackEngine engine;
    engine.prepare (rate, block);
    engine.startSoundFontLoad (path);

    // The loader thread either publishes the synthesiser or ends having logged why not.
    while (! engine.soundFontLoaded.load() && engine.isThreadRunning())
        juce::Thread::sleep (10);

    if (! engine.soundFontLoaded.load())
    {
        std::cerr << "the SoundFont did not load" << std::endl;
        return 1;
    }

    const juce::TemporaryFile song (".mid");

    if (! writeOneNote (song.getFile()) || ! engine.loadMidi (song.getFile(), 0, false))
    {
        std::cerr << "the test song did not load" << std::endl;
        return 1;
    }

    engine.play();
    juce::AudioBuffer<float> buffer (2, block);
    auto peak = 0.0f;

    for (int b = 0; b < (int) (0.5 * rate / block); ++b)
    {
        buffer.clear();
        engine.process (buffer);
        peak = std::max (peak, buffer.getMagnitude (0, block));
    }

    std::cout << "peak " << peak << std::endl;
    return peak > 0.01f ? 0 : 1;
}

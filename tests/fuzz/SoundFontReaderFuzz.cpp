/*
 * Loads each input as a SoundFont from memory and, if it is accepted, plays up to eight of its
 * presets. Each preset sounds five keys on channel 0 and one on channel 9, renders a block,
 * releases key 60 and renders again before channel 0 is silenced.
 */
#include "core/soundfont/SoundFontMemoryStream.h"
#include "core/soundfont/SoundFontSynth.h"

#include <cstdint>

// Every input either is refused or gives a synthesiser whose notes render inside its buffers.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    qx::SoundFontMemoryStream stream (data, size);
    auto synth = qx::SoundFontSynth::load (stream.getStream());

    if (synth == nullptr)
        return 0;

    synth->setMaxVoices (64);
    synth->setOutput (qx::SoundFontSynth::stereoPlanar, 44100.0f, 0.0f);
    synth->channelSetDrumKit (9);
    synth->channel (15);

    // Two channels of 256 frames, so the renderFloat calls below must not ask for more than 256.
    float buffer[2 * 256];

    for (int preset = 0; preset < juce::jmin (synth->getPresetCount(), 8); ++preset)
    {
        synth->channel (0)->presetIndex = (juce::uint16) preset;

        for (const auto key : { 0, 36, 60, 84, 127 })
            synth->channelNoteOn (0, key, key == 60 ? 1.0f : 0.5f);

        synth->channelNoteOn (9, 42, 1.0f);
        synth->renderFloat (buffer, 256);
        synth->channelNoteOff (0, 60);
        synth->renderFloat (buffer, 256);
        synth->channelSoundsOff (0);
    }

    return 0;
}

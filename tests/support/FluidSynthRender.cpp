/*
 * Plays a MIDI file through a temporary FluidSynth synth and collects the sound in a stereo
 * buffer. The player advances as samples are rendered, so the result does not depend on how fast
 * the machine runs.
 */
#include "support/FluidSynthRender.h"

#include <fluidsynth.h>

namespace qx::test
{

juce::AudioBuffer<float> renderWithFluidSynth (const juce::File& soundFont, const juce::File& midiFile, double sampleRate, double seconds)
{
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function (level, nullptr, nullptr);

    const auto frames = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> out (2, frames);
    // When loading or starting the player reports failure, this silence is what the caller gets.
    out.clear();

    auto* settings = new_fluid_settings();
    fluid_settings_setnum (settings, "synth.sample-rate", sampleRate);
    fluid_settings_setint (settings, "synth.reverb.active", 0);
    fluid_settings_setint (settings, "synth.chorus.active", 0);
    fluid_settings_setstr (settings, "player.timing-source", "sample");
    auto* synth = new_fluid_synth (settings);
    auto* player = new_fluid_player (synth);

    if (fluid_synth_sfload (synth, soundFont.getFullPathName().toRawUTF8(), 1) >= 0
        && fluid_player_add (player, midiFile.getFullPathName().toRawUTF8()) == FLUID_OK
        && fluid_player_play (player) == FLUID_OK)
    {
        constexpr int chunk = 64;

        for (int offset = 0; offset < frames; offset += chunk)
        {
            // The last chunk is cut to fit the buffer: 100 frames are rendered as 64 and then 36.
            const auto n = std::min (chunk, frames - offset);
            fluid_synth_write_float (synth, n, out.getWritePointer (0), offset, 1, out.getWritePointer (1), offset, 1);
        }
    }

    // The player uses the synth and the synth uses the settings, so they are taken down in that
    // order.
    fluid_player_stop (player);
    delete_fluid_player (player);
    delete_fluid_synth (synth);
    delete_fluid_settings (settings);
    return out;
}

} // namespace qx::test

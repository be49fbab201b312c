/*
 * Loads a SoundFont into a short-lived FluidSynth instance and copies out the bank, program and
 * name of each preset. A file that does not load gives an empty list.
 */
#include "support/FluidSynthPresets.h"

#include <fluidsynth.h>

namespace qx::test
{

std::vector<ReferencePreset> listPresetsWithFluidSynth (const juce::File& soundFont)
{
    std::vector<ReferencePreset> result;

    // A null function silences that level; the setting is global to the library, not tied to this
    // synth.
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function (level, nullptr, nullptr);

    auto* settings = new_fluid_settings();
    // Sample data is not needed for the list, so FluidSynth only reads the tables.
    fluid_settings_setint (settings, "synth.dynamic-sample-loading", 1);
    auto* synth = new_fluid_synth (settings);
    const auto id = fluid_synth_sfload (synth, soundFont.getFullPathName().toRawUTF8(), 0);

    // A failed load returns a negative id, which must not reach the font lookup.
    if (auto* font = id >= 0 ? fluid_synth_get_sfont_by_id (synth, id) : nullptr)
    {
        fluid_sfont_iteration_start (font);

        while (auto* preset = fluid_sfont_iteration_next (font))
            result.push_back ({ fluid_preset_get_banknum (preset), fluid_preset_get_num (preset), fluid_preset_get_name (preset) });
    }

    // The synth goes before the settings it was made from; the preset names are already copied
    // into the result.
    delete_fluid_synth (synth);
    delete_fluid_settings (settings);
    return result;
}

} // namespace qx::test

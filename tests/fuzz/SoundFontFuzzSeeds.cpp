/*
 * Builds three SoundFonts in memory and writes each to its own file: a looped tone, a layered
 * instrument with global zones, and a drum kit. Each block fills a fresh writer from the sample
 * upwards, because zones refer to what addSample and addInstrument return, and save then
 * serialises it.
 */
#include "support/SoundFontWriter.h"

// Writes small SoundFonts into the folder given as the first argument.
int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;

    using W = qx::test::SoundFontWriter;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    const auto save = [&folder] (const char* name, const W& writer)
    {
        const auto bytes = writer.build();
        folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
    };

    {
        W w;
        w.addSimplePreset ("sine", 0, 0, w.addSample ("sine", W::sine (200, 100), 44100, 69, 0, 0, 200), { W::gen (W::sampleModes, 1) });
        save ("looped-sine.sf2", w);
    }
    {
        W w;
        const auto sample = w.addSample ("s", W::sine (300, 50), 22050, 60, -5, 10, 290);
        const auto inst = w.addInstrument ("layers");
        // Coming first and naming no sample makes this the global zone, whose values are defaults
        // for the zones below. An attack of 1200 timecents is 2^(1200/1200) = 2 seconds.
        w.addInstrumentZone (inst, { W::gen (W::initialAttenuation, 100), W::gen (W::attackVolEnv, 1200) });
        w.addInstrumentZone (inst, { W::range (W::keyRange, 0, 60), W::gen (W::sampleModes, 3), W::gen (W::sampleID, sample) });
        // Starts at 61, right after the other zone's 60, so each key has exactly one zone.
        w.addInstrumentZone (inst, { W::range (W::keyRange, 61, 127), W::gen (W::initialFilterFc, 5000), W::gen (11, 3000) /* modEnvToFilterFc */, W::gen (5, 50) /* modLfoToPitch */, W::gen (W::sampleID, sample) });
        const auto preset = w.addPreset ("layers", 0, 0);
        w.addPresetZone (preset, { W::range (W::velRange, 10, 127) });
        w.addPresetZone (preset, { W::gen (W::instrumentGenerator, inst) });
        save ("layers-and-global-zones.sf2", w);
    }
    {
        W w;
        const auto sample = w.addSample ("hat", W::sine (100, 10), 44100, 60);
        const auto kit = w.addInstrument ("kit");
        // Keys 42 and 46 share exclusive class 1, so starting one cuts off the other.
        w.addInstrumentZone (kit, { W::range (W::keyRange, 42, 42), W::gen (W::exclusiveClass, 1), W::gen (W::sampleID, sample) });
        w.addInstrumentZone (kit, { W::range (W::keyRange, 46, 46), W::gen (W::exclusiveClass, 1), W::gen (W::sampleID, sample) });
        w.addPresetZone (w.addPreset ("kit", 0, 128), { W::gen (W::instrumentGenerator, kit) });
        w.withSm24 = true;
        save ("drum-kit-exclusive-class.sf2", w);
    }

    return 0;
}

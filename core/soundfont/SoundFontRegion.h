#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** One playable zone of a preset after the preset and instrument levels were combined, in the
    units the synthesiser uses. The default values are those of a fresh instrument zone. */
struct SoundFontRegion
{
    /** Delay, attack, hold, decay and release in seconds, sustain as a level; hold and decay
        stay in timecents while their key scaling is not 0. */
    struct Envelope
    {
        float delay = -12000.0f, attack = -12000.0f, hold = -12000.0f, decay = -12000.0f;
        float sustain = 0.0f, release = -12000.0f;
        float keynumToHold = 0.0f, keynumToDecay = 0.0f;
    };

    enum LoopMode
    {
        noLoop = 0,
        loopContinuous = 1,
        loopUntilRelease = 2
    };

    /** The highest cutoff a region can have, about 19.9 kHz. */
    static constexpr int openFilterCents = 13500;

    int loopMode = noLoop;
    juce::uint32 sampleRate = 0;
    juce::uint8 loKey = 0, hiKey = 127, loVel = 0, hiVel = 127;
    juce::uint32 group = 0;
    juce::uint32 offset = 0, end = 0, loopStart = 0, loopEnd = 0;
    int transpose = 0;
    int tune = 0;
    int pitchKeycenter = -1;
    int pitchKeytrack = 100;
    float attenuation = 0.0f;
    float pan = 0.0f;
    Envelope ampEnv, modEnv;
    int initialFilterQ = 0;
    int initialFilterFc = 13500;
    int modEnvToPitch = 0, modEnvToFilterFc = 0, modLfoToFilterFc = 0;
    int modLfoToVolume = 0;
    float delayModLFO = -12000.0f;
    int freqModLFO = 0;
    int modLfoToPitch = 0;
    float delayVibLFO = -12000.0f;
    int freqVibLFO = 0;
    int vibLfoToPitch = 0;

    /** The starting point of a preset zone: offsets that are added to the instrument's values. */
    static SoundFontRegion presetLevelBase()
    {
        SoundFontRegion r;
        r.loKey = r.loVel = 0;
        r.hiKey = r.hiVel = 127;
        r.pitchKeycenter = 60;
        r.pitchKeytrack = 0;
        r.initialFilterFc = 0;
        r.delayModLFO = r.delayVibLFO = 0.0f;
        r.ampEnv = r.modEnv = Envelope { 0, 0, 0, 0, 0, 0, 0, 0 };
        return r;
    }
};

} // namespace qx

#pragma once

#include "core/soundfont/SoundFontRegion.h"
#include "core/soundfont/VoiceEnvelope.h"
#include "core/soundfont/VoiceLfo.h"
#include "core/soundfont/VoiceLowpass.h"

#include <limits>

namespace qx
{

class SoundFontSynth;

/** One voice of the synthesiser's fixed pool: the region it plays and its signal path. */
struct SynthVoice
{
    int playingPreset = -1;
    int playingKey = 0;
    int playingChannel = 0;
    SoundFontRegion region;
    double pitchInputTimecents = 0;
    double pitchOutputFactor = 1;
    double samplePosition = 0;
    float noteGainDB = 0;
    float panFactorLeft = 0, panFactorRight = 0;
    juce::uint32 playIndex = 0;
    juce::uint32 loopStart = 0, loopEnd = 0;
    VoiceEnvelope ampEnv, modEnv;
    VoiceLowpass lowpass;
    VoiceLfo modLfo, vibLfo;

    // The playback step and gain of the note's own pitch and level, with what they were made
    // from: they stand for the whole note, and a power for each at every block was a share of
    // the preview's cost.
    double stepOfCents = std::numeric_limits<double>::quiet_NaN(), stepOfFactor = 0, step = 1;
    float gainOfDB = std::numeric_limits<float>::quiet_NaN(), gain = 1;

    bool isPlaying() const { return playingPreset != -1; }
};

/** Adds one voice into the output (sampleCount frames in the synthesiser's output mode); frees
    the voice when it ends. Audio thread only. */
void renderVoice (const SoundFontSynth& synth, SynthVoice& voice, float* output, int sampleCount);

/** Adds several voices at once, as renderVoice adds each; frees those that end. */
void renderVoices (const SoundFontSynth& synth, SynthVoice* const* voices, int voiceCount, float* output, int sampleCount);

} // namespace qx

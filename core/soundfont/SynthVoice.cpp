#include "core/soundfont/SynthVoice.h"
#include "core/soundfont/SoundFontSynth.h"
#include "core/soundfont/SoundFontUnits.h"

namespace qx
{

namespace
{
constexpr int controlChunk = 64;

// -90 dB: below the last bit of a 16-bit output, where FluidSynth drops a voice.
constexpr float releaseNoiseFloor = 0.00003f;

/** The per-sample part of one chunk: interpolation, looping, filter and mix. Specialised on the
    output mode and the filter so that the inner loop carries no decisions of its own. */
template <int mode, bool filtered>
double mixChunk (SynthVoice& voice, const juce::int16* samples, double position, double step, float amplitude,
                 float* left, float* right, int count)
{
    const auto end = (double) voice.region.end;
    const auto loops = voice.loopStart < voice.loopEnd;
    const auto loopStart = voice.loopStart;
    const auto loopEnd = voice.loopEnd;
    const auto loopRestart = (double) loopEnd + 1.0;
    const auto loopLength = (double) (loopEnd - loopStart) + 1.0;
    // The samples stay 16-bit; their scale to -1 … 1 rides on the gains (the filter is linear).
    const auto gain = amplitude * SoundFontBank::sampleScale;
    const auto gainLeft = gain * voice.panFactorLeft;
    const auto gainRight = gain * voice.panFactorRight;

    // The filter runs on a local copy: the output could alias the voice as far as the compiler
    // knows, which would otherwise send its state through memory at every sample.
    auto lowpass = voice.lowpass;

    for (int k = 0; k < count && position < end; ++k)
    {
        const auto i = (juce::uint32) position;
        const auto f = (float) (position - (double) i);
        const auto next = (loops && i >= loopEnd) ? loopStart : i + 1;
        auto x = (float) samples[i] * (1.0f - f) + (float) samples[next] * f;

        if constexpr (filtered)
            x = (float) lowpass.process (x);

        if constexpr (mode == SoundFontSynth::stereoInterleaved)
        {
            left[2 * k] += gainLeft * x;
            left[2 * k + 1] += gainRight * x;
        }
        else if constexpr (mode == SoundFontSynth::stereoPlanar)
        {
            left[k] += gainLeft * x;
            right[k] += gainRight * x;
        }
        else
        {
            left[k] += gain * x;
        }

        position += step;

        if (loops && position >= loopRestart)
            position -= loopLength;
    }

    if constexpr (filtered)
    {
        voice.lowpass.z1 = lowpass.z1;
        voice.lowpass.z2 = lowpass.z2;
    }

    return position;
}

template <int mode>
double mixChunkFor (SynthVoice& voice, const juce::int16* samples, double position, double step, float amplitude,
                    float* left, float* right, int count)
{
    return voice.lowpass.active ? mixChunk<mode, true> (voice, samples, position, step, amplitude, left, right, count)
                                : mixChunk<mode, false> (voice, samples, position, step, amplitude, left, right, count);
}
} // namespace

void renderVoice (const SoundFontSynth& synth, SynthVoice& voice, float* output, int sampleCount)
{
    const auto& region = voice.region;
    const auto rate = synth.getOutputSampleRate();
    const auto mode = synth.getOutputMode();
    const auto* samples = synth.getFontSamples();

    const auto dynamicFilter = region.modLfoToFilterFc != 0 || region.modEnvToFilterFc != 0;
    const auto dynamicPitch = region.modLfoToPitch != 0 || region.vibLfoToPitch != 0 || region.modEnvToPitch != 0;
    const auto dynamicVolume = region.modLfoToVolume != 0;
    const auto modEnvLive = region.modEnvToPitch != 0 || region.modEnvToFilterFc != 0;
    const auto modLfoLive = voice.modLfo.delta != 0.0f
                         && (region.modLfoToPitch != 0 || region.modLfoToFilterFc != 0 || region.modLfoToVolume != 0);
    const auto vibLfoLive = voice.vibLfo.delta != 0.0f && region.vibLfoToPitch != 0;

    auto step = std::pow (2.0, voice.pitchInputTimecents / 1200.0) * voice.pitchOutputFactor;
    auto gain = decibelsToGain (voice.noteGainDB);

    for (int done = 0; done < sampleCount;)
    {
        const auto count = juce::jmin (controlChunk, sampleCount - done);

        if (dynamicFilter)
        {
            const auto fc = (float) region.initialFilterFc
                          + (float) region.modLfoToFilterFc * voice.modLfo.level
                          + (float) region.modEnvToFilterFc * voice.modEnv.level;
            voice.lowpass.setCutoff (VoiceLowpass::normalisedCutoff (fc, rate));
        }

        if (dynamicPitch)
            step = std::pow (2.0, (voice.pitchInputTimecents
                                   + (double) region.vibLfoToPitch * voice.vibLfo.level
                                   + (double) region.modLfoToPitch * voice.modLfo.level
                                   + (double) region.modEnvToPitch * voice.modEnv.level)
                                      / 1200.0)
                 * voice.pitchOutputFactor;

        if (dynamicVolume)
            gain = decibelsToGain (voice.noteGainDB + (float) region.modLfoToVolume * 0.1f * voice.modLfo.level);

        const auto amplitude = voice.ampEnv.level * gain;

        // A release that has fallen below the output's noise floor is over, as in FluidSynth.
        if (voice.ampEnv.segment == VoiceEnvelope::release && amplitude < releaseNoiseFloor)
        {
            voice.playingPreset = -1;
            return;
        }

        voice.ampEnv.advance (count, rate);

        if (modEnvLive)
            voice.modEnv.advance (count, rate);

        if (modLfoLive)
            voice.modLfo.advance (count);

        if (vibLfoLive)
            voice.vibLfo.advance (count);

        auto& position = voice.samplePosition;

        switch (mode)
        {
            case SoundFontSynth::stereoInterleaved:
                position = mixChunkFor<SoundFontSynth::stereoInterleaved> (voice, samples, position, step, amplitude, output + 2 * done, nullptr, count);
                break;
            case SoundFontSynth::stereoPlanar:
                position = mixChunkFor<SoundFontSynth::stereoPlanar> (voice, samples, position, step, amplitude, output + done, output + sampleCount + done, count);
                break;
            default:
                position = mixChunkFor<SoundFontSynth::mono> (voice, samples, position, step, amplitude, output + done, nullptr, count);
                break;
        }

        if (! (position < (double) region.end) || voice.ampEnv.segment == VoiceEnvelope::done)
        {
            voice.playingPreset = -1;
            return;
        }

        done += count;
    }
}

} // namespace qx

#include "core/soundfont/SynthVoice.h"
#include "core/soundfont/SoundFontSynth.h"
#include "core/soundfont/SoundFontUnits.h"

#include <cstring>
#include <utility>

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
/** One voice of a batch: what stays the same for the whole call, and this chunk's controls. */
struct BatchVoice
{
    SynthVoice* voice;
    bool dynamicFilter, dynamicPitch, dynamicVolume, modEnvLive, modLfoLive, vibLfoLive;
    double step;
    float gain;
    float amplitude;
    // The cutoff and pitch of the last chunk: a modulation at rest (an envelope in its sustain)
    // leaves them as they were, and the coefficients and step need not be computed again.
    float cutoffCents;
    double pitchCents;
};

#if JUCE_INTEL && (JUCE_GCC || JUCE_CLANG)
// Four voices side by side, one in each lane.
using Doubles = double __attribute__ ((vector_size (32)));
using Floats = float __attribute__ ((vector_size (16)));
using Ints = juce::int32 __attribute__ ((vector_size (16)));

/** The per-sample part of one chunk for up to four voices at once, planar stereo: the same
    interpolation, looping, filter and mix as mixChunk, each lane one voice, so that the work of
    four voices is done by one stream of vector instructions. */
template <bool filtered>
inline __attribute__ ((always_inline)) void mixLanesBody (BatchVoice* const* lanes, int laneCount, const juce::int16* samples, float* left, float* right, int count)
{
    Doubles position {}, step {}, end {}, restart {}, length {}, a0 {}, a1 {}, b1 {}, b2 {}, z1 {}, z2 {};
    Ints loops {}, loopStart {}, loopEnd {};
    Floats gainLeft {}, gainRight {};

    for (int l = 0; l < 4; ++l)
    {
        if (l < laneCount)
        {
            const auto& b = *lanes[l];
            const auto& v = *b.voice;
            position[l] = v.samplePosition;
            step[l] = b.step;
            end[l] = (double) v.region.end;
            loops[l] = v.loopStart < v.loopEnd ? -1 : 0;
            loopStart[l] = (juce::int32) v.loopStart;
            loopEnd[l] = (juce::int32) v.loopEnd;
            restart[l] = (double) v.loopEnd + 1.0;
            length[l] = (double) (v.loopEnd - v.loopStart) + 1.0;
            const auto gain = b.amplitude * SoundFontBank::sampleScale;
            gainLeft[l] = gain * v.panFactorLeft;
            gainRight[l] = gain * v.panFactorRight;
            a0[l] = v.lowpass.a0;
            a1[l] = v.lowpass.a1;
            b1[l] = v.lowpass.b1;
            b2[l] = v.lowpass.b2;
            z1[l] = v.lowpass.z1;
            z2[l] = v.lowpass.z2;
        }
        else
        {
            // An empty lane: already past its end, so it reads sample 0 and adds nothing.
            end[l] = -1.0;
            restart[l] = length[l] = 1.0;
        }
    }

    const Doubles zero {};
    // Each sample's four lane outputs, summed into the output once the chunk is done.
    alignas (16) float laneLeft[4 * 64], laneRight[4 * 64];
    count = juce::jmin (count, 64);

    for (int k = 0; k < count; ++k)
    {
        // A voice past its region's end stops where it is and adds nothing.
        const auto sounding = position < end;
        const auto soundingLanes = __builtin_convertvector (sounding, Ints);
        const auto at = sounding ? position : zero;
        const auto i = __builtin_convertvector (at, Ints);
        const auto f = __builtin_convertvector (at - __builtin_convertvector (i, Doubles), Floats);
        const auto wraps = loops & (i >= loopEnd);

        // One 32-bit read holds a sample and the one after it (the data ends in a guard sample).
        juce::int32 words[4];

        for (int l = 0; l < 4; ++l)
            std::memcpy (words + l, samples + i[l], sizeof (juce::int32));

        Ints pairs;
        static_assert (sizeof (pairs) == sizeof (words));
        std::memcpy (&pairs, words, sizeof (pairs));

        const auto here = __builtin_convertvector ((pairs << 16) >> 16, Floats);
        auto next = __builtin_convertvector (pairs >> 16, Floats);

        for (int l = 0; l < 4; ++l)
            if (wraps[l] != 0)
                next[l] = (float) samples[loopStart[l]];

        auto x = here * (1.0f - f) + next * f;
        x = soundingLanes != 0 ? x : Floats {};

        if constexpr (filtered)
        {
            const auto xd = __builtin_convertvector (x, Doubles);
            const auto y = xd * a0 + z1;
            z1 = xd * a1 + z2 - b1 * y;
            z2 = xd * a0 - b2 * y;
            x = __builtin_convertvector (y, Floats);
        }

        const auto l = gainLeft * x;
        const auto r = gainRight * x;
        std::memcpy (laneLeft + 4 * k, &l, sizeof (l));
        std::memcpy (laneRight + 4 * k, &r, sizeof (r));

        position = sounding ? position + step : position;
        const auto wrapped = sounding & __builtin_convertvector (loops, decltype (sounding)) & (position >= restart);
        position = wrapped ? position - length : position;
    }

    for (int k = 0; k < count; ++k)
    {
        left[k] += (laneLeft[4 * k] + laneLeft[4 * k + 1]) + (laneLeft[4 * k + 2] + laneLeft[4 * k + 3]);
        right[k] += (laneRight[4 * k] + laneRight[4 * k + 1]) + (laneRight[4 * k + 2] + laneRight[4 * k + 3]);
    }

    for (int l = 0; l < laneCount; ++l)
    {
        auto& v = *lanes[l]->voice;
        v.samplePosition = position[l];

        if constexpr (filtered)
        {
            v.lowpass.z1 = z1[l];
            v.lowpass.z2 = z2[l];
        }
    }
}

// The lanes compiled for the processors that hold four doubles in one register; chosen once,
// at run time.
__attribute__ ((target ("avx2,fma"))) void mixLanesWide (bool filtered, BatchVoice* const* lanes, int laneCount, const juce::int16* samples, float* left, float* right, int count)
{
    if (filtered)
        mixLanesBody<true> (lanes, laneCount, samples, left, right, count);
    else
        mixLanesBody<false> (lanes, laneCount, samples, left, right, count);
}

#endif

// Without them the lanes would be split into pieces: one voice at a time is faster there.
void mixLanesBaseline (bool, BatchVoice* const* lanes, int laneCount, const juce::int16* samples, float* left, float* right, int count)
{
    for (int l = 0; l < laneCount; ++l)
    {
        auto& b = *lanes[l];
        auto& position = b.voice->samplePosition;
        position = mixChunkFor<SoundFontSynth::stereoPlanar> (*b.voice, samples, position, b.step, b.amplitude, left, right, count);
    }
}

// Settled when the library loads, so the audio thread never waits on a first-use guard. The
// compiler's own probe: the framework's is not to be called before its statics exist.
#if JUCE_INTEL && (JUCE_GCC || JUCE_CLANG)
bool hasWideLanes()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

const auto mixLanesFor = hasWideLanes() ? mixLanesWide : mixLanesBaseline;
#else
const auto mixLanesFor = mixLanesBaseline;
#endif

template <bool filtered>
void mixLanes (BatchVoice* const* lanes, int laneCount, const juce::int16* samples, float* left, float* right, int count)
{
    mixLanesFor (filtered, lanes, laneCount, samples, left, right, count);
}

/** Mixes the voices four at a time, those that filter apart from those that do not. */
void mixPlanar (BatchVoice* const* voices, int count, const juce::int16* samples, float* left, float* right, int frames)
{
    BatchVoice* filtered[4];
    BatchVoice* plain[4];
    int filteredCount = 0, plainCount = 0;

    for (int v = 0; v < count; ++v)
    {
        if (voices[v]->voice->lowpass.active)
        {
            filtered[filteredCount++] = voices[v];

            if (filteredCount == 4)
                mixLanes<true> (filtered, std::exchange (filteredCount, 0), samples, left, right, frames);
        }
        else
        {
            plain[plainCount++] = voices[v];

            if (plainCount == 4)
                mixLanes<false> (plain, std::exchange (plainCount, 0), samples, left, right, frames);
        }
    }

    if (filteredCount > 0)
        mixLanes<true> (filtered, filteredCount, samples, left, right, frames);

    if (plainCount > 0)
        mixLanes<false> (plain, plainCount, samples, left, right, frames);
}

/** The chunk's controls of one voice (filter, pitch, gain, envelopes and LFOs); false when the
    voice has just ended. */
bool updateControls (BatchVoice& b, float rate, int count)
{
    auto& voice = *b.voice;
    const auto& region = voice.region;

    if (b.dynamicFilter)
    {
        const auto fc = (float) region.initialFilterFc
                      + (float) region.modLfoToFilterFc * voice.modLfo.level
                      + (float) region.modEnvToFilterFc * voice.modEnv.level;

        if (fc != b.cutoffCents)
        {
            voice.lowpass.setCutoff (VoiceLowpass::normalisedCutoff (fc, rate));
            b.cutoffCents = fc;
        }
    }

    if (b.dynamicPitch)
    {
        const auto cents = voice.pitchInputTimecents
                         + (double) region.vibLfoToPitch * voice.vibLfo.level
                         + (double) region.modLfoToPitch * voice.modLfo.level
                         + (double) region.modEnvToPitch * voice.modEnv.level;

        if (cents != b.pitchCents)
        {
            b.step = std::pow (2.0, cents / 1200.0) * voice.pitchOutputFactor;
            b.pitchCents = cents;
        }
    }

    if (b.dynamicVolume)
        b.gain = decibelsToGain (voice.noteGainDB + (float) region.modLfoToVolume * 0.1f * voice.modLfo.level);

    b.amplitude = voice.ampEnv.level * b.gain;

    // A release that has fallen below the output's noise floor is over, as in FluidSynth.
    if (voice.ampEnv.segment == VoiceEnvelope::release && b.amplitude < releaseNoiseFloor)
        return false;

    voice.ampEnv.advance (count, rate);

    if (b.modEnvLive)
        voice.modEnv.advance (count, rate);

    if (b.modLfoLive)
        voice.modLfo.advance (count);

    if (b.vibLfoLive)
        voice.vibLfo.advance (count);

    return true;
}

BatchVoice startBatchVoice (SynthVoice& voice)
{
    const auto& region = voice.region;
    BatchVoice b {};
    b.voice = &voice;
    b.dynamicFilter = region.modLfoToFilterFc != 0 || region.modEnvToFilterFc != 0;
    b.dynamicPitch = region.modLfoToPitch != 0 || region.vibLfoToPitch != 0 || region.modEnvToPitch != 0;
    b.dynamicVolume = region.modLfoToVolume != 0;
    b.modEnvLive = region.modEnvToPitch != 0 || region.modEnvToFilterFc != 0;
    b.modLfoLive = voice.modLfo.delta != 0.0f
                && (region.modLfoToPitch != 0 || region.modLfoToFilterFc != 0 || region.modLfoToVolume != 0);
    b.vibLfoLive = voice.vibLfo.delta != 0.0f && region.vibLfoToPitch != 0;
    b.step = std::pow (2.0, voice.pitchInputTimecents / 1200.0) * voice.pitchOutputFactor;
    b.gain = decibelsToGain (voice.noteGainDB);
    b.cutoffCents = std::numeric_limits<float>::quiet_NaN();
    b.pitchCents = std::numeric_limits<double>::quiet_NaN();
    return b;
}
} // namespace

void renderVoices (const SoundFontSynth& synth, SynthVoice* const* voices, int voiceCount, float* output, int sampleCount)
{
    constexpr int batchSize = 64;
    const auto rate = synth.getOutputSampleRate();
    const auto mode = synth.getOutputMode();
    const auto* samples = synth.getFontSamples();

    for (int first = 0; first < voiceCount; first += batchSize)
    {
        BatchVoice batch[batchSize];
        BatchVoice* sounding[batchSize];
        int count = 0;

        for (int v = first; v < juce::jmin (voiceCount, first + batchSize); ++v)
        {
            batch[count] = startBatchVoice (*voices[v]);
            sounding[count] = &batch[count];
            ++count;
        }

        for (int done = 0; done < sampleCount && count > 0;)
        {
            const auto frames = juce::jmin (controlChunk, sampleCount - done);
            auto kept = 0;

            for (int v = 0; v < count; ++v)
            {
                if (updateControls (*sounding[v], rate, frames))
                    sounding[kept++] = sounding[v];
                else
                    sounding[v]->voice->playingPreset = -1;
            }

            count = kept;

            if (mode == SoundFontSynth::stereoPlanar)
            {
                mixPlanar (sounding, count, samples, output + done, output + sampleCount + done, frames);
            }
            else
            {
                for (int v = 0; v < count; ++v)
                {
                    auto& b = *sounding[v];
                    auto& position = b.voice->samplePosition;

                    if (mode == SoundFontSynth::stereoInterleaved)
                        position = mixChunkFor<SoundFontSynth::stereoInterleaved> (*b.voice, samples, position, b.step, b.amplitude, output + 2 * done, nullptr, frames);
                    else
                        position = mixChunkFor<SoundFontSynth::mono> (*b.voice, samples, position, b.step, b.amplitude, output + done, nullptr, frames);
                }
            }

            kept = 0;

            for (int v = 0; v < count; ++v)
            {
                auto& voice = *sounding[v]->voice;

                if (! (voice.samplePosition < (double) voice.region.end) || voice.ampEnv.segment == VoiceEnvelope::done)
                    voice.playingPreset = -1;
                else
                    sounding[kept++] = sounding[v];
            }

            count = kept;
            done += frames;
        }
    }
}

void renderVoice (const SoundFontSynth& synth, SynthVoice& voice, float* output, int sampleCount)
{
    auto* one = &voice;
    renderVoices (synth, &one, 1, output, sampleCount);
}

} // namespace qx

#include "core/soundfont/SynthVoice.h"
#include "core/soundfont/SoundFontSynth.h"
#include "core/soundfont/SoundFontUnits.h"
#include "core/WideLanes.h"

#include <cstring>
#include <utility>

#if JUCE_INTEL && (JUCE_GCC || JUCE_CLANG)
 #include <immintrin.h>
#endif

namespace qx
{

namespace
{
constexpr int controlChunk = 64;

// Voices mixed together in one pass.
constexpr int batchLanes = 8;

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
using Doubles = double __attribute__ ((vector_size (32)));
using Floats = float __attribute__ ((vector_size (16)));
using Ints = juce::int32 __attribute__ ((vector_size (16)));

/** x for count samples read at position, position + step, …, none of which reaches the loop's
    end or the region's: four at a time, each position computed afresh from the first. */
inline __attribute__ ((always_inline, target ("avx2,fma"))) void interpolateRun (const juce::int16* samples, double position, double step, float* x, int count)
{
    int j = 0;

#pragma GCC unroll 2
    for (Doubles index { 0.0, 1.0, 2.0, 3.0 }; j + 4 <= count; j += 4, index += 4.0)
    {
        const auto at = position + index * step;
        const auto i = __builtin_convertvector (at, Ints);
        // The compiler's own conversion of four ints to doubles goes in two halves.
        const auto f = __builtin_convertvector (at - (Doubles) _mm256_cvtepi32_pd ((__m128i) i), Floats);

        // One 32-bit read holds a sample and the one after it (the data ends in a guard sample).
        juce::int32 words[4];

        for (int l = 0; l < 4; ++l)
            std::memcpy (words + l, samples + (juce::uint32) i[l], sizeof (juce::int32));

        Ints pairs;
        static_assert (sizeof (pairs) == sizeof (words));
        std::memcpy (&pairs, words, sizeof (pairs));

        const auto here = __builtin_convertvector ((pairs << 16) >> 16, Floats);
        const auto next = __builtin_convertvector (pairs >> 16, Floats);
        const auto values = here + (next - here) * f;
        std::memcpy (x + j, &values, sizeof (values));
    }

    for (; j < count; ++j)
    {
        const auto at = position + (double) j * step;
        const auto i = (juce::uint32) at;
        const auto f = (float) (at - (double) i);
        const auto here = (float) samples[i];
        x[j] = here + ((float) samples[i + 1] - here) * f;
    }
}

/** The voice's chunk of interpolated samples, 0 once past its end; its position moves on. Runs
    clear of the loop's end and the region's go four samples at a time; the samples at either
    end, where the next index wraps or the voice stops, one at a time. Returns how many samples
    sound before the end. */
inline __attribute__ ((always_inline, target ("avx2,fma"))) int interpolate (SynthVoice& voice, const juce::int16* samples, double step, float* x, int count)
{
    const auto end = (double) voice.region.end;
    const auto loops = voice.loopStart < voice.loopEnd;
    const auto loopStart = voice.loopStart;
    const auto loopEnd = voice.loopEnd;
    const auto limit = loops ? juce::jmin ((double) loopEnd, end) : end;
    const auto loopRestart = (double) loopEnd + 1.0;
    const auto loopLength = (double) (loopEnd - loopStart) + 1.0;
    auto position = voice.samplePosition;

    for (int k = 0; k < count;)
    {
        // Two steps short of the limit, so that no rounding of the positions can reach it. A
        // room that is no number (a step of 0) gives no run.
        const auto room = (limit - position) / step;
        const auto run = room >= (double) (count - k) + 2.0 ? count - k : (room >= 2.0 ? (int) room - 1 : 0);

        if (run > 0)
        {
            interpolateRun (samples, position, step, x + k, run);
            position += (double) run * step;
            k += run;

            // Short of the limit, so not yet at the loop's restart.
            if (k == count)
                break;
        }

        if (! (position < end))
        {
            std::fill (x + k, x + count, 0.0f);
            voice.samplePosition = position;
            return k;
        }

        const auto i = (juce::uint32) position;
        const auto f = (float) (position - (double) i);
        const auto next = (loops && i >= loopEnd) ? loopStart : i + 1;
        x[k++] = (float) samples[i] * (1.0f - f) + (float) samples[next] * f;
        position += step;

        if (loops && position >= loopRestart)
            position -= loopLength;
    }

    voice.samplePosition = position;
    return count;
}

/** Four rows of four become four columns. */
inline __attribute__ ((always_inline, target ("avx2,fma"))) void transpose (Floats& r0, Floats& r1, Floats& r2, Floats& r3)
{
    const auto t0 = __builtin_shufflevector (r0, r1, 0, 4, 1, 5);
    const auto t1 = __builtin_shufflevector (r0, r1, 2, 6, 3, 7);
    const auto t2 = __builtin_shufflevector (r2, r3, 0, 4, 1, 5);
    const auto t3 = __builtin_shufflevector (r2, r3, 2, 6, 3, 7);
    r0 = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
    r1 = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
    r2 = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
    r3 = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
}

/** The low-pass of four voices, one in each lane. */
struct LowpassLanes
{
    Doubles a0 {}, a1 {}, b1 {}, b2 {}, z1 {}, z2 {};

    // Spelt out so that the state's path through each sample is two multiply-adds long, and
    // the widening is one instruction.
    __attribute__ ((target ("avx2,fma"))) Floats process (Floats in)
    {
        const auto x = (Doubles) _mm256_cvtps_pd ((__m128) in);
        const auto y = (Doubles) _mm256_fmadd_pd ((__m256d) x, (__m256d) a0, (__m256d) z1);
        z1 = (Doubles) _mm256_fnmadd_pd ((__m256d) b1, (__m256d) y, _mm256_fmadd_pd ((__m256d) x, (__m256d) a1, (__m256d) z2));
        z2 = (Doubles) _mm256_fnmadd_pd ((__m256d) b2, (__m256d) y, _mm256_mul_pd ((__m256d) x, (__m256d) a0));
        return __builtin_convertvector (y, Floats);
    }
};

/** The low-pass of groups × 4 voices over their chunks, in place. The groups' recurrences run
    side by side so that none waits on its own latency; the samples go into the lanes four
    sample times at a time. */
template <int groups>
inline __attribute__ ((always_inline, target ("avx2,fma"))) void filterLanes (BatchVoice* const* lanes, int laneCount, float (*x)[controlChunk], int count)
{
    LowpassLanes filters[(size_t) groups];

    for (int l = 0; l < laneCount; ++l)
    {
        const auto& lowpass = lanes[l]->voice->lowpass;
        auto& lane = filters[l / 4];
        lane.a0[l % 4] = lowpass.a0;
        lane.a1[l % 4] = lowpass.a1;
        lane.b1[l % 4] = lowpass.b1;
        lane.b2[l % 4] = lowpass.b2;
        lane.z1[l % 4] = lowpass.z1;
        lane.z2[l % 4] = lowpass.z2;
    }

    for (auto l = laneCount; l < 4 * groups; ++l)
        std::fill (x[l], x[l] + count, 0.0f);

    int k = 0;

    for (; k + 4 <= count; k += 4)
    {
        for (int g = 0; g < groups; ++g)
        {
            Floats rows[4];

            for (int l = 0; l < 4; ++l)
                std::memcpy (rows + l, x[4 * g + l] + k, sizeof (Floats));

            transpose (rows[0], rows[1], rows[2], rows[3]);

            for (auto& column : rows)
                column = filters[g].process (column);

            transpose (rows[0], rows[1], rows[2], rows[3]);

            for (int l = 0; l < 4; ++l)
                std::memcpy (x[4 * g + l] + k, rows + l, sizeof (Floats));
        }
    }

    for (; k < count; ++k)
    {
        for (int g = 0; g < groups; ++g)
        {
            const auto out = filters[g].process (Floats { x[4 * g][k], x[4 * g + 1][k], x[4 * g + 2][k], x[4 * g + 3][k] });

            for (int l = 0; l < 4; ++l)
                x[4 * g + l][k] = out[l];
        }
    }

    for (int l = 0; l < laneCount; ++l)
    {
        auto& lowpass = lanes[l]->voice->lowpass;
        lowpass.z1 = filters[l / 4].z1[l % 4];
        lowpass.z2 = filters[l / 4].z2[l % 4];
    }
}

/** The per-sample part of one chunk for up to eight voices, planar stereo: each voice's samples
    interpolated in a run of its own, then the filters of all of them side by side in vector
    lanes, then the mix. */
template <bool filtered>
inline __attribute__ ((always_inline, target ("avx2,fma"))) void mixLanesBody (BatchVoice* const* lanes, int laneCount, const juce::int16* samples, float* left, float* right, int count)
{
    alignas (32) float x[batchLanes][controlChunk];
    int sounding[batchLanes];
    count = juce::jmin (count, controlChunk);

    for (int l = 0; l < laneCount; ++l)
        sounding[l] = interpolate (*lanes[l]->voice, samples, lanes[l]->step, x[l], count);

    if constexpr (filtered)
    {
        static_assert (batchLanes == 8);

        if (laneCount > 4)
            filterLanes<2> (lanes, laneCount, x, count);
        else
            filterLanes<1> (lanes, laneCount, x, count);
    }

    for (int l = 0; l < laneCount; ++l)
    {
        const auto& b = *lanes[l];
        // The samples stay 16-bit; their scale to -1 … 1 rides on the gains (the filter is linear).
        const auto gain = b.amplitude * SoundFontBank::sampleScale;
        const auto gainLeft = gain * b.voice->panFactorLeft;
        const auto gainRight = gain * b.voice->panFactorRight;
        const auto* values = x[l];

        // A voice that has reached its end adds nothing more, not even its filter's tail.
        for (int k = 0; k < sounding[l]; ++k)
        {
            left[k] += gainLeft * values[k];
            right[k] += gainRight * values[k];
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

// Settled when the library loads, so the audio thread never waits on a first-use guard.
#if JUCE_INTEL && (JUCE_GCC || JUCE_CLANG)
const auto mixLanesFor = processorHasWideLanes (true) ? mixLanesWide : mixLanesBaseline;
#else
const auto mixLanesFor = mixLanesBaseline;
#endif

template <bool filtered>
void mixLanes (BatchVoice* const* lanes, int laneCount, const juce::int16* samples, float* left, float* right, int count)
{
    mixLanesFor (filtered, lanes, laneCount, samples, left, right, count);
}

/** Mixes the voices eight at a time, those that filter apart from those that do not. */
void mixPlanar (BatchVoice* const* voices, int count, const juce::int16* samples, float* left, float* right, int frames)
{
    BatchVoice* filtered[batchLanes];
    BatchVoice* plain[batchLanes];
    int filteredCount = 0, plainCount = 0;

    for (int v = 0; v < count; ++v)
    {
        if (voices[v]->voice->lowpass.active)
        {
            filtered[filteredCount++] = voices[v];

            if (filteredCount == batchLanes)
                mixLanes<true> (filtered, std::exchange (filteredCount, 0), samples, left, right, frames);
        }
        else
        {
            plain[plainCount++] = voices[v];

            if (plainCount == batchLanes)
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
    if (voice.stepOfCents != voice.pitchInputTimecents || voice.stepOfFactor != voice.pitchOutputFactor)
    {
        voice.step = std::pow (2.0, voice.pitchInputTimecents / 1200.0) * voice.pitchOutputFactor;
        voice.stepOfCents = voice.pitchInputTimecents;
        voice.stepOfFactor = voice.pitchOutputFactor;
    }
    if (voice.gainOfDB != voice.noteGainDB)
    {
        voice.gain = decibelsToGain (voice.noteGainDB);
        voice.gainOfDB = voice.noteGainDB;
    }
    b.step = voice.step;
    b.gain = voice.gain;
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

#include "core/soundfont/SoundFontSynth.h"
#include "core/soundfont/SoundFontChunk.h"
#include "core/soundfont/SoundFontHydra.h"
#include "core/soundfont/SoundFontUnits.h"

namespace qx
{

namespace
{
/** Reads the 16-bit sample data as floats, plus one zero guard sample. The array grows with the
    data actually read, so a chunk size larger than the file costs nothing up front. */
bool readSamples (SoundFontStream& stream, juce::uint32 size, juce::HeapBlock<float>& samples, juce::uint32& count)
{
    constexpr juce::uint32 samplesPerPiece = 32768;
    constexpr juce::uint32 firstCapacity = 1u << 20;

    const auto total = size / 2;
    juce::HeapBlock<juce::int16> piece (samplesPerPiece);
    juce::uint32 capacity = 0;
    count = 0;

    while (count < total)
    {
        const auto n = juce::jmin (samplesPerPiece, total - count);

        if (count + n + 1 > capacity)
        {
            // realloc grows large blocks in place, so the peak stays near the final size.
            capacity = (juce::uint32) juce::jmin ((juce::uint64) total + 1,
                                                  juce::jmax ((juce::uint64) firstCapacity, (juce::uint64) capacity * 2));
            samples.realloc (capacity);

            if (samples == nullptr)
                return false;
        }

        if (! readSoundFontBytes (stream, piece.get(), n * 2))
            return false;

        for (juce::uint32 i = 0; i < n; ++i)
            samples[count + i] = (float) (juce::int16) juce::ByteOrder::swapIfBigEndian ((juce::uint16) piece[i]) / 32767.0f;

        count += n;
    }

    if (capacity == 0)
    {
        samples.realloc (1);

        if (samples == nullptr)
            return false;
    }

    samples[count] = 0.0f;
    return (size & 1) == 0 || stream.skip (stream.user, 1);
}
} // namespace

std::unique_ptr<SoundFontSynth> SoundFontSynth::load (SoundFontStream& stream)
{
    SoundFontChunk riff;

    if (! riff.read (stream, nullptr) || ! riff.hasId ("sfbk"))
        return nullptr;

    SoundFontHydra hydra;
    juce::HeapBlock<float> samples;
    juce::uint32 sampleCount = 0;
    auto haveSamples = false;

    try
    {
        while (riff.size > 7)
        {
            SoundFontChunk chunk;

            if (! chunk.read (stream, &riff))
                break;

            if (chunk.hasId ("pdta"))
            {
                while (chunk.size > 7)
                {
                    SoundFontChunk table;

                    if (! table.read (stream, &chunk))
                        break;

                    if (! hydra.readTable (table.id, table.size, stream))
                        return nullptr;
                }
            }
            else if (chunk.hasId ("sdta"))
            {
                while (chunk.size > 7)
                {
                    SoundFontChunk sub;

                    if (! sub.read (stream, &chunk))
                        break;

                    if (! haveSamples && sub.hasId ("smpl") && sub.size >= 2)
                    {
                        if (! readSamples (stream, sub.size, samples, sampleCount))
                            return nullptr;

                        haveSamples = true;
                    }
                    else if (! stream.skip (stream.user, sub.size))
                    {
                        return nullptr;
                    }
                }
            }
            else if (! stream.skip (stream.user, chunk.size))
            {
                return nullptr;
            }
        }

        if (! haveSamples || ! hydra.isComplete())
            return nullptr;

        std::unique_ptr<SoundFontSynth> synth (new SoundFontSynth());

        if (! buildPresets (hydra, sampleCount, synth->presets))
            return nullptr;

        synth->presetCount = (int) synth->presets.size();
        synth->fontSamples = std::move (samples);
        synth->fontSampleCount = sampleCount;
        synth->outSampleRate = 44100.0f;
        return synth;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

//==============================================================================
void SoundFontSynth::setMaxVoices (int count)
{
    voiceCount = juce::jmax (count, voiceCount);
    voices.resize ((size_t) voiceCount);
    maxVoices = count;
}

void SoundFontSynth::setOutput (int mode, float sampleRate, float gainDB)
{
    outputMode = mode;
    outSampleRate = sampleRate > 0.0f ? sampleRate : 44100.0f;
    globalGainDB = gainDB;
}

SynthChannel* SoundFontSynth::channel (int index)
{
    if (index < 0)
        return nullptr;

    if (index >= channels.channelCount)
    {
        try
        {
            channels.channels.resize ((size_t) index + 1);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }

        channels.applyChannelToVoice = applyChannelToVoice;
        channels.channelCount = index + 1;
    }

    return &channels.channels[(size_t) index];
}

int SoundFontSynth::findPreset (int bank, int presetNumber) const
{
    for (int i = 0; i < presetCount; ++i)
        if (presets[(size_t) i].bank == bank && presets[(size_t) i].presetNumber == presetNumber)
            return i;

    return -1;
}

bool SoundFontSynth::channelSetDrumKit (int c)
{
    auto* ch = channel (c);
    const auto index = findPreset (128, 0);

    if (ch == nullptr || index < 0)
        return false;

    ch->presetIndex = (juce::uint16) index;
    ch->bank = 128;
    return true;
}

bool SoundFontSynth::channelSetProgram (int c, int program, bool drums)
{
    auto* ch = channel (c);

    if (ch == nullptr)
        return false;

    const auto use = [ch] (int index)
    {
        ch->presetIndex = (juce::uint16) index;
        return true;
    };

    if (drums)
    {
        for (const auto& [bank, number] : { std::pair<int, int> { (ch->bank & 0x7f7f) | 0x80, program },
                                            std::pair<int, int> { 128, program },
                                            std::pair<int, int> { 128, 0 } })
        {
            const auto index = findPreset (bank, number);

            if (index >= 0)
                return use (index);
        }
    }

    for (const auto bank : { ch->bank & 0x7fff, 0 })
    {
        const auto index = findPreset (bank, program);

        if (index >= 0)
            return use (index);
    }

    return false;
}

void SoundFontSynth::channelNoteOn (int c, int key, float velocity)
{
    if (c < 0 || c >= channels.channelCount)
        return;

    channels.activeChannel = c;

    if (velocity != 0.0f)
        noteOn (channels.channels[(size_t) c].presetIndex, key, velocity);
    else
        channelNoteOff (c, key);
}

SynthVoice* SoundFontSynth::findVoiceFor (int presetIndex, const SoundFontRegion& region)
{
    if (region.group != 0)
        for (auto& v : voices)
            if (v.playingPreset == presetIndex && v.region.group == region.group)
                endVoiceQuick (v);

    for (auto& v : voices)
        if (! v.isPlaying())
            return &v;

    if (maxVoices == 0)
        return nullptr;

    // Steal the voice that has been releasing longest; the first in pool order wins a tie.
    SynthVoice* stolen = nullptr;
    auto longest = -999999999;

    for (auto& v : voices)
    {
        if (! v.isPlaying() || v.ampEnv.segment != VoiceEnvelope::release)
            continue;

        const auto releaseTime = v.ampEnv.parameters.release > 0.0f ? v.ampEnv.parameters.release : 0.01f;
        const auto inRelease = secondsToSamples (releaseTime, outSampleRate) - v.ampEnv.samplesUntilNextSegment;

        if (inRelease > longest)
        {
            longest = inRelease;
            stolen = &v;
        }
    }

    return stolen;
}

void SoundFontSynth::noteOn (int presetIndex, int key, float velocity)
{
    if (presetIndex < 0 || presetIndex >= presetCount)
        return;

    const auto playIndex = voicePlayIndex++;
    const auto midiVelocity = (int) (velocity * 127.0f);

    for (const auto& region : presets[(size_t) presetIndex].regions)
    {
        if (key < region.loKey || key > region.hiKey || midiVelocity < region.loVel || midiVelocity > region.hiVel)
            continue;

        auto* voice = findVoiceFor (presetIndex, region);

        if (voice == nullptr)
            continue;

        voice->region = region;
        voice->playingPreset = presetIndex;
        voice->playingKey = key;
        voice->playIndex = playIndex;
        voice->noteGainDB = globalGainDB - region.attenuation - gainToDecibels (1.0f / velocity);

        if (channels.applyChannelToVoice != nullptr)
            channels.applyChannelToVoice (*this, *voice);

        voice->samplePosition = region.offset;

        if (region.loopMode != SoundFontRegion::noLoop && region.loopStart < region.loopEnd)
        {
            voice->loopStart = region.loopStart;
            voice->loopEnd = region.loopEnd;
        }
        else
        {
            voice->loopStart = voice->loopEnd = 0;
        }

        voice->ampEnv.setup (region.ampEnv, key, midiVelocity, true, outSampleRate);
        voice->modEnv.setup (region.modEnv, key, midiVelocity, false, outSampleRate);

        voice->lowpass.qInv = 1.0 / std::pow (10.0, region.initialFilterQ / 200.0);
        voice->lowpass.z1 = voice->lowpass.z2 = 0;
        voice->lowpass.setCutoff (VoiceLowpass::normalisedCutoff ((float) region.initialFilterFc, outSampleRate));

        voice->modLfo.setup (region.delayModLFO, region.freqModLFO, outSampleRate);
        voice->vibLfo.setup (region.delayVibLFO, region.freqVibLFO, outSampleRate);
    }
}

void SoundFontSynth::applyChannelToVoice (SoundFontSynth& synth, SynthVoice& voice)
{
    const auto& c = synth.channels.channels[(size_t) synth.channels.activeChannel];

    voice.playingChannel = synth.channels.activeChannel;
    voice.noteGainDB += c.gainDB;

    const auto shift = c.pitchWheel == 8192
                         ? (double) c.tuning
                         : c.pitchWheel / 16383.0 * c.pitchRange * 2.0 - c.pitchRange + c.tuning;
    synth.updatePitch (voice, shift);

    const auto p = voice.region.pan + c.panOffset;

    if (p <= -0.5f)
    {
        voice.panFactorLeft = 1.0f;
        voice.panFactorRight = 0.0f;
    }
    else if (p >= 0.5f)
    {
        voice.panFactorLeft = 0.0f;
        voice.panFactorRight = 1.0f;
    }
    else
    {
        voice.panFactorLeft = std::sqrt (0.5f - p);
        voice.panFactorRight = std::sqrt (0.5f + p);
    }
}

void SoundFontSynth::updatePitch (SynthVoice& voice, double shift) const
{
    const auto& r = voice.region;
    const auto k = (double) r.pitchKeycenter;
    auto note = (r.transpose + voice.playingKey + r.tune / 100.0 - k) * (r.pitchKeytrack / 100.0) + k;

    if (shift != 0.0)
        note += shift;

    voice.pitchInputTimecents = note * 100.0;
    voice.pitchOutputFactor = r.sampleRate / (std::pow (2.0, k / 12.0) * outSampleRate);
}

void SoundFontSynth::channelNoteOff (int c, int key)
{
    const auto isHeld = [c, key] (const SynthVoice& v)
    {
        return v.isPlaying() && v.playingChannel == c && v.playingKey == key && v.ampEnv.segment < VoiceEnvelope::release;
    };

    const SynthVoice* oldest = nullptr;

    for (const auto& v : voices)
        if (isHeld (v) && (oldest == nullptr || v.playIndex < oldest->playIndex))
            oldest = &v;

    if (oldest == nullptr)
        return;

    const auto playIndex = oldest->playIndex;

    for (auto& v : voices)
        if (isHeld (v) && v.playIndex == playIndex)
            releaseVoice (v);
}

void SoundFontSynth::releaseVoice (SynthVoice& voice)
{
    voice.ampEnv.nextSegment (VoiceEnvelope::sustain, outSampleRate);
    voice.modEnv.nextSegment (VoiceEnvelope::sustain, outSampleRate);

    if (voice.region.loopMode == SoundFontRegion::loopUntilRelease)
        voice.loopEnd = voice.loopStart;
}

void SoundFontSynth::endVoiceQuick (SynthVoice& voice)
{
    voice.ampEnv.parameters.release = 0.0f;
    voice.modEnv.parameters.release = 0.0f;
    voice.ampEnv.nextSegment (VoiceEnvelope::sustain, outSampleRate);
    voice.modEnv.nextSegment (VoiceEnvelope::sustain, outSampleRate);
}

void SoundFontSynth::channelSoundsOff (int c)
{
    for (auto& v : voices)
        if (v.isPlaying() && v.playingChannel == c
            && (v.ampEnv.segment < VoiceEnvelope::release || v.ampEnv.parameters.release != 0.0f))
            endVoiceQuick (v);
}

int SoundFontSynth::activeVoiceCount() const
{
    return (int) std::count_if (voices.begin(), voices.end(), [] (const SynthVoice& v) { return v.isPlaying(); });
}

void SoundFontSynth::renderFloat (float* output, int sampleCount)
{
    const auto floats = (size_t) sampleCount * (outputMode == mono ? 1 : 2);
    std::fill (output, output + floats, 0.0f);

    for (auto& v : voices)
        if (v.isPlaying())
            renderVoice (*this, v, output, sampleCount);
}

} // namespace qx

/*
 * Turns channel calls into voices from one pool and mixes those that sound. A note-on starts a
 * voice for each matching region of the channel's preset and folds in the channel's gain, pan and
 * tuning. Note-offs only move voices on to their release; rendering frees them later. Pool, output
 * and channel must be set up first, because a voice takes its pitch and gain from them as it
 * starts.
 */
#include "core/soundfont/SoundFontSynth.h"
#include "core/soundfont/SoundFontUnits.h"

namespace qx
{

std::unique_ptr<SoundFontSynth> SoundFontSynth::load (SoundFontStream& stream)
{
    return create (SoundFontBank::load (stream));
}

std::unique_ptr<SoundFontSynth> SoundFontSynth::create (std::shared_ptr<const SoundFontBank> bank)
{
    if (bank == nullptr)
        return nullptr;

    std::unique_ptr<SoundFontSynth> synth (new SoundFontSynth());
    synth->presetCount = (int) bank->presets.size();
    synth->fontBank = std::move (bank);
    synth->outSampleRate = 44100.0f;
    return synth;
}

//==============================================================================
void SoundFontSynth::setMaxVoices (int count)
{
    // The pool only grows: after 32, a call with 16 keeps 32 voices. Growing can move them, so
    // earlier pointers into it may dangle.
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
            // Growing can move the channels, so pointers from earlier calls may dangle. The count
            // rises only once this has succeeded.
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
        if (fontBank->presets[(size_t) i].bank == bank && fontBank->presets[(size_t) i].presetNumber == presetNumber)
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

    // With channel bank 1 and program 5 the tries are 129/5, 128/5 and 128/0; if none exists, the
    // search below still runs.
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

    // When bank 0 fails too, the channel keeps its former preset.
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

    // Zero velocity means note-off, as in MIDI, and must not reach noteOn, which divides by it.
    if (velocity != 0.0f)
        noteOn (channels.channels[(size_t) c].presetIndex, key, velocity);
    else
        channelNoteOff (c, key);
}

SynthVoice* SoundFontSynth::findVoiceFor (int presetIndex, const SoundFontRegion& region)
{
    // Regions in the same non-zero group of one preset cut each other off, whatever channel they
    // play on.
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

        // Elapsed release is full length less what remains: 1 s at 44,100 Hz with 30,000 samples
        // left gives 14,100.
        const auto releaseTime = v.ampEnv.parameters.release > 0.0f ? v.ampEnv.parameters.release : 0.01f;
        const auto inRelease = secondsToSamples (releaseTime, outSampleRate) - v.ampEnv.samplesUntilNextSegment;

        if (inRelease > longest)
        {
            longest = inRelease;
            stolen = &v;
        }
    }

    // Null when no voice is in its release: the new region is then dropped rather than a held note
    // cut.
    return stolen;
}

void SoundFontSynth::noteOn (int presetIndex, int key, float velocity)
{
    if (presetIndex < 0 || presetIndex >= presetCount)
        return;

    // One number for all voices of this note, so that channelNoteOff can release them together.
    const auto playIndex = voicePlayIndex++;
    const auto midiVelocity = (int) (velocity * 127.0f);

    for (const auto& region : fontBank->presets[(size_t) presetIndex].regions)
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
        // Velocity 0.5 gives 1 / 0.5 = 2, so about 6 dB comes off. Set before the hook, which adds
        // the channel's gain.
        voice->noteGainDB = globalGainDB - region.attenuation - gainToDecibels (1.0f / velocity);

        if (channels.applyChannelToVoice != nullptr)
            channels.applyChannelToVoice (*this, *voice);

        voice->samplePosition = region.offset;

        // Equal loop points tell the mixer not to loop, so an empty or reversed loop plays
        // straight on to the region's end.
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

        // Tenths of a decibel become an inverse gain: 60 gives 1 / 10^0.3, about 0.5.
        voice->lowpass.qInv = 1.0 / std::pow (10.0, region.initialFilterQ / 200.0);
        // A reused voice still holds the filter state of its last note.
        voice->lowpass.z1 = voice->lowpass.z2 = 0;
        voice->lowpass.setCutoff (VoiceLowpass::normalisedCutoff ((float) region.initialFilterFc, outSampleRate));

        // Wide open (the highest cutoff the reader allows, no resonance, nothing moving it), the
        // filter would only shape what lies above 19.9 kHz: the voice skips it.
        if (region.initialFilterFc >= SoundFontRegion::openFilterCents && region.initialFilterQ == 0
            && region.modLfoToFilterFc == 0 && region.modEnvToFilterFc == 0)
            voice->lowpass.active = false;

        voice->modLfo.setup (region.delayModLFO, region.freqModLFO, outSampleRate);
        voice->vibLfo.setup (region.delayVibLFO, region.freqVibLFO, outSampleRate);
    }
}

void SoundFontSynth::applyChannelToVoice (SoundFontSynth& synth, SynthVoice& voice)
{
    const auto& c = synth.channels.channels[(size_t) synth.channels.activeChannel];

    voice.playingChannel = synth.channels.activeChannel;
    voice.noteGainDB += c.gainDB;

    // The centre is a case of its own because 8192 / 16383 is not exactly a half and would detune
    // slightly. With a range of 2, wheel 0 gives -2 semitones and 16383 gives +2.
    const auto shift = c.pitchWheel == 8192
                         ? (double) c.tuning
                         : c.pitchWheel / 16383.0 * c.pitchRange * 2.0 - c.pitchRange + c.tuning;
    synth.updatePitch (voice, shift);

    const auto p = voice.region.pan + c.panOffset;

    // Equal-power pan: the squared factors add up to 1, about 0.707 each at the centre. The outer
    // cases keep the square roots from negative numbers.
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
    // Key tracking scales the distance from the centre key: key 72 around centre 60 at 50 percent
    // gives 60 + 12 * 0.5 = 66.
    auto note = (r.transpose + voice.playingKey + r.tune / 100.0 - k) * (r.pitchKeytrack / 100.0) + k;

    if (shift != 0.0)
        note += shift;

    voice.pitchInputTimecents = note * 100.0;
    // Dividing by 2^(k / 12) makes the step at the centre key the plain ratio of the sample rates;
    // an octave above doubles it.
    voice.pitchOutputFactor = r.sampleRate / (std::pow (2.0, k / 12.0) * outSampleRate);
}

void SoundFontSynth::channelNoteOff (int c, int key)
{
    const auto isHeld = [c, key] (const SynthVoice& v)
    {
        return v.isPlaying() && v.playingChannel == c && v.playingKey == key && v.ampEnv.segment < VoiceEnvelope::release;
    };

    // When a key was struck twice, each note-off releases the earlier note still held. Voices
    // already in release are passed over.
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

    // Closing the loop lets the sample run on from where it is to the region's end.
    if (voice.region.loopMode == SoundFontRegion::loopUntilRelease)
        voice.loopEnd = voice.loopStart;
}

void SoundFontSynth::endVoiceQuick (SynthVoice& voice)
{
    // Zero also marks a releasing voice as cut, so channelSoundsOff does not end it a second time.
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
    // Voices are added on, so the buffer must start at zero. Planar stereo holds all left samples,
    // then all right ones.
    const auto floats = (size_t) sampleCount * (outputMode == mono ? 1 : 2);
    std::fill (output, output + floats, 0.0f);

    // In pool order, several at once.
    SynthVoice* sounding[64];
    int count = 0;

    for (auto& v : voices)
    {
        if (! v.isPlaying())
            continue;

        sounding[count++] = &v;

        // The count restarts as the full batch goes out: 100 voices render as 64, then 36.
        if (count == (int) std::size (sounding))
            renderVoices (*this, sounding, std::exchange (count, 0), output, sampleCount);
    }

    if (count > 0)
        renderVoices (*this, sounding, count, output, sampleCount);
}

} // namespace qx

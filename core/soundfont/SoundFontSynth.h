#pragma once

#include "core/soundfont/SoundFontBank.h"
#include "core/soundfont/SoundFontStream.h"
#include "core/soundfont/SynthChannels.h"
#include "core/soundfont/SynthVoice.h"

#include <memory>

namespace qx
{

/** Plays MIDI notes with the presets and samples of one SoundFont: 16 channels and a fixed
    pool of voices. Prepared on the loader thread, then used by the audio thread alone; owned by
    the playback engine. */
class SoundFontSynth
{
public:
    enum OutputMode
    {
        stereoInterleaved = 0,
        stereoPlanar = 1,
        mono = 2
    };

    /** The synthesiser for a SoundFont, at 44,100 Hz with no voices and no channels; nothing
        when the stream is not a usable SoundFont. */
    static std::unique_ptr<SoundFontSynth> load (SoundFontStream& stream);

    /** A synthesiser over a bank that others may share; nothing without a bank. */
    static std::unique_ptr<SoundFontSynth> create (std::shared_ptr<const SoundFontBank> bank);

    //==============================================================================
    void setMaxVoices (int count);
    void setOutput (int mode, float sampleRate, float gainDB);

    /** The channel, creating the channels up to it; nothing when memory runs out. */
    SynthChannel* channel (int index);

    bool channelSetDrumKit (int channel);
    bool channelSetProgram (int channel, int program, bool drums);
    void channelNoteOn (int channel, int key, float velocity);
    void channelNoteOff (int channel, int key);
    void channelSoundsOff (int channel);

    int findPreset (int bank, int presetNumber) const;
    void releaseVoice (SynthVoice& voice);
    int activeVoiceCount() const;

    /** Clears the output and adds every sounding voice: sampleCount floats in mono, twice that
        in the stereo modes. */
    void renderFloat (float* output, int sampleCount);

    //==============================================================================
    const std::vector<SoundFontPreset>& getPresets() const { return fontBank->presets; }
    int getPresetCount() const { return presetCount; }
    const std::shared_ptr<const SoundFontBank>& getBank() const { return fontBank; }
    const juce::int16* getFontSamples() const { return fontBank->samples.get(); }
    juce::uint32 getFontSampleCount() const { return fontBank->sampleCount; }
    std::vector<SynthVoice>& getVoices() { return voices; }
    int getOutputMode() const { return outputMode; }
    float getOutputSampleRate() const { return outSampleRate; }

private:
    SoundFontSynth() = default;

    void noteOn (int presetIndex, int key, float velocity);
    SynthVoice* findVoiceFor (int presetIndex, const SoundFontRegion& region);
    static void applyChannelToVoice (SoundFontSynth& synth, SynthVoice& voice);
    void updatePitch (SynthVoice& voice, double shift) const;
    void endVoiceQuick (SynthVoice& voice);

    std::shared_ptr<const SoundFontBank> fontBank;
    std::vector<SynthVoice> voices;
    SynthChannels channels;
    int presetCount = 0;
    int voiceCount = 0;
    int maxVoices = 0;
    juce::uint32 voicePlayIndex = 0;
    int outputMode = stereoInterleaved;
    float outSampleRate = 44100.0f;
    float globalGainDB = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundFontSynth)
};

} // namespace qx

#pragma once

#include "core/soundfont/SynthChannel.h"

#include <vector>

namespace qx
{

class SoundFontSynth;
struct SynthVoice;

/** The synthesiser's MIDI channels, created on demand, with the hook that applies the channel of
    the note being started to each of its voices. */
struct SynthChannels
{
    void (*applyChannelToVoice) (SoundFontSynth&, SynthVoice&) = nullptr;
    int channelCount = 0;
    int activeChannel = 0;
    std::vector<SynthChannel> channels;
};

} // namespace qx

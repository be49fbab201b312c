#pragma once

#include "core/soundfont/SoundFontStream.h"

namespace qx
{

/** A RIFF chunk header of a SoundFont; for "RIFF" and "LIST" the id is the form type. */
struct SoundFontChunk
{
    char id[4] = {};
    juce::uint32 size = 0;

    bool hasId (const char* fourCharacters) const { return std::memcmp (id, fourCharacters, 4) == 0; }

    /** Reads the next header; inside a parent it must fit in what the parent has left, which is
        then reduced by it. */
    bool read (SoundFontStream& stream, SoundFontChunk* parent);
};

/** Reads exactly byteCount bytes. */
bool readSoundFontBytes (SoundFontStream& stream, void* destination, juce::uint32 byteCount);

} // namespace qx

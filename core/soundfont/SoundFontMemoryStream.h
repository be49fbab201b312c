#pragma once

#include "core/soundfont/SoundFontStream.h"

namespace qx
{

/** A SoundFont source over bytes already in memory (which the caller keeps alive). */
class SoundFontMemoryStream
{
public:
    SoundFontMemoryStream (const void* data, size_t size);

    SoundFontStream& getStream() { return stream; }

private:
    static int readBytes (void* user, void* destination, unsigned int byteCount);
    static bool skipBytes (void* user, unsigned int byteCount);

    const juce::uint8* data;
    size_t size;
    size_t position = 0;
    SoundFontStream stream;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundFontMemoryStream)
};

} // namespace qx

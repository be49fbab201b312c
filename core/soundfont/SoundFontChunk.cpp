/*
 * Reads chunk headers and keeps count of the bytes left in each parent, so nested chunks cannot
 * claim more than their parent holds.
 */
#include "core/soundfont/SoundFontChunk.h"

namespace qx
{

namespace
{
bool isIdCharacter (char c)
{
    const auto code = (unsigned char) c;
    return code >= 33 && code <= 121;
}
} // namespace

bool readSoundFontBytes (SoundFontStream& stream, void* destination, juce::uint32 byteCount)
{
    return stream.read (stream.user, destination, byteCount) == (int) byteCount;
}

bool SoundFontChunk::read (SoundFontStream& stream, SoundFontChunk* parent)
{
    if (parent != nullptr && parent->size < 8)
        return false;

    juce::uint8 header[8];

    if (! readSoundFontBytes (stream, header, 8))
        return false;

    std::memcpy (id, header, 4);
    size = juce::ByteOrder::littleEndianInt (header + 4);

    if (! isIdCharacter (id[0]))
        return false;

    if (parent != nullptr)
    {
        // Added in 64 bits, since a size near 4 GiB would wrap to a small number. A parent with
        // 100 bytes left and a child of 20 keeps 72.
        if ((juce::uint64) size + 8 > parent->size)
            return false;

        parent->size -= size + 8;
    }

    const auto isRiff = hasId ("RIFF");

    if (isRiff || hasId ("LIST"))
    {
        // A nested RIFF ends the parent; a list too short for its form type is not a list.
        if ((isRiff && parent != nullptr) || size < 4)
            return false;

        if (! readSoundFontBytes (stream, id, 4))
            return false;

        // The form type counts as part of the list, so size now covers only the chunks after it.
        size -= 4;
        return isIdCharacter (id[0]);
    }

    return true;
}

} // namespace qx

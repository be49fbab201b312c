/*
 * Serves a block of memory through the stream's two callbacks, which share one read position that
 * only moves forward.
 */
#include "core/soundfont/SoundFontMemoryStream.h"

namespace qx
{

SoundFontMemoryStream::SoundFontMemoryStream (const void* d, size_t s)
    : data (static_cast<const juce::uint8*> (d)), size (s)
{
    stream.user = this;
    stream.read = readBytes;
    stream.skip = skipBytes;
}

int SoundFontMemoryStream::readBytes (void* user, void* destination, unsigned int byteCount)
{
    auto& self = *static_cast<SoundFontMemoryStream*> (user);
    const auto count = juce::jmin ((size_t) byteCount, self.size - self.position);

    if (count > 0)
        std::memcpy (destination, self.data + self.position, count);

    self.position += count;
    return (int) count;
}

bool SoundFontMemoryStream::skipBytes (void* user, unsigned int byteCount)
{
    auto& self = *static_cast<SoundFontMemoryStream*> (user);

    // Compared with what remains, since position never exceeds size and the subtraction cannot
    // wrap. A refused skip leaves the position where it was.
    if (byteCount > self.size - self.position)
        return false;

    self.position += byteCount;
    return true;
}

} // namespace qx

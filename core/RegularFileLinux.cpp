/*
 * Opens a path without blocking, inspects the descriptor it got, and wraps it in a stream only if
 * it is a regular file. The descriptor belongs to openRegularFile until the stream is built, so
 * each refusal after the open closes it by hand; from then on the stream's destructor does.
 */
#include "core/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx
{

namespace
{
class DescriptorInputStream final : public juce::InputStream
{
public:
    DescriptorInputStream (int fd, juce::int64 size) : descriptor (fd), length (size) {}
    ~DescriptorInputStream() override { ::close (descriptor); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // position follows the descriptor's own offset, so it changes only once the seek has
        // succeeded.
        if (newPosition < 0 || ::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
            return false;

        position = newPosition;
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        // With length 100 and position 90, a request for 64 bytes becomes 10. A seek past the end
        // is allowed and makes the remainder negative, which the limit turns into 0.
        const auto wanted = (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, maxBytes), length - position);

        for (;;)
        {
            const auto got = ::read (descriptor, destination, wanted);

            // A signal arrived before a byte was read, so the same read is tried again.
            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                return 0;

            position += got;
            return (int) got;
        }
    }

private:
    const int descriptor;
    const juce::int64 length;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (DescriptorInputStream)
};
} // namespace

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return {};

    // Not blocking, so a FIFO without a writer opens at once and is then refused.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return {};

    struct stat info {};

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return {};
    }

    // A regular file never blocks, but reads are plain blocking reads from here on.
    const auto flags = ::fcntl (fd, F_GETFL);

    // Clears only the non-blocking bit and keeps the other status flags.
    if (flags < 0 || ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
    {
        ::close (fd);
        return {};
    }

    return std::make_unique<DescriptorInputStream> (fd, (juce::int64) info.st_size);
}

} // namespace qx

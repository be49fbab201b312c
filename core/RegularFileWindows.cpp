/*
 * Opens a path, checks through the handle that it is a file on disk and not a folder, and wraps it
 * in a stream that reads no further than the size found then. The handle passes to the stream,
 * whose destructor closes it; a refusal before that closes it here.
 */
#include "core/RegularFile.h"

#include <windows.h>

namespace qx
{

namespace
{
class HandleInputStream final : public juce::InputStream
{
public:
    HandleInputStream (HANDLE h, juce::int64 size) : handle (h), length (size) {}
    ~HandleInputStream() override { CloseHandle (handle); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        LARGE_INTEGER to;
        to.QuadPart = newPosition;

        // position changes only after the file pointer has moved, so the two stay in step.
        if (newPosition < 0 || ! SetFilePointerEx (handle, to, nullptr, FILE_BEGIN))
            return false;

        position = newPosition;
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        // The result lies between 0 and maxBytes, so it fits a DWORD. A position past the end
        // gives a negative remainder, which becomes 0.
        const auto wanted = (DWORD) juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, maxBytes), length - position);
        DWORD got = 0;

        if (wanted == 0 || ! ReadFile (handle, destination, wanted, &got, nullptr))
            return 0;

        position += got;
        return (int) got;
    }

private:
    const HANDLE handle;
    const juce::int64 length;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (HandleInputStream)
};
} // namespace

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return {};

    // Others may go on reading and writing the file, but without FILE_SHARE_DELETE they cannot
    // delete or rename it while the stream is open.
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return {};

    // Only a file on a disk: no pipe, console or device, and no folder.
    BY_HANDLE_FILE_INFORMATION info {};

    if (GetFileType (handle) != FILE_TYPE_DISK || ! GetFileInformationByHandle (handle, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        CloseHandle (handle);
        return {};
    }

    // The size comes in two 32-bit halves: high 1 and low 2 make 4294967298.
    const auto size = ((juce::int64) info.nFileSizeHigh << 32) | (juce::int64) info.nFileSizeLow;
    return std::make_unique<HandleInputStream> (handle, size);
}

} // namespace qx

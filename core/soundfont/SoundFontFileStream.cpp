/*
 * Connects the SoundFontStream callbacks to a C file handle; openedOk must be checked before the
 * stream is used, since user is null when opening failed.
 */
#include "core/soundfont/SoundFontFileStream.h"

namespace qx
{

namespace
{
int readFile (void* user, void* destination, unsigned int byteCount)
{
    // At the end of the file this returns fewer bytes than asked, which readSoundFontBytes treats
    // as failure.
    return (int) std::fread (destination, 1, byteCount, static_cast<std::FILE*> (user));
}

bool skipFile (void* user, unsigned int byteCount)
{
    return fseeko (static_cast<std::FILE*> (user), (off_t) byteCount, SEEK_CUR) == 0;
}
} // namespace

SoundFontFileStream::SoundFontFileStream (const juce::File& file)
{
   #if JUCE_WINDOWS
    handle = _wfopen (file.getFullPathName().toWideCharPointer(), L"rb");
   #else
    handle = std::fopen (file.getFullPathName().toRawUTF8(), "rb");
   #endif

    stream.user = handle;
    stream.read = readFile;
    stream.skip = skipFile;
}

SoundFontFileStream::~SoundFontFileStream()
{
    if (handle != nullptr)
        std::fclose (handle);
}

} // namespace qx

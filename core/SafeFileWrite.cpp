/*
 * Writes the bytes to a temporary sibling, checks them there and then moves that file over the
 * target. Both other overloads end in the first function, so its checks hold for them too.
 */
#include "core/SafeFileWrite.h"

namespace qx
{

bool writeFileSafely (const juce::File& target, const void* data, size_t size)
{
    // Null data is accepted with size 0, which writes an empty file.
    if (target == juce::File() || target.isDirectory() || (data == nullptr && size > 0))
        return false;

    // Its destructor deletes the temporary file on each early return below.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto& file = temporary.getFile();

    {
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! out.truncate().wasOk())
            return false;

        if (size > 0 && ! out.write (data, size))
            return false;

        // Bytes may still sit in the stream's buffer, so the status tells of a failure only after
        // the flush.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A write cut short by a size limit reports no error: only the file's length shows it.
    if (file.getSize() != (juce::int64) size)
        return false;

    return file.replaceFileIn (target);
}

bool writeFileSafely (const juce::File& target, const juce::MemoryBlock& bytes)
{
    return writeFileSafely (target, bytes.getData(), bytes.getSize());
}

bool writeTextFileSafely (const juce::File& target, const juce::String& text, const char* lineEnding)
{
    juce::MemoryOutputStream bytes;

    if (! bytes.writeText (text, false, false, lineEnding))
        return false;

    return writeFileSafely (target, bytes.getData(), bytes.getDataSize());
}

} // namespace qx

#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** Replaces a file with these bytes through a temporary file beside it. The old file is replaced
    only once every byte was written, flushed to the disk and read back at its full size, so a
    failed write (a full disk, a size limit) leaves it exactly as it was. The folder must exist.
    True when the file now holds the bytes. */
bool writeFileSafely (const juce::File& target, const void* data, size_t size);

bool writeFileSafely (const juce::File& target, const juce::MemoryBlock& bytes);

/** The same for a text, written as UTF-8 without byte-order mark; with a line ending ("\n" or
    "\r\n") every line break is written with it, as JUCE's text writers do. */
bool writeTextFileSafely (const juce::File& target, const juce::String& text, const char* lineEnding = nullptr);

} // namespace qx

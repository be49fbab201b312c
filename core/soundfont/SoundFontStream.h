#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** Where the SoundFont reader takes its bytes from: an opaque user pointer and two operations.
    The file and memory sources fill one in; the reader only reads forward. */
struct SoundFontStream
{
    void* user = nullptr;

    /** Reads up to byteCount bytes into destination; returns how many were read. */
    int (*read) (void* user, void* destination, unsigned int byteCount) = nullptr;

    /** Moves forward by byteCount bytes; false when that is not possible. */
    bool (*skip) (void* user, unsigned int byteCount) = nullptr;
};

} // namespace qx

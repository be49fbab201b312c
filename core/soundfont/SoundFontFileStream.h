#pragma once

#include "core/soundfont/SoundFontStream.h"

#include <cstdio>

namespace qx
{

/** A SoundFont source over a file, read with buffered standard file input and skipped by
    seeking forward. Owns the open file until destroyed. */
class SoundFontFileStream
{
public:
    explicit SoundFontFileStream (const juce::File& file);
    ~SoundFontFileStream();

    bool openedOk() const { return handle != nullptr; }
    SoundFontStream& getStream() { return stream; }

private:
    std::FILE* handle = nullptr;
    SoundFontStream stream;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundFontFileStream)
};

} // namespace qx

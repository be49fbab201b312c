#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** Text from outside bytes (a file, a host's state blob, a network answer). JUCE's strings step
    over a multi-byte character by its lead byte alone, so a String made from broken UTF-8 can
    read past its own end; here every byte that does not start a well-formed sequence becomes
    U+FFFD instead. The text ends at the first zero byte, as JUCE's strings do. */
juce::String textFromUtf8 (const void* data, size_t size);

/** True when every multi-byte sequence of the text is complete. */
bool isValidUtf8 (const juce::String& text);

} // namespace qx

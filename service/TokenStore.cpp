#include "service/TokenStore.h"

namespace qx
{

juce::String tokenTargetName (const juce::String& prefix)
{
    return prefix + "/jwt";
}

juce::String tokenFromStoredBytes (const char* bytes, size_t size)
{
    if (bytes == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return {};

    // Checked first: decoding a cut-off sequence would read past the end of the stored bytes.
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return {};

    return juce::String::fromUTF8 (bytes, (int) size);
}

} // namespace qx

/*
 * Builds a String from raw bytes by decoding one character at a time, putting U+FFFD where
 * decoding fails, and checks the bytes of an existing String without changing them.
 */
#include "core/Utf8Text.h"

namespace qx
{

namespace
{
/** The length of the well-formed sequence at the start, and its character; 0 when malformed. */
int decodeOne (const juce::uint8* bytes, size_t available, juce::juce_wchar& character)
{
    const auto lead = bytes[0];
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;

    if (length == 0 || (size_t) length > available)
        return 0;

    // The mask drops the length bits of the lead byte: E2 82 AC starts as 2 and ends as 0x20AC.
    auto c = (juce::juce_wchar) (length == 1 ? lead : lead & (0x7f >> length));

    for (int i = 1; i < length; ++i)
    {
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;

        c = (c << 6) | (juce::juce_wchar) (bytes[i] & 0x3f);
    }

    constexpr juce::juce_wchar shortest[] = { 0, 0, 0x80, 0x800, 0x10000 };

    // Refuses overlong forms (C0 80 gives 0, below 0x80), surrogates and values past U+10FFFF.
    if (c < shortest[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return 0;

    character = c;
    return length;
}
} // namespace

juce::String textFromUtf8 (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    juce::MemoryOutputStream out (size + 16);

    for (size_t i = 0; i < size;)
    {
        juce::juce_wchar c = 0;
        const auto length = decodeOne (bytes + i, size - i, c);

        if (length == 0)
        {
            out.appendUTF8Char (0xfffd);
            // Stepping one byte keeps a good character that follows a broken lead: E2 41 gives
            // U+FFFD, then A.
            ++i;
            continue;
        }

        if (c == 0)
            break;

        out.appendUTF8Char (c);
        i += (size_t) length;
    }

    return out.toUTF8();
}

bool isValidUtf8 (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    return juce::CharPointer_UTF8::isValidString (raw, (int) std::strlen (raw));
}

} // namespace qx

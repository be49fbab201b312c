#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** Character tests and case folding that never depend on the process locale (a host may set
    one): links, version texts and addresses are compared in ASCII only. */
inline bool isAsciiWhitespace (juce::juce_wchar c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool isAsciiDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

inline bool isAsciiAlphanumeric (juce::juce_wchar c)
{
    return isAsciiDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/** Non-empty, and only ASCII letters, digits, "-" and "_": the identifiers the service hands out
    (video ids, conversion ids), which may name files and paths. */
inline bool isAsciiIdentifier (const juce::String& text)
{
    if (text.isEmpty())
        return false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (! (isAsciiAlphanumeric (c) || c == '-' || c == '_'))
            return false;
    }

    return true;
}

inline juce::String toAsciiLowerCase (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        result += (c >= 'A' && c <= 'Z') ? (juce::juce_wchar) (c + ('a' - 'A')) : c;
    }

    return result;
}

inline juce::String trimAsciiWhitespace (const juce::String& text)
{
    auto start = text.getCharPointer();

    while (isAsciiWhitespace (*start))
        ++start;

    auto end = start.findTerminatingNull();

    while (end > start)
    {
        auto previous = end;
        --previous;

        if (! isAsciiWhitespace (*previous))
            break;

        end = previous;
    }

    return juce::String (start, end);
}

} // namespace qx

#include "core/Json.h"
#include "core/Utf8Text.h"

#include <cmath>
#include <limits>

namespace qx
{

bool isWithinParserLimits (const juce::String& text)
{
    int depth = 0;
    int digits = 0;            // the length of the run of digits being read
    int exponentDigits = 0;    // its digits from the first that is not zero, when it is an exponent
    bool integerPart = false;  // whether that run is a number's integer part, which JUCE sums in 64 bits
    bool exponent = false;     // whether it is an exponent, which JUCE sums in an int
    juce::juce_wchar quote = 0; // the quote that opened the string being read, 0 outside strings
    juce::juce_wchar previous = 0, beforePrevious = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (c == '\\')
            {
                // The parser takes the next character as part of the escape, whatever it is.
                if (p.isEmpty())
                    return true;

                ++p;
            }
            else if (c == quote)
            {
                quote = 0;
            }
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maximumJsonDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            // Never below zero: a stray closing bracket must not make room for more opening ones.
            depth = std::max (0, depth - 1);
        }
        else if (c == '-' && previous != 'e' && previous != 'E')
        {
            // After a minus the parser takes whatever character follows (white space aside) as
            // the first digit of a number: a quote there would open no string.
            if (! p.findEndOfWhitespace().isDigit())
                return false;
        }

        if (quote == 0 && c >= '0' && c <= '9')
        {
            if (digits++ == 0)
            {
                exponent = previous == 'e' || previous == 'E'
                        || ((previous == '+' || previous == '-') && (beforePrevious == 'e' || beforePrevious == 'E'));
                integerPart = ! exponent && previous != '.';
                exponentDigits = 0;
            }

            if (integerPart && digits > maximumJsonIntegerDigits)
                return false;

            // The parser skips an exponent's leading zeros.
            if (exponent && (c != '0' || exponentDigits > 0) && ++exponentDigits > maximumJsonExponentDigits)
                return false;
        }
        else
        {
            digits = 0;
        }

        beforePrevious = previous;
        previous = c;
    }

    return true;
}

juce::String joinSurrogateEscapes (const juce::String& text)
{
    if (! text.contains ("\\u"))
        return text;

    const auto hexAt = [] (juce::String::CharPointerType p, int& value)
    {
        value = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());

            if (digit < 0)
                return false;

            value = (value << 4) | digit;
        }

        return true;
    };

    const auto isHigh = [] (int v) { return v >= 0xd800 && v <= 0xdbff; };
    const auto isLow = [] (int v) { return v >= 0xdc00 && v <= 0xdfff; };

    juce::MemoryOutputStream out ((size_t) text.getNumBytesAsUTF8());
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote == 0)
        {
            if (c == '"' || c == '\'')
                quote = c;

            out.appendUTF8Char (c);
            continue;
        }

        if (c == quote)
        {
            quote = 0;
            out.appendUTF8Char (c);
            continue;
        }

        if (c != '\\' || p.isEmpty())
        {
            out.appendUTF8Char (c);
            continue;
        }

        const auto escaped = p.getAndAdvance();
        int first = 0, second = 0;

        if (escaped == 'u' && hexAt (p, first) && (isHigh (first) || isLow (first)))
        {
            p += 4;
            auto after = p;

            // A pair is one character; half of one is no character at all.
            if (isHigh (first) && after.getAndAdvance() == '\\' && after.getAndAdvance() == 'u' && hexAt (after, second) && isLow (second))
            {
                out.appendUTF8Char ((juce::juce_wchar) (0x10000 + ((first - 0xd800) << 10) + (second - 0xdc00)));
                p += 6;
            }
            else
            {
                out.appendUTF8Char ((juce::juce_wchar) 0xfffd);
            }

            continue;
        }

        out.appendUTF8Char (c);
        out.appendUTF8Char (escaped);
    }

    return out.toUTF8();
}

juce::var parseJson (const juce::String& text)
{
    if (text.isEmpty() || text.getNumBytesAsUTF8() > maximumJsonBytes || ! isValidUtf8 (text)
        || ! isWithinParserLimits (text))
        return {};

    return juce::JSON::parse (joinSurrogateEscapes (text));
}

juce::var jsonMember (const juce::var& object, const char* name)
{
    if (! isJsonObject (object))
        return {};

    return object.getProperty (name, {});
}

juce::String jsonText (const juce::var& value)
{
    if (value.isString())
        return value.toString();

    if (value.isBool())
        return (bool) value ? "true" : "false";

    if (value.isInt() || value.isInt64())
        return juce::String ((juce::int64) value);

    if (value.isDouble())
        return value.toString();

    return {};
}

juce::String jsonText (const juce::var& object, const char* name)
{
    return jsonText (jsonMember (object, name));
}

juce::int32 jsonWholeSeconds (const juce::var& value)
{
    // JUCE reads a text's number as its parser reads one, so it overflows on the same texts.
    const auto text = value.isString() ? value.toString().trim() : juce::String();
    const auto seconds = value.isString() ? (isWithinParserLimits (text) ? text.getDoubleValue() : 0.0)
                       : (value.isInt() || value.isInt64() || value.isDouble()) ? (double) value
                                                                               : 0.0;

    if (! std::isfinite (seconds))
        return 0;

    return (juce::int32) std::trunc (juce::jlimit ((double) std::numeric_limits<juce::int32>::min(),
                                                   (double) std::numeric_limits<juce::int32>::max(),
                                                   seconds));
}

} // namespace qx

#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** True only for a JSON object: JUCE's var::isObject also holds for arrays. */
inline bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

/** The largest JSON text parseJson reads, in UTF-8 bytes. */
constexpr size_t maximumJsonBytes = 8 * 1024 * 1024;

/** The deepest nesting of arrays and objects parseJson accepts. */
constexpr int maximumJsonDepth = 256;

/** The most digits in the integer part of a number that JUCE's parser sums without overflow. */
constexpr int maximumJsonIntegerDigits = 18;

/** The most digits, leading zeros aside, in a number's exponent that JUCE's parser sums in an int
    without overflow, with the few the integer part's extra digits add. */
constexpr int maximumJsonExponentDigits = 9;

/** False when JUCE's parser would recurse deeper than maximumJsonDepth on this text, or overflow
    while summing a number's digits or its exponent's. The scan reads strings as the parser does
    (both quote kinds, backslash escapes), so brackets inside a string never count and brackets
    after a quote that the parser would not take as the start of a string never hide. */
bool isWithinParserLimits (const juce::String& text);

/** The text with every escaped UTF-16 surrogate pair inside a string ("\ud83c\udfb9") written as
    the one character it stands for, and every lone escaped surrogate as U+FFFD: JUCE's parser
    takes each half as a character of its own, which is no character and no valid UTF-8. */
juce::String joinSurrogateEscapes (const juce::String& text);

/** The one way outside JSON text is read: JUCE's parser recurses once per nesting level with no
    limit, so a text that is too large, nested too deeply, holds an integer too long or broken
    UTF-8 is refused (a void var, as for any text that is not JSON) before the parser sees it. */
juce::var parseJson (const juce::String& text);

/** A member of a JSON object; void for a missing member or when the value is not an object. */
juce::var jsonMember (const juce::var& object, const char* name);

/** A value read where a text is wanted: strings as they are, numbers and booleans in their
    plain form, anything else (missing, null, objects, arrays) empty. */
juce::String jsonText (const juce::var& value);
juce::String jsonText (const juce::var& object, const char* name);

/** A number, or a text holding one, truncated to whole seconds within the range of int32; 0 for
    anything else, NaN and infinities included. */
juce::int32 jsonWholeSeconds (const juce::var& value);

} // namespace qx

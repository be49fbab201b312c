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

/** True when JUCE's parser would recurse deeper than maximumJsonDepth on this text. The scan reads
    strings as the parser does (both quote kinds, backslash escapes, and the character after a
    minus taken as a digit), so brackets inside a string never count and brackets after a quote
    that the parser does not read as the start of a string never hide. */
bool jsonNestsTooDeeply (const juce::String& text);

/** The one way outside JSON text is read: JUCE's parser recurses once per nesting level with no
    limit, so a text that is too large or nested too deeply is refused (a void var, as for any
    text that is not JSON) before it can overflow the stack. */
juce::var parseJson (const juce::String& text);

} // namespace qx

/*
 * Turns the text of an os-release file into one name for the distribution. Each assignment line
 * goes through unquoted into a table, from which the name is picked.
 */
#include "editor/SystemVersion.h"

namespace qx
{

namespace
{
juce::String unquoted (juce::String value)
{
    value = value.trim();

    // The quotes go only when both ends carry the same one; a single quote character alone is
    // kept.
    if (value.length() >= 2 && (value.startsWithChar ('"') || value.startsWithChar ('\'')) && value.getLastCharacter() == value[0])
        value = value.substring (1, value.length() - 1);

    // Inside double quotes the file may escape \, ", $ and `.
    juce::String plain;

    for (auto p = value.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();

        if (c == '\\' && ! p.isEmpty())
            c = p.getAndAdvance();

        plain << juce::String::charToString (c);
    }

    return plain;
}
} // namespace

juce::String distributionFromOsRelease (const juce::String& osRelease)
{
    juce::StringPairArray values;
    juce::StringArray lines;
    lines.addLines (osRelease);

    for (const auto& line : lines)
    {
        const auto trimmed = line.trim();

        if (trimmed.startsWithChar ('#') || ! trimmed.containsChar ('='))
            continue;

        // The cut is at the first =, so a value may contain more of them. A repeated key keeps its
        // last value.
        values.set (trimmed.upToFirstOccurrenceOf ("=", false, false).trim(), unquoted (trimmed.fromFirstOccurrenceOf ("=", false, false)));
    }

    const auto pretty = values.getValue ("PRETTY_NAME", {});

    if (pretty.isNotEmpty())
        return pretty;

    // The trim removes the joining space when one of the two is absent.
    return (values.getValue ("NAME", {}) + " " + values.getValue ("VERSION_ID", {})).trim();
}

} // namespace qx

/*
 * Remembers the log's size in bytes at construction and reads the file afresh on each query,
 * returning what lies beyond that point. The filters build on lines(), so they also see text
 * without time stamps.
 */
#include "support/LogCapture.h"

#include "core/Log.h"

namespace qx::test
{

LogCapture::LogCapture()
    : start (logFilePath().getSize())
{
}

juce::StringArray LogCapture::lines() const
{
    const auto file = logFilePath();
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);

    // A rotation since the capture began leaves only the new file's lines.
    const auto from = (juce::int64) bytes.getSize() >= start ? start : 0;
    // With a start of 500, a log of 800 bytes gives its last 300; one of 120 bytes is read from 0.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + from, (int) ((juce::int64) bytes.getSize() - from));

    juce::StringArray result;

    // Everything up to the first space is dropped as the time stamp, so a line without a space
    // comes back empty.
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.isNotEmpty())
            result.add (line.fromFirstOccurrenceOf (" ", false, false));

    return result;
}

juce::StringArray LogCapture::linesStartingWith (const juce::String& prefix) const
{
    juce::StringArray result;

    for (const auto& line : lines())
        if (line.startsWith (prefix))
            result.add (line);

    return result;
}

bool LogCapture::contains (const juce::String& line) const
{
    // Matches a whole line, not a part of one.
    return lines().contains (line);
}

} // namespace qx::test

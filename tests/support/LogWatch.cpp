/*
 * Reads the process log, either whole or from the byte size it had when a watch was made.
 */
#include "support/LogWatch.h"

#include "core/Log.h"

namespace qx::test
{

juce::String logText()
{
    return qx::logFilePath().loadFileAsString();
}

LogWatch::LogWatch()
    : start (qx::logFilePath().getSize())
{
}

juce::String LogWatch::text() const
{
    juce::MemoryBlock bytes;
    qx::logFilePath().loadFileAsData (bytes);

    // A file shorter than the starting size has been replaced since, so all of it counts as new.
    if ((juce::int64) bytes.getSize() < start)
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());

    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + start, (int) ((juce::int64) bytes.getSize() - start));
}

} // namespace qx::test

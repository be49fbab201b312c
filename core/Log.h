#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** Appends one time-stamped line to the process-wide log file, rotating it first when the line
    would take it past the size limit. Safe from any thread except the audio thread. */
void logLine (const juce::String& message);

/** The current log file: "Orvanel/logs/orvanel.log" in the user's application-data folder. */
juce::File logFilePath();

/** Moves the current log to "orvanel.log.1" and starts an empty one. Used by logLine with the
    lock held. */
void rotateLogFile();

/** Replaces line breaks and other control characters of outside text (the service's messages
    and codes) so that a log line stays one line. */
juce::String sanitiseForLog (const juce::String& text);

//==============================================================================
/** A rotating log file: one lock serialises the size check, the rotation and the append of each
    line. The process-wide log is one of these; tests make their own with a small folder. */
class LogFile
{
public:
    static constexpr juce::int64 defaultSizeLimit = 524288;

    LogFile (juce::File file, juce::int64 sizeLimit = defaultSizeLimit);

    void append (const juce::String& message);
    void rotate();

    juce::File getFile() const { return file; }
    juce::File getRotatedFile() const;

private:
    void appendLine (const juce::String& line);
    void rotateLocked();

    const juce::File file;
    const juce::int64 sizeLimit;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogFile)
};

} // namespace qx

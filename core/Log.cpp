/*
 * Appends time-stamped lines to a file and moves it aside, as a single older copy, before it would
 * outgrow its limit. logLine and rotateLogFile share one log object, made on first use. Its lock
 * covers the size check, the rotation and the write together.
 */
#include "core/Log.h"
#include "core/AppDataFolder.h"

namespace qx
{

LogFile::LogFile (juce::File f, juce::int64 limit)
    : file (std::move (f)), sizeLimit (limit)
{
    file.getParentDirectory().createDirectory();
}

juce::File LogFile::getRotatedFile() const
{
    return file.getSiblingFile (file.getFileName() + ".1");
}

void LogFile::append (const juce::String& message)
{
    // Stamped before the lock: concurrent writers may land a few milliseconds out of order.
    const auto text = juce::Time::getCurrentTime().toISO8601 (true) + " " + message;
    appendLine (text + "\r\n");
}

void LogFile::appendLine (const juce::String& line)
{
    const juce::ScopedLock sl (lock);

    const auto lineBytes = (juce::int64) line.getNumBytesAsUTF8();
    const auto size = file.getSize();

    // The limit may be reached but not passed: at 524288, a file of 524200 bytes rotates for a
    // line of 100 bytes but not for one of 88. An empty file takes a line of any length.
    if (size > 0 && size + lineBytes > sizeLimit)
        rotateLocked();

    // JUCE opens the stream at the end of an existing file, so this appends.
    juce::FileOutputStream out (file, 16384);

    if (out.openedOk())
        out.write (line.toRawUTF8(), (size_t) lineBytes);
}

void LogFile::rotate()
{
    const juce::ScopedLock sl (lock);
    rotateLocked();
}

void LogFile::rotateLocked()
{
    const auto rotated = getRotatedFile();
    rotated.deleteFile();
    file.moveFileTo (rotated);
    file.create();
}

//==============================================================================
juce::File logFilePath()
{
    return applicationDataFolder().getChildFile ("Orvanel/logs/orvanel.log");
}

static LogFile& processLog()
{
    static LogFile log (logFilePath());
    return log;
}

void logLine (const juce::String& message)
{
    processLog().append (message);
}

void rotateLogFile()
{
    processLog().rotate();
}

// Each control character becomes one space, so a CR LF pair leaves two.
juce::String sanitiseForLog (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        result += (c < 0x20 || c == 0x7f) ? juce::juce_wchar (' ') : c;
    }

    return result;
}

} // namespace qx

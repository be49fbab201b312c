/*
 * Checks the log file by writing real lines into a temporary folder and reading the bytes back.
 * The fixture keeps the log one folder below the temporary one, can fill it to an exact size and
 * works out how long a line must come out, so that the rotation test can sit one byte either side
 * of a limit. Two tests outside the fixture cover the process-wide log and the cleaning of text
 * for it.
 */
#include <gtest/gtest.h>

#include "core/Log.h"

#include <thread>

namespace
{
struct LogFileTest : ::testing::Test
{
    juce::TemporaryFile folder;
    juce::File file;

    void SetUp() override
    {
        folder.getFile().createDirectory();
        // The logs folder is not created here, so a test that appends straight away also shows
        // that the writer makes the parent folder.
        file = folder.getFile().getChildFile ("logs/orvanel.log");
    }

    void TearDown() override { folder.getFile().deleteRecursively(); }

    void fillTo (juce::int64 size) const
    {
        file.getParentDirectory().createDirectory();
        juce::MemoryBlock bytes ((size_t) size);
        bytes.fillWith ('x');
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Adds up stamp, blank, message and CRLF in UTF-8 bytes. The stamp has 24 bytes with Z and 29
    // with an offset, so "app: x" takes 24 + 1 + 6 + 2 = 33 bytes, or 38.
    static juce::int64 lineBytes (const juce::String& message)
    {
        return (juce::int64) juce::Time::getCurrentTime().toISO8601 (true).getNumBytesAsUTF8() + 1
             + (juce::int64) message.getNumBytesAsUTF8() + 2;
    }
};
} // namespace

TEST_F (LogFileTest, WritesOneTimeStampedLine)
{
    qx::LogFile log (file);
    log.append ("app: hello");

    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.endsWith (" app: hello\r\n"));

    // 2026-03-05T14:07:09.042+01:00 or ...Z
    const auto stamp = text.upToFirstOccurrenceOf (" ", false, false);
    EXPECT_EQ (stamp[4], '-');
    EXPECT_EQ (stamp[10], 'T');
    EXPECT_EQ (stamp[19], '.');
    EXPECT_TRUE (stamp.endsWithChar ('Z') || stamp.length() == 29) << stamp;
    EXPECT_LT (std::abs (juce::Time::fromISO8601 (stamp).toMilliseconds() - juce::Time::currentTimeMillis()), 60000);
}

TEST_F (LogFileTest, RotatesExactlyAtTheLimit)
{
    const juce::String message ("app: x");
    const auto line = lineBytes (message);
    const juce::int64 limit = 4096;

    struct Case { juce::int64 existing; bool rotates; };

    // With a 33-byte line, 4063 existing bytes give exactly 4096 and stay, while 4064 would give
    // 4097 and so rotate first.
    for (const auto c : { Case { limit - line, false }, Case { limit - line + 1, true }, Case { 1, false } })
    {
        SCOPED_TRACE (c.existing);
        // A rotated file left by the second case would make the third look as if it had rotated.
        file.getSiblingFile ("orvanel.log.1").deleteFile();
        fillTo (c.existing);

        qx::LogFile log (file, limit);
        log.append (message);

        const auto rotated = file.getSiblingFile ("orvanel.log.1");
        EXPECT_EQ (rotated.existsAsFile(), c.rotates);

        if (c.rotates)
        {
            EXPECT_EQ (rotated.getSize(), c.existing);
            EXPECT_EQ (file.getSize(), line);
        }
        else
        {
            EXPECT_EQ (file.getSize(), c.existing + line);
        }
    }
}

TEST_F (LogFileTest, TheNineByteCaseAtTheRealLimit)
{
    // No limit is passed below, so the default applies: these bytes plus a line of at least 28
    // have to exceed it.
    fillTo (524280);
    qx::LogFile log (file);
    log.append ("a"); // a stamp, a blank, one character and CRLF: well over 8 bytes

    EXPECT_EQ (file.getSiblingFile ("orvanel.log.1").getSize(), 524280);
    EXPECT_TRUE (file.loadFileAsString().endsWith (" a\r\n"));
}

TEST_F (LogFileTest, KeepsOnlyOneOldFile)
{
    qx::LogFile log (file, 64);

    for (int i = 0; i < 5; ++i)
        log.append ("app: line " + juce::String (i));

    EXPECT_TRUE (file.getSiblingFile ("orvanel.log.1").existsAsFile());
    EXPECT_FALSE (file.getSiblingFile ("orvanel.log.2").exists());
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_TRUE (file.loadFileAsString().contains ("app: line 4"));
    EXPECT_TRUE (file.getSiblingFile ("orvanel.log.1").loadFileAsString().contains ("app: line 3"));
}

TEST_F (LogFileTest, AnEmptyFileIsNeverRotated)
{
    qx::LogFile log (file, 16);
    log.append ("app: a line much longer than the sixteen byte limit");

    EXPECT_FALSE (file.getSiblingFile ("orvanel.log.1").exists());
    EXPECT_GT (file.getSize(), 16);
}

TEST_F (LogFileTest, CountsNonAsciiAsUtf8Bytes)
{
    // The dash takes three bytes and the accented letter two, so counting characters would come
    // out three short.
    const auto message = juce::String::fromUTF8 ("session: MIDI ready \xe2\x80\x94 drag it into your DAW \xc3\xa9");
    qx::LogFile log (file);
    log.append (message);

    EXPECT_EQ (file.getSize(), lineBytes (message));
    EXPECT_TRUE (file.loadFileAsString().contains (message));
}

TEST_F (LogFileTest, ConcurrentWritersProduceWholeLines)
{
    // The 1600 lines of at most 95 bytes come to about 152,000, far below this limit, so no
    // rotation can take lines out of the file that is counted.
    qx::LogFile log (file, 1 << 20);
    constexpr int threads = 8, linesEach = 200;

    std::vector<std::thread> writers;

    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([&log, t] {
            for (int i = 0; i < linesEach; ++i)
                log.append ("app: writer " + juce::String (t) + " line " + juce::String (i) + " " + juce::String::repeatedString ("z", 40));
        });

    for (auto& w : writers)
        w.join();

    juce::StringArray lines;
    lines.addTokens (file.loadFileAsString(), "\n", {});
    lines.removeEmptyStrings();

    ASSERT_EQ (lines.size(), threads * linesEach);

    for (const auto& line : lines)
    {
        ASSERT_TRUE (line.endsWith (juce::String::repeatedString ("z", 40) + "\r")) << line;
        ASSERT_EQ (line.indexOf ("app: writer"), line.lastIndexOf ("app: writer")) << line;
    }
}

TEST (Log, ProcessLogLivesUnderXdgConfigHome)
{
    // The private home sets XDG_CONFIG_HOME to a folder that is not ~/.config.
    const auto expected = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
                              .getChildFile ("Orvanel/logs/orvanel.log");
    EXPECT_EQ (qx::logFilePath(), expected);

    qx::logLine ("app: test line");
    EXPECT_TRUE (expected.loadFileAsString().contains ("app: test line\r\n"));
}

TEST (Log, SanitiseKeepsOneLine)
{
    // Each control character becomes one blank, so CR and LF leave two and the length stays the
    // same.
    EXPECT_EQ (qx::sanitiseForLog ("bad\r\ncode\tx\x7f"), "bad  code x ");
    EXPECT_EQ (qx::sanitiseForLog (juce::String::fromUTF8 ("caf\xc3\xa9")), juce::String::fromUTF8 ("caf\xc3\xa9"));
}

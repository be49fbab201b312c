/*
 * Checks that writeFileSafely and writeTextFileSafely either replace the whole target or leave the
 * old bytes as they were, with no temporary file beside it in either case. Each test works in a
 * new folder, so a count of 1 after a write means that the target is alone there. Failures are
 * forced with a limit on file size.
 */
#include <gtest/gtest.h>

#include "core/SafeFileWrite.h"
#include "support/FileSizeLimit.h"

namespace
{
struct SafeFileWriteTest : ::testing::Test
{
    // Supplies only an unused path; SetUp makes a folder there, and TearDown removes it with its
    // contents.
    juce::TemporaryFile folderHolder;
    juce::File folder;
    juce::File target;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        ASSERT_TRUE (folder.createDirectory());
        target = folder.getChildFile ("settings.json");
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::MemoryBlock bytesOf (const juce::File& file) const
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes));
        return bytes;
    }

    // Hidden files too: the temporary file is a hidden one.
    int filesInFolder() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories); }
};
} // namespace

TEST_F (SafeFileWriteTest, ReplacesTheFileWithEveryByte)
{
    ASSERT_TRUE (target.replaceWithText ("old text"));
    const juce::String text ("{\n  \"a\": 1\r\n}\n");

    // The text mixes both line endings. Each becomes one "\r\n", and the one that already was
    // "\r\n" does not get a second "\r".
    EXPECT_TRUE (qx::writeTextFileSafely (target, text, "\r\n"));
    EXPECT_EQ (bytesOf (target).toString(), "{\r\n  \"a\": 1\r\n}\r\n");

    juce::MemoryBlock data;
    // 100000 times 3 bytes gives 300000, with zeros and 0xff among them, so treating the data as
    // text would show.
    for (int i = 0; i < 100000; ++i)
        data.append ("\x01\x00\xff", 3);

    EXPECT_TRUE (qx::writeFileSafely (target, data));
    EXPECT_EQ (bytesOf (target), data);

    // An empty write leaves an empty file, not a missing one.
    EXPECT_TRUE (qx::writeFileSafely (target, nullptr, 0));
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);

    EXPECT_EQ (filesInFolder(), 1); // no temporary file left beside it
}

TEST_F (SafeFileWriteTest, AFailedWriteLeavesTheOldFileByteForByte)
{
    const juce::String old ("{\"hubUrl\":\"http://localhost:4000\",\"termsAccepted\":true}");
    ASSERT_TRUE (target.replaceWithText (old));
    const juce::String longer = old + juce::String::repeatedString (" ", 100000);

    // limit is the number of bytes the file may reach and size the number asked for. In each case
    // limit is below size, such as 99999 against 100000, so the write cannot be completed.
    struct Case
    {
        const char* what;
        long long limit;
        size_t size;
    };

    // Cut short inside the stream's buffer, at its first flush, and in a single large write.
    const Case cases[] = {
        { "a short text", 20, 100 },
        { "a text beyond the write buffer", 20, 50000 },
        { "nothing at all may be written", 0, 10 },
        { "cut just before the end", 99999, 100000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bool written = true;
        {
            // The limit ends with this block, so the checks below read and report without it.
            const qx::test::ScopedFileSizeLimit limit (c.limit);
            written = qx::writeFileSafely (target, longer.toRawUTF8(), c.size);
        }

        EXPECT_FALSE (written);
        EXPECT_EQ (bytesOf (target).toString(), old);
        EXPECT_EQ (filesInFolder(), 1);
    }
}

TEST_F (SafeFileWriteTest, RefusesAFolderOrAMissingFolder)
{
    const auto sub = folder.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory());
    // A folder in the target's place must be refused and kept, not replaced by a file.
    EXPECT_FALSE (qx::writeFileSafely (sub, "x", 1));
    EXPECT_TRUE (sub.isDirectory());

    // The parent folder is not created on demand: a path below a missing folder fails, as does a
    // File without a path.
    EXPECT_FALSE (qx::writeFileSafely (folder.getChildFile ("missing/file.json"), "x", 1));
    EXPECT_FALSE (qx::writeFileSafely (juce::File(), "x", 1));
}

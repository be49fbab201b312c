/*
 * Checks that privateTempFolderIn makes or reuses a folder named after the effective user, open to
 * its owner alone, and returns an empty File when something else stands in that place. The fixture
 * works out the expected path under its own base folder, so a test can put a link, a file or a
 * folder there before the call. privateTempFolder is checked only for its place and the start of
 * its name.
 */
#include <gtest/gtest.h>

#include "core/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct TempFolderTest : ::testing::Test
{
    juce::TemporaryFile base;
    juce::File expected;

    void SetUp() override
    {
        base.getFile().createDirectory();
        // For an effective user id of 1000 the name is "Quorvex-1000". It has to be put together
        // just as the tested code does it, or the refusal tests would plant their obstacles beside
        // the path that is used.
        expected = base.getFile().getChildFile ("Quorvex-" + juce::String ((juce::uint64) ::geteuid()));
    }

    void TearDown() override { base.getFile().deleteRecursively(); }

    static mode_t modeOf (const juce::File& f)
    {
        struct stat info {};
        ::lstat (f.getFullPathName().toRawUTF8(), &info);
        return info.st_mode;
    }
};
} // namespace

TEST_F (TempFolderTest, CreatesAnOwnerOnlyFolderOfThisUser)
{
    const auto folder = qx::privateTempFolderIn (base.getFile());

    EXPECT_EQ (folder, expected);
    EXPECT_TRUE (folder.isDirectory());
    // The mask drops the file type bits, which st_mode holds as well, and leaves the permissions.
    EXPECT_EQ (modeOf (folder) & 0777, 0700u);

    // The second call finds its own folder and keeps it.
    EXPECT_EQ (qx::privateTempFolderIn (base.getFile()), expected);
}

TEST_F (TempFolderTest, DefaultLivesInTheTemporaryFolder)
{
    const auto folder = qx::privateTempFolder();
    ASSERT_NE (folder, juce::File());
    EXPECT_EQ (folder.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_TRUE (folder.getFileName().startsWith ("Quorvex"));
}

TEST_F (TempFolderTest, RefusesWhatItCannotTrust)
{
    struct Case
    {
        const char* what;
        // place is the path the tested code will want to use; elsewhere is a real folder for links
        // to point to or into.
        std::function<void (const juce::File& place, const juce::File& elsewhere)> plant;
    };

    // The folder cases set their mode with chmod after creating the folder, because the mode a new
    // folder gets depends on the umask. 0750 shows that read access for the group is already too
    // much.
    const Case cases[] = {
        { "a symlink to another folder", [] (const juce::File& place, const juce::File& elsewhere)
          { ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), place.getFullPathName().toRawUTF8()), 0); } },
        { "a dangling symlink", [] (const juce::File& place, const juce::File& elsewhere)
          { ASSERT_EQ (::symlink (elsewhere.getChildFile ("missing").getFullPathName().toRawUTF8(), place.getFullPathName().toRawUTF8()), 0); } },
        { "a plain file", [] (const juce::File& place, const juce::File&)
          { ASSERT_TRUE (place.replaceWithText ("x")); } },
        { "a folder open to everyone", [] (const juce::File& place, const juce::File&)
          { ASSERT_TRUE (place.createDirectory()); ::chmod (place.getFullPathName().toRawUTF8(), 0777); } },
        { "a folder readable by the group", [] (const juce::File& place, const juce::File&)
          { ASSERT_TRUE (place.createDirectory()); ::chmod (place.getFullPathName().toRawUTF8(), 0750); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto elsewhere = base.getFile().getChildFile ("elsewhere");
        // Made anew for each case and set to 0700 by the next line, so a link to it is refused for
        // being a link and not for the mode of its target.
        elsewhere.createDirectory();
        ::chmod (elsewhere.getFullPathName().toRawUTF8(), 0700);

        c.plant (expected, elsewhere);
        // An empty File is the sign of refusal; the function does not fall back to another folder.
        EXPECT_EQ (qx::privateTempFolderIn (base.getFile()), juce::File());

        // What stood there is left alone, and nothing was made behind a link.
        EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

        ::unlink (expected.getFullPathName().toRawUTF8());
        // The unlink before this removes a link or a plain file but fails on a folder, which is
        // left to this call. The next case needs the name to be free.
        expected.deleteRecursively();
        elsewhere.deleteRecursively();
    }
}

TEST_F (TempFolderTest, RefusesAFolderOfAnotherUser)
{
    // Only root may give a folder to another user, so for other users the test is skipped and not
    // failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a folder's owner needs root";

    ASSERT_TRUE (expected.createDirectory());
    ::chmod (expected.getFullPathName().toRawUTF8(), 0700);
    // The mode is already 0700, so the owner is the only thing wrong. Root could use the folder in
    // spite of that, so the refusal has to come from comparing the owner and not from a failed
    // access.
    ASSERT_EQ (::chown (expected.getFullPathName().toRawUTF8(), 65534, 65534), 0);

    EXPECT_EQ (qx::privateTempFolderIn (base.getFile()), juce::File());
}

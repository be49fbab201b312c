/*
 * Checks which addresses count as browsable, that only those reach the opener, and that the real
 * launch hands xdg-open the address as a single argument. One fixture swaps the opener for a
 * recorder; the other leaves the opener alone and puts its own xdg-open script first on PATH,
 * which writes its arguments to a file the test then waits for. Both change state of the whole
 * process, the opener or PATH, and put it back in TearDown.
 */
#include <gtest/gtest.h>

#include "core/SystemBrowser.h"
#include "support/MessageLoop.h"

#include <cstdlib>

namespace
{
// The literals are joined at compile time, so QX_SERVICE_DOMAIN has to be defined as a quoted
// string.
const juce::String hub ("https://hub." QX_SERVICE_DOMAIN);

// Records every address that reaches the opener instead of opening it.
struct RecordingOpener : ::testing::Test
{
    void SetUp() override
    {
        qx::setBrowserOpener ([this] (const juce::String& address)
                              {
                                  opened.add (address);
                                  return true;
                              });
    }

    // The recorder keeps a pointer to this fixture, which is gone after the test, so it must not
    // stay installed.
    void TearDown() override { qx::setBrowserOpener ({}); }

    juce::StringArray opened;
};

// Puts a stand-in xdg-open first on PATH: a script that writes each of its arguments, ended by
// a zero byte, to a file beside it.
struct StandInXdgOpen : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        const auto script = folder.getChildFile ("xdg-open");
        // The script writes to record.tmp and renames it at the end, so a file called record is
        // complete as soon as it exists. The last arguments of replaceWithText matter as well: no
        // byte order mark may come before "#!", and the line ending must be "\n", since JUCE would
        // write "\r\n" by default and the interpreter's name would then end in "\r".
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"
                                             "dir=$(dirname \"$0\")\n"
                                             ": > \"$dir/record.tmp\"\n"
                                             "for argument in \"$@\"; do printf '%s\\0' \"$argument\" >> \"$dir/record.tmp\"; done\n"
                                             "mv \"$dir/record.tmp\" \"$dir/record\"\n",
                                             false,
                                             false,
                                             "\n"));
        ASSERT_TRUE (script.setExecutePermission (true));

        previousPath = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
        // The old PATH stays behind the folder because the script itself needs dirname and mv from
        // it.
        setenv ("PATH", (folder.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    void TearDown() override
    {
        setenv ("PATH", previousPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // The arguments xdg-open was started with, once it has written them.
    juce::StringArray recordedArguments()
    {
        const auto record = folder.getChildFile ("record");

        // A timeout is reported as a failure and gives an empty list; the test goes on from there
        // and has to check the size before it reads an argument.
        if (! qx::test::runMessageLoopUntil ([&] { return record.existsAsFile(); }, 10000))
        {
            ADD_FAILURE() << "xdg-open was not started";
            return {};
        }

        juce::MemoryBlock bytes;
        record.loadFileAsData (bytes);
        // Removed after reading, so that the next call waits for a new start of the script and
        // does not read the old record again.
        record.deleteFile();

        juce::StringArray arguments;
        const auto* data = static_cast<const char*> (bytes.getData());

        // Cuts the bytes at each zero. For "a", zero, "bc", zero, the zero at index 1 adds "a" and
        // moves start to 2, and the one at index 4 adds the 2 bytes from there, "bc". An empty
        // argument is kept as an empty string.
        for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
        {
            if (data[i] == 0)
            {
                arguments.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
                start = i + 1;
            }
        }

        return arguments;
    }

    // createTempFile only picks an unused path; the folder itself is made in SetUp.
    const juce::File folder = juce::File::createTempFile ("browser");
    juce::String previousPath;
};
} // namespace

TEST (SystemBrowser, OpensOnlyWebAddressesAndPlainHttpOnlyOnLoopback)
{
    const std::pair<juce::String, bool> cases[] {
        { hub + "/api/desktop-auth/page?rid=abc123", true },
        { hub + "/auth/signup", true },
        { "https://example.com", true },
        { "https://example.com/terms#section-2", true },
        { "HTTPS://Example.COM/Path", true },
        { "https://user@example.com:8443/x", true },
        { "  https://example.com/x \r\n", true },
        { "https://example.com/a?b=\"c\"&d='e';f=$(g)`h`|i", true },
        { "http://127.0.0.1:3000/api/desktop-auth/page?rid=1", true },
        { "http://localhost:8080/", true },
        { "HTTP://LOCALHOST/", true },
        { "http://127.1.2.3/", true },
        { "http://example.com/", false },
        { "http://" QX_SERVICE_DOMAIN "/", false },
        { "http://127.0.0.1.evil.example/", false },
        { "http://127.0.0.1@evil.example/", false },
        { "http://localhost@evil.example/", false },
        { "http://evil.example\\@127.0.0.1/", false },
        { "http://evil.example#@127.0.0.1", false },
        { "http://evil.example?@127.0.0.1", false },
        { "http://[::1]/", true },
        { "https://", false },
        { "https:///path", false },
        { "https://@/x", false },
        { "https://:443/", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "javascript://example.com/%0aalert(1)", false },
        { "ftp://example.com/", false },
        { "mailto:someone@example.com", false },
        { "example.com/terms", false },
        { "--help", false },
        { "-https://example.com", false },
        { "https ://example.com", false },
        { "", false },
        { "https://example.com/a b", false },
        { "https://example.com/a\nb", false },
        { "https://example.com/a\tb", false },
        { "https://example.com/a" + juce::String::charToString (0x7f), false },
        { "https://example.com/a" + juce::String::charToString (0x1b) + "[2J", false },
    };

    for (const auto& [address, accepted] : cases)
        EXPECT_EQ (qx::isBrowsableAddress (address), accepted) << address;
}

TEST_F (RecordingOpener, HandsOnlyAcceptedAddressesToTheOpenerTrimmed)
{
    EXPECT_TRUE (qx::openInSystemBrowser ("  " + hub + "/auth/signup\n"));
    EXPECT_TRUE (qx::openInSystemBrowser ("http://127.0.0.1:4321/api/desktop-auth/page?rid=r1"));
    EXPECT_FALSE (qx::openInSystemBrowser ("http://example.com/"));
    EXPECT_FALSE (qx::openInSystemBrowser (hub + "/page?rid=a b"));
    EXPECT_FALSE (qx::openInSystemBrowser ("file:///etc/passwd"));

    // One comparison covers content, order and number: the three refused addresses must be
    // missing, and the first one has lost its spaces and line break.
    EXPECT_EQ (opened.joinIntoString ("\n"), hub + "/auth/signup\nhttp://127.0.0.1:4321/api/desktop-auth/page?rid=r1");
}

TEST_F (RecordingOpener, ReportsWhatTheOpenerReports)
{
    // Takes the place of the fixture's recorder. The address is an accepted one, so the false can
    // only come from the opener.
    qx::setBrowserOpener ([] (const juce::String&) { return false; });
    EXPECT_FALSE (qx::openInSystemBrowser (hub));
}

TEST_F (StandInXdgOpen, PassesAHostileAddressAsOneArgumentWithNoShell)
{
    // The path of a file that exists only if a shell ran the touch in address n.
    const auto marker = [this] (int n) { return folder.getChildFile ("ran-" + juce::String (n)).getFullPathName(); };

    // Each address tries another piece of shell syntax: command substitution in two forms, closing
    // a double or a single quote, a pipe, "&&", and an escaped quote. They use ${IFS} where a
    // command needs a space, because a real space would get the address refused before any launch.
    const juce::String addresses[] {
        hub + "/api/desktop-auth/page?rid=$(touch${IFS}" + marker (1) + ")",
        hub + "/api/desktop-auth/page?rid=`touch${IFS}" + marker (2) + "`",
        hub + "/api/desktop-auth/page?rid=x\";touch${IFS}" + marker (3) + ";\"",
        hub + "/api/desktop-auth/page?rid=x';touch${IFS}" + marker (4) + ";'",
        hub + "/a|touch${IFS}" + marker (5),
        hub + "/a&&touch${IFS}" + marker (6) + "&",
        hub + "/a\\\";touch${IFS}" + marker (7) + ";#",
    };

    for (const auto& address : addresses)
    {
        ASSERT_TRUE (qx::openInSystemBrowser (address)) << address;
        const auto arguments = recordedArguments();
        ASSERT_EQ (arguments.size(), 1) << arguments.joinIntoString ("\n");
        // The address must also arrive unchanged: quoting or escaping added on the way would show
        // here even if no shell ran.
        EXPECT_EQ (arguments[0], address);
    }

    // Looked at after the last launch, when each script has already written its record.
    for (int n = 1; n <= 7; ++n)
        EXPECT_FALSE (juce::File (marker (n)).exists()) << "a shell ran part of address " << n;
}

TEST_F (StandInXdgOpen, RefusesAddressesWithWhiteSpaceBeforeAnythingStarts)
{
    EXPECT_FALSE (qx::openInSystemBrowser (hub + "/page?rid=x y"));
    // Here the line break stands in the middle, so trimming does not remove it and the address is
    // refused.
    EXPECT_FALSE (qx::openInSystemBrowser (hub + "/page?rid=x\n;touch${IFS}" + folder.getChildFile ("ran").getFullPathName()));
    EXPECT_FALSE (qx::openInSystemBrowser ("http://example.com/"));

    // An accepted address afterwards is the first and only one xdg-open ever saw.
    ASSERT_TRUE (qx::openInSystemBrowser (hub));
    EXPECT_EQ (recordedArguments().joinIntoString ("\n"), hub);
    EXPECT_FALSE (folder.getChildFile ("ran").exists());
}

TEST_F (StandInXdgOpen, ReportsFailureWhenXdgOpenIsMissing)
{
    // PATH now names only a folder that was never made, so no xdg-open can be found, neither the
    // script nor an installed one. TearDown restores the saved value.
    setenv ("PATH", folder.getChildFile ("empty").getFullPathName().toRawUTF8(), 1);
    // Calls the launch step directly, since the result of starting the program is what is tested:
    // a missing program has to come back as false.
    EXPECT_FALSE (qx::launchSystemBrowser (hub));
}

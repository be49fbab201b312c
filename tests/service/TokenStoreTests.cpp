/*
 * Exercises the token store's save, load and delete in three ways: helper functions on fixed
 * inputs, a fixture that works against the session's real keyring, and a probe program started
 * with a bus address that is missing or mute. What the store writes is also read from outside
 * through secret-tool, so a store that merely agreed with itself would not pass. The fixture needs
 * a Secret Service on the session bus, and its tests stay apart through random identifiers that
 * are deleted again afterwards.
 */
#include <gtest/gtest.h>

#include "service/TokenStore.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// Each test process shares the one keyring of the run, so every test uses identifiers of its own.
juce::String uniquePrefix()
{
    return "com.orvanel.quorvex.test-" + juce::String (getpid()) + "-" + juce::String::toHexString (juce::Random().nextInt64());
}

// Runs a program to its end and returns the raw bytes of its output. A program that can't be
// started is recorded as a test failure and yields an empty block, so callers need no check of
// their own.
juce::MemoryBlock runForOutput (const juce::StringArray& arguments, int streams = juce::ChildProcess::wantStdOut)
{
    juce::ChildProcess child;
    juce::MemoryOutputStream output;

    if (! child.start (arguments, streams))
    {
        ADD_FAILURE() << "could not start " << arguments[0];
        return {};
    }

    char buffer[4096];

    // The output is drained before the wait below: a child whose pipe is full would block on
    // writing and never exit.
    for (;;)
    {
        const auto read = child.readProcessOutput (buffer, (int) sizeof (buffer));

        if (read <= 0)
            break;

        output.write (buffer, (size_t) read);
    }

    EXPECT_TRUE (child.waitForProcessToFinish (30000)) << arguments.joinIntoString (" ");
    return output.getMemoryBlock();
}

juce::String runForText (const juce::StringArray& arguments)
{
    return runForOutput (arguments).toString();
}

// secret-tool's listing of the items under one name, label and attributes included.
juce::StringArray keyringListing (const juce::String& name)
{
    const auto listing = runForOutput ({ "secret-tool", "search", "--all", "target", name },
                                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    return juce::StringArray::fromLines (listing.toString());
}

bool secretServiceIsRunning()
{
    return runForText ({ "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/", "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets" })
        .contains ("boolean true");
}

// The store against the run's real keyring (tools/with-test-services starts it).
struct TokenStoreKeyring : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no store call of a test
        // runs without a keyring.
        ASSERT_TRUE (secretServiceIsRunning()) << "no Secret Service on the session bus: run under tools/with-test-services";
    }

    void TearDown() override
    {
        // Both identifiers are deleted whether or not the test saved under them, which relies on
        // deleteToken accepting a missing entry.
        for (const auto& p : { prefix, otherPrefix })
            qx::deleteToken (p);
    }

    // What another program of the user sees in the keyring under the entry's name.
    juce::MemoryBlock storedSecret (const juce::String& p) const
    {
        return runForOutput ({ "secret-tool", "lookup", "target", qx::tokenTargetName (p) });
    }

    const juce::String prefix = uniquePrefix();
    const juce::String otherPrefix = uniquePrefix();
};

juce::MemoryBlock utf8Bytes (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Builds a token of more than 25,000 characters: 4,000 hex numbers from 0 up to 3999 * 7919 =
// 31,668,081, most of them six or seven digits long, between a JWT-like head and tail.
juce::String longToken()
{
    juce::String token ("eyJhbGciOiJIUzI1NiJ9.");

    for (int i = 0; i < 4000; ++i)
        token << juce::String::toHexString (i * 7919);

    return token + ".c2lnbmF0dXJl";
}

// A socket that takes connections into its backlog and never says a word: a bus that hangs.
class SilentSocket
{
public:
    explicit SilentSocket (const juce::File& path)
    {
        fd = socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        path.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        // The checks short-circuit, so a failed step leaves listening false for the test to assert
        // on. Nothing accepts the connections: the kernel completes them into the backlog of 16,
        // and the client then waits for a reply.
        listening = fd >= 0
                    && bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
                    && listen (fd, 16) == 0;
    }

    ~SilentSocket()
    {
        if (fd >= 0)
            close (fd);
    }

    bool listening = false;

private:
    int fd = -1;
};
} // namespace

TEST (TokenStore, NamesTheEntryAfterTheApplicationIdentifier)
{
    EXPECT_EQ (qx::tokenTargetName ("com.orvanel.quorvex"), "com.orvanel.quorvex/jwt");
}

TEST (TokenStore, ReadsStoredBytesOnlyWhenTheyAreUtf8)
{
    EXPECT_EQ (qx::tokenFromStoredBytes ("abc", 3), "abc");
    // The length decides, not the terminator: 2 of the 6 bytes give "ab".
    EXPECT_EQ (qx::tokenFromStoredBytes ("abcdef", 2), "ab");
    EXPECT_EQ (qx::tokenFromStoredBytes ("\xc3\xa9", 2), juce::String::charToString ((juce::juce_wchar) 0xe9));
    EXPECT_EQ (qx::tokenFromStoredBytes ("", 0), juce::String());
    EXPECT_EQ (qx::tokenFromStoredBytes (nullptr, 0), juce::String());

    // A sequence cut off by the end of the stored bytes, and bytes that are no UTF-8 at all.
    EXPECT_EQ (qx::tokenFromStoredBytes ("ab\xc3\xa9", 3), juce::String());
    EXPECT_EQ (qx::tokenFromStoredBytes ("\xff\xfe", 2), juce::String());
}

TEST_F (TokenStoreKeyring, KeepsExactlyTheBytesOfEachToken)
{
    const juce::String tokens[] {
        "eyJhbGciOiJIUzI1NiJ9.eyJ1c2VySWQiOiJ1LTQyIn0.sig_-",
        juce::CharPointer_UTF8 ("t\xc3\xb6k\xc3\xa9n-\xe2\x9c\x93-\xe6\x97\xa5\xe6\x9c\xac-\xf0\x9f\x98\x80"),
        "with \"quotes\", spaces; $(and) `more` \\ too",
        "x",
        longToken(),
    };

    for (const auto& token : tokens)
    {
        ASSERT_TRUE (qx::saveToken (prefix, token)) << token.substring (0, 40);
        EXPECT_EQ (qx::loadToken (prefix), token) << token.substring (0, 40);
        // Read through another program, so an encoding applied on save and undone on load would
        // show up here.
        EXPECT_EQ (storedSecret (prefix), utf8Bytes (token)) << token.substring (0, 40);
    }
}

TEST_F (TokenStoreKeyring, OverwritesTheEarlierTokenInOneEntry)
{
    ASSERT_TRUE (qx::saveToken (prefix, "first-token"));
    ASSERT_TRUE (qx::saveToken (prefix, "second-token"));

    EXPECT_EQ (qx::loadToken (prefix), "second-token");

    const auto listing = keyringListing (qx::tokenTargetName (prefix));
    // Counting label lines counts the items, so a second save that added an item instead of
    // replacing the first would give 2.
    const auto labels = std::count_if (listing.begin(), listing.end(), [] (const juce::String& line) { return line.startsWith ("label = "); });
    EXPECT_EQ (labels, 1) << listing.joinIntoString ("\n");
}

TEST_F (TokenStoreKeyring, NamesTheItemAfterTheApplicationIdentifier)
{
    ASSERT_TRUE (qx::saveToken (prefix, "named-token"));

    const auto lines = keyringListing (qx::tokenTargetName (prefix));
    EXPECT_GE (lines.indexOf ("label = " + prefix + "/jwt"), 0) << lines.joinIntoString ("\n");
    EXPECT_GE (lines.indexOf ("attribute.target = " + prefix + "/jwt"), 0) << lines.joinIntoString ("\n");
}

TEST_F (TokenStoreKeyring, DeletesTheEntryAndTakesAMissingOneCalmly)
{
    // Deleting has to work in three situations: before anything was saved, after a save, and a
    // second time in a row.
    EXPECT_EQ (qx::loadToken (prefix), juce::String());
    qx::deleteToken (prefix);

    ASSERT_TRUE (qx::saveToken (prefix, "doomed-token"));
    qx::deleteToken (prefix);

    EXPECT_EQ (qx::loadToken (prefix), juce::String());
    EXPECT_EQ (storedSecret (prefix).getSize(), (size_t) 0);
    qx::deleteToken (prefix);
}

TEST_F (TokenStoreKeyring, KeepsTwoApplicationIdentifiersApart)
{
    ASSERT_TRUE (qx::saveToken (prefix, "token-of-the-first"));
    ASSERT_TRUE (qx::saveToken (otherPrefix, "token-of-the-second"));

    EXPECT_EQ (qx::loadToken (prefix), "token-of-the-first");
    EXPECT_EQ (qx::loadToken (otherPrefix), "token-of-the-second");

    qx::deleteToken (prefix);

    EXPECT_EQ (qx::loadToken (prefix), juce::String());
    EXPECT_EQ (qx::loadToken (otherPrefix), "token-of-the-second");
}

TEST_F (TokenStoreKeyring, NeverWritesTheTokenToAFileInHome)
{
    const juce::String token ("plain-file-canary-" + juce::String::toHexString (juce::Random().nextInt64()));
    ASSERT_TRUE (qx::saveToken (prefix, token));
    ASSERT_EQ (qx::loadToken (prefix), token);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto needle = utf8Bytes (token);

    // Symbolic links are not followed, so the walk can't leave the home folder through one or run
    // in a circle.
    for (const auto& file : home.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
    {
        juce::MemoryBlock content;
        file.loadFileAsData (content);
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (content.getData()), (int) content.getSize());
        EXPECT_FALSE (text.contains (token)) << file.getFullPathName();
        // The byte search also covers files whose content isn't text.
        EXPECT_EQ (std::search (content.begin(), content.end(), needle.begin(), needle.end()), content.end()) << file.getFullPathName();
    }
}

TEST (TokenStoreWithoutSecretService, FailsEveryOperationCleanlyWhenNoBusIsThere)
{
    // env changes the bus address for the probe alone; this process keeps its own. The probe runs
    // the named operations in order and prints a line for each.
    const auto output = runForText ({ "env", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/quorvex-no-bus", QX_TOKEN_STORE_PROBE, uniquePrefix(), "save", "load", "delete", "load" });

    EXPECT_EQ (output.trim(), "save failed\nload empty\ndelete done\nload empty");
}

TEST (TokenStoreWithoutSecretService, GivesUpOnABusThatNeverAnswers)
{
    // createTempFile only picks an unused name, so the folder has to be made here.
    const auto folder = juce::File::createTempFile ("bus");
    ASSERT_TRUE (folder.createDirectory());
    const SilentSocket bus (folder.getChildFile ("bus"));
    ASSERT_TRUE (bus.listening);

    const auto output = runForText ({ "env", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder.getChildFile ("bus").getFullPathName(), QX_TOKEN_STORE_PROBE, uniquePrefix(), "save" });

    EXPECT_EQ (output.trim(), "save failed");
    folder.deleteRecursively();
}

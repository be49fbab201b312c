/*
 * Pins down which service addresses are accepted, how one is picked from the environment, the
 * config file and the default, and how the settings file is found, read and rewritten. The HubUrl
 * tests and the plain AppSettings tests work on strings alone. The ConfigFileTest ones use the
 * real file at qx::configFile(): they write it or let a saver do so, then read it back through
 * loadAppSettings or as raw JSON. The file and the environment variables outlive a single test, so
 * the fixture and ScopedEnvironment clear them.
 */
#include <gtest/gtest.h>

#include "core/AppSettings.h"
#include "core/SystemBrowser.h"
#include "support/FileSizeLimit.h"

#include <cstdlib>
#include <future>
#include <sys/stat.h>

namespace
{
// The build supplies the service domain, so the cases are put together from it and hold for
// whichever domain is configured.
const juce::String domain (QX_SERVICE_DOMAIN);

struct UrlCase
{
    juce::String url;
    bool allowed;
};

// Sets a variable for the life of the object, replacing a value it already has. The destructor
// removes the variable and does not bring the earlier value back, so a test that overrides one the
// process started with must set it again itself.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* n, const juce::String& value) : name (n) { setenv (name, value.toRawUTF8(), 1); }
    ~ScopedEnvironment() { unsetenv (name); }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name;
};

// Gives each test a start without a config file by deleting the whole folder it lives in. The
// tests therefore need a home of their own: run against a real one, they would delete the user's
// settings. Deleting before as well as after covers an earlier run that broke off.
struct ConfigFileTest : ::testing::Test
{
    void SetUp() override { qx::configFile().getParentDirectory().deleteRecursively(); }
    void TearDown() override { qx::configFile().getParentDirectory().deleteRecursively(); }

    static void writeConfig (const juce::String& text)
    {
        // SetUp has removed the folder, and writing the text does not create it.
        qx::configFile().getParentDirectory().createDirectory();
        qx::configFile().replaceWithText (text);
    }
};
} // namespace

TEST (HubUrl, LoopbackMeansOnlyCanonicalLoopbackAddressesForTheServiceAndTheBrowser)
{
    // Resolvers read a leading zero as octal and fewer parts as a packed number: "0127.0.0.1" is
    // 87.0.0.1, a public host that would get the password in clear text.
    const std::pair<const char*, bool> hosts[] {
        { "127.0.0.1", true },
        { "127.255.255.255", true },
        { "127.0.0.0", true },
        { "localhost", true },
        { "[::1]", true },
        { "0127.0.0.1", false },
        { "127.0.0.01", false },
        { "127.000.0.1", false },
        { "127.0.0.256", false },
        { "127.0.0.1000", false },
        { "127.1", false },
        { "127.0.1", false },
        { "127.0.0.1.", false },
        { "127..0.1", false },
        { "127.0.0.-1", false },
        { "127.0.0.+1", false },
        { "127.0.0.0x1", false },
        { "0x7f.0.0.1", false },
        { "2130706433", false },
        { "[::1", false },
        { "[::2]", false },
        { "[::1]evil.example", false },
        { "[0:0:0:0:0:0:0:1]", false },
    };

    for (const auto& [host, loopback] : hosts)
    {
        SCOPED_TRACE (host);
        const auto url = juce::String ("http://") + host + ":3000/api";
        EXPECT_EQ (qx::isAllowedHubUrl (url), loopback);
        EXPECT_EQ (qx::isBrowsableAddress (url), loopback);
    }

    // A refused environment address with no config address to follow it leaves the default.
    EXPECT_EQ (qx::pickHubUrl ("http://0127.0.0.1:3000/", {}), qx::defaultHubUrl());
}

TEST (HubUrl, AllowListAcceptsTheServiceDomainAndLoopbackOnly)
{
    // The domain must be the whole host or follow a dot in it, which rules out "evil" put straight
    // before it. What stands before "@" is not the host, and "?" or "#" ends the host, so the
    // domain may appear after them without counting. Plain http is accepted for loopback alone;
    // letter case and outer spaces make no difference.
    const UrlCase cases[] {
        { "https://api." + domain, true },
        { "https://" + domain + "/v1", true },
        { "  HTTPS://Api." + domain + "  ", true },
        { "https://a.b." + domain + ":8443/x?y=1", true },
        { "http://api." + domain, false },
        { "https://evil" + domain, false },
        { "https://" + domain + ".evil.test", false },
        { "https://user@api." + domain, true },
        { "https://api." + domain + "@evil.test", false },
        { "https://evil.test?." + domain, false },
        { "https://evil.test#." + domain, false },
        { "http://localhost:3000/api", true },
        { "https://LOCALHOST", true },
        { "http://127.0.0.1:8080", true },
        { "http://127.1.2.3", true },
        { "http://127.0.0.1.example.test", false },
        { "http://127.example.test", false },
        { "http://128.0.0.1", false },
        { "ftp://localhost", false },
        { "localhost:3000", false },
        { "https://", false },
        { "https:///path", false },
        { "", false },
        { "http://[::1]:3000", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url.toStdString());
        EXPECT_EQ (qx::isAllowedHubUrl (c.url), c.allowed);
    }
}

TEST (HubUrl, PicksEnvironmentThenConfigThenDefault)
{
    const auto subdomain = "  HTTPS://Staging." + domain + "  ";
    // The spaces are trimmed but the letter case is kept, so callers may get an upper-case scheme
    // back.
    EXPECT_EQ (qx::pickHubUrl (subdomain, "http://localhost:1"), "HTTPS://Staging." + domain);
    // A refused environment address does not end the choice: http on the service domain is passed
    // over and the config address gets its turn.
    EXPECT_EQ (qx::pickHubUrl ("http://api." + domain, "http://localhost:3000"), "http://localhost:3000");
    EXPECT_EQ (qx::pickHubUrl ("", "https://evil.test"), qx::defaultHubUrl());
    EXPECT_EQ (qx::pickHubUrl ("", ""), qx::defaultHubUrl());
}

TEST (HubUrl, EnvironmentNames)
{
    // The numeric hosts are told apart by their parts: "10..0.1" splits into four, one of them
    // empty, and counts as preprod, while "10.0.0" has three and ends up as production. Names are
    // matched with their case, so "Staging" is production where "staging" is preprod.
    const std::pair<juce::String, const char*> cases[] {
        { "http://localhost:3000/api", "local" },
        { "http://127.0.0.1:9000", "local" },
        { "https://staging.example.test", "preprod" },
        { "https://preprod-api.example.test", "preprod" },
        { "https://preview.example.test", "preprod" },
        { "https://hub.example.dev", "preprod" },
        { "http://192.168.1.20:3000", "preprod" },
        { "http://10..0.1", "preprod" },
        { "http://10.0.0", "production" },
        { "https://api." + domain, "production" },
        { qx::defaultHubUrl(), "production" },
        { "https://Staging.example.test", "production" },
    };

    for (const auto& [url, name] : cases)
    {
        SCOPED_TRACE (url.toStdString());
        qx::AppSettings settings;
        settings.hubUrl = url;
        EXPECT_EQ (qx::environmentName (settings), juce::String (name));
    }
}

TEST (AppSettings, ParsesTheFourKeys)
{
    // The number 1 reads as true, and the unknown key "other" is ignored.
    const auto settings = qx::parseAppSettings (R"({"hubUrl":"http://localhost:1","onboardingSeen":true,"termsAccepted":1,"lastInstrumentSlug":"guitar","other":5})");
    EXPECT_EQ (settings.hubUrl, "http://localhost:1");
    EXPECT_TRUE (settings.onboardingSeen);
    EXPECT_TRUE (settings.termsAccepted);
    EXPECT_EQ (settings.lastInstrumentSlug, "guitar");

    // Empty text, an array, text that is not JSON and a bare number all give the defaults. The
    // address stays empty here because parsing does not choose one; loadAppSettings does that.
    for (auto* text : { "", "[true]", "not json", "3" })
    {
        const auto defaults = qx::parseAppSettings (text);
        EXPECT_TRUE (defaults.hubUrl.isEmpty());
        EXPECT_FALSE (defaults.onboardingSeen);
        EXPECT_FALSE (defaults.termsAccepted);
        EXPECT_TRUE (defaults.lastInstrumentSlug.isEmpty());
    }
}

TEST_F (ConfigFileTest, LivesInTheFolderThatXdgConfigHomeNames)
{
    // The private home sets XDG_CONFIG_HOME to a folder that is not ~/.config.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Were the two folders the same, the cases that fall back to ~/.config could not be told from
    // those where the variable is honoured.
    ASSERT_NE (juce::File (configHome), home.getChildFile (".config"));

    struct Case
    {
        const char* value; // nullptr: not set
        juce::File folder;
    };

    const auto elsewhere = home.getChildFile ("elsewhere/config");
    // Only an absolute path is honoured; a relative one, one starting with "~", an empty one and a
    // missing one all lead to ~/.config. The pointers look into configHome and elsewhere, which
    // must outlive the table.
    const Case cases[] = { { configHome.toRawUTF8(), juce::File (configHome) },
                           { elsewhere.getFullPathName().toRawUTF8(), elsewhere },
                           { "relative/config", home.getChildFile (".config") },
                           { "~/config", home.getChildFile (".config") },
                           { "", home.getChildFile (".config") },
                           { nullptr, home.getChildFile (".config") } };

    for (const auto& c : cases)
    {
        const juce::String value (c.value);
        {
            const ScopedEnvironment env ("XDG_CONFIG_HOME", value);
            // Empty and not set are separate cases. The null pointer has become an empty String by
            // now, so ScopedEnvironment has set the variable to nothing and it still has to be
            // removed.
            if (c.value == nullptr)
                unsetenv ("XDG_CONFIG_HOME");

            // The environment has to be read at every call: a path remembered from the first case
            // would fail in the second.
            EXPECT_EQ (qx::configFile(), c.folder.getChildFile ("Quorvex/config.json")) << value;
        }
        // ScopedEnvironment has just removed the variable. Without this line TearDown would delete
        // the Quorvex folder in ~/.config, and later tests would work there.
        setenv ("XDG_CONFIG_HOME", configHome.toRawUTF8(), 1);
    }
}

TEST_F (ConfigFileTest, LoadChoosesTheServiceAddress)
{
    EXPECT_EQ (qx::loadAppSettings().hubUrl, qx::defaultHubUrl());

    writeConfig (R"({"hubUrl":" http://localhost:4000 ","termsAccepted":true})");
    EXPECT_EQ (qx::loadAppSettings().hubUrl, "http://localhost:4000");
    EXPECT_TRUE (qx::loadAppSettings().termsAccepted);

    // Comes last because it holds until the test ends and would hide the file's address from the
    // checks above.
    const ScopedEnvironment env ("QX_HUB_URL", "http://127.0.0.1:5000");
    EXPECT_EQ (qx::loadAppSettings().hubUrl, "http://127.0.0.1:5000");
}

TEST_F (ConfigFileTest, AFolderNamedConfigJsonCountsAsMissing)
{
    qx::configFile().createDirectory();
    const auto settings = qx::loadAppSettings();
    EXPECT_EQ (settings.hubUrl, qx::defaultHubUrl());
    EXPECT_FALSE (settings.termsAccepted);
}

TEST_F (ConfigFileTest, SaversKeepOtherKeysAndWriteCrLf)
{
    // Holds one key the savers set nothing in and one the settings do not know at all; both must
    // survive.
    writeConfig ("{\n  \"hubUrl\": \"http://localhost:4000\",\n  \"custom\": [1, 2]\n}");

    qx::saveOnboardingSeen();
    qx::saveLastInstrumentSlug ("piano");
    // Each saver works on the text the one before it left, so a saver that wrote only its own key
    // would lose the others here.
    qx::saveTermsAccepted();

    const auto text = qx::configFile().loadFileAsString();
    const auto parsed = juce::JSON::parse (text);
    EXPECT_EQ (parsed["hubUrl"].toString(), "http://localhost:4000");
    EXPECT_EQ (parsed["custom"].size(), 2);
    EXPECT_TRUE ((bool) parsed["onboardingSeen"]);
    EXPECT_TRUE ((bool) parsed["termsAccepted"]);
    EXPECT_EQ (parsed["lastInstrumentSlug"].toString(), "piano");

    EXPECT_TRUE (text.contains ("\r\n"));
    // With the CR LF pairs taken out, any line feed still there would be a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    // Keys already in the file keep their place, and new ones go after them.
    EXPECT_LT (text.indexOf ("hubUrl"), text.indexOf ("onboardingSeen"));

    juce::MemoryBlock bytes;
    // Read as bytes because loading as a string would drop a byte-order mark unseen.
    ASSERT_TRUE (qx::configFile().loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 0u);
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[0], '{'); // no byte-order mark

    // No temporary file is left beside it.
    EXPECT_EQ (qx::configFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (ConfigFileTest, SaversRecoverFromANonObjectFile)
{
    writeConfig ("[1, 2, 3]");
    qx::saveTermsAccepted();

    const auto parsed = juce::JSON::parse (qx::configFile().loadFileAsString());
    ASSERT_TRUE (parsed.isObject());
    EXPECT_TRUE ((bool) parsed["termsAccepted"]);
    // Exactly one property: nothing of the array is carried over into the new object.
    EXPECT_EQ (parsed.getDynamicObject()->getProperties().size(), 1);
}

TEST_F (ConfigFileTest, AFailedSaveLeavesTheOldFileByteForByte)
{
    const juce::String old ("{\r\n  \"hubUrl\": \"http://localhost:4000\",\r\n  \"lastInstrumentSlug\": \"piano\"\r\n}");
    writeConfig (old);

    {
        // As on a full disk: the new text is cut short after 20 bytes.
        const qx::test::ScopedFileSizeLimit limit (20);
        qx::saveTermsAccepted();
    }

    // The old text is longer than the 20 bytes allowed, so a save that wrote straight over the
    // file would show here as a shortened one.
    EXPECT_EQ (qx::configFile().loadFileAsString(), old);
    EXPECT_EQ (qx::configFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (qx::loadAppSettings().lastInstrumentSlug, "piano");

    // With room again the next save goes through.
    qx::saveTermsAccepted();
    EXPECT_TRUE (qx::loadAppSettings().termsAccepted);
    EXPECT_EQ (qx::loadAppSettings().lastInstrumentSlug, "piano");
}

TEST_F (ConfigFileTest, NestingThatWouldOverflowTheStackReadsAsNoSettings)
{
    // The first text is 102400 open brackets. The second sets termsAccepted before its 300000
    // brackets, so a reader that kept what it had parsed so far would return true. Its double
    // quote stands inside single quotes, which JUCE's parser takes as a string; a depth count that
    // knew only double quotes would mistake the brackets for quoted text.
    for (const auto& text : { juce::String::repeatedString ("[", 100 * 1024),
                              "{\"termsAccepted\":true,\"x\":['\"'," + juce::String::repeatedString ("[", 300000) + "}" })
    {
        writeConfig (text);
        EXPECT_FALSE (qx::loadAppSettings().termsAccepted);
        EXPECT_FALSE (qx::parseAppSettings (text).termsAccepted);

        // Saving starts a new object, as for any text that is not JSON.
        qx::saveOnboardingSeen();
        const auto saved = qx::loadAppSettings();
        EXPECT_TRUE (saved.onboardingSeen);
        EXPECT_FALSE (saved.termsAccepted);
    }
}

TEST_F (ConfigFileTest, SaverCreatesTheFolder)
{
    // Proves that the saver, not something before it, makes the folder.
    ASSERT_FALSE (qx::configFile().getParentDirectory().exists());
    qx::saveLastInstrumentSlug ("drums");
    EXPECT_EQ (qx::loadAppSettings().lastInstrumentSlug, "drums");
}

TEST (AppSettings, TextTransformationsSetOneKey)
{
    // These functions take the old JSON text and return the new one without touching a file. Empty
    // text and garbage both start a new object, and a key already there is overwritten.
    EXPECT_EQ (juce::JSON::parse (qx::withLastInstrumentSlug ("", "bass"))["lastInstrumentSlug"].toString(), "bass");
    EXPECT_TRUE ((bool) juce::JSON::parse (qx::withOnboardingSeen ("{\"onboardingSeen\":false}"))["onboardingSeen"]);
    EXPECT_TRUE ((bool) juce::JSON::parse (qx::withTermsAccepted ("garbage"))["termsAccepted"]);
}

TEST_F (ConfigFileTest, AConfigThatIsNoRegularFileCountsAsMissingAndNeverBlocks)
{
    const auto file = qx::configFile();
    const auto path = file.getFullPathName();

    // A FIFO blocks whoever opens it until a writer comes; /dev/zero never ends.
    const std::pair<const char*, std::function<bool()>> cases[] = {
        { "a FIFO", [&] { return ::mkfifo (path.toRawUTF8(), 0600) == 0; } },
        { "a link to /dev/zero", [&] { return juce::File ("/dev/zero").createSymbolicLink (file, true); } },
    };

    for (const auto& [what, make] : cases)
    {
        SCOPED_TRACE (what);
        file.getParentDirectory().createDirectory();
        // Removes what the round before left at this path; mkfifo and the making of the link need
        // it free.
        file.deleteFile();
        ASSERT_TRUE (make());

        // Loads on another thread, so that a blocked open shows up as a time-out instead of
        // hanging the test run.
        auto loading = std::async (std::launch::async, [] { return qx::loadAppSettings(); });

        if (loading.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
        {
            ADD_FAILURE() << "loading the settings blocked";
            { juce::FileOutputStream unblock (file); } // a writer lets the blocked open return
            // The loader must be finished before the next round replaces the file. The future's
            // destructor would wait for it anyway, which is why the open is released first.
            loading.wait();
            continue;
        }

        const auto settings = loading.get();
        EXPECT_EQ (settings.hubUrl, qx::defaultHubUrl());
        EXPECT_FALSE (settings.termsAccepted);
    }
}

#include <gtest/gtest.h>

#include "editor/LogExport.h"
#include "editor/SystemVersion.h"
#include "support/FileSizeLimit.h"

namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

struct LogArchiveTest : ::testing::Test
{
    juce::TemporaryFile folderHolder;
    juce::File folder, logs, log, rotated, destination;
    const juce::String report = utf8 ("Orvanel \xe2\x80\x94 support report\nenv: local\n");

    void SetUp() override
    {
        folder = folderHolder.getFile();
        logs = folder.getChildFile ("logs");
        ASSERT_TRUE (logs.createDirectory());
        log = logs.getChildFile ("orvanel.log");
        rotated = logs.getChildFile ("orvanel.log.1");
        destination = folder.getChildFile ("Orvanel-logs.zip");
    }

    void TearDown() override { folder.deleteRecursively(); }

    struct Entry
    {
        juce::String name;
        juce::String text;
        juce::Time time;
    };

    std::vector<Entry> entriesOf (const juce::File& archive)
    {
        std::vector<Entry> entries;
        juce::ZipFile zip (archive);

        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto* e = zip.getEntry (i);
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
            entries.push_back ({ e->filename, in != nullptr ? in->readEntireStreamAsString() : "<unreadable>", e->fileTime });
        }
        return entries;
    }

    std::vector<juce::String> namesOf (const juce::File& archive)
    {
        std::vector<juce::String> names;
        for (const auto& e : entriesOf (archive))
            names.push_back (e.name);
        return names;
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }
};
} // namespace

TEST_F (LogArchiveTest, HoldsTheRotatedLogThenTheCurrentLogThenTheReport)
{
    ASSERT_TRUE (rotated.replaceWithText ("2026-01-01T10:00:00.000Z app: older\r\n"));
    ASSERT_TRUE (log.replaceWithText (utf8 ("2026-01-02T10:00:00.000Z api: musicxml pas encore pr\xc3\xaat, attente\xe2\x80\xa6\r\n")));
    const auto logTime = juce::Time (2026, 0, 2, 10, 0, 0);
    ASSERT_TRUE (log.setLastModificationTime (logTime));

    ASSERT_TRUE (qx::writeLogArchive (destination, log, report));

    const auto entries = entriesOf (destination);
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].name, "orvanel.log.1");
    EXPECT_EQ (entries[0].text, rotated.loadFileAsString());
    EXPECT_EQ (entries[1].name, "orvanel.log");
    EXPECT_EQ (entries[1].text, log.loadFileAsString());
    EXPECT_LE (std::abs ((entries[1].time - logTime).inSeconds()), 2.0) << "a log keeps its own time";
    EXPECT_EQ (entries[2].name, "report.txt");
    EXPECT_EQ (juce::String::fromUTF8 (entries[2].text.toRawUTF8()), report);
    EXPECT_LE (std::abs ((entries[2].time - juce::Time::getCurrentTime()).inSeconds()), 60.0);

    // Compressed, at the archive's root.
    juce::ZipFile zip (destination);
    EXPECT_EQ (zip.getEntry (2)->uncompressedSize, (juce::int64) report.getNumBytesAsUTF8());
}

TEST_F (LogArchiveTest, BeforeAnyRotationOrAnyLogTheMissingFilesAreLeftOut)
{
    ASSERT_TRUE (log.replaceWithText ("app: started\r\n"));
    ASSERT_TRUE (qx::writeLogArchive (destination, log, report));
    EXPECT_EQ (namesOf (destination), (std::vector<juce::String> { "orvanel.log", "report.txt" }));

    ASSERT_TRUE (log.deleteFile());
    ASSERT_TRUE (qx::writeLogArchive (destination, log, report));
    EXPECT_EQ (namesOf (destination), (std::vector<juce::String> { "report.txt" }));
}

TEST_F (LogArchiveTest, AnExistingArchiveIsReplacedNotAppendedTo)
{
    ASSERT_TRUE (log.replaceWithText ("app: started\r\n"));
    juce::MemoryBlock old;
    for (int i = 0; i < 5000; ++i)
        old.append ("old archive ", 12);
    ASSERT_TRUE (destination.replaceWithData (old.getData(), old.getSize()));

    ASSERT_TRUE (qx::writeLogArchive (destination, log, report));

    const auto bytes = bytesOf (destination);
    EXPECT_LT (bytes.getSize(), old.getSize());
    EXPECT_EQ (bytes.toString().indexOf ("old archive"), -1);
    EXPECT_EQ (namesOf (destination), (std::vector<juce::String> { "orvanel.log", "report.txt" }));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1)
        << "no temporary file left beside it";
}

TEST_F (LogArchiveTest, AWriteThatCannotCompleteLeavesTheOldArchiveByteIdentical)
{
    // A log that compresses poorly makes an archive far larger than the old one.
    juce::Random random (7);
    juce::MemoryBlock noise (20000);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    ASSERT_TRUE (log.replaceWithData (noise.getData(), noise.getSize()));
    ASSERT_TRUE (destination.replaceWithText ("the user's previous export"));
    const auto before = bytesOf (destination);

    {
        const qx::test::ScopedFileSizeLimit fullDisk (4096);
        EXPECT_FALSE (qx::writeLogArchive (destination, log, report));
    }

    EXPECT_EQ (bytesOf (destination), before);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << "the logs folder and the old archive only";
}

TEST_F (LogArchiveTest, AnAbandonedExportLeavesTheOldArchiveAndNoOtherFile)
{
    ASSERT_TRUE (log.replaceWithText ("app: a line\n"));
    ASSERT_TRUE (destination.replaceWithText ("the archive before"));
    const std::atomic<bool> abandon { true };

    EXPECT_FALSE (qx::writeLogArchive (destination, log, report, &abandon));
    EXPECT_EQ (destination.loadFileAsString(), "the archive before");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "no temporary file";
}

TEST_F (LogArchiveTest, ADestinationThatCannotBeWrittenFails)
{
    EXPECT_FALSE (qx::writeLogArchive (folder.getChildFile ("missing/Orvanel-logs.zip"), log, report));
    EXPECT_FALSE (qx::writeLogArchive (logs, log, report)) << "a folder is no archive";
    EXPECT_TRUE (logs.isDirectory());
}

namespace
{
// The time of each entry as the archive's own fields hold it, in the local headers and in the
// central directory: DOS local time, seconds in two-second units.
struct DosStamp
{
    juce::String name;
    int year, month, day, hours, minutes, seconds;

    bool operator== (const DosStamp& o) const
    {
        return std::tie (name, year, month, day, hours, minutes, seconds) == std::tie (o.name, o.year, o.month, o.day, o.hours, o.minutes, o.seconds);
    }
};

void PrintTo (const DosStamp& s, std::ostream* os)
{
    *os << s.name << " " << s.year << "-" << s.month << "-" << s.day << " " << s.hours << ":" << s.minutes << ":" << s.seconds;
}

DosStamp decode (const juce::String& name, juce::uint16 time, juce::uint16 date)
{
    return { name, 1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2 };
}

std::pair<std::vector<DosStamp>, std::vector<DosStamp>> dosStampsOf (const juce::MemoryBlock& zip)
{
    const auto* b = static_cast<const char*> (zip.getData());
    const auto u16 = [b] (size_t at) { return juce::ByteOrder::littleEndianShort (b + at); };
    const auto u32 = [b] (size_t at) { return juce::ByteOrder::littleEndianInt (b + at); };
    const auto end = zip.getSize() - 22;
    const auto entries = u16 (end + 10);

    std::vector<DosStamp> local, central;
    size_t at = u32 (end + 16);

    for (int i = 0; i < entries; ++i)
    {
        const auto name = juce::String::fromUTF8 (b + at + 46, u16 (at + 28));
        central.push_back (decode (name, u16 (at + 12), u16 (at + 14)));

        const size_t header = u32 (at + 42);
        local.push_back (decode (juce::String::fromUTF8 (b + header + 30, u16 (header + 26)), u16 (header + 10), u16 (header + 12)));
        at += (size_t) 46 + u16 (at + 28) + u16 (at + 30) + u16 (at + 32);
    }

    return { local, central };
}
} // namespace

TEST_F (LogArchiveTest, EveryEntryCarriesItsTimeInTheFormatsTwoSecondUnits)
{
    // A file's time to the second; the format keeps even seconds.
    const struct
    {
        int hours, minutes, seconds, storedSeconds;
    } cases[] = { { 19, 32, 42, 42 }, { 23, 59, 59, 58 }, { 0, 0, 1, 0 }, { 12, 30, 31, 30 } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (rotated.replaceWithText ("app: older\r\n"));
        ASSERT_TRUE (log.replaceWithText ("app: started\r\n"));
        ASSERT_TRUE (rotated.setLastModificationTime (juce::Time (2025, 11, 31, c.hours, c.minutes, c.seconds)));
        ASSERT_TRUE (log.setLastModificationTime (juce::Time (2026, 2, 5, c.hours, c.minutes, c.seconds)));

        const auto before = juce::Time::getCurrentTime();
        ASSERT_TRUE (qx::writeLogArchive (destination, log, report));
        const auto [local, central] = dosStampsOf (bytesOf (destination));

        ASSERT_EQ (central.size(), 3u);
        EXPECT_EQ (local, central) << "the local headers and the directory agree";
        EXPECT_EQ (central[0], (DosStamp { "orvanel.log.1", 2025, 12, 31, c.hours, c.minutes, c.storedSeconds }));
        EXPECT_EQ (central[1], (DosStamp { "orvanel.log", 2026, 3, 5, c.hours, c.minutes, c.storedSeconds }));

        const auto& r = central[2];
        const juce::Time packed (r.year, r.month - 1, r.day, r.hours, r.minutes, r.seconds);
        EXPECT_EQ (r.name, "report.txt");
        EXPECT_GE ((packed - before).inSeconds(), -2.0);
        EXPECT_LE ((packed - juce::Time::getCurrentTime()).inSeconds(), 0.0) << "the time of packing, not later";
    }
}

TEST (SupportReport, ListsEveryKeyInOrder)
{
    qx::SupportReportFacts facts;
    facts.generatedAt = "2026-03-05T14:07:09.042+01:00";
    facts.pluginVersion = "0.26.2";
    facts.wrapper = "VST3";
    facts.host = "Reaper";
    facts.os = "Linux";
    facts.sampleRate = 48000.0;
    facts.blockSize = 512;
    facts.environment = "local";
    facts.accountId = "demo-user-1";
    facts.signedIn = true;
    facts.sessionState = "done";
    facts.osVersion = "Debian GNU/Linux 12 (bookworm)";
    facts.kernel = "Linux 6.1.0-18-amd64 (x86_64)";
    facts.serviceUrl = "http://127.0.0.1:8123";
    facts.conversionId = "c5";

    EXPECT_EQ (qx::formatSupportReport (facts),
               utf8 ("Orvanel \xe2\x80\x94 support report\n"
                     "generatedAt: 2026-03-05T14:07:09.042+01:00\n"
                     "pluginVersion: 0.26.2\n"
                     "wrapper: VST3\n"
                     "host: Reaper\n"
                     "os: Linux\n"
                     "sampleRate: 48000\n"
                     "bufferSize: 512\n"
                     "env: local\n"
                     "accountId: demo-user-1\n"
                     "connectionState: signed in\n"
                     "sessionState: done\n"
                     "osVersion: Debian GNU/Linux 12 (bookworm)\n"
                     "kernel: Linux 6.1.0-18-amd64 (x86_64)\n"
                     "service: http://127.0.0.1:8123\n"
                     "conversionId: c5\n"));
}

TEST (SupportReport, TheServiceAddressKeepsNoUserNameOrPassword)
{
    const std::pair<const char*, const char*> cases[] = {
        { "https://hub.orvanel.example", "https://hub.orvanel.example" },
        { "http://127.0.0.1:8123/api", "http://127.0.0.1:8123/api" },
        { "https://user:secret@hub.orvanel.example/base", "https://hub.orvanel.example/base" },
        { "http://a@b:pw@127.0.0.1:80/x@y", "http://127.0.0.1:80/x@y" },
    };

    for (const auto& [url, shown] : cases)
    {
        qx::SupportReportFacts facts;
        facts.serviceUrl = url;
        EXPECT_TRUE (qx::formatSupportReport (facts).contains (juce::String ("\nservice: ") + shown + "\n")) << url;
    }
}

TEST (SystemVersion, TheDistributionIsThePrettyNameElseTheNameAndVersion)
{
    const std::pair<const char*, const char*> cases[] = {
        { "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", "Debian GNU/Linux 12 (bookworm)" },
        { "NAME=Fedora\nVERSION_ID=40\n", "Fedora 40" },
        { "# comment\nNAME='Arch Linux'\n", "Arch Linux" },
        { "PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "Say \"hi\"" },
        { "", "" },
    };

    for (const auto& [text, name] : cases)
        EXPECT_EQ (qx::distributionFromOsRelease (text), juce::String (name)) << text;

    const auto running = qx::currentSystemVersion();
    EXPECT_TRUE (running.kernel.startsWith ("Linux ")) << running.kernel;
    EXPECT_EQ (running.distribution, qx::distributionFromOsRelease (juce::File ("/etc/os-release").loadFileAsString()));
}

TEST (SupportReport, NumbersReadAsAStreamWritesThem)
{
    const std::pair<double, const char*> rates[] = { { 0.0, "0" }, { 44100.0, "44100" }, { 96000.0, "96000" }, { 22050.5, "22050.5" } };

    for (const auto& [rate, text] : rates)
    {
        qx::SupportReportFacts facts;
        facts.sampleRate = rate;
        EXPECT_TRUE (qx::formatSupportReport (facts).contains (juce::String ("\nsampleRate: ") + text + "\n")) << text;
    }
}

TEST (SupportReport, SignedOutReadsSoWithAnEmptyAccount)
{
    const auto text = qx::formatSupportReport ({});
    EXPECT_TRUE (text.contains ("\naccountId: \n"));
    EXPECT_TRUE (text.contains ("\nconnectionState: signed out\n"));
    EXPECT_TRUE (text.contains ("\nsampleRate: 0\nbufferSize: 0\n"));
}

TEST (SupportReport, OutsideValuesCannotAddLines)
{
    qx::SupportReportFacts facts;
    facts.host = "Host\nconnectionState: signed in";
    facts.accountId = "user\r\nsessionState: idle";
    facts.environment = "local\x1b[2J";
    facts.sessionState = "idle";

    const auto text = qx::formatSupportReport (facts);
    juce::StringArray lines;
    lines.addLines (text);
    lines.removeEmptyStrings();

    EXPECT_EQ (lines.size(), 16);
    EXPECT_EQ (lines[4], "host: Host connectionState: signed in");
    EXPECT_EQ (lines[9], "accountId: user  sessionState: idle");
    EXPECT_EQ (lines[10], "connectionState: signed out");
    EXPECT_FALSE (text.containsChar (0x1b));
}

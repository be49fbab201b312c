/*
 * Follows a log export from the account menu to the finished zip archive and back. The menu item
 * opens a recorded file dialog, the test's answer to it starts the packing away from the message
 * thread, and the outcome comes back through the message loop as a status text. The tests then
 * read the archive again and compare entry names, order and contents, or call buildSupportReport()
 * directly when only the report matters. Others close the window at awkward moments or make the
 * writing fail, to pin down what may be left on disk.
 */
#include "EditorFixture.h"

#include "core/Log.h"
#include "support/FileSizeLimit.h"
#include "support/LogWatch.h"

using namespace qx::test;

namespace
{
// For literals with bytes above 127, such as the escaped ellipsis and dash below. The plain const
// char* constructor of juce::String expects ASCII and would garble them.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// A file that is missing or cannot be read gives an empty block, not an error.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock b;
    file.loadFileAsData (b);
    return b;
}

struct LogExportTest : EditorFixture
{
    // Held still: a status text stays until the test has read it, however slow the machine.
    qx::test::ManualUiClock clock;
    // Records each dialog request in place of a real dialog. Nothing is chosen until the test
    // calls answerLast().
    FileChooserRecorder chooser;

    void SetUp() override
    {
        EditorFixture::SetUp();
        storeSignIn();
        openEditor();
    }

    // Returns with the dialog still open: no packing begins until the test answers it.
    void chooseExport()
    {
        window->click (ui().avatarButton);
        window->pump();
        clickButton (utf8 ("Export logs\xe2\x80\xa6"));
    }

    // A label that is hidden but holds the right text does not count. Gives false after ten
    // seconds.
    bool waitForStatus (const juce::String& text)
    {
        return runMessageLoopUntil ([&] { return ui().statusLabel.isVisible() && ui().statusLabel.getText() == text; }, 10000);
    }

    struct Entry
    {
        juce::String name;
        juce::MemoryBlock bytes;
    };

    // Keeps the order of the archive, which the tests rely on. A missing or unreadable archive
    // gives an empty list; an entry that cannot be opened keeps its name but has no bytes.
    static std::vector<Entry> entriesOf (const juce::File& archive)
    {
        std::vector<Entry> entries;
        juce::ZipFile zip (archive);

        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
            juce::MemoryBlock b;
            if (in != nullptr)
                in->readIntoMemoryBlock (b);
            entries.push_back ({ zip.getEntry (i)->filename, b });
        }
        return entries;
    }

    static juce::StringArray namesOf (const std::vector<Entry>& entries)
    {
        juce::StringArray names;
        for (const auto& e : entries)
            names.add (e.name);
        return names;
    }
};
} // namespace

TEST_F (LogExportTest, TheAccountMenuExportsTheLogAndAReportWithoutTokenOrEmail)
{
    // What the log already holds: a sign-in typed into the form, and the account's e-mail
    // fetched for the menu.
    window->click (ui().avatarButton);
    clickButton ("Log out");
    signInThroughForm();
    // The address must have arrived before the export, or its absence from the archive would prove
    // nothing.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return processor->accountEmail.isNotEmpty(); }, 10000));
    qx::logLine ("app: before the export");
    qx::logFilePath().getSiblingFile ("orvanel.log.1").deleteFile(); // as before any rotation

    chooseExport();
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.last().title, "Export logs");
    EXPECT_EQ (chooser.last().initialLocation, QuorvexEditor::defaultSaveFolder().getChildFile ("Orvanel-logs.zip"));
    EXPECT_EQ (chooser.last().patterns, "*.zip");
    EXPECT_NE (chooser.last().flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    EXPECT_NE (chooser.last().flags & juce::FileBrowserComponent::saveMode, 0);

    // The dialog is answered with "support" and the file is looked for as "support.zip", so the
    // export itself has to add the ending.
    const auto archive = workFolder.getChildFile ("support.zip");
    chooser.answerLast (workFolder.getChildFile ("support")); // the dialog adds no extension
    ASSERT_TRUE (waitForStatus ("Logs exported"));

    const auto entries = entriesOf (archive);
    ASSERT_EQ (namesOf (entries), juce::StringArray ("orvanel.log", "report.txt")) << "no rotation yet";
    EXPECT_TRUE (entries[0].bytes.toString().contains ("app: before the export"));

    // The length is passed along because a memory block has no terminating zero.
    const auto report = juce::String::fromUTF8 ((const char*) entries[1].bytes.getData(), (int) entries[1].bytes.getSize());
    juce::StringArray lines;
    lines.addLines (report);
    lines.removeEmptyStrings();

    const char* keys[] = { "generatedAt: ", "pluginVersion: ", "wrapper: ", "host: ", "os: ", "sampleRate: ", "bufferSize: ",
                           "env: ", "accountId: ", "connectionState: ", "sessionState: ", "osVersion: ", "kernel: ",
                           "service: ", "conversionId: " };
    // One title and 15 keys make 16 lines once the empty ones are gone, so keys[i] belongs to
    // lines[i + 1]: the last, keys[14], is checked against lines[15]. Stopping here on a wrong
    // count also protects the indexing below. A new report line means changing both numbers and
    // the fixed indexes after it.
    ASSERT_EQ (lines.size(), 16) << report;
    EXPECT_EQ (lines[0], utf8 ("Orvanel \xe2\x80\x94 support report"));
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE (lines[i + 1].startsWith (keys[i])) << lines[i + 1];

    EXPECT_EQ (lines[2], "pluginVersion: 0.26.2");
    EXPECT_EQ (lines[6], "sampleRate: 48000");
    EXPECT_EQ (lines[7], "bufferSize: 512");
    EXPECT_EQ (lines[8], "env: " + qx::environmentName (qx::loadAppSettings()));
    EXPECT_EQ (lines[9], juce::String ("accountId: ") + FakeHub::demoUserId);
    EXPECT_EQ (lines[10], "connectionState: signed in");
    EXPECT_EQ (lines[11], "sessionState: idle");
    // The value depends on the machine, so only its presence is checked.
    EXPECT_TRUE (lines[12].length() > juce::String ("osVersion: ").length()) << lines[12];
    EXPECT_TRUE (lines[13].startsWith ("kernel: Linux ")) << lines[13];
    EXPECT_EQ (lines[14], "service: " + hub->baseUrl());
    EXPECT_EQ (lines[15], "conversionId: ") << "no job yet";

    const auto token = hub->demoToken();
    for (const auto& e : entries)
    {
        const auto text = e.bytes.toString();
        EXPECT_FALSE (text.contains (token)) << e.name;
        EXPECT_FALSE (text.contains (FakeHub::demoEmail)) << e.name;
        EXPECT_FALSE (text.contains (FakeHub::demoPassword)) << e.name;
    }
}

TEST_F (LogExportTest, TheRotatedLogComesFirstAndAnExistingArchiveIsReplaced)
{
    qx::logLine ("app: older line");
    // Moves what has been logged so far into the ".1" file, so the older line ends up there and
    // the newer one in a fresh log.
    qx::rotateLogFile();
    qx::logLine ("app: newer line");

    const auto archive = workFolder.getChildFile ("Orvanel-logs.zip");
    juce::MemoryBlock old;
    // 20000 times 4 bytes gives an old file of 80000 bytes, far more than the new archive should
    // need. Appending could only make it larger, so a smaller file shows that it was replaced.
    for (int i = 0; i < 20000; ++i)
        old.append ("old ", 4);
    ASSERT_TRUE (archive.replaceWithData (old.getData(), old.getSize()));

    chooseExport();
    chooser.answerLast (archive);
    ASSERT_TRUE (waitForStatus ("Logs exported"));

    const auto entries = entriesOf (archive);
    ASSERT_EQ (namesOf (entries), juce::StringArray ("orvanel.log.1", "orvanel.log", "report.txt"));
    EXPECT_TRUE (entries[0].bytes.toString().contains ("app: older line"));
    EXPECT_FALSE (entries[0].bytes.toString().contains ("app: newer line"));
    EXPECT_TRUE (entries[1].bytes.toString().contains ("app: newer line"));
    EXPECT_LT (archive.getSize(), (juce::int64) old.getSize()) << "replaced, not appended to";
}

TEST_F (LogExportTest, AnExportThatCannotBeWrittenLeavesTheOldArchiveAndSaysSo)
{
    // The log must stay large even when compressed. Base64 turns 30000 random bytes into 40000
    // characters carrying 6 bits each, which cannot be packed much below 30000 bytes and so well
    // over the limit of 8192 set below. The fixed seed repeats the same noise in every run.
    juce::Random random (3);
    juce::MemoryBlock noise (30000);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    qx::logLine ("app: " + juce::Base64::toBase64 (noise.getData(), noise.getSize()));

    const auto archive = workFolder.getChildFile ("Orvanel-logs.zip");
    ASSERT_TRUE (archive.replaceWithText ("the export of last week"));
    const auto before = bytesOf (archive);

    chooseExport();
    {
        // The wait belongs inside this scope: the writing happens after the answer, and the limit
        // must still hold then.
        const ScopedFileSizeLimit fullDisk (8192);
        chooser.answerLast (archive);
        ASSERT_TRUE (waitForStatus ("Log export failed"));
    }

    EXPECT_EQ (bytesOf (archive), before);
}

TEST_F (LogExportTest, SignedOutTheReportSaysSo)
{
    window->click (ui().avatarButton);
    clickButton ("Log out");
    ASSERT_TRUE (isVisibleInTree (ui().login));

    const auto report = ui().buildSupportReport();
    // The line breaks on both sides pin the whole line, so any value after the key would fail the
    // check.
    EXPECT_TRUE (report.contains ("\naccountId: \n"));
    EXPECT_TRUE (report.contains ("\nconnectionState: signed out\n"));
}

TEST_F (LogExportTest, ClosingTheWindowDuringAnExportStillWritesTheArchiveAndShowsNothing)
{
    // Gives the packing enough to do that the close is likely to overtake it.
    for (int i = 0; i < 2000; ++i)
        qx::logLine ("app: line " + juce::String (i) + " of a long session");

    const auto archive = workFolder.getChildFile ("Orvanel-logs.zip");
    chooseExport();
    chooser.answerLast (archive);
    closeEditor(); // at once: the export is queued or packing

    // Read without running the message loop first, so the archive has to be complete by the time
    // closeEditor() returns.
    const auto names = namesOf (entriesOf (archive));
    ASSERT_GE (names.size(), 2);
    // Counted from the end, since a rotated log may or may not come before these two.
    EXPECT_EQ (names[names.size() - 2], "orvanel.log");
    EXPECT_EQ (names[names.size() - 1], "report.txt");
    runMessageLoopFor (100); // the late delivery finds no window

    openEditor();
    window->pump();
    EXPECT_FALSE (ui().statusLabel.isVisible());
}

TEST_F (LogExportTest, AnExportDialogClosedWithTheWindowDoesNothing)
{
    chooseExport();
    closeEditor();
    // The answer arrives after its window has gone and must start no export.
    chooser.answerLast (workFolder.getChildFile ("late.zip"));
    runMessageLoopFor (100);
    EXPECT_FALSE (workFolder.getChildFile ("late.zip").exists());
}

TEST_F (LogExportTest, ClosingTheWindowOnAStuckExportWaitsABoundedTimeAndLeavesNoTemporaryFile)
{
    // A packing that does not end by itself (a disk that hangs): it writes beside the
    // destination, as the safe write does, and gives up only when abandoned.
    std::atomic<bool> started { false };
    // Replaces the packing step. It captures a local of this test by reference, so it must have
    // ended before the test returns.
    ui().logExport.setWriter ([&started] (const juce::File& destination, const juce::File&, const juce::String&, const std::atomic<bool>& abandon)
    {
        // The destructor deletes this file when the writer returns, so a file still there after
        // closing would mean that the writer had not been made to stop.
        juce::TemporaryFile temporary (destination, juce::TemporaryFile::useHiddenFile);
        temporary.getFile().replaceWithText ("half an archive");
        // Set only once the temporary file exists, so that the window closes with something to
        // clean up.
        started = true;

        // At most 3000 times 10 ms, about 30 seconds: if closing never asks it to stop, the test
        // fails on time and does not hang.
        for (int i = 0; i < 3000 && ! abandon.load(); ++i)
            juce::Thread::sleep (10);

        return false;
    });

    const auto archive = workFolder.getChildFile ("Orvanel-logs.zip");
    chooseExport();
    chooser.answerLast (archive);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return started.load(); }));

    const auto closing = juce::Time::getMillisecondCounterHiRes();
    closeEditor();
    const auto closedAfterMs = juce::Time::getMillisecondCounterHiRes() - closing;

    // The 2000 ms on top of the permitted wait are slack for a slow machine.
    EXPECT_LT (closedAfterMs, LogExportFlow::closeWaitMs + 2000.0) << "one bounded wait, not two";
    EXPECT_FALSE (archive.exists());
    // Hidden temporary files have names beginning with a dot, which is what the pattern looks for.
    EXPECT_EQ (workFolder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no temporary file left";
}

TEST_F (LogExportTest, AnExportIsLoggedWhetherItWorkedOrNot)
{
    // The second destination lies in a folder that does not exist. The export is expected to fail
    // there, not to create it.
    const struct
    {
        juce::File destination;
        const char* status;
        const char* line;
    } cases[] = {
        { workFolder.getChildFile ("Orvanel-logs.zip"), "Logs exported", "app: logs exported" },
        { workFolder.getChildFile ("missing/Orvanel-logs.zip"), "Log export failed", "app: log export failed" },
    };

    // Both passes share one window, and with the clock held still the first status stays up.
    // Neighbouring cases therefore need different texts, or the second wait would succeed at once
    // on the old one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const LogWatch log;
        chooseExport();
        chooser.answerLast (c.destination);
        ASSERT_TRUE (waitForStatus (c.status));
        EXPECT_TRUE (log.has (c.line)) << log.text();
    }
}

TEST_F (LogExportTest, TheReportNamesTheCurrentOrLastConversionAndTheService)
{
    dropFile ("take.wav");
    clickButton ("Transcribe the full track");
    ASSERT_TRUE (waitForState (State::done));
    const auto id = processor->session.conversionId;
    // An empty id would also match the blank line of a report without a job.
    ASSERT_TRUE (id.isNotEmpty());

    const auto report = ui().buildSupportReport();
    EXPECT_TRUE (report.contains ("\nconversionId: " + id + "\n")) << report;
    EXPECT_TRUE (report.contains ("\nservice: " + hub->baseUrl() + "\n")) << report;
}

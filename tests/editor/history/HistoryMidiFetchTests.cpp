/*
 * Runs `fetchHistoryMidi` against a fake hub and checks both its answer and what it leaves on
 * disk. A usable file already in the job folder is handed over at once; otherwise the fetch asks
 * for a signed address and downloads to the path that `jobMidiFile` gives. Each test starts signed
 * in and without the private temp folder, because a leftover file would be taken for a cached one.
 * Answers that need the network arrive through the message loop, so a test has to run it, usually
 * by way of `awaitFetch`.
 */
#include "editor/history/HistoryMidiFetch.h"

#include "core/TempFolder.h"
#include "service/TranscriptionSession.h"
#include "HistoryFixtures.h"
#include "support/ApiClientFixture.h"
#include "support/FileTree.h"
#include "support/ResidentMemory.h"

#include <optional>

using qx::HistoryMidiFetchResult;
using qx::test::FakeHub;
using qx::test::filesUnder;
using qx::test::str;
using qx::test::utf8;

namespace
{
qx::ConversionHistoryItem itemFor (const juce::String& id, const juce::String& title, const juce::String& app)
{
    return qx::test::historyItem (id, title, app);
}

// The explicit size keeps the zero bytes that MIDI data contains, so a comparison covers the whole
// file.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

struct HistoryMidiFetchTest : qx::test::ApiClientTest
{
    HistoryMidiFetchTest()
    {
        qx::privateTempFolder().deleteRecursively();
        signIn();
    }

    /** Starts a fetch; the result box fills when the answer comes (at once for a cached file). */
    std::shared_ptr<std::optional<HistoryMidiFetchResult>> fetch (const qx::ConversionHistoryItem& item)
    {
        // The callback shares ownership of the box, so an answer that comes after the waiting test
        // gave up still writes to live memory.
        auto box = std::make_shared<std::optional<HistoryMidiFetchResult>>();
        qx::fetchHistoryMidi (*client, item, [box] (HistoryMidiFetchResult r) { *box = r; });
        return box;
    }

    // Waits up to five seconds. Without an answer it returns `failed` with the path "/no-answer",
    // so a test that expects a failure with an empty file still notices that the callback never
    // came.
    HistoryMidiFetchResult awaitFetch (const qx::ConversionHistoryItem& item)
    {
        const auto box = fetch (item);
        qx::test::runMessageLoopUntil ([&] { return box->has_value(); }, 5000);
        return box->value_or (HistoryMidiFetchResult { HistoryMidiFetchResult::failed, juce::File ("/no-answer") });
    }

    // Counts for one identifier only, so earlier passes of a loop don't add to the number.
    size_t signedUrlRequests (const juce::String& id) const
    {
        return hub.receivedFor ("GET", str ("/api/conversion/" + id + "/dl-signed-url")).size();
    }
};
} // namespace

TEST_F (HistoryMidiFetchTest, FileTheSessionWroteIsHandedOverAtOnceWithoutARequest)
{
    // A title whose legal name is longer than a file name may be in bytes: both sides cut it alike.
    const auto title = juce::String::repeatedString (utf8 ("\xe9\x9f\xb3"), 120);
    const auto item = itemFor ("conv-77", title, "pianomorv");
    // The title takes 120 × 3 = 360 bytes in UTF-8, while common file systems allow 255 for a
    // name. The fetch finds the file only if it arrives at the same shortened name as
    // `jobMidiFile`.
    const auto sessionFile = qx::jobMidiFile ("conv-77", title, "pianomorv");
    ASSERT_TRUE (qx::writeJobFile (sessionFile, FakeHub::makeMidiFile ("pianomorv", false)));

    // No message loop runs between this call and the check, so the box can only be full if the
    // callback ran inside the call.
    const auto box = fetch (item);

    ASSERT_TRUE (box->has_value()) << "answered before returning";
    EXPECT_EQ ((*box)->outcome, HistoryMidiFetchResult::ready);
    EXPECT_EQ ((*box)->file, sessionFile);
    EXPECT_EQ (hub.receivedCount(), 0u);
}

TEST_F (HistoryMidiFetchTest, MissingOrUnusableFileIsDownloadedIntoTheJobFolder)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> prepare;
        HistoryMidiFetchResult::Outcome outcome;
    };

    // An empty file counts as missing and gets replaced. In the last case `create` also makes the
    // parent folders, so the target itself becomes a folder with something in it, and the download
    // can't take its place.
    const Case cases[] = {
        { "no file yet", [] (const juce::File&) {}, HistoryMidiFetchResult::ready },
        { "an empty file", [] (const juce::File& f) { f.create(); }, HistoryMidiFetchResult::ready },
        { "a folder under the file's name", [] (const juce::File& f) { f.getChildFile ("inside").create(); }, HistoryMidiFetchResult::failed },
    };

    for (const auto& c : cases)
    {
        // Each pass adds a conversion of its own, so neither its job folder nor its request count
        // carries over.
        const auto id = hub.addConversion ("guitarmorv");
        const auto midi = FakeHub::makeMidiFile ("guitarmorv", false);
        hub.setArtifact (id, "midiNonQuantified", midi);
        const auto item = itemFor (id, "Take 1", "guitarmorv");
        const auto target = qx::jobMidiFile (id, "Take 1", "guitarmorv");
        c.prepare (target);

        const auto result = awaitFetch (item);

        EXPECT_EQ (result.outcome, c.outcome) << c.name;
        // Holds for the failing case too: the fetch asks once and doesn't try again when the file
        // can't be put in place.
        EXPECT_EQ (signedUrlRequests (id), 1u) << c.name;

        if (c.outcome == HistoryMidiFetchResult::ready)
        {
            EXPECT_EQ (result.file, target) << c.name;
            EXPECT_EQ (bytesOf (target), std::string (static_cast<const char*> (midi.getData()), midi.getSize())) << c.name;
        }
        else
        {
            EXPECT_EQ (result.file, juce::File()) << c.name;
        }
    }
}

TEST_F (HistoryMidiFetchTest, ALargeMidiFileIsStreamedIntoTheJobFolderNotHeldInMemory)
{
    constexpr size_t size = 24 * 1024 * 1024;
    const auto id = hub.addConversion ("guitarmorv");
    hub.setArtifact (id, "midiNonQuantified", FakeHub::makeMidiFile ("guitarmorv", false)); // what the address names
    // The queued answer is served in place of the small artifact, so the signed address is made as
    // usual but 24 MiB come back.
    hub.enqueue ("GET", str ("/signed/download/" + id + "/midiNonQuantified"), FakeHub::largeMidiAnswer (size));
    const auto target = qx::jobMidiFile (id, "Take 1", "guitarmorv");

    // Created after the setup and just before the fetch, so the growth measured is that of the
    // download.
    const qx::test::ResidentPeak memory;
    const auto box = fetch (itemFor (id, "Take 1", "guitarmorv"));
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return box->has_value(); }, 60000));

    EXPECT_EQ ((*box)->outcome, HistoryMidiFetchResult::ready);
    EXPECT_EQ (target.getSize(), (juce::int64) size);
    // The search is recursive and includes folders, so any leftover beside the finished file fails
    // it.
    EXPECT_EQ (target.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, true), juce::Array<juce::File> { target })
        << "no temporary file stays";

    const auto grown = memory.grownBytes();
    ASSERT_GE (grown, 0) << "the kernel gives no resident-set counters";
    // The limit is 8 MiB for a file of 24 MiB: room for buffers and noise, but far too little to
    // hold the whole body.
    EXPECT_LT (grown, (juce::int64) size / 3) << "the download was held in memory";
}

TEST_F (HistoryMidiFetchTest, IdentifierThatIsNoPlainNameFailsAtOnceAndWritesNothing)
{
    const auto privateFolder = qx::privateTempFolder();
    const auto around = privateFolder.getParentDirectory();
    // Lists the parent of the private folder as well, since "../evil" would lead out of it.
    const auto before = filesUnder (around);

    // Covers path separators, dot names, the empty string, a drive prefix and a space. All are
    // refused before any request, so the answer is there when `fetch` returns.
    for (const auto* id : { "../evil", "a/b", "..", ".", "", "C:evil", "x y" })
    {
        const auto box = fetch (itemFor (utf8 (id), "evil", "pianomorv"));

        ASSERT_TRUE (box->has_value()) << id;
        EXPECT_EQ ((*box)->outcome, HistoryMidiFetchResult::failed) << id;
        EXPECT_EQ ((*box)->file, juce::File()) << id;
    }

    // Gives a request or a write that was merely started late the time to show up before the
    // checks.
    qx::test::runMessageLoopFor (100);
    EXPECT_EQ (hub.receivedCount(), 0u);
    EXPECT_EQ (filesUnder (around), before);
    // "evil-piano.mid" is the name this title and app lead to. At the root of the disk it may lie
    // outside the folder listed above, so it is checked separately.
    EXPECT_FALSE (juce::File ("/evil-piano.mid").exists());
}

TEST_F (HistoryMidiFetchTest, ExpiredSessionAndFailedDownloadsWriteNothing)
{
    struct Case
    {
        const char* name;
        int status;
        HistoryMidiFetchResult::Outcome outcome;
    };

    // Only 401 is reported as an expired session, which lets the caller tell it from an ordinary
    // failure.
    const Case cases[] = {
        { "answered 401", 401, HistoryMidiFetchResult::sessionExpired },
        { "answered 500", 500, HistoryMidiFetchResult::failed },
    };

    for (const auto& c : cases)
    {
        const auto id = hub.addConversion ("guitarmorv");
        // The failure comes at the first step, the request for the signed address, so there is
        // nothing to download yet.
        hub.enqueue ("GET", str ("/api/conversion/" + id + "/dl-signed-url"), c.status, "{}");

        const auto result = awaitFetch (itemFor (id, "Take", "guitarmorv"));

        EXPECT_EQ (result.outcome, c.outcome) << c.name;
        EXPECT_EQ (result.file, juce::File()) << c.name;
        // Not even an empty folder may stay, so the job folder must not be left behind when no
        // address was obtained.
        EXPECT_FALSE (qx::jobFolderFor (id).exists()) << c.name;
    }
}

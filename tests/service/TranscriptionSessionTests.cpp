#include "service/TranscriptionSession.h"

#include "core/TempFolder.h"
#include "support/ApiClientFixture.h"
#include "support/AudioFiles.h"
#include "support/FileTree.h"
#include "support/FileSizeLimit.h"
#include "support/ResidentMemory.h"

#include <gmock/gmock.h>

#include <optional>
#include <sys/stat.h>

using qx::TranscriptionSession;
using qx::test::FakeHub;
using qx::test::filesUnder;
using State = qx::TranscriptionSession::State;
using ::testing::ElementsAre;

namespace
{
std::string str (const juce::String& s)
{
    return s.toStdString();
}

// JUCE's plain constructor from a char pointer expects ASCII, so literals with dashes, ellipses or
// curly quotes have to come through here to compare equal with the session's texts.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Turns a block into a std::string, which keeps embedded zero bytes and can be compared with ==.
std::string bytesOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// A file that can't be read leaves the block empty, so it compares as an empty string. Comparing a
// result file with real MIDI bytes therefore also proves that the file exists.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return bytesOf (block);
}

std::string json (const juce::var& value)
{
    return str (juce::JSON::toString (value, true));
}

// Builds a JSON object from name and value pairs, and nests when a value is itself an object. The
// returned var takes over the DynamicObject through its reference count, so the bare new needs no
// delete.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [name, value] : members)
        o->setProperty (name, value);

    return juce::var (o);
}

// The mode is a plain int so that a test can pass a number outside the enumeration, as the create
// test does with 5. The difficulty is filled in for every mode, which lets that test show that
// only the arrangement mode leads to the update request that carries it.
qx::ConversionOptions optionsFor (const juce::String& appName, int mode = qx::Mode::solo)
{
    qx::ConversionOptions options;
    options.appName = appName;
    options.mode = (qx::Mode) mode;
    options.arrangedDifficulty = "intermediate";
    return options;
}

// The texts that several tests expect from the session, kept in one place. They are compared as
// whole strings, so a changed dash or apostrophe in the session's wording fails the tests.
const auto transcriptionFailedText = utf8 (u8"The transcription service failed — please try again");
const auto neverSawUploadText = utf8 (u8"The server never saw your upload — please try again");
const auto readyText = utf8 (u8"MIDI ready — drag it into your DAW");
const auto invalidIdText = utf8 (u8"The server gave this job an invalid identifier — please try again");
const auto notSavedText = utf8 (u8"Couldn’t save the MIDI file — check the free space of your temporary folder");

//==============================================================================
/** A client that passes every call to the real one and keeps each callback it was given, so a
    test can answer an old job's requests again long after that job was replaced. */
class RecordingClient : public qx::IApiClient
{
public:
    explicit RecordingClient (qx::IApiClient& real) : inner (real) {}

    // One list per kind of answer, in the order the requests were made. The size of a list is
    // therefore the number of requests of that kind, answered or not.
    template <typename Result>
    using Callbacks = std::vector<std::function<void (Result)>>;

    Callbacks<qx::CreateResult> creates;
    Callbacks<qx::UploadResult> uploads;
    Callbacks<qx::TriggerResult> triggers;
    Callbacks<qx::StatusResult> statuses;
    // Filled by four methods, since the MIDI and artifact downloads, in memory or to a file, share
    // one result type.
    Callbacks<qx::DownloadResult> downloads;
    Callbacks<qx::YoutubeConvertResult> youtubeFetches;

    // Calls whose late answers no test replays, such as this one, are passed on without being
    // recorded.
    void login (const juce::String& e, const juce::String& p, std::function<void (qx::LoginResult)> cb) override { inner.login (e, p, std::move (cb)); }
    void createConversion (const juce::String& t, const qx::ConversionOptions& o, std::function<void (qx::CreateResult)> cb) override { inner.createConversion (t, o, keep (creates, cb)); }
    void uploadAudio (const juce::String& id, const juce::File& f, std::function<void (qx::UploadResult)> cb) override { inner.uploadAudio (id, f, keep (uploads, cb)); }
    void triggerTranscription (const juce::String& id, std::function<void (qx::TriggerResult)> cb) override { inner.triggerTranscription (id, keep (triggers, cb)); }
    void fetchStatus (const juce::String& id, std::function<void (qx::StatusResult)> cb) override { inner.fetchStatus (id, keep (statuses, cb)); }
    void downloadMidi (const juce::String& id, const juce::String& app, std::function<void (qx::DownloadResult)> cb) override { inner.downloadMidi (id, app, keep (downloads, cb)); }
    void downloadArtifact (const juce::String& id, const juce::String& a, std::function<void (qx::DownloadResult)> cb) override { inner.downloadArtifact (id, a, keep (downloads, cb)); }
    void generateArtifact (const juce::String& id, const juce::String& f, std::function<void (qx::GenerateResult)> cb) override { inner.generateArtifact (id, f, std::move (cb)); }
    void fetchAccountEmail (std::function<void (juce::String)> cb) override { inner.fetchAccountEmail (std::move (cb)); }
    void fetchYoutubeInfo (const juce::String& v, std::function<void (qx::YoutubeInfoResult)> cb) override { inner.fetchYoutubeInfo (v, std::move (cb)); }
    void convertYoutubeToMp3 (const juce::String& id, const juce::String& url, std::function<void (qx::YoutubeConvertResult)> cb) override { inner.convertYoutubeToMp3 (id, url, keep (youtubeFetches, cb)); }
    void fetchAppVersion (std::function<void (qx::AppVersionResult)> cb) override { inner.fetchAppVersion (std::move (cb)); }
    void startDesktopAuth (std::function<void (qx::DesktopAuthStart)> cb) override { inner.startDesktopAuth (std::move (cb)); }
    void pollDesktopAuth (const juce::String& id, std::function<void (qx::DesktopAuthPoll)> cb) override { inner.pollDesktopAuth (id, std::move (cb)); }
    void setToken (const juce::String& token) override { inner.setToken (token); }
    void cancelAll() override { inner.cancelAll(); }
    juce::String getUserId() override { return inner.getUserId(); }
    void downloadMidiToFile (const juce::String& id, const juce::String& app, const juce::File& f, std::function<void (qx::DownloadResult)> cb) override { inner.downloadMidiToFile (id, app, f, keep (downloads, cb)); }
    void downloadArtifactToFile (const juce::String& id, const juce::String& a, const juce::File& f, std::function<void (qx::DownloadResult)> cb) override { inner.downloadArtifactToFile (id, a, f, keep (downloads, cb)); }
    void askInGroup (const qx::RequestGroup& group, const std::function<void()>& asks) override { inner.askInGroup (group, asks); }
    void cancelGroup (const qx::RequestGroup& group) override { inner.cancelGroup (group); }

private:
    // Stores one copy of the callback and hands another to the real client. Both copies lead to
    // the same session code, so calling the stored one later looks to the session like a second,
    // late answer to that request.
    template <typename Result>
    static std::function<void (Result)> keep (Callbacks<Result>& list, const std::function<void (Result)>& cb)
    {
        list.push_back (cb);
        return cb;
    }

    // Held by reference, so the real client has to outlive this wrapper. The session in turn uses
    // the wrapper through a plain pointer.
    qx::IApiClient& inner;
};

//==============================================================================
struct SessionTest : qx::test::ApiClientTest
{
    SessionTest()
    {
        signIn();

        // Conversion ids restart with every stand-in service, so job folders of earlier tests
        // in this process would otherwise look like cached files.
        jobRoot = qx::privateTempFolder();
        jobRoot.deleteRecursively();
        jobRoot = qx::privateTempFolder();

        // juce::TemporaryFile only reserves a name, so the directory is created under it here. The
        // destructor below has to remove it recursively, because it isn't empty.
        folder.getFile().createDirectory();
        audio = folder.getFile().getChildFile ("My Song.wav");
        juce::WavAudioFormat wav;
        // 2,000 mono samples at 44.1 kHz are about 45 ms of sound: a real WAV file, yet small
        // enough that uploads take next to no time.
        qx::test::writeToneFile (audio, wav, 44100.0, 1, 2000);
    }

    ~SessionTest() override
    {
        // The session goes first, while the client it points to, the record its callback writes to
        // and the audio file still exist.
        session.reset();
        folder.getFile().deleteRecursively();
    }

    // Session timing for tests: a poll every 40 ms and a retry after 100 ms. The time-out of 20 s
    // is longer than the 10 s that waitForEnd allows by default, so a stuck job fails the wait and
    // doesn't end through the session's own deadline first.
    static TranscriptionSession::Timing fastTiming()
    {
        TranscriptionSession::Timing timing;
        timing.pollIntervalMs = 40;
        timing.retryDelayMs = 100;
        timing.timeoutMs = 20000;
        return timing;
    }

    // Replaces the session, using the fixture's client unless another is given. The session gets a
    // plain pointer, so a test that swaps the client has to do so before this call.
    void makeSession (TranscriptionSession::Timing timing, qx::IApiClient* api = nullptr)
    {
        session = std::make_unique<TranscriptionSession> (api != nullptr ? api : client.get(), std::move (timing));
        // Set after construction and called on each reported change. The list isn't cleared
        // between jobs, so back() is the latest change, while the whole list covers the life of
        // the fixture.
        session->onStateChanged = [this] (State s, juce::String message) { changes.push_back ({ s, message }); };
    }

    /** The next create answer of the service carries this identifier. */
    void scriptCreatedId (const juce::var& id)
    {
        hub.enqueue ("POST", "/api/conversion-app-create", 200, json (object ({ { "conversion", object ({ { "id", id } }) } })));
    }

    /** The trigger's long-poll of the next job never answers while the test runs. */
    void holdTrigger()
    {
        // Two minutes are longer than the longest wait in these tests, which is 60 s. The job
        // stays in its processing state and can move on only through status polls, a time-out or a
        // cancel.
        FakeHub::Answer never;
        never.delayMs = 120000;
        hub.enqueue ("POST", "/api/modal/audio-conversion", never);
    }

    /** What the service shows once a conversion's result exists, without running the trigger. */
    void finishOnService (const juce::String& id, const juce::MemoryBlock& midi)
    {
        // The artifact goes in before the status changes: a poll that sees "completed" leads
        // straight to a download, which has to find the file. Unlike a queued answer, the fixed
        // status serves all later polls until the script is cleared or it is replaced.
        hub.setArtifact (id, "midiNonQuantified", midi);
        hub.setFixed ("GET", "/api/conversion/" + str (id), FakeHub::Answer { 200, json (object ({ { "conversion", object ({ { "status", "completed" }, { "keyObject", "results/" + id + "/midi.mid" } }) } })) });
    }

    bool waitFor (State s, int timeoutMs = 10000)
    {
        return qx::test::runMessageLoopUntil ([&] { return session->state == s; }, timeoutMs);
    }

    // Ends on success and on failure alike, so a failed job is seen at once and not after the full
    // wait; the caller then checks which end it was. Tests that run several jobs on one session
    // call this right after start, so it relies on start having left the previous end state before
    // it returns.
    bool waitForEnd (int timeoutMs = 10000)
    {
        return qx::test::runMessageLoopUntil ([&] { return session->state == TranscriptionSession::done || session->state == TranscriptionSession::failed; }, timeoutMs);
    }

    // The session's own log lines in order, without those of the API client, so a test can compare
    // the whole story of a job in one go.
    std::vector<std::string> sessionLines() const
    {
        std::vector<std::string> lines;

        for (const auto& line : log.linesStartingWith ("session: "))
            lines.push_back (str (line));

        return lines;
    }

    // Method and path of each request so far. Query parameters are left out; tests that care for
    // them read param() from the request itself.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> list;

        for (const auto& r : hub.received())
            list.push_back (r.method + " " + r.path);

        return list;
    }

    // Counts since the fixture was made. Clearing the script doesn't reset it, which is why tests
    // with several jobs note the count before each start.
    size_t count (const std::string& method, const std::string& path) const { return sent (method, path).size(); }

    juce::TemporaryFile folder;
    juce::File jobRoot;
    juce::File audio;
    // State and message of each reported change. A state can appear twice in a row when only its
    // text changes, as uploading does in a file job.
    std::vector<std::pair<State, juce::String>> changes;
    std::unique_ptr<TranscriptionSession> session;
};
} // namespace

//==============================================================================
TEST (TranscriptionSessionNames, StateNamesFollowTheirFixedNumbers)
{
    // The numbers 4 to 6 have no name but still lie between named ones, so done stays at 7 and
    // failed at 8. Renumbering the enumeration to close the gap would break this test.
    const std::pair<int, const char*> cases[] = {
        { 0, "idle" }, { 1, "uploading" }, { 2, "processing" }, { 3, "downloading" }, { 4, "?" }, { 5, "?" }, { 6, "?" }, { 7, "done" }, { 8, "failed" }, { 9, "?" }, { -1, "?" },
    };

    for (const auto& [value, name] : cases)
        EXPECT_STREQ (TranscriptionSession::stateName ((State) value), name) << value;
}

TEST (TranscriptionSessionDeadline, ComparisonSurvivesTheCounterWrap)
{
    struct Case
    {
        juce::uint32 now, deadline;
        bool reached;
    };

    // The counter is an unsigned 32-bit millisecond count that wraps to 0 after about 49.7 days.
    // With now = 0x20 and deadline = 0xfffffff0, the difference modulo 2^32 is 0x30, so the
    // deadline passed 48 ms ago, although a plain now >= deadline would say no. With now =
    // 0xfffffff0 and deadline = 0x10, 32 ms are still left.
    const Case cases[] = {
        { 1000, 1000, true },
        { 999, 1000, false },
        { 1001, 1000, true },
        { 0xfffffff0u, 0x00000010u, false }, // the deadline lies just past the wrap
        { 0x00000005u, 0x00000010u, false },
        { 0x00000010u, 0x00000010u, true },
        { 0x00000020u, 0xfffffff0u, true }, // the counter has wrapped past the deadline
        { 0xfffffff0u, 0xffffffffu, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TranscriptionSession::hasReached (c.now, c.deadline), c.reached) << c.now << " / " << c.deadline;
}

TEST (TranscriptionSessionJobFolder, OnlyPlainIdentifiersNameAFolder)
{
    // The identifier arrives from the service and becomes a folder name, so the accepted set is
    // narrow: letters, digits, hyphen and underscore appear in the accepted cases, while dots,
    // separators, colons, white space, non-ASCII letters and the empty string are refused.
    const std::pair<const char*, bool> cases[] = {
        { "conv-1", true },
        { "65f0c2a9_b", true },
        { "42", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "../escape", false },
        { "a/b", false },
        { "a\\b", false },
        { "C:evil", false },
        { "x.y", false },
        { "with space", false },
        { "tab\t", false },
        { u8"naïve", false },
        { "\xef\xbc\x8f", false }, // a full-width solidus
    };

    for (const auto& [id, plain] : cases)
    {
        const auto text = utf8 (id);
        EXPECT_EQ (qx::isPlainConversionId (text), plain) << id;

        // A refused identifier gives the empty juce::File and not some replacement name, so a
        // caller can tell that there is no folder to use.
        const auto jobFolder = qx::jobFolderFor (text);

        if (plain)
            EXPECT_EQ (jobFolder, qx::privateTempFolder().getChildFile (text)) << id;
        else
            EXPECT_EQ (jobFolder, juce::File()) << id;
    }
}

TEST (TranscriptionSessionJobFolder, MidiFileNamesAreCutAtWholeCharactersToWhatAFileNameHolds)
{
    const auto repeat = [] (const char* piece, int times)
    {
        juce::String s;
        for (int i = 0; i < times; ++i)
            s << utf8 (piece);
        return s;
    };

    struct Case
    {
        const char* name;
        juce::String title;
        const char* ending;
        juce::String expected;
    };

    // File systems commonly limit a name to 255 bytes, not characters. 76 CJK characters of 3
    // bytes plus the 10 bytes of "-piano.mid" make 238 bytes; 54 emoji of 4 bytes plus the 20
    // bytes of "-piano-quantized.mid" make 236. The ASCII title is cut by the count of 128
    // characters instead, which gives a name of 138 bytes.
    const Case cases[] = {
        { "a short title", "My Song", ".mid", "My Song-piano.mid" },
        { "characters no file name may hold", "a/b:c?d", ".mid", "abcd-piano.mid" },
        { "128 CJK characters", repeat ("\xe9\x9f\xb3", 128), ".mid", repeat ("\xe9\x9f\xb3", 76) + "-piano.mid" },
        { "emoji", repeat ("\xf0\x9f\x8e\xb9", 100), "-quantized.mid", repeat ("\xf0\x9f\x8e\xb9", 54) + "-piano-quantized.mid" },
        { "ASCII past the framework's 128", juce::String::repeatedString ("x", 300), ".mid", juce::String::repeatedString ("x", 128) + "-piano.mid" },
    };

    for (const auto& c : cases)
    {
        const auto name = qx::jobMidiFileName (c.title, "pianomorv", c.ending);
        EXPECT_EQ (str (name), str (c.expected)) << c.name;
        const auto file = qx::jobMidiFile ("conv-7", c.title, "pianomorv", c.ending);
        EXPECT_EQ (file, qx::jobFolderFor ("conv-7").getChildFile (c.expected)) << c.name;
        // Writing the file shows that the file system really takes the name; comparing strings
        // alone wouldn't prove that.
        EXPECT_TRUE (qx::writeJobFile (file, juce::MemoryBlock ("MThd", 4))) << c.name;
        EXPECT_TRUE (file.existsAsFile()) << c.name;
    }

    // A refused identifier makes the whole path empty, so the file name can't end up in some other
    // folder.
    EXPECT_EQ (qx::jobMidiFile ("../up", "Song", "pianomorv"), juce::File());
}

//==============================================================================
TEST_F (SessionTest, FileJobRunsFromCreateToTheMidiFileInItsFolder)
{
    auto timing = fastTiming();
    timing.pollIntervalMs = 60000; // no poll between the requests of the job
    makeSession (timing);

    session->start (audio, "My Song", optionsFor ("pianomorv"));
    ASSERT_TRUE (waitForEnd());
    ASSERT_EQ (session->state, TranscriptionSession::done) << str (session->getStatusText());

    const auto id = session->conversionId;
    ASSERT_TRUE (qx::isPlainConversionId (id));
    const auto sid = str (id);

    // The status request between the trigger and the download doesn't come from the poll timer,
    // which is set to a minute here: it is a step of the job itself, taken once the trigger has
    // answered. A piano job then downloads the separatedMidi artifact.
    EXPECT_THAT (requests(), ElementsAre ("POST /api/conversion-app-create",
                                          "GET /api/upload-signed-url",
                                          "PUT /signed/upload/" + sid + ".wav",
                                          "POST /api/modal/audio-conversion",
                                          "GET /api/conversion/" + sid,
                                          "GET /api/conversion/" + sid + "/dl-signed-url",
                                          "GET /signed/download/" + sid + "/separatedMidi"));

    // The suffix that log lines carry once the create answer has brought an identifier. The first
    // uploading line is written before that and therefore has none.
    const juce::String conv = " (conv " + session->conversionId + ")";
    EXPECT_THAT (sessionLines(), ElementsAre ("session: start piano / solo (full)",
                                              str (utf8 (u8"session: uploading — Starting transcription…")),
                                              str (utf8 (u8"session: uploading") + conv + utf8 (u8" — Uploading audio…")),
                                              str (utf8 (u8"session: processing") + conv + utf8 (u8" — Transcribing…")),
                                              str (utf8 (u8"session: downloading") + conv + utf8 (u8" — Downloading MIDI…")),
                                              str ("session: done" + conv + utf8 (u8" — ") + readyText)));

    const auto expected = qx::jobFolderFor (id).getChildFile ("My Song-piano.mid");
    EXPECT_EQ (session->getResultMidiPath(), expected.getFullPathName());
    EXPECT_EQ (bytesOf (expected), bytesOf (FakeHub::makeMidiFile ("pianomorv", false)));
    EXPECT_EQ (bytesOf (hub.uploadedAudio (id)), bytesOf (audio));
    EXPECT_EQ (session->getStatusText(), readyText);

    std::vector<int> seen;

    // The pair's first part is an enum value; copied into ints, it can be compared with the fixed
    // state numbers.
    for (const auto& change : changes)
        seen.push_back (change.first);

    // Uploading is reported twice, first with the text for the create request and then with the
    // text for the upload itself.
    EXPECT_THAT (seen, ElementsAre (1, 1, 2, 3, 7));
    EXPECT_EQ (changes.back().second, readyText);

    // The next start forgets the finished file until its own job is done.
    holdTrigger();
    session->start (audio, "Again", optionsFor ("bandmorv"));
    EXPECT_EQ (session->getResultMidiPath(), juce::String());
    session->cancel();
}

TEST_F (SessionTest, MultiMegabyteRecordingReachesTheServiceWhole)
{
    auto timing = fastTiming();
    timing.pollIntervalMs = 60000;
    makeSession (timing);

    // About 5 MB of stereo audio: far past any size where a body could be cut short unseen.
    const auto take = folder.getFile().getChildFile ("Long Take.wav");
    juce::WavAudioFormat wav;
    // 30 s of stereo at 44.1 kHz are 2,646,000 samples, which makes about 5.3 million bytes at 16
    // bits each. The check below makes sure that the file really is that large.
    ASSERT_TRUE (qx::test::writeToneFile (take, wav, 44100.0, 2, 44100 * 30));
    ASSERT_GT (take.getSize(), 5000000);

    session->start (take, "Long Take", optionsFor ("bandmorv"));
    ASSERT_TRUE (waitForEnd (30000));
    ASSERT_EQ (session->state, TranscriptionSession::done) << str (session->getStatusText());

    const auto received = hub.uploadedAudio (session->conversionId);
    EXPECT_EQ (received.getSize(), (size_t) take.getSize());
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both multi-megabyte strings on a
    // mismatch.
    EXPECT_TRUE (bytesOf (received) == bytesOf (take)) << "the bytes differ";
}

TEST_F (SessionTest, CreateCarriesTheModeOptionsAndAFailedArrangementEndsTheJob)
{
    // One mode per case: the word the start line logs, whether the create body carries the
    // extraction flag, and whether an arrangement update follows the create.
    struct Case
    {
        int mode;
        const char* logged;
        bool extracted;
        bool updated;
    };

    const Case cases[] = {
        { qx::Mode::solo, "solo", false, false },
        { qx::Mode::extraction, "extraction", true, false },
        { qx::Mode::arrangement, "arrangement", false, true },
        { 5, "arrangement", false, false }, // not the arrangement mode on the wire, only in the log
    };

    makeSession (fastTiming());

    for (const auto& c : cases)
    {
        hub.clearScript();
        // Taken before the start, because the earlier cases have already sent the same requests.
        const auto creates = count ("POST", "/api/conversion-app-create");
        const auto updates = count ("PUT", "/api/conversion-update");

        session->start (audio, "Take", optionsFor ("guitarmorv", c.mode));
        ASSERT_TRUE (waitForEnd()) << c.mode;
        EXPECT_EQ (session->state, TranscriptionSession::done) << c.mode;
        EXPECT_TRUE (log.contains ("session: start guitar / " + juce::String (c.logged) + " (full)")) << c.mode;

        const auto create = sent ("POST", "/api/conversion-app-create");
        // Asserted as fatal because the next line calls back() on the list.
        ASSERT_EQ (create.size(), creates + 1);
        const auto body = create.back().json();
        EXPECT_EQ (body.getProperty ("app_name", {}).toString(), "guitarmorv");
        EXPECT_EQ (body.getProperty ("title", {}).toString(), "Take");
        // The flag is tested for presence, not for its value: in the other modes the create body
        // must not carry the key at all.
        EXPECT_EQ (body.hasProperty ("isInstrumentsExtracted"), c.extracted) << c.mode;
        // optionsFor sets no guitar type, so this is the default going out with the request.
        EXPECT_EQ (body.getProperty ("guitarType", {}).toString(), "acoustic");
        EXPECT_FALSE (body.hasProperty ("youtubeUrl"));

        const auto update = sent ("PUT", "/api/conversion-update");
        // A solo or extraction job must not send the update, and an arrangement sends exactly one,
        // with the identifier that its own create answer brought.
        ASSERT_EQ (update.size(), updates + (c.updated ? 1 : 0)) << c.mode;

        if (c.updated)
        {
            EXPECT_EQ (update.back().json().getProperty ("id", {}).toString(), session->conversionId);
            EXPECT_TRUE ((bool) update.back().json().getProperty ("isArranged", false));
            EXPECT_EQ (update.back().json().getProperty ("arrangedDifficulty", {}).toString(), "intermediate");
        }
    }

    // An arrangement whose update the service refuses fails before any upload.
    hub.enqueue ("PUT", "/api/conversion-update", 500, R"({"code":"DB_DOWN"})");
    const auto uploadsBefore = count ("GET", "/api/upload-signed-url");
    session->start (audio, "Take", optionsFor ("pianomorv", qx::Mode::arrangement));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (session->state, TranscriptionSession::failed);
    EXPECT_EQ (session->getStatusText(), "Arrangement setup failed (500)");
    // An unchanged count shows that the job ended at the refused update: it didn't even ask for an
    // upload address.
    EXPECT_EQ (count ("GET", "/api/upload-signed-url"), uploadsBefore);
}

TEST_F (SessionTest, TriggerAnswersDecideRetriesAndReuploads)
{
    // One case scripts the first trigger answers of a job and states how the job ends, how many
    // uploads and triggers it takes and which retry lines it logs.
    struct Case
    {
        const char* name;
        std::vector<int> triggerAnswers; // then the service's own answer
        State end;
        juce::String text;
        size_t uploads, triggers;
        std::vector<std::string> retryLines;
    };

    // A 202 means that the service has no audio yet: on the first attempt the session uploads
    // again and triggers once more. 503 and 504 count as transient and are retried after a delay
    // without a new upload. Both ways share a limit of two attempts, so 503 followed by 202 ends
    // the job with one upload and two triggers. Other errors, such as 401 and 501, end it at the
    // first attempt.
    const Case cases[] = {
        { "202 then ok: one re-upload", { 202 }, TranscriptionSession::done, readyText, 2, 2, {} },
        { "202 twice", { 202, 202 }, TranscriptionSession::failed, neverSawUploadText, 2, 2, {} },
        { "503 then 202: the retry was the second attempt", { 503, 202 }, TranscriptionSession::failed, neverSawUploadText, 1, 2, { "session: trigger retry after transient (status 503)" } },
        { "504 then ok", { 504 }, TranscriptionSession::done, readyText, 1, 2, { "session: trigger retry after transient (status 504)" } },
        { "504 then 503", { 504, 503 }, TranscriptionSession::failed, transcriptionFailedText, 1, 2, { "session: trigger retry after transient (status 504)" } },
        { "401 is fatal", { 401 }, TranscriptionSession::failed, transcriptionFailedText, 1, 1, {} },
        { "501 is fatal", { 501 }, TranscriptionSession::failed, transcriptionFailedText, 1, 1, {} },
    };

    makeSession (fastTiming());
    int job = 0;

    for (const auto& c : cases)
    {
        // Each case gets an identifier of its own, so the upload path and the job folder belong to
        // that case alone. The trigger path is the same for all jobs, which is why its count is
        // taken as a difference below.
        const auto id = "job-" + juce::String (++job);
        const auto sid = str (id);
        hub.clearScript();
        scriptCreatedId (id);

        for (const auto status : c.triggerAnswers)
            hub.enqueue ("POST", "/api/modal/audio-conversion", status, status == 202 ? R"({"message":"No audio yet"})" : R"({"code":"E"})");

        const auto retriesBefore = log.linesStartingWith ("session: trigger retry").size();
        const auto triggersBefore = count ("POST", "/api/modal/audio-conversion");
        session->start (audio, "Song", optionsFor ("bandmorv"));
        ASSERT_TRUE (waitForEnd()) << c.name;

        EXPECT_EQ (session->state, c.end) << c.name;
        EXPECT_EQ (session->getStatusText(), c.text) << c.name;
        // A 401 from the trigger is reported as a failed transcription and doesn't mark the
        // sign-in as expired, unlike a 401 from the create or status request.
        EXPECT_FALSE (session->sessionExpired) << c.name;
        EXPECT_EQ (count ("PUT", "/signed/upload/" + sid + ".wav"), c.uploads) << c.name;
        EXPECT_EQ (count ("POST", "/api/modal/audio-conversion") - triggersBefore, c.triggers) << c.name;
        // The session's own counter has to agree with the requests the service saw, first attempt
        // included.
        EXPECT_EQ (session->attempts, (int) c.triggers) << c.name;

        const auto retries = log.linesStartingWith ("session: trigger retry");
        std::vector<std::string> newRetries;

        // Starts at the earlier size, since the log still holds the retry lines of the cases
        // before.
        for (int i = retriesBefore; i < retries.size(); ++i)
            newRetries.push_back (str (retries[i]));

        EXPECT_EQ (newRetries, c.retryLines) << c.name;
        // The result file exists exactly when the job is done; a failed job leaves none.
        EXPECT_EQ (qx::jobFolderFor (id).getChildFile ("Song-band.mid").existsAsFile(), c.end == TranscriptionSession::done) << c.name;
    }
}

TEST_F (SessionTest, TransientTriggerThenPollDownloadsOnceEvenWhenTheRetryAnswersLate)
{
    makeSession (fastTiming());
    scriptCreatedId ("late-1");
    hub.enqueue ("POST", "/api/modal/audio-conversion", 504, "{}");

    FakeHub::Answer late;
    // A held answer isn't sent until releaseHeld, so the test decides when the second trigger
    // completes.
    late.hold = true;
    late.body = R"({"message":"Transcription complete"})";
    hub.enqueue ("POST", "/api/modal/audio-conversion", late);

    session->start (audio, "Song", optionsFor ("bandmorv"));
    // One held request means that the 504 has been handled and the retry has reached the service.
    // Only then is the result made available, so the job must finish through a status poll.
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));

    const auto midi = FakeHub::makeMidiFile ("bandmorv", false);
    finishOnService ("late-1", midi);
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (session->state, TranscriptionSession::done);

    // The retry now reports success for a job that is already done. If the session acted on it, a
    // second download request and a second downloading line would show up below.
    hub.releaseHeld();
    qx::test::runMessageLoopFor (400);

    EXPECT_EQ (session->state, TranscriptionSession::done);
    // The 504 and its retry; the late answer triggers nothing further.
    EXPECT_EQ (count ("POST", "/api/modal/audio-conversion"), 2u);
    EXPECT_EQ (count ("GET", "/api/conversion/late-1/dl-signed-url"), 1u);
    EXPECT_EQ (log.linesStartingWith ("session: trigger retry").size(), 1);
    EXPECT_EQ (log.linesStartingWith ("session: downloading").size(), 1);
    EXPECT_EQ (bytesOf (juce::File (session->getResultMidiPath())), bytesOf (midi));
}

TEST_F (SessionTest, DroppedLongPollIsRecoveredByPolling)
{
    // The qualified name is the client's timing. Unqualified, fastTiming inside this fixture is
    // the session's, which has other fields.
    auto timing = qx::test::fastTiming();
    timing.timeoutLimitMs = 600; // the long-poll is cut off well before the stand-in answers
    // The new client has no token, so the test signs in again, and makeSession has to follow
    // because the session keeps a pointer to the client.
    client = std::make_unique<qx::ApiClient> (hub.baseUrl(), timing);
    signIn();
    makeSession (fastTiming());

    scriptCreatedId ("cut-1");
    holdTrigger();
    session->start (audio, "Song", optionsFor ("bandmorv"));
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return log.contains ("api: trigger failed"); }));

    // 200 ms cover several poll intervals and more than the retry delay of 100 ms. A dropped
    // connection must neither fail the job nor send a second trigger, since the service may still
    // be working on the first.
    qx::test::runMessageLoopFor (200);
    EXPECT_EQ (session->state, TranscriptionSession::processing);

    finishOnService ("cut-1", FakeHub::makeMidiFile ("bandmorv", false));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (session->state, TranscriptionSession::done);
    // The result was found by polling alone; the long-poll that was cut off wasn't repeated.
    EXPECT_EQ (count ("POST", "/api/modal/audio-conversion"), 1u);
}

TEST_F (SessionTest, StatusAnswersEndTheJobOrLetItWait)
{
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        juce::String text;
        bool expired;
    };

    // Both cases end a job that is already being polled. Only the 401 sets sessionExpired, which
    // tells a lost sign-in from a failed transcription.
    const Case cases[] = {
        { "failed on the service", 200, R"({"conversion":{"status":"failed"}})", "Transcription failed on the server", false },
        { "answered 401", 401, R"({"code":"UNAUTHORIZED"})", utf8 (u8"Session expired — please sign in again"), true },
    };

    makeSession (fastTiming());
    int job = 0;

    for (const auto& c : cases)
    {
        const auto id = "st-" + juce::String (++job);
        const auto statusPath = "/api/conversion/" + str (id);
        hub.clearScript();
        scriptCreatedId (id);
        holdTrigger();

        // A status that differs from "failed" only in case is still running.
        hub.setFixed ("GET", statusPath, FakeHub::Answer { 200, R"({"conversion":{"status":"Failed"}})" });
        session->start (audio, "Song", optionsFor ("bandmorv"));
        // Three polls prove that the session has handled "Failed" at least once and went on, so
        // the comparison with "failed" is sensitive to case.
        ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return count ("GET", statusPath) >= 3; })) << c.name;
        EXPECT_EQ (session->state, TranscriptionSession::processing) << c.name;

        hub.setFixed ("GET", statusPath, FakeHub::Answer { c.status, c.body });
        ASSERT_TRUE (waitForEnd()) << c.name;
        EXPECT_EQ (session->state, TranscriptionSession::failed) << c.name;
        EXPECT_EQ (session->getStatusText(), c.text) << c.name;
        EXPECT_EQ (session->sessionExpired, c.expired) << c.name;

        // The timer stops with the job.
        qx::test::runMessageLoopFor (100);
        // The 100 ms before this let a poll that was already under way arrive, so that it isn't
        // mistaken for a new one. The next 200 ms would hold about five ticks if the timer still
        // ran.
        const auto polls = count ("GET", statusPath);
        qx::test::runMessageLoopFor (200);
        EXPECT_EQ (count ("GET", statusPath), polls) << c.name;
        // Cleared by hand, so the flag of this case can't be taken for that of the next one.
        session->sessionExpired = false;
    }
}

TEST_F (SessionTest, CreateAnswered401SetsTheFlagAndUploadsNothing)
{
    client->setToken ({});
    makeSession (fastTiming());

    session->start (audio, "Song", optionsFor ("bandmorv"));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (session->state, TranscriptionSession::failed);
    EXPECT_EQ (session->getStatusText(), utf8 (u8"Session expired — please sign in again"));
    EXPECT_TRUE (session->sessionExpired);
    EXPECT_EQ (session->conversionId, juce::String());
    EXPECT_THAT (requests(), ElementsAre ("POST /api/conversion-app-create"));
    EXPECT_TRUE (log.contains (utf8 (u8"session: failed — Session expired — please sign in again")));
}

TEST_F (SessionTest, PianoJobWaitsForItsMidiThenFallsBack)
{
    makeSession (fastTiming());

    // The stand-in made this conversion for no instrument, so it never writes a piano file.
    scriptCreatedId ("piano-1");
    session->start (audio, "Keys", optionsFor ("pianomorv"));
    ASSERT_TRUE (waitForEnd());
    ASSERT_EQ (session->state, TranscriptionSession::done) << str (session->getStatusText());

    // A completed conversion may lack its piano file for a while, so the client asks for it
    // repeatedly before it settles for the general artifact.
    const auto asked = sent ("GET", "/api/conversion/piano-1/dl-signed-url");
    // At least two requests for the piano file and one for the fallback. The assertion is fatal
    // because asked.size() - 2 below needs that many entries.
    ASSERT_GE (asked.size(), 3u);
    EXPECT_EQ (asked.front().param ("where"), "separatedMidi");
    EXPECT_EQ (asked[asked.size() - 2].param ("where"), "separatedMidi");
    EXPECT_EQ (asked.back().param ("where"), "midiNonQuantified");
    EXPECT_TRUE (log.contains ("api: separatedMidi absent " + utf8 (u8"après") + " attente, fallback midiNonQuantified"));
    // The fallback file is the one made for no instrument, yet the name on disk still follows the
    // instrument the user chose.
    EXPECT_EQ (bytesOf (juce::File (session->getResultMidiPath())), bytesOf (FakeHub::makeMidiFile ({}, false)));
    EXPECT_EQ (juce::File (session->getResultMidiPath()).getFileName(), "Keys-piano.mid");
}

TEST_F (SessionTest, DownloadThatIsNoMidiFileFailsAndWritesNothing)
{
    makeSession (fastTiming());
    scriptCreatedId ("bad-1");
    // Status and transfer are both fine here; only the content isn't MIDI. The body has to be
    // checked before anything is kept, because the status of 200 says nothing about it.
    hub.setFixed ("GET", "/signed/download/bad-1/midiNonQuantified", FakeHub::Answer { 200, "<html>not a MIDI file</html>", "text/html" });

    session->start (audio, "Song", optionsFor ("bandmorv"));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (session->state, TranscriptionSession::failed);
    EXPECT_EQ (session->getStatusText(), "Invalid download (status 200)");
    EXPECT_EQ (session->getResultMidiPath(), juce::String());
    // A rejected download leaves no empty job folder behind either.
    EXPECT_FALSE (qx::jobFolderFor ("bad-1").exists());
}

TEST_F (SessionTest, CancelledJobsLateAnswersNeverReachTheNextJob)
{
    RecordingClient recording (*client);
    auto timing = fastTiming();
    // Longer than usual, so the cancel below comes well before the retry is due. The 500 ms that
    // follow it then cover the moment at which the retry would have fired.
    timing.retryDelayMs = 300;
    makeSession (timing, &recording);

    // A pending transient retry does nothing once the job is cancelled.
    scriptCreatedId ("old-0");
    hub.enqueue ("POST", "/api/modal/audio-conversion", 503, "{}");
    session->start (audio, "Old", optionsFor ("bandmorv"));
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return log.linesStartingWith ("session: trigger retry").size() == 1; }));
    session->cancel();
    qx::test::runMessageLoopFor (500);
    EXPECT_EQ (session->state, TranscriptionSession::idle);
    // Just the first attempt: the cancelled retry never reached the service.
    EXPECT_EQ (count ("POST", "/api/modal/audio-conversion"), 1u);

    // The old job is cancelled during its long-poll.
    scriptCreatedId ("old-1");
    holdTrigger();
    const auto polledBefore = recording.statuses.size();
    session->start (audio, "Old", optionsFor ("bandmorv"));
    // Two polls have to be recorded after the start, so that status callbacks of the old job exist
    // for the replay.
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return recording.statuses.size() >= polledBefore + 2; }));
    ASSERT_EQ (session->state, TranscriptionSession::processing);

    session->cancel();
    EXPECT_EQ (session->state, TranscriptionSession::idle);
    EXPECT_EQ (session->getStatusText(), "Canceled");
    EXPECT_EQ (changes.back().first, TranscriptionSession::idle);

    // Copies of the lists, for two reasons: they hold nothing of the new job, and a replayed
    // callback that made the session send a request would otherwise append to the list while it is
    // being walked.
    const auto oldCreates = recording.creates;
    const auto oldUploads = recording.uploads;
    const auto oldTriggers = recording.triggers;
    const auto oldStatuses = recording.statuses;

    // The new job waits in its own long-poll.
    scriptCreatedId ("new-1");
    holdTrigger();
    session->start (audio, "New", optionsFor ("bandmorv"));
    ASSERT_TRUE (waitFor (TranscriptionSession::processing));

    // Log size, request count and status text before the replay. The session mustn't show a single
    // trace of the old answers.
    const auto linesBefore = log.lines().size();
    const auto requestsBefore = hub.receivedCount();
    const auto text = session->getStatusText();

    // Every answer the old job could still get, each one of success.
    for (const auto& cb : oldCreates)
        cb (qx::CreateResult { true, "old-1", {}, false });

    for (const auto& cb : oldUploads)
        cb (qx::UploadResult { true, "audio/old-1.wav", {} });

    // Had the session taken this for the new job's trigger, it would ask for the status and go on
    // to download, although its own trigger is still being held.
    for (const auto& cb : oldTriggers)
        cb (qx::TriggerResult { qx::TriggerOutcome::ok, "done", 200 });

    for (const auto& cb : oldStatuses)
        cb (qx::StatusResult { true, "completed", "results/old-1/midi.mid", {}, false });

    qx::test::runMessageLoopFor (200);
    EXPECT_EQ (session->state, TranscriptionSession::processing);
    EXPECT_EQ (session->getStatusText(), text);
    EXPECT_EQ (session->conversionId, "new-1");
    // The counter belongs to the new job: one attempt, untouched by the triggers of the old ones.
    EXPECT_EQ (session->attempts, 1);
    EXPECT_EQ (log.lines().size(), linesBefore);

    // Only the new job's own trigger and polls went out meanwhile.
    const auto all = hub.received();

    // Starts at the count taken before the replay. The new job's polls go on meanwhile, so the
    // test checks where requests went and not how many there were.
    for (size_t i = requestsBefore; i < all.size(); ++i)
        EXPECT_TRUE (all[i].path == "/api/conversion/new-1" || all[i].path == "/api/modal/audio-conversion") << all[i].path;

    finishOnService ("new-1", FakeHub::makeMidiFile ("bandmorv", false));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (session->state, TranscriptionSession::done);
    EXPECT_EQ (juce::File (session->getResultMidiPath()), qx::jobFolderFor ("new-1").getChildFile ("New-band.mid"));
    EXPECT_FALSE (qx::jobFolderFor ("old-1").exists());

    // A download answer of the finished job after a cancel is dropped as well.
    const auto oldDownloads = recording.downloads;
    session->cancel();
    // Cancelling after the end also drops the path of the finished result, so the replayed
    // download below has to leave it empty.
    EXPECT_EQ (session->getResultMidiPath(), juce::String());

    for (const auto& cb : oldDownloads)
        cb (qx::DownloadResult { true, FakeHub::makeMidiFile ("bandmorv", true), {}, false });

    EXPECT_EQ (session->state, TranscriptionSession::idle);
    EXPECT_EQ (session->getResultMidiPath(), juce::String());
}

TEST_F (SessionTest, StartWhileBusyChangesNothing)
{
    makeSession (fastTiming());
    scriptCreatedId ("busy-1");
    holdTrigger();
    session->start (audio, "Song", optionsFor ("bandmorv"));
    ASSERT_TRUE (waitFor (TranscriptionSession::processing));

    const auto lines = log.lines().size();
    // Both starts below have to be refused before they touch anything. The generation, the title,
    // the log and the number of create requests would each give away a start that got part of the
    // way.
    const auto generation = session->generation;
    session->start (audio, "Other", optionsFor ("pianomorv"));
    session->startFromYouTube ("https://www.youtube.com/watch?v=dQw4w9WgXcQ", "Video", optionsFor ("pianomorv"), 10.0);

    EXPECT_EQ (session->state, TranscriptionSession::processing);
    EXPECT_EQ (session->generation, generation);
    EXPECT_EQ (session->title, "Song");
    EXPECT_EQ (log.lines().size(), lines);
    EXPECT_EQ (count ("POST", "/api/conversion-app-create"), 1u);

    finishOnService ("busy-1", FakeHub::makeMidiFile ("bandmorv", false));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (session->state, TranscriptionSession::done);
}

TEST_F (SessionTest, DeadlineCountsFromTheLatestTriggerAttemptAcrossTheCounterWrap)
{
    // A counter that the test moves by hand, starting just before its wrap.
    auto clockValue = std::make_shared<juce::uint32> (0xffffffffu - 300u);
    auto timing = fastTiming();
    timing.timeoutMs = 1000;
    timing.clock = [clockValue] { return *clockValue; };
    makeSession (timing);

    scriptCreatedId ("slow-1");
    hub.enqueue ("POST", "/api/modal/audio-conversion", 503, "{}");
    holdTrigger();
    session->start (audio, "Song", optionsFor ("bandmorv"));
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return log.linesStartingWith ("session: trigger retry").size() == 1; }));

    *clockValue += 600;
    // The loop doesn't run between the retry line and the clock step above, so the second attempt
    // starts at 600 ms and moves the deadline to 1,600 ms. The counter reads 299 by then, which
    // puts the deadline at 1299.
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return session->attempts == 2; }));

    // 1,200 ms after the first attempt, 600 after the second, and past the wrap.
    *clockValue += 600;
    // At 1,200 ms the first attempt's deadline of 1,000 ms has passed. The job has to go on,
    // because that deadline no longer counts.
    qx::test::runMessageLoopFor (300);
    EXPECT_EQ (session->state, TranscriptionSession::processing);

    *clockValue += 399;
    // 1,199 + 400 would be the same moment: the steps add up to 1,599 ms, one short of the
    // deadline, and the final step reaches it exactly. The time-out therefore takes effect at the
    // deadline and not one tick after.
    qx::test::runMessageLoopFor (200);
    EXPECT_EQ (session->state, TranscriptionSession::processing);

    *clockValue += 1;
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (session->state, TranscriptionSession::failed);
    // The text names the shipped fifteen minutes, also when a test uses a shorter time-out.
    EXPECT_EQ (session->getStatusText(), "Timed out waiting for the transcription (15 min)");

    // The timer stopped with the job; a poll sent just before may still be arriving.
    qx::test::runMessageLoopFor (100);
    const auto polls = count ("GET", "/api/conversion/slow-1");
    qx::test::runMessageLoopFor (200);
    EXPECT_EQ (count ("GET", "/api/conversion/slow-1"), polls);
}

TEST_F (SessionTest, ShippedTimingIsFourSecondsEighteenHundredMillisecondsAndFifteenMinutes)
{
    // The values a session gets when no timing is passed. The other tests shorten them, so this is
    // the place that pins them: 15 * 60 * 1000 = 900,000 ms.
    const TranscriptionSession::Timing shipped;
    EXPECT_EQ (shipped.pollIntervalMs, 4000);
    EXPECT_EQ (shipped.retryDelayMs, 1800);
    EXPECT_EQ (shipped.timeoutMs, 900000);

    // Built without makeSession, so neither the test timing nor a callback is involved.
    const TranscriptionSession fresh (client.get());
    EXPECT_EQ (fresh.retryDelayMs, 1800);
    EXPECT_EQ (fresh.timeoutMs, 900000);
    EXPECT_EQ (fresh.state, TranscriptionSession::idle);
    EXPECT_EQ (fresh.generation, 0);
}

TEST_F (SessionTest, HungServiceGetsOneStatusPollAtATime)
{
    auto clockValue = std::make_shared<juce::uint32> (5000u);
    auto timing = fastTiming();
    // Ten minutes, so that moving the clock by 20 s below can't end the job itself.
    timing.timeoutMs = 600000;
    timing.clock = [clockValue] { return *clockValue; };
    makeSession (timing);

    scriptCreatedId ("hung-1");
    holdTrigger();

    FakeHub::Answer hung;
    hung.hold = true;
    hung.body = R"({"conversion":{"status":"processing"}})";
    // Fixed and held: each poll reaches the service and then hangs until releaseHeld, after which
    // the next one hangs again.
    hub.setFixed ("GET", "/api/conversion/hung-1", hung);
    const auto polls = [this] { return count ("GET", "/api/conversion/hung-1"); };

    session->start (audio, "Song", optionsFor ("bandmorv"));
    ASSERT_TRUE (waitFor (TranscriptionSession::processing));
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return polls() == 1; }));
    qx::test::runMessageLoopFor (600); // some fifteen ticks
    // At one tick per 40 ms, 600 ms would bring about fifteen requests if ticks didn't wait for
    // the open poll.
    EXPECT_EQ (polls(), 1u);

    // The other requests still get through meanwhile.
    const auto created = await<qx::CreateResult> ([&] (auto cb) { client->createConversion ("Next", optionsFor ("bandmorv"), cb); });
    ASSERT_TRUE (created.has_value());
    EXPECT_TRUE (created->ok);

    // Once the poll answers, the next tick asks again.
    hub.releaseHeld();
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return polls() == 2; }));
    qx::test::runMessageLoopFor (300);
    EXPECT_EQ (polls(), 2u);

    // A poll cut off by a cancelAll of someone else never answers; once its time-out has
    // passed, the next tick may ask again.
    client->cancelAll();
    *clockValue += 19999;
    // The clock stands 19,999 ms after the second poll was sent. One more millisecond makes the
    // 20,000 after which the session gives up waiting for its answer and may ask again.
    qx::test::runMessageLoopFor (300);
    EXPECT_EQ (polls(), 2u);

    *clockValue += 1;
    // A generous bound: the cut-off request can take a while to leave the pool under the sanitizers.
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return polls() == 3; }, 15000));
    // A lost poll costs nothing but time; the job itself is still running.
    EXPECT_EQ (session->state, TranscriptionSession::processing);

    session->cancel();
}

TEST_F (SessionTest, HostileConversionIdsNeverChooseWhereAFileGoes)
{
    const char* ids[] = { ".", "..", "../../escape", "sub/dir", "back\\slash", "C:drive", "dots.mid", "space id", u8"naïve" };

    makeSession (fastTiming());
    // A listing of the job root before any of the jobs. It is compared at the end, so a file that
    // any of these identifiers put there would show.
    const auto before = filesUnder (jobRoot);

    for (const auto* id : ids)
    {
        // Both kinds of job take their identifier from the create answer, so the check has to hold
        // on both ways.
        for (const auto youtube : { false, true })
        {
            hub.clearScript();
            scriptCreatedId (utf8 (id));
            const auto sentBefore = hub.receivedCount();

            if (youtube)
                session->startFromYouTube ("https://www.youtube.com/watch?v=dQw4w9WgXcQ", "Video", optionsFor ("bandmorv"), 12.0);
            else
                session->start (audio, "Song", optionsFor ("bandmorv"));

            ASSERT_TRUE (waitForEnd()) << id;
            EXPECT_EQ (session->state, TranscriptionSession::failed) << id;
            EXPECT_EQ (session->getStatusText(), invalidIdText) << id;
            EXPECT_EQ (session->conversionId, juce::String()) << id;
            // The job stops at the create answer: no upload, video fetch or trigger goes out with
            // such an identifier in its address or body.
            EXPECT_EQ (hub.receivedCount(), sentBefore + 1) << id << ": only the create";

            // The refused identifier isn't kept, so there is no conversion to fetch a variant for
            // and the callback reports failure with an empty file.
            session->fetchQuantizedMidi ([&] (bool ok, juce::File file)
                                         {
                                             EXPECT_FALSE (ok);
                                             EXPECT_EQ (file, juce::File());
                                         });
        }
    }

    EXPECT_EQ (filesUnder (jobRoot), before);
    // Looks one level above the job root as well, since a path that climbed out wouldn't appear in
    // the listing.
    EXPECT_FALSE (jobRoot.getParentDirectory().getChildFile ("escape").exists());
}

TEST_F (SessionTest, MidiFileThatCannotBeWrittenFailsTheJob)
{
    struct Case
    {
        // spoil puts the obstacle in place before the job and restore takes it away again.
        const char* name;
        std::function<void()> spoil, restore;
    };

    const auto blocked = qx::jobFolderFor ("blocked-1");

    const Case cases[] = {
        { "the job folder's name is taken by a file", [&] { blocked.replaceWithText ("in the way"); }, [&] { blocked.deleteFile(); } },
    };

    makeSession (fastTiming());

    for (const auto& c : cases)
    {
        hub.clearScript();
        scriptCreatedId ("blocked-1");
        c.spoil();

        session->start (audio, "Song", optionsFor ("bandmorv"));
        const auto ended = waitForEnd();
        // Restored before the first assertion, since a fatal failure would otherwise leave the
        // obstacle for later tests.
        c.restore();

        ASSERT_TRUE (ended) << c.name;
        EXPECT_EQ (session->state, TranscriptionSession::failed) << c.name;
        EXPECT_EQ (session->getStatusText(), notSavedText) << c.name;
        EXPECT_EQ (session->getResultMidiPath(), juce::String()) << c.name;
        // The stored path is checked besides the getter: a failed write must not leave a path
        // behind that a later state could reveal.
        EXPECT_EQ (session->resultMidiPath, juce::String()) << c.name;
        EXPECT_FALSE (blocked.isDirectory()) << c.name;
    }
}

TEST_F (SessionTest, ATemporaryFolderThatCannotTakeTheResultFailsTheJobBeforeItUploads)
{
    const auto privateFolder = qx::privateTempFolder();
    const auto path = privateFolder.getFullPathName();
    makeSession (fastTiming());

    for (const auto youtube : { false, true })
    {
        // With mode 0777 other users could read or replace the results, so the session refuses the
        // folder. The mode goes back to 0700 right after the start, which means the session has to
        // check within the call and not when the download arrives.
        SCOPED_TRACE (youtube ? "YouTube job" : "file job");
        ::chmod (path.toRawUTF8(), 0777);

        if (youtube)
            session->startFromYouTube ("https://youtu.be/dQw4w9WgXcQ", "Song", optionsFor ("bandmorv"), 200.0);
        else
            session->start (audio, "Song", optionsFor ("bandmorv"));

        ::chmod (path.toRawUTF8(), 0700);

        // No message loop has run yet: the job has already failed when start returns.
        EXPECT_EQ (session->state, TranscriptionSession::failed);
        EXPECT_EQ (session->getStatusText(), utf8 (u8"The temporary folder ") + path + utf8 (u8" can’t be used — other users can open it"));
        qx::test::runMessageLoopFor (100);
        EXPECT_TRUE (sent ("POST", "/api/conversion-app-create").empty()) << "nothing is sent for a job that cannot end";
    }
}

TEST_F (SessionTest, AMidiFileCutShortByItsAnnouncedLengthFailsTheJob)
{
    // The server announces, and sends, less than the whole file.
    const auto whole = FakeHub::makeMidiFile ("bandmorv", false);
    FakeHub::Answer cut;
    // 20 bytes are missing at the end, but the announced length matches what is sent, so the HTTP
    // transfer looks complete. Only the structure of the MIDI data can show that something is
    // missing.
    cut.body = std::string (static_cast<const char*> (whole.getData()), whole.getSize() - 20);
    cut.contentType = "audio/midi";

    makeSession (fastTiming());
    scriptCreatedId ("cut-1");
    hub.enqueue ("GET", "/signed/download/cut-1/midiNonQuantified", cut);

    session->start (audio, "Song", optionsFor ("bandmorv"));
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (session->state, TranscriptionSession::failed);
    EXPECT_EQ (session->getStatusText(), "Invalid download (status 200)");
    EXPECT_EQ (session->getResultMidiPath(), juce::String());
    EXPECT_TRUE (log.contains ("api: download transfer failed (bad-payload)"));
}

TEST_F (SessionTest, ALargeMidiFileIsStreamedIntoTheJobFolderNotHeldInMemory)
{
    constexpr size_t size = 24 * 1024 * 1024;
    makeSession (fastTiming());
    scriptCreatedId ("large-1");
    hub.enqueue ("GET", "/signed/download/large-1/midiNonQuantified", FakeHub::largeMidiAnswer (size));

    // Created before the start, so that the growth measured below covers the whole job.
    const qx::test::ResidentPeak memory;
    session->start (audio, "Song", optionsFor ("bandmorv"));
    ASSERT_TRUE (waitForEnd (60000));
    ASSERT_EQ (session->state, TranscriptionSession::done) << str (session->getStatusText());

    const juce::File result (session->getResultMidiPath());
    EXPECT_EQ (result.getSize(), (juce::int64) size);
    const auto inFolder = qx::jobFolderFor ("large-1").findChildFiles (juce::File::findFilesAndDirectories, true); // hidden ones too
    // The result has to be the only entry, which also rules out a leftover from the streaming
    // write.
    EXPECT_EQ (inFolder, juce::Array<juce::File> { result }) << "no temporary file stays";

    const auto grown = memory.grownBytes();
    ASSERT_GE (grown, 0) << "the kernel gives no resident-set counters";
    // A third of 24 MB is 8 MB. That leaves room for buffers and the test's own server but not for
    // a complete copy of the file.
    EXPECT_LT (grown, (juce::int64) size / 3) << "the download was held in memory";
}

TEST_F (SessionTest, AMidiFilePastItsBudgetStopsAndLeavesNothingInTheJobFolder)
{
    const auto budget = qx::ApiClient::midiDownloadLimit;
    makeSession (fastTiming());

    // Two ways past the limit: an answer that is one byte too large, and one that never ends. The
    // second can be stopped only by counting the bytes as they arrive.
    for (const auto endless : { false, true })
    {
        SCOPED_TRACE (endless ? "endless" : "oversized");
        hub.clearScript();
        scriptCreatedId ("huge-1");
        auto answer = FakeHub::largeMidiAnswer (budget + 1);
        answer.endless = endless;
        hub.enqueue ("GET", "/signed/download/huge-1/midiNonQuantified", answer);

        const auto before = hub.streamedBytes();
        session->start (audio, "Song", optionsFor ("bandmorv"));
        ASSERT_TRUE (waitForEnd (60000));
        EXPECT_EQ (session->state, TranscriptionSession::failed);
        EXPECT_EQ (session->getResultMidiPath(), juce::String());
        EXPECT_TRUE (log.contains ("http: answer refused (larger than " + juce::String ((juce::int64) budget) + " bytes)"));
        // The service may have sent more than the client read, because data sits in socket
        // buffers. The bound allows for that amount on top of the budget, so a transfer that ran
        // on would exceed it.
        EXPECT_LT (hub.streamedBytes() - before, budget + FakeHub::bytesInFlightAtMost()) << "the transfer went on past its budget";
        EXPECT_FALSE (qx::jobFolderFor ("huge-1").exists()) << "neither the file, its temporary sibling nor the folder stays";
    }
}

TEST_F (SessionTest, AMidiFileThatFillsTheDiskFailsTheJobAndLeavesNoPartOfIt)
{
    makeSession (fastTiming());
    scriptCreatedId ("full-1");
    hub.enqueue ("GET", "/signed/download/full-1/midiNonQuantified", FakeHub::largeMidiAnswer (1024 * 1024));

    {
        // Stands in for a full disk: a write past 64 KB fails, while the answer is 1 MB. The limit
        // ends with this block, so the checks below already run without it.
        const qx::test::ScopedFileSizeLimit fullDisk (64 * 1024);
        session->start (audio, "Song", optionsFor ("bandmorv"));
        ASSERT_TRUE (waitForEnd (60000));
    }

    EXPECT_EQ (session->state, TranscriptionSession::failed);
    // The same text as for a blocked folder, not the one for an invalid download: the data was
    // fine and the disk was the problem.
    EXPECT_EQ (session->getStatusText(), notSavedText);
    EXPECT_EQ (session->getResultMidiPath(), juce::String());
    EXPECT_FALSE (qx::jobFolderFor ("full-1").exists());
}

//==============================================================================
TEST_F (SessionTest, QuantizedVariantIsFetchedOnceThenServedFromTheJobFolder)
{
    makeSession (fastTiming());

    // A title made only of characters that file names cannot hold.
    session->start (audio, "<>?", optionsFor ("bassmorv"));
    ASSERT_TRUE (waitForEnd());
    ASSERT_EQ (session->state, TranscriptionSession::done);

    const auto jobFolder = qx::jobFolderFor (session->conversionId);
    // Nothing of the title is left, so the main file's name starts with the hyphen. The quantized
    // file below uses "transcription" in place of the empty title.
    EXPECT_EQ (juce::File (session->getResultMidiPath()), jobFolder.getChildFile ("-bass.mid"));
    EXPECT_EQ (session->getCachedQuantizedMidiPath(), juce::String());

    // Empty until the callback has run. This tells a callback that hasn't come yet from one that
    // reported failure.
    std::optional<std::pair<bool, juce::File>> answer;
    session->fetchQuantizedMidi ([&] (bool ok, juce::File file) { answer = { ok, file }; });
    EXPECT_FALSE (answer.has_value()) << "fetched from the service, later";
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return answer.has_value(); }));

    const auto expected = jobFolder.getChildFile ("transcription-bass-quantized.mid");
    EXPECT_TRUE (answer->first);
    EXPECT_EQ (answer->second, expected);
    EXPECT_EQ (bytesOf (expected), bytesOf (FakeHub::makeMidiFile ("bassmorv", true)));
    EXPECT_EQ (session->getCachedQuantizedMidiPath(), expected.getFullPathName());
    // The quantized variant is stored on the service as "midi", the plain one as
    // "midiNonQuantified".
    EXPECT_EQ (sent ("GET", "/api/conversion/" + str (session->conversionId) + "/dl-signed-url").back().param ("where"), "midi");

    // From the job folder now: at once, without a request, and no log line either way.
    const auto requestsBefore = hub.receivedCount();
    const auto linesBefore = log.lines().size();
    answer.reset();
    session->fetchQuantizedMidi ([&] (bool ok, juce::File file) { answer = { ok, file }; });
    // Checked without running the message loop, so the cached answer has to arrive within the
    // call.
    ASSERT_TRUE (answer.has_value());
    EXPECT_TRUE (answer->first);
    EXPECT_EQ (answer->second, expected);
    EXPECT_EQ (hub.receivedCount(), requestsBefore);
    EXPECT_EQ (log.lines().size(), linesBefore);
    EXPECT_EQ (session->state, TranscriptionSession::done);

    session->fetchQuantizedMidi ({}); // no callback: nothing to call
}

TEST_F (SessionTest, QuantizedVariantReportsWhatItCouldNotFetch)
{
    makeSession (fastTiming());

    // No conversion yet: false at once.
    std::optional<std::pair<bool, juce::File>> answer;
    session->fetchQuantizedMidi ([&] (bool ok, juce::File file) { answer = { ok, file }; });
    ASSERT_TRUE (answer.has_value());
    EXPECT_FALSE (answer->first);
    // Without a conversion there is nothing to ask for, so the refusal costs no request.
    EXPECT_EQ (hub.receivedCount(), 0u);

    session->start (audio, "Song", optionsFor ("bandmorv"));
    ASSERT_TRUE (waitForEnd());
    ASSERT_EQ (session->state, TranscriptionSession::done);
    const auto id = str (session->conversionId);
    const auto target = qx::jobFolderFor (session->conversionId).getChildFile ("Song-band-quantized.mid");

    const std::pair<const char*, FakeHub::Answer> cases[] = {
        { "the service has none", FakeHub::Answer { 404, R"({"code":"NOT_READY"})" } },
        { "the service fails", FakeHub::Answer { 500, "{}" } },
    };

    for (const auto& [name, download] : cases)
    {
        // Fixed and not queued, so that repeated requests by the client get the same answer.
        hub.setFixed ("GET", "/api/conversion/" + id + "/dl-signed-url", download);
        answer.reset();
        session->fetchQuantizedMidi ([&] (bool ok, juce::File file) { answer = { ok, file }; });
        ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return answer.has_value(); })) << name;

        EXPECT_FALSE (answer->first) << name;
        EXPECT_EQ (answer->second, juce::File()) << name;
        EXPECT_FALSE (target.exists()) << name;
        // A failed fetch must not count as cached, or the next call would hand out a file that
        // doesn't exist.
        EXPECT_EQ (session->getCachedQuantizedMidiPath(), juce::String()) << name;
    }

    // A quantized file that cannot be written is no success either.
    hub.clearScript();
    // Creating the child also creates its parents, so the target path itself becomes a folder.
    // Since it isn't empty, it can't simply be replaced by the downloaded file.
    target.getChildFile ("in the way").create(); // a folder with something in it stays
    answer.reset();
    session->fetchQuantizedMidi ([&] (bool ok, juce::File file) { answer = { ok, file }; });
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return answer.has_value(); }));
    EXPECT_FALSE (answer->first);
    EXPECT_EQ (answer->second, juce::File());
    target.deleteRecursively();

    // A download that completes after the next job has started is dropped unwritten.
    answer.reset();
    // The loop doesn't run between this call and the start below, so the answer can arrive only
    // after the next job has begun. The callback is still called, with a failure, so a caller
    // waiting for it isn't left hanging.
    session->fetchQuantizedMidi ([&] (bool ok, juce::File file) { answer = { ok, file }; });
    holdTrigger();
    session->start (audio, "Next", optionsFor ("bandmorv"));
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return answer.has_value(); }));
    EXPECT_FALSE (answer->first);
    EXPECT_EQ (answer->second, juce::File());
    // The file wouldn't belong to the current job, so it is dropped even though its download
    // succeeded.
    EXPECT_FALSE (target.exists());
    session->cancel();
}

//==============================================================================
TEST_F (SessionTest, YouTubeJobRunsFromCreateToTheMidiFile)
{
    auto timing = fastTiming();
    timing.pollIntervalMs = 60000;
    makeSession (timing);
    const juce::String link ("https://www.youtube.com/watch?v=dQw4w9WgXcQ");

    session->startFromYouTube (link, "Stand-in video", optionsFor ("pianomorv"), 212.04);
    // The link is kept in the options and the audio file is cleared, which is how a later retry
    // can tell which input to start over from.
    EXPECT_EQ (session->options.youtubeUrl, link);
    EXPECT_EQ (session->audioFile, juce::File());
    ASSERT_TRUE (waitForEnd());
    ASSERT_EQ (session->state, TranscriptionSession::done) << str (session->getStatusText());

    const auto sid = str (session->conversionId);
    // The request that has the service fetch the video takes the place of the two upload requests.
    // From the trigger on, the steps are those of a file job.
    EXPECT_THAT (requests(), ElementsAre ("POST /api/conversion-app-create",
                                          "POST /api/convert-yt-to-mp3",
                                          "POST /api/modal/audio-conversion",
                                          "GET /api/conversion/" + sid,
                                          "GET /api/conversion/" + sid + "/dl-signed-url",
                                          "GET /signed/download/" + sid + "/separatedMidi"));

    EXPECT_EQ (sent ("POST", "/api/conversion-app-create").front().json().getProperty ("youtubeUrl", {}).toString(), link);
    const auto fetch = sent ("POST", "/api/convert-yt-to-mp3").front().json();
    EXPECT_EQ (fetch.getProperty ("ytUrl", {}).toString(), link);
    EXPECT_EQ (fetch.getProperty ("conversionId", {}).toString(), session->conversionId);

    const juce::String conv = " (conv " + session->conversionId + ")";
    // Uploading appears once here, without an identifier: after the create answer the job moves
    // straight on to processing, and that text covers both the fetch and the transcription.
    EXPECT_THAT (sessionLines(), ElementsAre (str (utf8 (u8"session: uploading — Preparing…")),
                                              str (utf8 (u8"session: processing") + conv + utf8 (u8" — Fetching from YouTube and transcribing…")),
                                              str (utf8 (u8"session: downloading") + conv + utf8 (u8" — Downloading MIDI…")),
                                              str ("session: done" + conv + utf8 (u8" — ") + readyText)));
    // The duration is logged with one decimal, so 212.04 becomes 212.0.
    EXPECT_TRUE (log.contains ("youtube: known duration 212.0 s"));
    EXPECT_EQ (juce::File (session->getResultMidiPath()), qx::jobFolderFor (session->conversionId).getChildFile ("Stand-in video-piano.mid"));
    EXPECT_EQ (bytesOf (juce::File (session->getResultMidiPath())), bytesOf (FakeHub::makeMidiFile ("pianomorv", false)));
}

TEST_F (SessionTest, YouTubeJobFailsWithTheServiceTextOrItsOwn)
{
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        juce::String text;
        bool expired;
    };

    const auto fallback = utf8 (u8"Couldn’t fetch this video — try again, or use an audio file");
    // A text from the service is shown as it is; without one the session uses its own. The 401
    // also gets the session's own text, but sets the flag for a lost sign-in.
    const Case cases[] = {
        { "refused with a text", 400, R"({"text":"This video is private"})", "This video is private", false },
        { "failed without one", 500, "{}", fallback, false },
        { "answered 401", 401, R"({"code":"UNAUTHORIZED"})", fallback, true },
    };

    makeSession (fastTiming());

    for (const auto& c : cases)
    {
        hub.clearScript();
        hub.enqueue ("POST", "/api/convert-yt-to-mp3", c.status, c.body);
        const auto triggers = count ("POST", "/api/modal/audio-conversion");

        // A negative duration stands for an unknown one in the log line checked below: -3.0 is
        // written as 0.0.
        session->startFromYouTube ("https://youtu.be/dQw4w9WgXcQ", "Video", optionsFor ("bandmorv"), -3.0);
        ASSERT_TRUE (waitForEnd()) << c.name;
        EXPECT_EQ (session->state, TranscriptionSession::failed) << c.name;
        EXPECT_EQ (session->getStatusText(), c.text) << c.name;
        EXPECT_EQ (session->sessionExpired, c.expired) << c.name;
        // Without the video's audio there is nothing to transcribe, so a failed fetch must not
        // lead to a trigger.
        EXPECT_EQ (count ("POST", "/api/modal/audio-conversion"), triggers) << c.name;
        EXPECT_TRUE (log.contains ("youtube: known duration 0.0 s")) << c.name;
    }

    // The service asking for the audio again: a YouTube job has no file to send.
    hub.clearScript();
    // In a file job this answer leads to a second upload. Here it ends the job, and the text
    // speaks of the video and not of an upload.
    hub.enqueue ("POST", "/api/modal/audio-conversion", 202, R"({"message":"No audio yet"})");
    session->startFromYouTube ("https://youtu.be/dQw4w9WgXcQ", "Video", optionsFor ("bandmorv"), 30.0);
    ASSERT_TRUE (waitForEnd());
    EXPECT_EQ (session->state, TranscriptionSession::failed);
    EXPECT_EQ (session->getStatusText(), utf8 (u8"The server never got the video’s audio — please try again"));
    EXPECT_EQ (count ("GET", "/api/upload-signed-url"), 0u);
}

TEST_F (SessionTest, YouTubeJobAfterAnotherLogsOnlyItsOwnConversionId)
{
    auto timing = fastTiming();
    timing.pollIntervalMs = 60000;
    makeSession (timing);

    session->start (audio, "My Song", optionsFor ("guitarmorv"));
    ASSERT_TRUE (waitForEnd());
    ASSERT_EQ (session->state, TranscriptionSession::done) << str (session->getStatusText());
    // Noted before the second job replaces it, to search for it in that job's lines.
    const auto first = session->conversionId;
    const auto earlierLines = sessionLines().size();

    session->startFromYouTube ("https://youtu.be/dQw4w9WgXcQ", "Video", optionsFor ("guitarmorv"), 30.0);
    EXPECT_EQ (session->getResultMidiPath(), juce::String()) << "the last job's file is not this job's result";
    ASSERT_TRUE (waitForEnd());
    ASSERT_EQ (session->state, TranscriptionSession::done) << str (session->getStatusText());
    ASSERT_NE (session->conversionId, first);

    auto lines = sessionLines();
    // Drops the lines of the first job, which name the first identifier rightly.
    lines.erase (lines.begin(), lines.begin() + (std::ptrdiff_t) earlierLines);
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines.front(), str (utf8 (u8"session: uploading — Preparing…"))) << "before its create answer a job has no id";

    // An identifier that wasn't reset at the start would show up in the first line of the second
    // job.
    for (const auto& line : lines)
        EXPECT_EQ (line.find (str (" (conv " + first + ")")), std::string::npos) << line;
}

//==============================================================================
namespace
{
// The stand-in numbers its conversions from 1 for every test.
constexpr const char* firstId = "conv-1";
} // namespace

// Adds a ready session and a way to bring a job to the one failure that can be retried: the
// transcription is finished on the service, but its file didn't arrive properly.
struct DownloadRetryTest : SessionTest
{
    DownloadRetryTest() { makeSession (fastTiming()); }

    /** Runs a guitar job whose first MIDI download brings a page instead of the file. */
    void runJobWhoseDownloadFails (bool youtube)
    {
        hub.enqueue ("GET", std::string ("/signed/download/") + firstId + "/midiNonQuantified", FakeHub::Answer { 200, "<html>busy</html>", "text/html" });

        if (youtube)
            session->startFromYouTube ("https://youtu.be/dQw4w9WgXcQ", "Video", optionsFor ("guitarmorv"), 30.0);
        else
            session->start (audio, "My Song", optionsFor ("guitarmorv"));

        ASSERT_TRUE (waitForEnd());
        ASSERT_EQ (session->state, TranscriptionSession::failed);
        ASSERT_EQ (session->getStatusText(), "Invalid download (status 200)");
        // downloadFailed is what tells this failure from one of the job itself, and retryDownload
        // acts only when it is set.
        ASSERT_TRUE (session->downloadFailed) << "the failure says the download failed";
    }
};

TEST_F (DownloadRetryTest, AFinishedJobWhoseDownloadFailedIsFetchedAgainNotRedone)
{
    runJobWhoseDownloadFails (false);
    const auto before = requests().size();
    const auto linesBefore = sessionLines().size();

    session->retryDownload();
    // The state has changed before the call returns, so the wait that follows can't end on the
    // failed state of the first try.
    EXPECT_EQ (session->state, TranscriptionSession::downloading);
    ASSERT_TRUE (waitForEnd());
    ASSERT_EQ (session->state, TranscriptionSession::done) << str (session->getStatusText());
    EXPECT_FALSE (session->downloadFailed);
    EXPECT_EQ (session->conversionId, firstId);

    auto after = requests();
    after.erase (after.begin(), after.begin() + (std::ptrdiff_t) before);
    const auto id = std::string (firstId);
    // A retry asks for the status first, then for a new signed address and the file. Create,
    // upload and trigger don't appear, so the finished transcription isn't redone.
    EXPECT_THAT (after, ElementsAre ("GET /api/conversion/" + id, "GET /api/conversion/" + id + "/dl-signed-url", "GET /signed/download/" + id + "/midiNonQuantified"))
        << "no new conversion, no second upload";
    EXPECT_EQ (bytesOf (juce::File (session->getResultMidiPath())), bytesOf (FakeHub::makeMidiFile ("guitarmorv", false)));

    auto lines = sessionLines();
    lines.erase (lines.begin(), lines.begin() + (std::ptrdiff_t) linesBefore);
    EXPECT_THAT (lines, ElementsAre ("session: download retry",
                                     str (utf8 (u8"session: downloading (conv conv-1) — Downloading MIDI…")),
                                     str (utf8 (u8"session: done (conv conv-1) — ") + readyText)));
}

TEST_F (DownloadRetryTest, AYouTubeJobsResultIsFetchedAgainToo)
{
    runJobWhoseDownloadFails (true);
    const auto creates = count ("POST", "/api/conversion-app-create");

    session->retryDownload();
    ASSERT_TRUE (waitForEnd());
    ASSERT_EQ (session->state, TranscriptionSession::done) << str (session->getStatusText());
    EXPECT_EQ (count ("POST", "/api/conversion-app-create"), creates);
    // The single fetch is that of the first try; the retry doesn't make the service get the video
    // again.
    EXPECT_EQ (count ("POST", "/api/convert-yt-to-mp3"), 1u);
}

TEST_F (DownloadRetryTest, AConversionTheServiceNoLongerHasStartsOverFromTheSameInput)
{
    for (const auto youtube : { false, true })
    {
        SCOPED_TRACE (youtube ? "YouTube job" : "file job");
        hub.clearScript();

        // Each round's first job fails its download; the service then forgets that conversion.
        const auto creates = count ("POST", "/api/conversion-app-create");
        const auto firstOfRound = "conv-" + std::to_string (creates + 1);
        hub.enqueue ("GET", "/signed/download/" + firstOfRound + "/midiNonQuantified", FakeHub::Answer { 200, "<html>busy</html>", "text/html" });

        if (youtube)
            session->startFromYouTube ("https://youtu.be/dQw4w9WgXcQ", "Video", optionsFor ("guitarmorv"), 30.0);
        else
            session->start (audio, "My Song", optionsFor ("guitarmorv"));

        ASSERT_TRUE (waitForEnd());
        ASSERT_TRUE (session->downloadFailed);
        // Set after the job has ended, since the job itself needs a working status answer to get
        // as far as its download.
        hub.setFixed ("GET", "/api/conversion/" + firstOfRound, FakeHub::Answer { 404, R"({"code":"NOT_FOUND","message":"Conversion not found"})" });

        session->retryDownload();
        ASSERT_TRUE (waitForEnd());
        ASSERT_EQ (session->state, TranscriptionSession::done) << str (session->getStatusText());
        EXPECT_NE (str (session->conversionId), firstOfRound);
        // One create for the failed job and one for the new start that the retry falls back on.
        EXPECT_EQ (count ("POST", "/api/conversion-app-create"), creates + 2);
        // The title has to survive the new start, because the name of the result file is made from
        // it.
        EXPECT_EQ (session->title, youtube ? "Video" : "My Song");

        if (youtube)
            EXPECT_EQ (sent ("POST", "/api/convert-yt-to-mp3").back().json().getProperty ("conversionId", {}).toString(), session->conversionId);
        else
            EXPECT_EQ (bytesOf (hub.uploadedAudio (session->conversionId)), bytesOf (audio)) << "the same audio, uploaded again";
    }
}

TEST_F (DownloadRetryTest, OnlyADownloadFailureCanBeRetried)
{
    // Failures of the job itself: a retry of the download does nothing.
    hub.enqueue ("POST", "/api/conversion-app-create", 500, R"({"message":"Server busy"})");
    session->start (audio, "My Song", optionsFor ("guitarmorv"));
    ASSERT_TRUE (waitForEnd());
    EXPECT_FALSE (session->downloadFailed);
    session->retryDownload();
    EXPECT_EQ (session->state, TranscriptionSession::failed);

    // A download refused as expired is a sign-out, not a retry.
    hub.enqueue ("GET", "/api/conversion/conv-1/dl-signed-url", 401, R"({"code":"UNAUTHORIZED"})");
    session->start (audio, "My Song", optionsFor ("guitarmorv"));
    ASSERT_TRUE (waitForEnd());
    EXPECT_TRUE (session->sessionExpired);
    // Fetching again with a sign-in that has run out would only fail again, so this case sets
    // sessionExpired in place of downloadFailed.
    EXPECT_FALSE (session->downloadFailed);

    // A finished job has nothing to retry.
    session->start (audio, "My Song", optionsFor ("guitarmorv"));
    ASSERT_TRUE (waitFor (TranscriptionSession::done));
    const auto requestsBefore = requests().size();
    session->retryDownload();
    EXPECT_EQ (session->state, TranscriptionSession::done);
    // Gives a request that was wrongly sent time to reach the service before the count is
    // compared.
    qx::test::runMessageLoopFor (50);
    EXPECT_EQ (requests().size(), requestsBefore);
}

TEST_F (DownloadRetryTest, TheRetrysStatusAnswerCanEndItAsExpiredOrFailed)
{
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        juce::String text;
        bool expired;
    };

    // A retry first asks for the status, and that answer can end it: a 401 as a lost sign-in, a
    // failed conversion as a failure on the server. Neither leaves a download to be retried.
    const Case cases[] = {
        { "answered 401", 401, R"({"code":"UNAUTHORIZED"})", utf8 (u8"Session expired — please sign in again"), true },
        { "failed on the server", 200, R"({"conversion":{"status":"failed"}})", "Transcription failed on the server", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hub.clearScript();
        const auto id = "conv-" + std::to_string (count ("POST", "/api/conversion-app-create") + 1);
        hub.enqueue ("GET", "/signed/download/" + id + "/midiNonQuantified", FakeHub::Answer { 200, "<html>busy</html>", "text/html" });
        session->start (audio, "My Song", optionsFor ("guitarmorv"));
        ASSERT_TRUE (waitForEnd());
        ASSERT_TRUE (session->downloadFailed);

        // Queued after the first job has ended; queued earlier, it would have been used up by that
        // job's own status request.
        hub.enqueue ("GET", "/api/conversion/" + id, c.status, c.body);
        const auto downloads = count ("GET", "/api/conversion/" + id + "/dl-signed-url");
        session->retryDownload();
        ASSERT_TRUE (waitForEnd());
        EXPECT_EQ (session->state, TranscriptionSession::failed);
        EXPECT_EQ (session->getStatusText(), c.text);
        EXPECT_EQ (session->sessionExpired, c.expired);
        // Cleared, although the retry began from a failed download: a further retry would have no
        // finished result to fetch.
        EXPECT_FALSE (session->downloadFailed);
        EXPECT_EQ (count ("GET", "/api/conversion/" + id + "/dl-signed-url"), downloads) << "nothing downloaded";
        session->sessionExpired = false;
    }
}

#include "support/ApiClientFixture.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

using qx::test::ApiClientTest;
using qx::test::FakeHub;
using qx::test::str;
using ::testing::HasSubstr;

namespace
{

/** One kind of request: the route its hostile answer comes on, and a call that tells whether it
    ended as a failure (nullopt: it never ended). */
struct RequestKind
{
    const char* name;
    std::string method, path;
    size_t limit;
    std::function<std::optional<bool> (qx::ApiClient&)> failed;
};

template <typename Result, typename Call>
std::optional<Result> awaitResult (Call&& call)
{
    // Past the client's time-out below: a request that ignored its limit still ends, as a failure
    // the test sees, rather than leaving the test to wait.
    return ApiClientTest::await<Result> (std::forward<Call> (call), 30000);
}

template <typename Result>
std::optional<bool> failedUnless (const std::optional<Result>& result, bool ok)
{
    return result.has_value() ? std::optional<bool> (! ok) : std::nullopt;
}

struct HostileAnswerTest : ApiClientTest
{
    juce::TemporaryFile folder;
    juce::String conversion;
    juce::File audio;

    HostileAnswerTest()
    {
        // Time-outs long enough for the limits to act first on a loaded machine under the
        // sanitizers (the endless 64 MiB score alone took 2.4 s there, and over 4 s beside the
        // other tests), short enough that a request that ignored them would stop within seconds.
        auto timing = qx::test::fastTiming();
        timing.timeoutLimitMs = 15000;
        client = std::make_unique<qx::ApiClient> (hub.baseUrl(), timing);
        signIn();

        conversion = hub.addConversion ("pianomorv");
        hub.setArtifact (conversion, "midi", FakeHub::makeMidiFile ("pianomorv", true));
        hub.setArtifact (conversion, "pdf", juce::MemoryBlock ("%PDF-1.4\n", 9));

        folder.getFile().createDirectory();
        audio = folder.getFile().getChildFile ("take.wav");
        audio.replaceWithText ("RIFF stand-in audio");
    }

    ~HostileAnswerTest() override { folder.getFile().deleteRecursively(); }

    std::vector<RequestKind> kinds() const
    {
        using Api = qx::ApiClient;
        const auto id = conversion;
        const auto file = audio;
        const auto json = Api::jsonAnswerLimit;

        return {
            { "sign-in", "POST", "/api/user-login", json, [] (Api& c)
              { const auto r = awaitResult<qx::LoginResult> ([&] (auto cb) { c.login ("a@b.example", "pw", cb); }); return failedUnless (r, r && r->ok); } },
            { "create", "POST", "/api/conversion-app-create", json, [] (Api& c)
              { const auto r = awaitResult<qx::CreateResult> ([&] (auto cb) { c.createConversion ("t", {}, cb); }); return failedUnless (r, r && r->ok); } },
            { "upload address", "GET", "/api/upload-signed-url", json, [file] (Api& c)
              { const auto r = awaitResult<qx::UploadResult> ([&] (auto cb) { c.uploadAudio ("c9", file, cb); }); return failedUnless (r, r && r->ok); } },
            { "upload answer", "PUT", "/signed/upload/c9.wav", Api::uploadAnswerLimit, [file] (Api& c)
              { const auto r = awaitResult<qx::UploadResult> ([&] (auto cb) { c.uploadAudio ("c9", file, cb); }); return failedUnless (r, r && r->ok); } },
            { "trigger", "POST", "/api/modal/audio-conversion", json, [id] (Api& c)
              { const auto r = awaitResult<qx::TriggerResult> ([&] (auto cb) { c.triggerTranscription (id, cb); }); return failedUnless (r, r && r->outcome == qx::TriggerOutcome::ok); } },
            { "status", "GET", str ("/api/conversion/" + id), json, [id] (Api& c)
              { const auto r = awaitResult<qx::StatusResult> ([&] (auto cb) { c.fetchStatus (id, cb); }); return failedUnless (r, r && r->ok); } },
            { "download address", "GET", str ("/api/conversion/" + id + "/dl-signed-url"), json, [id] (Api& c)
              { const auto r = awaitResult<qx::DownloadResult> ([&] (auto cb) { c.downloadArtifact (id, "midi", cb); }); return failedUnless (r, r && r->ok); } },
            { "MIDI download", "GET", str ("/signed/download/" + id + "/midi"), Api::midiDownloadLimit, [id] (Api& c)
              { const auto r = awaitResult<qx::DownloadResult> ([&] (auto cb) { c.downloadArtifact (id, "midi", cb); }); return failedUnless (r, r && r->ok); } },
            { "score download", "GET", str ("/signed/download/" + id + "/pdf"), Api::scoreDownloadLimit, [id] (Api& c)
              { const auto r = awaitResult<qx::DownloadResult> ([&] (auto cb) { c.downloadArtifact (id, "pdf", cb); }); return failedUnless (r, r && r->ok); } },
            { "generate", "POST", str ("/api/conversion/" + id + "/generate"), json, [id] (Api& c)
              { const auto r = awaitResult<qx::GenerateResult> ([&] (auto cb) { c.generateArtifact (id, "pdf", cb); }); return failedUnless (r, r && r->ok); } },
            { "account e-mail", "GET", "/api/user-find-one", json, [] (Api& c)
              { const auto r = awaitResult<juce::String> ([&] (auto cb) { c.fetchAccountEmail (cb); }); return failedUnless (r, r && r->isNotEmpty()); } },
            { "video info", "GET", "/api/youtube-video-info", json, [] (Api& c)
              { const auto r = awaitResult<qx::YoutubeInfoResult> ([&] (auto cb) { c.fetchYoutubeInfo ("dQw4w9WgXcQ", cb); }); return failedUnless (r, r && r->ok); } },
            { "video fetch", "POST", "/api/convert-yt-to-mp3", json, [id] (Api& c)
              { const auto r = awaitResult<qx::YoutubeConvertResult> ([&] (auto cb) { c.convertYoutubeToMp3 (id, "https://youtu.be/dQw4w9WgXcQ", cb); }); return failedUnless (r, r && r->ok); } },
            { "app version", "GET", "/api/desktop/app-version", json, [] (Api& c)
              { const auto r = awaitResult<qx::AppVersionResult> ([&] (auto cb) { c.fetchAppVersion (cb); }); return failedUnless (r, r && r->ok); } },
            { "browser sign-in start", "POST", "/api/desktop-auth/start", json, [] (Api& c)
              { const auto r = awaitResult<qx::DesktopAuthStart> ([&] (auto cb) { c.startDesktopAuth (cb); }); return failedUnless (r, r && r->ok); } },
            { "browser sign-in poll", "POST", "/api/desktop-auth/poll", json, [] (Api& c)
              { const auto r = awaitResult<qx::DesktopAuthPoll> ([&] (auto cb) { c.pollDesktopAuth ("r1", cb); }); return failedUnless (r, r && r->outcome != qx::DesktopAuthPoll::pending); } },
            { "history", "GET", "/api/user-conversions", json, [] (Api& c)
              { const auto r = awaitResult<qx::ApiClient::UserConversionsResult> ([&] (auto cb) { c.fetchUserConversions (cb); }); return failedUnless (r, r && r->ok); } },
        };
    }
};

/** A valid answer of the request's kind, so that only its size can make it fail. */
std::string validStart (const RequestKind& kind)
{
    if (kind.path.rfind ("/signed/download/", 0) == 0)
        return kind.limit == qx::ApiClient::midiDownloadLimit ? "MThd" : "%PDF-1.4\n";

    return kind.path == "/signed/upload/c9.wav" ? std::string() : std::string (R"({"ok":true)");
}

} // namespace

//==============================================================================
TEST_F (HostileAnswerTest, EndlessAndOversizedAnswersOfEveryKindFailWithinTheirLimit)
{
    for (const auto endless : { true, false })
    {
        for (const auto& kind : kinds())
        {
            SCOPED_TRACE (std::string (kind.name) + (endless ? ", endless" : ", oversized"));

            FakeHub::Answer hostile;
            hostile.body = validStart (kind);
            hostile.contentType = "application/octet-stream";
            hostile.endless = endless;
            hostile.oversizedBytes = endless ? 0 : kind.limit + 1;
            hub.enqueue (kind.method, kind.path, hostile);

            const qx::test::LogCapture caseLog;
            const auto before = hub.streamedBytes();
            const auto failed = kind.failed (*client);

            ASSERT_TRUE (failed.has_value()) << "the request never ended";
            EXPECT_TRUE (*failed);
            EXPECT_TRUE (caseLog.contains ("http: answer refused (larger than " + juce::String ((juce::int64) kind.limit) + " bytes)"))
                << caseLog.lines().joinIntoString ("\n");

            // What the client read, and so held, stayed within the limit; the rest lay in the sockets.
            EXPECT_LT (hub.streamedBytes() - before, kind.limit + FakeHub::bytesInFlightAtMost());
            hub.clearScript();
        }
    }
}

TEST_F (HostileAnswerTest, AnAnswerThatNeverComesEndsEveryKindByItsTimeOut)
{
    auto timing = qx::test::fastTiming();
    timing.timeoutLimitMs = 300;
    client = std::make_unique<qx::ApiClient> (hub.baseUrl(), timing);
    signIn();

    for (const auto& kind : kinds())
    {
        SCOPED_TRACE (kind.name);
        FakeHub::Answer never;
        never.hold = true;
        hub.enqueue (kind.method, kind.path, never);

        const auto failed = kind.failed (*client);
        ASSERT_TRUE (failed.has_value()) << "the request never ended";
        EXPECT_TRUE (*failed);
        hub.releaseHeld();
        hub.clearScript();
    }
}

TEST_F (HostileAnswerTest, AnAnswerJustWithinItsLimitIsRead)
{
    FakeHub::Answer large;
    large.body = R"({"minSupported":"1.0","latest":"1.2","downloadUrl":"https://orvanel.example/dl"})";
    large.oversizedBytes = qx::ApiClient::jsonAnswerLimit - 64; // trailing spaces: still one JSON document
    hub.enqueue ("GET", "/api/desktop/app-version", large);

    const auto version = await<qx::AppVersionResult> ([&] (auto cb) { client->fetchAppVersion (cb); }, 20000);
    ASSERT_TRUE (version.has_value());
    EXPECT_TRUE (version->ok);
    EXPECT_EQ (version->latest, "1.2");
}

//==============================================================================
TEST (HttpTransport, FollowsARedirectOnlyToTheSameServer)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool same;
    };

    const Case cases[] = {
        { "http://127.0.0.1:8080/api/a", "http://127.0.0.1:8080/api/b?x=1", true },
        { "https://hub.orvanel.example/a", "HTTPS://Hub.Orvanel.Example:443/b", true },
        { "http://127.0.0.1/a", "http://127.0.0.1:80/b", true },
        { "http://127.0.0.1:8080/a", "http://127.0.0.2:8080/a", false },
        { "http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false },
        { "https://hub.orvanel.example/a", "http://hub.orvanel.example/a", false },
        { "http://127.0.0.1:8080/a", "http://127.0.0.1:8080@127.0.0.2:8080/a", false },
        { "http://[::1]:8080/a", "http://[::1]:8080/b", true },
        { "http://[::1]:8080/a", "http://[::2]:8080/a", false },
        { "http://127.0.0.1:8080/a", "/relative", false },
        { "http://127.0.0.1:8080/a", "http://127.0.0.1:80x/a", false },
        { "http://127.0.0.1:8080/a", "http://127.0.0.1:08080/b", true },
        { "http://127.0.0.1:8080/a", "http://127.0.0.1:4294975376/a", false }, // 2³² + 8080
        { "http://127.0.0.1:8080/a", "http://127.0.0.1:-2147483648/a", false },
        { "http://127.0.0.1/a", "http://127.0.0.1:65616/a", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (qx::isSameOrigin (c.from, c.to), c.same) << c.from << " -> " << c.to;
}

struct RedirectTest : ApiClientTest
{
    // Another server on another loopback address: whatever reaches it left the service.
    FakeHub elsewhere { [] { FakeHub::Options o; o.host = "127.0.0.2"; return o; }() };

    void redirect (const std::string& method, const std::string& path, int status, const juce::String& to)
    {
        FakeHub::Answer moved;
        moved.status = status;
        moved.location = str (to);
        hub.enqueue (method, path, moved);
    }
};

TEST_F (RedirectTest, ASignInRedirectedToAnotherServerSendsItNothing)
{
    ASSERT_GT (elsewhere.port(), 0) << "no listener on 127.0.0.2";
    redirect ("POST", "/api/user-login", 307, elsewhere.baseUrl() + "/api/user-login");

    const auto result = await<qx::LoginResult> ([&] (auto cb) { client->login (FakeHub::demoEmail, FakeHub::demoPassword, cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_FALSE (result->ok);
    EXPECT_EQ (elsewhere.receivedCount(), 0u) << "the e-mail and password went to another server";
    EXPECT_THAT (str (log.linesStartingWith ("http: POST /api/user-login").joinIntoString ("|")), HasSubstr ("network-error"));
    EXPECT_TRUE (log.contains ("http: redirect to another server refused")) << log.lines().joinIntoString ("\n");
}

TEST_F (RedirectTest, ASignedDownloadRedirectedToAnotherServerFails)
{
    signIn();
    const auto id = hub.addConversion ("bandmorv");
    hub.setArtifact (id, "midi", FakeHub::makeMidiFile ("bandmorv", true));
    const auto midi = FakeHub::makeMidiFile ("bandmorv", true);
    elsewhere.enqueue ("GET", "/other.mid", 200, std::string (static_cast<const char*> (midi.getData()), midi.getSize()));
    redirect ("GET", str ("/signed/download/" + id + "/midi"), 302, elsewhere.baseUrl() + "/other.mid");

    const auto result = await<qx::DownloadResult> ([&] (auto cb) { client->downloadArtifact (id, "midi", cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_FALSE (result->ok);
    EXPECT_TRUE (result->data.isEmpty());
    EXPECT_EQ (elsewhere.receivedCount(), 0u);
    EXPECT_TRUE (log.contains ("http: redirect to another server refused"));
}

TEST_F (RedirectTest, ARedirectOnTheSameServerIsFollowed)
{
    redirect ("GET", "/api/desktop/app-version", 302, "/api/desktop/app-version?platform=windows");
    hub.enqueue ("GET", "/api/desktop/app-version", 200, R"({"minSupported":"1.0","latest":"1.2","downloadUrl":"https://orvanel.example/dl"})");

    const auto version = await<qx::AppVersionResult> ([&] (auto cb) { client->fetchAppVersion (cb); });
    ASSERT_TRUE (version.has_value());
    EXPECT_TRUE (version->ok);
    EXPECT_EQ (sent ("GET", "/api/desktop/app-version").size(), 2u);
    EXPECT_FALSE (log.contains ("http: redirect to another server refused"));
}

TEST_F (RedirectTest, AHeaderNamedLikeAStatusLineIsNoStatus)
{
    // A 200 with headers that, read as status lines, would make it a redirect to another server,
    // and a code no int holds.
    FakeHub::Answer answer;
    answer.body = R"({"minSupported":"1.0","latest":"1.2","downloadUrl":"https://orvanel.example/dl"})";
    answer.headers = { { "HTTP/1.1", "-2147483648" }, { "HTTP/1.1", "302 Found" },
                       { "Location", str (elsewhere.baseUrl() + "/api/desktop/app-version") } };
    hub.enqueue ("GET", "/api/desktop/app-version", answer);

    const auto version = await<qx::AppVersionResult> ([&] (auto cb) { client->fetchAppVersion (cb); });
    ASSERT_TRUE (version.has_value());
    EXPECT_TRUE (version->ok);
    EXPECT_EQ (version->latest, "1.2");
    EXPECT_FALSE (log.contains ("http: redirect to another server refused"));
}

//==============================================================================
TEST_F (HostileAnswerTest, AnAudioFileThatIsNoRegularFileIsNeitherReadNorSent)
{
    const auto fifo = folder.getFile().getChildFile ("pipe.wav");
    const auto zero = folder.getFile().getChildFile ("zero.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));

    // Both at once: neither may hold one of the two transfer threads.
    std::optional<qx::UploadResult> results[2];
    client->uploadAudio ("c1", fifo, [&] (qx::UploadResult r) { results[0] = r; });
    client->uploadAudio ("c2", zero, [&] (qx::UploadResult r) { results[1] = r; });
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return results[0].has_value() && results[1].has_value(); }, 10000));

    for (const auto& r : results)
    {
        EXPECT_FALSE (r->ok);
        EXPECT_EQ (r->error, "Could not read the audio file");
    }

    EXPECT_EQ (log.linesStartingWith ("api: upload aborted").size(), 2);
    EXPECT_TRUE (sent ("PUT", "/signed/upload/c1.wav").empty());
    EXPECT_TRUE (sent ("PUT", "/signed/upload/c2.wav").empty());

    // A regular file still goes, read as it is sent.
    const auto ok = await<qx::UploadResult> ([&] (auto cb) { client->uploadAudio ("c3", audio, cb); });
    ASSERT_TRUE (ok.has_value());
    EXPECT_TRUE (ok->ok) << ok->error;
    EXPECT_EQ (hub.uploadedAudio ("c3").toString(), "RIFF stand-in audio");
}

//==============================================================================
namespace
{
/** The shipped time-outs: a request that never answers holds its thread for as long as they allow. */
struct AbandonedRequestTest : ApiClientTest
{
    ~AbandonedRequestTest() override { hub.releaseHeld(); }
};
} // namespace

TEST_F (AbandonedRequestTest, RenderingsThatNeverAnswerFreeBothTransferThreadsOnceCancelled)
{
    signIn();
    const auto id = hub.addConversion ("guitarmorv");
    hub.setArtifact (id, "midi", FakeHub::makeMidiFile ("guitarmorv", true));
    hub.setArtifact (id, "musicxml", juce::MemoryBlock ("<?xml version=\"1.0\"?><score-partwise/>", 38));

    // Two renderings that never answer take both transfer threads, each for its 120 s.
    FakeHub::Answer never;
    never.hold = true;
    hub.setFixed ("POST", str ("/api/conversion/" + id + "/generate"), never);

    const auto abandoned = std::make_shared<std::atomic<bool>> (false);
    int abandonedAnswers = 0;

    client->askInGroup (abandoned, [&]
                        {
                            for (const auto* format : { "pdf", "gp5" })
                                client->generateArtifact (id, format, [&] (qx::GenerateResult) { ++abandonedAnswers; });
                        });

    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return hub.heldCount() == 2; }, 10000));
    client->cancelGroup (abandoned);

    // Two more transfers run at once, far within the renderings' time-out.
    std::vector<qx::DownloadResult> downloads;

    for (const auto* key : { "midi", "musicxml" })
        client->downloadArtifact (id, key, [&] (qx::DownloadResult result) { downloads.push_back (std::move (result)); });

    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return downloads.size() == 2; }, 20000)) << "a cancelled request still holds a thread";
    EXPECT_TRUE (downloads[0].ok);
    EXPECT_TRUE (downloads[1].ok);

    // Given up, the renderings answer nothing, even once the service lets them.
    hub.releaseHeld();
    qx::test::runMessageLoopFor (200);
    EXPECT_EQ (abandonedAnswers, 0);
    EXPECT_FALSE (log.contains ("api: generate pdf failed"));
}

TEST_F (AbandonedRequestTest, ACancelledGroupLeavesTheOtherRequestsAlone)
{
    signIn();
    const auto id = hub.addConversion ("pianomorv");
    hub.setArtifact (id, "midi", FakeHub::makeMidiFile ("pianomorv", true));

    FakeHub::Answer held;
    held.hold = true;
    hub.enqueue ("GET", str ("/api/conversion/" + id + "/dl-signed-url"), held);

    // One download of the group waits on the service; one outside it waits as well.
    const auto group = std::make_shared<std::atomic<bool>> (false);
    std::optional<qx::DownloadResult> grouped, other;
    client->askInGroup (group, [&] { client->downloadArtifact (id, "midi", [&] (qx::DownloadResult r) { grouped = std::move (r); }); });
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return hub.heldCount() == 1; }, 10000));
    held.body = str ("{\"signedUrl\":\"" + hub.signUrl (str ("/signed/download/" + id + "/midi")) + "\"}");
    hub.enqueue ("GET", str ("/api/conversion/" + id + "/dl-signed-url"), held);
    client->downloadArtifact (id, "midi", [&] (qx::DownloadResult r) { other = std::move (r); });
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return hub.heldCount() == 2; }, 10000));

    client->cancelGroup (group);
    hub.releaseHeld();

    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return other.has_value(); }, 10000));
    EXPECT_TRUE (other->ok);
    qx::test::runMessageLoopFor (200);
    EXPECT_FALSE (grouped.has_value());
}

/*
 * Exercises qx::ApiClient in two ways: its parsing helpers are called directly with tables of
 * input, and its requests are run against a FakeHub that records what reached it and can hold,
 * trickle or cut short an answer. In those tests await starts a request and yields an optional,
 * which must be checked for a value before it is read. Results come back through the message loop,
 * so a test that expects no callback still runs the loop for a while before it checks. An answer
 * has to be enqueued before the request it is meant for, and one that is held stays open until
 * releaseHeld() or until the client gives up.
 */
#include "support/ApiClientFixture.h"

#include <gmock/gmock.h>

using qx::test::ApiClientTest;
using qx::test::FakeHub;
using qx::test::str;
using ::testing::MatchesRegex;

namespace
{
// Gives the form a token part has: "+" and "/" become "-" and "_", and the trailing "=" are cut
// off. The cut matters to the tests below, since only unpadded text makes the parser restore the
// padding itself.
juce::String base64Url (const juce::String& text)
{
    return juce::Base64::toBase64 (text).replaceCharacter ('+', '-').replaceCharacter ('/', '_').trimCharactersAtEnd ("=");
}
} // namespace

//==============================================================================
TEST (ApiClient, ReadsTheUserIdClaimOfABearerToken)
{
    struct Case
    {
        const char* what;
        juce::String token;
        juce::String expected;
    };

    const auto payload = base64Url (R"({"userId":"u-17","exp":1})");
    const juce::String twoShort = base64Url (R"({"userId":"abc"})"); // 22 characters: needs "=="

    // Guards the "padding appended" row. The JSON is 16 bytes, which gives 22 characters without
    // padding, and 22 % 4 is 2. Were the text changed to a multiple of 3 bytes, that row would
    // still pass but would no longer test padding.
    ASSERT_EQ (twoShort.length() % 4, 2);

    // Unusable tokens yield an empty id, while a numeric claim is turned into text. In the
    // url-safe row the bytes "~~>" encode to "fn4+" and ">>?" to "Pj4/", so both replaced
    // characters occur. In the last row a lone double quote stands inside a single-quoted string:
    // a depth check that took it for the start of a string would overlook the 300,000 brackets
    // behind it, and a recursive parser could then exhaust the stack.
    const Case cases[] = {
        { "no dot", "abc", "" },
        { "empty text", "", "" },
        { "plain token", "h." + payload + ".s", "u-17" },
        { "two parts are enough", "h." + payload, "u-17" },
        { "padding appended", "h." + twoShort + ".s", "abc" },
        { "url-safe alphabet", "h." + base64Url (R"({"userId":"~~~>>>???"})") + ".s", "~~~>>>???" },
        { "payload not Base64", "h.%%%%.s", "" },
        { "payload not JSON", "h." + base64Url ("hello") + ".s", "" },
        { "payload an array", "h." + base64Url (R"([{"userId":"x"}])") + ".s", "" },
        { "claim missing", "h." + base64Url (R"({"sub":"x"})") + ".s", "" },
        { "numeric claim", "h." + base64Url (R"({"userId":42})") + ".s", "42" },
        { "empty payload part", "h..s", "" },
        { "payload nested too deeply behind a quote", "h." + base64Url ("['\"'," + juce::String::repeatedString ("[", 300000)) + ".s", "" },
    };

    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the label tells
    // which row failed.
    for (const auto& c : cases)
        EXPECT_EQ (qx::ApiClient::userIdFromJwt (c.token), c.expected) << c.what;
}

TEST (ApiClient, TakesTheShortErrorCodeOfAnAnswer)
{
    // The longest code accepted has 40 characters. One of 41 is dropped altogether, not shortened,
    // as the rows built from these two strings show.
    const auto forty = juce::String::repeatedString ("E", 40);
    const auto fortyOne = juce::String::repeatedString ("E", 41);
    // Each "é" takes two bytes in UTF-8, so this is 80 bytes but 40 characters. A limit applied to
    // bytes would reject it.
    const auto fortyAccents = juce::String::repeatedString (juce::String::fromUTF8 (u8"é"), 40);

    struct Case
    {
        juce::String body;
        juce::String code;
    };

    // "code" is preferred, and "error" is used when "code" is empty or absent. Numbers become
    // text, but a null or an object gives no code. Bodies that are not a JSON object give none
    // either.
    const Case cases[] = {
        { R"({"code":"WRONG_PASSWORD","error":"x"})", "WRONG_PASSWORD" },
        { R"({"code":"","error":"bad_token"})", "bad_token" },
        { R"({"error":"bad_token"})", "bad_token" },
        { R"({"code":")" + forty + R"("})", forty },
        { R"({"code":")" + fortyOne + R"("})", "" },
        { R"({"code":")" + fortyAccents + R"("})", fortyAccents }, // counted in code points, not bytes
        { R"({"code":404})", "404" },
        { R"({"code":null,"error":{"nested":true}})", "" },
        { "Bad Gateway", "" },
        { "", "" },
        { R"(["code"])", "" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (qx::ApiClient::extractErrorCode (c.body), c.code) << c.body;
        // The suffix brings its own leading space and brackets, for example " (bad_token)", and is
        // empty when there is no code, so a caller can append it to a message without a check.
        EXPECT_EQ (qx::ApiClient::errorCodeSuffix (c.body), c.code.isEmpty() ? juce::String() : " (" + c.code + ")") << c.body;
    }
}

TEST (ApiClient, KeepsAnErrorCodeOnOneLogLine)
{
    // In the raw string \r and \n are JSON escapes, which become real line breaks only when the
    // body is parsed. Each is replaced by one space, hence the two spaces expected. Left in, they
    // would start a second log line with the "http: " prefix by which these tests pick out request
    // lines.
    EXPECT_EQ (qx::ApiClient::errorCodeSuffix (R"({"code":"BAD\r\nhttp: forged"})"), " (BAD  http: forged)");
}

TEST (ApiClient, TakesTheUserIdFromEachTokenAndForgetsItOnSignOut)
{
    qx::ApiClient client ("http://127.0.0.1:9");
    EXPECT_EQ (client.getUserId(), "");

    client.setToken (FakeHub::makeToken ("first"));
    EXPECT_EQ (client.getUserId(), "first");

    // A token without the claim keeps the id already known (for example from the login answer).
    client.setToken ("h." + base64Url (R"({"sub":"x"})") + ".s");
    EXPECT_EQ (client.getUserId(), "first");

    // An empty token means signing out and clears the id, unlike the token above that merely lacks
    // the claim.
    client.setToken ("");
    EXPECT_EQ (client.getUserId(), "");
}

//==============================================================================
TEST_F (ApiClientTest, SendsTheJsonHeadersAndTheBearerTokenOnlyWhereTheyBelong)
{
    const auto id = hub.addConversion ("pianomorv");
    hub.setArtifact (id, "midi", FakeHub::makeMidiFile ("pianomorv", true));

    // Signed out: the content type alone.
    ASSERT_TRUE (await<qx::StatusResult> ([&] (auto cb) { client->fetchStatus (id, cb); }).has_value());
    auto status = sent ("GET", "/api/conversion/" + str (id));
    ASSERT_EQ (status.size(), 1u);
    EXPECT_EQ (status[0].header ("Content-Type"), "application/json");
    EXPECT_FALSE (status[0].hasHeader ("Authorization"));

    // Signed in: the content type, then the token.
    signIn();
    // One download makes two requests: the first asks the API for a signed address, the second
    // fetches the file from that address. Both are checked below, since only the first may carry
    // the token.
    const auto download = await<qx::DownloadResult> ([&] (auto cb) { client->downloadArtifact (id, "midi", cb); });
    ASSERT_TRUE (download.has_value());
    EXPECT_TRUE (download->ok) << download->error;

    const auto prepare = sent ("GET", "/api/conversion/" + str (id) + "/dl-signed-url");
    ASSERT_EQ (prepare.size(), 1u);
    EXPECT_EQ (prepare[0].header ("Content-Type"), "application/json");
    EXPECT_EQ (prepare[0].header ("Authorization"), "Bearer " + str (hub.demoToken()));
    EXPECT_EQ (prepare[0].headers.count ("authorization"), 1u);

    // The signed address gets neither, although the client is signed in.
    const auto signedGet = sent ("GET", "/signed/download/" + str (id) + "/midi");
    ASSERT_EQ (signedGet.size(), 1u);
    EXPECT_FALSE (signedGet[0].hasHeader ("Authorization"));
    EXPECT_NE (signedGet[0].header ("Content-Type"), "application/json");
}

// Decoding and re-encoding the address would keep its meaning but change its bytes: "%2f" could
// become "%2F" or "/", and "+" could become "%20" or "%2B". A signature made over the original
// bytes would then no longer match.
TEST_F (ApiClientTest, SendsASignedAddressByteForByte)
{
    const auto id = hub.addConversion ("bandmorv");
    // The length 8 covers exactly the text "<score/>" and leaves out the terminating null.
    hub.setArtifact (id, "musicxml", juce::MemoryBlock ("<score/>", 8));
    signIn();

    const auto result = await<qx::DownloadResult> ([&] (auto cb) { client->downloadArtifact (id, "musicxml", cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_TRUE (result->ok) << result->error;

    // The hub refuses any target whose bytes differ from those it signed ("%2f", "+").
    const auto signedGet = sent ("GET", "/signed/download/" + str (id) + "/musicxml");
    ASSERT_EQ (signedGet.size(), 1u);
    EXPECT_THAT (signedGet[0].target, ::testing::HasSubstr ("X-Credential=stand-in%2fhub+key"));
}

TEST_F (ApiClientTest, LogsEachRequestWithoutItsQuery)
{
    signIn();
    const juce::File audio (juce::File::createTempFile (".wav"));
    // 700 times 4 bytes is 2,800 bytes, which the log line below must show as "2 KB": the size is
    // rounded down.
    audio.replaceWithText (juce::String::repeatedString ("RIFF", 700));

    const auto upload = await<qx::UploadResult> ([&] (auto cb) { client->uploadAudio ("secret-id", audio, cb); });
    ASSERT_TRUE (upload.has_value());
    EXPECT_TRUE (upload->ok) << upload->error;
    audio.deleteFile();

    const auto lines = log.linesStartingWith ("http: ");
    // An upload takes two requests, one for the signed address and one PUT of the file, and each
    // logs one line.
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
    // MatchesRegex has to match the whole line, so a query left behind the path would make this
    // fail. For the PUT even the host and path are replaced, by "<external>".
    EXPECT_THAT (str (lines[0]), MatchesRegex (R"(http: GET /api/upload-signed-url → 200 \([0-9]+ms\))"));
    EXPECT_THAT (str (lines[1]), MatchesRegex (R"(http: PUT <external> → 200 \(2 KB, [0-9]+ms\))"));

    // Covers every captured line, not just those with the "http: " prefix, because the id must not
    // slip out through another message either.
    for (const auto& line : log.lines())
        EXPECT_FALSE (line.contains ("secret-id")) << line;
}

TEST (ApiClientNetwork, LogsNetworkErrorWhenNobodyAnswers)
{
    // Declared before the client so that it is destroyed after it: the log capture is still there
    // while the client shuts down.
    qx::test::LogCapture log;
    qx::ApiClient client (qx::test::unreachableBaseUrl());

    // This test has no fixture, so await is called as a static member of the fixture class.
    const auto result = ApiClientTest::await<qx::CreateResult> ([&] (auto cb) { client.createConversion ("t", {}, cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_FALSE (result->ok);
    EXPECT_EQ (result->error, qx::offlineText());
    // Pins the wording itself. The comparison with offlineText() alone would still pass if that
    // text were changed by accident.
    EXPECT_EQ (result->error, juce::String::fromUTF8 (u8"No internet connection — check your network and try again"));

    const auto lines = log.linesStartingWith ("http: ");
    ASSERT_EQ (lines.size(), 1);
    EXPECT_THAT (str (lines[0]), MatchesRegex (R"(http: POST /api/conversion-app-create → network-error \([0-9]+ms\))"));
    EXPECT_TRUE (log.contains ("api: create failed"));
}

TEST_F (ApiClientTest, GivesUpOnAServerThatNeverAnswers)
{
    qx::ApiClient::Timing timing = qx::test::fastTiming();
    timing.timeoutLimitMs = 1000;
    client = std::make_unique<qx::ApiClient> (hub.baseUrl(), timing);

    FakeHub::Answer never;
    never.hold = true;
    hub.enqueue ("POST", "/api/conversion-app-create", never);

    // Waits for up to 10,000 ms, far beyond the client's 1,000 ms limit, so that a result can only
    // be missing if the client did not give up by itself.
    const auto result = await<qx::CreateResult> ([&] (auto cb) { client->createConversion ("t", {}, cb); }, 10000);
    ASSERT_TRUE (result.has_value());
    EXPECT_FALSE (result->ok);
    EXPECT_EQ (result->error, qx::offlineText());
    EXPECT_THAT (str (log.linesStartingWith ("http: ").joinIntoString ("|")), ::testing::HasSubstr ("network-error"));
    // Lets go of the answer the hub still holds, as the client has given up on it but the hub has
    // not.
    hub.releaseHeld();
}

TEST_F (ApiClientTest, EndsARequestByItsTimeOutHoweverSteadilyTheAnswerTrickles)
{
    auto timing = qx::test::fastTiming();
    timing.timeoutLimitMs = 600;
    client = std::make_unique<qx::ApiClient> (hub.baseUrl(), timing);

    // 200 bytes a second of a 20 KB answer: never slow enough for a minimum-speed rule.
    FakeHub::Answer trickle;
    // The JSON takes the first 26 bytes and arrives within about 130 ms, while the spaces, which
    // are valid after JSON, stretch the answer to about 100 seconds. At the 600 ms limit the
    // client thus holds readable JSON and must still report a failure, since the answer is not
    // complete.
    trickle.body = R"({"conversion":{"id":"c1"}})" + std::string (20000, ' ');
    trickle.bytesPerSecond = 200;
    hub.enqueue ("POST", "/api/conversion-app-create", trickle);

    const auto result = await<qx::CreateResult> ([&] (auto cb) { client->createConversion ("t", {}, cb); }, 8000);
    ASSERT_TRUE (result.has_value()) << "the request outlived its time-out";
    EXPECT_FALSE (result->ok);
    EXPECT_EQ (result->error, qx::offlineText());
    // The lines are joined with "|" and the pattern must match the whole text, so this also proves
    // that the request was logged just once.
    EXPECT_THAT (str (log.linesStartingWith ("http: ").joinIntoString ("|")), MatchesRegex (R"(http: POST /api/conversion-app-create → network-error \([0-9]+ms\))"));
}

TEST_F (ApiClientTest, CancelAllCutsAnAnswerWhileItTrickles)
{
    FakeHub::Answer trickle;
    trickle.body = std::string (20000, ' ');
    trickle.bytesPerSecond = 200;
    hub.enqueue ("GET", "/api/desktop/app-version", trickle);

    bool called = false;
    client->fetchAppVersion ([&] (qx::AppVersionResult) { called = true; });
    // Waits until the hub has recorded the request. Cancelling earlier might only drop a job that
    // had not started, which is a different case.
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return sent ("GET", "/api/desktop/app-version").size() == 1; }));
    qx::test::runMessageLoopFor (100); // the answer has begun to arrive

    // Well inside the pool's 2,000 ms wait: the request stops at once, not at its next read.
    const auto start = juce::Time::getMillisecondCounter();
    client->cancelAll();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);

    // Gives a wrongly posted result the chance to be delivered. Without this the check on "called"
    // would pass even if the cancel had let one through.
    qx::test::runMessageLoopFor (100);
    EXPECT_FALSE (called);
    // A cancelled request leaves no trace in the log, not even a "network-error" line, because the
    // cancel is no failure of the network.
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
}

TEST_F (ApiClientTest, AnswerCutShortOfItsAnnouncedLengthIsNoAnswer)
{
    // Whole JSON, but the connection closes 5,000 bytes early: the text proves nothing.
    FakeHub::Answer cut;
    cut.body = R"({"conversion":{"status":"completed","keyObject":"results/c1/midi.mid"}})";
    cut.announcedLength = 5000;
    hub.enqueue ("GET", "/api/conversion/c1", cut);

    const auto status = await<qx::StatusResult> ([&] (auto cb) { client->fetchStatus ("c1", cb); });
    ASSERT_TRUE (status.has_value());
    // Had the text been believed, the client would have reported a completed conversion. Instead
    // the status stays empty and the message is the one for a lost connection.
    EXPECT_FALSE (status->ok);
    EXPECT_EQ (status->status, "");
    EXPECT_EQ (status->message, qx::offlineText());
}

TEST_F (ApiClientTest, SendsWhatTheWireContractSaysForEmptyBodiesAndEmptyValues)
{
    ASSERT_TRUE (await<qx::DesktopAuthStart> ([&] (auto cb) { client->startDesktopAuth (cb); }).has_value());
    const auto start = sent ("POST", "/api/desktop-auth/start");
    ASSERT_EQ (start.size(), 1u);
    // A POST without a body must still announce its length, as some servers refuse one that has no
    // Content-Length.
    EXPECT_EQ (start[0].header ("Content-Length"), "0");
    EXPECT_EQ (start[0].body, "");

    ASSERT_TRUE (await<qx::YoutubeInfoResult> ([&] (auto cb) { client->fetchYoutubeInfo ("", cb); }).has_value());
    const auto info = sent ("GET", "/api/youtube-video-info");
    ASSERT_EQ (info.size(), 1u);
    // An empty value keeps its parameter name and "=" in the address; the parameter is not left
    // out.
    EXPECT_EQ (info[0].target, "/api/youtube-video-info?videoId=");

    // This test never signs in, so the client has no user id and sends the parameter empty.
    ASSERT_TRUE (await<qx::ApiClient::UserConversionsResult> ([&] (auto cb) { client->fetchUserConversions (cb); }).has_value());
    const auto history = sent ("GET", "/api/user-conversions");
    ASSERT_EQ (history.size(), 1u);
    EXPECT_EQ (history[0].target, "/api/user-conversions?userId=");
}

TEST_F (ApiClientTest, TheFrameworkStreamKeptForComparisonCarriesTheSameRequests)
{
    // A new client starts signed out, so the swap has to come before signIn().
    client = std::make_unique<qx::ApiClient> (hub.baseUrl(), qx::test::fastTiming(), qx::HttpTransport::frameworkStream);
    signIn();

    const auto email = await<juce::String> ([&] (auto cb) { client->fetchAccountEmail (cb); });
    ASSERT_TRUE (email.has_value());
    EXPECT_EQ (*email, FakeHub::demoEmail);

    const auto start = await<qx::DesktopAuthStart> ([&] (auto cb) { client->startDesktopAuth (cb); });
    ASSERT_TRUE (start.has_value());
    EXPECT_TRUE (start->ok);
    // at() throws when nothing was recorded, which fails the test, where [] on an empty vector
    // would be undefined behaviour.
    EXPECT_EQ (sent ("POST", "/api/desktop-auth/start").at (0).header ("Content-Length"), "0");
}

//==============================================================================
TEST_F (ApiClientTest, CancelAllCutsARequestWhileItWaitsForItsAnswer)
{
    FakeHub::Answer held;
    held.hold = true;
    hub.enqueue ("POST", "/api/conversion-app-create", held);

    bool called = false;
    client->createConversion ("t", {}, [&] (qx::CreateResult) { called = true; });
    // A held answer shows that the request has reached the hub, so the cancel below meets a
    // request in flight and not one still in a queue.
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));

    const auto start = juce::Time::getMillisecondCounter();
    client->cancelAll();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2500u);

    qx::test::runMessageLoopFor (100);
    EXPECT_FALSE (called);
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");

    // The client works as before afterwards.
    hub.releaseHeld();
    // Nobody has signed in here, so the expected reply is a refusal. It is enough: any reply from
    // the hub proves that the client can still send and receive.
    const auto next = await<qx::CreateResult> ([&] (auto cb) { client->createConversion ("t", {}, cb); });
    ASSERT_TRUE (next.has_value());
    EXPECT_EQ (next->error, qx::sessionExpiredText()); // the stand-in wants a token
    EXPECT_TRUE (next->sessionExpired);
}

TEST_F (ApiClientTest, CancelAllDropsAJobQueuedBehindTwoTransfers)
{
    signIn();
    const auto id = hub.addConversion ("bandmorv");
    hub.setArtifact (id, "midi", FakeHub::makeMidiFile ("bandmorv", true));

    FakeHub::Answer held;
    held.hold = true;
    hub.enqueue ("POST", "/api/modal/audio-conversion", held);
    hub.enqueue ("POST", "/api/modal/audio-conversion", held);

    int calls = 0;
    // The two held triggers take up both places for long transfers, so the download behind them
    // cannot start. Once heldCount() is 2, it is certain to be waiting in the queue.
    client->triggerTranscription (id, [&] (qx::TriggerResult) { ++calls; });
    client->triggerTranscription (id, [&] (qx::TriggerResult) { ++calls; });
    client->downloadArtifact (id, "midi", [&] (qx::DownloadResult) { ++calls; });
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return hub.heldCount() == 2; }));

    client->cancelAll();
    // Released only after the cancel. In the reverse order the triggers could finish normally, and
    // the download could start before it was dropped.
    hub.releaseHeld();
    qx::test::runMessageLoopFor (150);

    EXPECT_EQ (calls, 0);
    // The signed address is the first thing a download asks for, so its absence shows that the
    // queued job never began.
    EXPECT_TRUE (sent ("GET", "/api/conversion/" + str (id) + "/dl-signed-url").empty());
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");

    // Short requests were never blocked, and both pools work after the cancel.
    const auto status = await<qx::StatusResult> ([&] (auto cb) { client->fetchStatus (id, cb); });
    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (status->ok);
    const auto download = await<qx::DownloadResult> ([&] (auto cb) { client->downloadArtifact (id, "midi", cb); });
    ASSERT_TRUE (download.has_value());
    EXPECT_TRUE (download->ok) << download->error;
}

TEST_F (ApiClientTest, ShortRequestsDoNotWaitBehindALongPoll)
{
    signIn();
    const auto id = hub.addConversion ("bandmorv");

    FakeHub::Answer held;
    held.hold = true;
    hub.enqueue ("POST", "/api/modal/audio-conversion", held);
    hub.enqueue ("POST", "/api/modal/audio-conversion", held);

    std::optional<qx::TriggerResult> trigger;
    client->triggerTranscription (id, [&] (qx::TriggerResult r) { trigger = r; });
    // Its result is of no interest; it is there to occupy the second place, so that no
    // long-transfer slot is free for the status request.
    client->triggerTranscription (id, [&] (qx::TriggerResult) {});
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return hub.heldCount() == 2; }));

    const auto status = await<qx::StatusResult> ([&] (auto cb) { client->fetchStatus (id, cb); });
    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (status->ok);
    // The status came back while the trigger was still open, so the short request did overtake it
    // and did not merely wait for its turn.
    EXPECT_FALSE (trigger.has_value());

    hub.releaseHeld();
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return trigger.has_value(); }));
    EXPECT_EQ (trigger->outcome, qx::TriggerOutcome::ok);
}

TEST_F (ApiClientTest, DropsAResultQueuedWhenTheClientIsDestroyed)
{
    signIn();
    bool called = false;
    // The hub knows no conversion "missing" and answers NOT_FOUND, which gives the job a distinct
    // last log line to wait for.
    client->generateArtifact ("missing", "pdf", [&] (qx::GenerateResult) { called = true; });

    // Without running the message loop, wait for the job's last log line: its result is then
    // posted (or about to be) but cannot have been delivered.
    const auto end = juce::Time::getMillisecondCounter() + 5000;

    while (! log.contains ("api: generate pdf failed (NOT_FOUND)") && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (2);

    ASSERT_TRUE (log.contains ("api: generate pdf failed (NOT_FOUND)"));
    // Destroys the client while its result is on the way. The loop run afterwards would deliver
    // that result if it were not tied to the client's lifetime.
    client.reset();

    qx::test::runMessageLoopFor (100);
    EXPECT_FALSE (called);
}

TEST_F (ApiClientTest, DestructionCutsARequestInFlight)
{
    FakeHub::Answer held;
    held.hold = true;
    hub.enqueue ("GET", "/api/conversion/x", held);

    bool called = false;
    client->fetchStatus ("x", [&] (qx::StatusResult) { called = true; });
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));

    // Destruction has to act like cancelAll() here: the request is cut with neither a callback nor
    // a log line. The hub lets go of its answer only afterwards, so the request cannot have ended
    // by being answered.
    client.reset();
    hub.releaseHeld();
    qx::test::runMessageLoopFor (100);
    EXPECT_FALSE (called);
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
}

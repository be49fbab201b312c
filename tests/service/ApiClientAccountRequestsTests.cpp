#include "service/AuthManager.h"
#include "support/ApiClientFixture.h"

#include <gmock/gmock.h>

using qx::test::ApiClientTest;
using qx::test::FakeHub;
using qx::test::str;
using qx::test::utf8;
using ::testing::MatchesRegex;

//==============================================================================
TEST_F (ApiClientTest, LoginSignsTheDemoAccountInAndKeepsItsUserId)
{
    const auto result = await<qx::LoginResult> ([&] (auto cb) { client->login (FakeHub::demoEmail, FakeHub::demoPassword, cb); });
    // A fatal check, because the lines below dereference the optional, and reading an empty one is
    // undefined behaviour. The other tests guard their results the same way.
    ASSERT_TRUE (result.has_value());
    EXPECT_TRUE (result->ok);
    EXPECT_EQ (result->token, hub.demoToken());
    EXPECT_EQ (client->getUserId(), FakeHub::demoUserId);

    const auto requests = sent ("POST", "/api/user-login");
    ASSERT_EQ (requests.size(), 1u);
    const auto body = requests[0].json();
    // The reference points into the object held by body, so body has to stay a named variable for
    // as long as names is used.
    const auto& names = body.getDynamicObject()->getProperties();
    // Pins the number of fields as well as their order, so adding, dropping or moving a field in
    // the sign-in request breaks this test.
    ASSERT_EQ (names.size(), 3);
    EXPECT_EQ (names.getName (0).toString(), "email");
    EXPECT_EQ (names.getName (1).toString(), "password");
    EXPECT_EQ (names.getName (2).toString(), "exposeToken");
    // The type is checked separately because a juce::var holding 1 or "true" also converts to
    // true; the field has to be a real JSON boolean.
    EXPECT_TRUE (body["exposeToken"].isBool() && (bool) body["exposeToken"]);

    // Looks through the captured lines of whatever prefix, so a password that slips into an http
    // line fails here just like one in an api line.
    for (const auto& line : log.lines())
        EXPECT_FALSE (line.contains (FakeHub::demoPassword)) << line;
}

TEST_F (ApiClientTest, LoginFailuresCarryTheirCodeAndAreLoggedOnce)
{
    const auto noToken = utf8 (u8"200 but no token — exposeToken not deployed?");

    // One queued answer with what login must make of it: code and message as handed to the
    // callback, logLine as written to the log, and userText as loginErrorText words the code for
    // the user.
    struct Case
    {
        const char* what;
        int status;
        std::string body;
        juce::String code, message, logLine, userText;
    };

    // A 200 is still a failure when no token can be read from it, and it then gets a message of
    // the client's own. An empty code drops the brackets from the log line. In the last row the
    // callback gets the code with its line break intact, while the log shows a space instead, so
    // "BAD\nauth: forged" cannot start a second line that looks like an auth entry. Codes without
    // a text of their own fall back to the connection error wording.
    const Case cases[] = {
        { "wrong password", 401, R"({"code":"WRONG_PASSWORD","message":"Wrong password"})", "WRONG_PASSWORD", "Wrong password", "api: sign-in failed (WRONG_PASSWORD)", "Incorrect email or password" },
        { "unknown user", 404, R"({"code":"USER_NOT_FOUND"})", "USER_NOT_FOUND", "", "api: sign-in failed (USER_NOT_FOUND)", "No account found with this email" },
        { "500 without code", 500, "", "", "", "api: sign-in failed", utf8 (u8"Connection error — please try again") },
        { "200 without token", 200, R"({"user":{"id":"u1"}})", "", noToken, "api: sign-in failed", utf8 (u8"Connection error — please try again") },
        { "200 not JSON", 200, "<html>", "", noToken, "api: sign-in failed", utf8 (u8"Connection error — please try again") },
        { "long code in full", 403, R"({"code":")" + std::string (60, 'Z') + R"("})", juce::String::repeatedString ("Z", 60), "", "api: sign-in failed (" + juce::String::repeatedString ("Z", 60) + ")", utf8 (u8"Connection error — please try again") },
        { "code with a line break", 403, R"({"code":"BAD\nauth: forged"})", "BAD\nauth: forged", "", "api: sign-in failed (BAD auth: forged)", utf8 (u8"Connection error — please try again") },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("POST", "/api/user-login", c.status, c.body);
        // A fresh capture for each row keeps the lines of earlier rows out of the comparison
        // below.
        const qx::test::LogCapture caseLog;
        const auto result = await<qx::LoginResult> ([&] (auto cb) { client->login ("a@b.example", "pw", cb); });

        ASSERT_TRUE (result.has_value()) << c.what;
        EXPECT_FALSE (result->ok) << c.what;
        EXPECT_EQ (result->token, "") << c.what;
        EXPECT_EQ (result->code, c.code) << c.what;
        EXPECT_EQ (result->message, c.message) << c.what;
        // Compares the complete list of api lines with a list of one, so a failure that is logged
        // twice fails as surely as one that is not logged.
        EXPECT_EQ (caseLog.linesStartingWith ("api: "), juce::StringArray (c.logLine)) << c.what;
        EXPECT_EQ (qx::AuthManager::loginErrorText (result->code), c.userText) << c.what;
    }

    // One of the answers above carried the user id "u1" but no token. A failed sign-in must not
    // adopt such an id.
    EXPECT_EQ (client->getUserId(), "");
}

// A successful sign-in replaces the known user id even when the answer has none. Keeping "earlier"
// would tie the new token to the previous user.
TEST_F (ApiClientTest, LoginWithAUserWithoutIdLeavesTheIdEmpty)
{
    // The client reads the user id out of the token it is given, which puts a known id in place
    // before the sign-in.
    client->setToken (FakeHub::makeToken ("earlier"));
    ASSERT_EQ (client->getUserId(), "earlier");
    hub.enqueue ("POST", "/api/user-login", 200, R"({"token":"t.x.y","user":{}})");
    const auto result = await<qx::LoginResult> ([&] (auto cb) { client->login ("a@b.example", "pw", cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_TRUE (result->ok);
    EXPECT_EQ (client->getUserId(), "");
}

TEST (ApiClientNetwork, LoginWithoutAnswerReportsNoNetwork)
{
    qx::test::LogCapture log;
    qx::ApiClient client (qx::test::unreachableBaseUrl());
    // await is called through the class name because this test has no fixture object; it is a
    // static member and needs none.
    const auto result = ApiClientTest::await<qx::LoginResult> ([&] (auto cb) { client.login ("a@b.example", "pw", cb); });
    ASSERT_TRUE (result.has_value());
    // With no HTTP answer there is no code from the server, so the client supplies NO_NETWORK
    // itself. loginErrorText turns it into the offline text instead of the general connection
    // error.
    EXPECT_EQ (result->code, "NO_NETWORK");
    EXPECT_EQ (qx::AuthManager::loginErrorText (result->code), qx::offlineText());
    EXPECT_TRUE (log.contains ("api: sign-in failed (NO_NETWORK)"));
}

//==============================================================================
TEST_F (ApiClientTest, BrowserSignInStartsPollsAndEndsWithTheToken)
{
    const auto start = await<qx::DesktopAuthStart> ([&] (auto cb) { client->startDesktopAuth (cb); });
    ASSERT_TRUE (start.has_value());
    ASSERT_TRUE (start->ok) << start->message;
    EXPECT_TRUE (sent ("POST", "/api/desktop-auth/start")[0].body.empty());

    // Sends one poll with the request id from the start answer. The lambda returns a value, so a
    // fatal ASSERT, which expands to a plain return, would not compile in it; a missing result is
    // recorded with EXPECT and replaced by a default one.
    const auto poll = [&]
    {
        const auto r = await<qx::DesktopAuthPoll> ([&] (auto cb) { client->pollDesktopAuth (start->requestId, cb); });
        EXPECT_TRUE (r.has_value());
        return r.value_or (qx::DesktopAuthPoll {});
    };

    EXPECT_EQ (poll().outcome, qx::DesktopAuthPoll::pending);

    // The user approves on the stand-in's page.
    juce::URL page (hub.baseUrl() + "/api/desktop-auth/page?rid=" + start->requestId);
    EXPECT_THAT (str (page.readEntireTextStream()), ::testing::HasSubstr ("Approve"));
    // The POST data turns this into a POST request, while the false argument leaves rid in the
    // address instead of moving it into the body.
    EXPECT_THAT (str (page.withPOSTData ("approve").readEntireTextStream (false)), ::testing::HasSubstr ("Signed in"));

    // The same request id that was pending before the approval now yields the token.
    const auto approved = poll();
    EXPECT_EQ (approved.outcome, qx::DesktopAuthPoll::approved);
    EXPECT_EQ (approved.token, hub.demoToken());

    EXPECT_EQ (sent ("POST", "/api/desktop-auth/poll").back().json()["requestId"].toString(), start->requestId);
    // MatchesRegex has to match the whole text. The http lines are joined with "|", so one more
    // logged request would add a separator and break the match. The duration varies from run to
    // run and is therefore matched as digits.
    EXPECT_THAT (str (log.linesStartingWith ("http: ").joinIntoString ("|")), MatchesRegex (R"(http: POST /api/desktop-auth/start → 200 \([0-9]+ms\))")) << "the poll is not logged";
}

TEST_F (ApiClientTest, BrowserSignInStartExplainsAFailure)
{
    struct Case
    {
        int status;
        std::string body;
        bool ok;
        juce::String requestId, message;
    };

    // Shows where the message comes from. A 200 without a requestId is a failure with the client's
    // own text, even though the server sent "go". For an error status the server's message wins,
    // and without one the text names the status, as in "failed (503)".
    const Case cases[] = {
        { 200, R"({"requestId":"r-1","message":"go"})", true, "r-1", "go" },
        { 200, R"({"message":"go"})", false, "", "desktop-auth/start: missing requestId in response" },
        { 503, "", false, "", "desktop-auth/start failed (503)" },
        { 429, R"({"message":"Slow down"})", false, "", "Slow down" },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("POST", "/api/desktop-auth/start", c.status, c.body);
        const auto result = await<qx::DesktopAuthStart> ([&] (auto cb) { client->startDesktopAuth (cb); });
        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (result->ok, c.ok) << c.status;
        EXPECT_EQ (result->requestId, c.requestId) << c.status;
        EXPECT_EQ (result->message, c.message) << c.status;
    }

    // Failed starts are reported through the result alone and leave no api line, unlike a failed
    // login.
    EXPECT_TRUE (log.linesStartingWith ("api: ").isEmpty());
}

TEST_F (ApiClientTest, BrowserSignInPollSortsEveryAnswer)
{
    struct Case
    {
        int status;
        std::string body;
        int outcome;
        juce::String token, message;
    };

    // Just two statuses end the waiting. A 200 approves if it has a token and otherwise counts as
    // expired, and a 404 counts as expired with the server's message. The remaining statuses here
    // leave the sign-in pending, so a passing server error does not abort it; the token in the 500
    // answer is ignored for the same reason.
    const Case cases[] = {
        { 200, R"({"token":"t.o.k"})", qx::DesktopAuthPoll::approved, "t.o.k", "" },
        { 200, R"({})", qx::DesktopAuthPoll::expired, "", "desktop-auth/poll: 200 without token" },
        { 404, R"({"message":"gone"})", qx::DesktopAuthPoll::expired, "", "gone" },
        { 500, R"({"token":"t"})", qx::DesktopAuthPoll::pending, "", "" },
        { 401, "", qx::DesktopAuthPoll::pending, "", "" },
        { 202, "", qx::DesktopAuthPoll::pending, "", "" },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("POST", "/api/desktop-auth/poll", c.status, c.body);
        const auto result = await<qx::DesktopAuthPoll> ([&] (auto cb) { client->pollDesktopAuth ("r-1", cb); });
        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (result->outcome, c.outcome) << c.status;
        EXPECT_EQ (result->token, c.token) << c.status;
        EXPECT_EQ (result->message, c.message) << c.status;
    }

    // Covers the whole loop, so neither the requests nor the failing answers among the polls may
    // write a line.
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
}

TEST (ApiClientNetwork, BrowserSignInWithoutNetwork)
{
    qx::ApiClient client (qx::test::unreachableBaseUrl());

    const auto start = ApiClientTest::await<qx::DesktopAuthStart> ([&] (auto cb) { client.startDesktopAuth (cb); });
    ASSERT_TRUE (start.has_value());
    EXPECT_FALSE (start->ok);
    EXPECT_EQ (start->message, qx::offlineText());

    const auto poll = ApiClientTest::await<qx::DesktopAuthPoll> ([&] (auto cb) { client.pollDesktopAuth ("r", cb); });
    ASSERT_TRUE (poll.has_value());
    // A lost connection counts as still pending, whereas the start above fails outright. Polling
    // can therefore go on once the network is back.
    EXPECT_EQ (poll->outcome, qx::DesktopAuthPoll::pending);
}

//==============================================================================
TEST_F (ApiClientTest, AccountEmailIsAskedForOnlyOnceTheUserIsKnown)
{
    const auto before = await<juce::String> ([&] (auto cb) { client->fetchAccountEmail (cb); });
    ASSERT_TRUE (before.has_value());
    EXPECT_EQ (*before, "");
    // Without a user id the callback still comes, with an empty address, but no request may reach
    // the hub.
    EXPECT_EQ (hub.receivedCount(), 0u);

    signIn();
    const auto email = await<juce::String> ([&] (auto cb) { client->fetchAccountEmail (cb); });
    ASSERT_TRUE (email.has_value());
    EXPECT_EQ (*email, FakeHub::demoEmail);
    EXPECT_EQ (sent ("GET", "/api/user-find-one")[0].param ("id"), FakeHub::demoUserId);
}

TEST_F (ApiClientTest, AccountEmailReadsOnlyATextAddress)
{
    // The space and the slash in this id are there for the encoding check at the end of the test.
    client->setToken (FakeHub::makeToken ("user 1/2"));

    struct Case
    {
        int status;
        std::string body;
        juce::String email;
        bool failureLogged;
    };

    // An address is taken only when it is JSON text inside a user object: 42 does not become "42",
    // and a user given as plain text is not mistaken for the address. A 200 without a usable
    // address gives an empty result silently; the error status is what gets logged.
    const Case cases[] = {
        { 200, R"({"user":{"email":"a@b.example"}})", "a@b.example", false },
        { 200, R"({"user":{"email":42}})", "", false },
        { 200, R"({"user":{"email":null}})", "", false },
        { 200, R"({"user":"a@b.example"})", "", false },
        { 200, "", "", false },
        { 404, R"({"code":"USER_NOT_FOUND"})", "", true },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("GET", "/api/user-find-one", c.status, c.body);
        const qx::test::LogCapture caseLog;
        const auto email = await<juce::String> ([&] (auto cb) { client->fetchAccountEmail (cb); });
        ASSERT_TRUE (email.has_value());
        EXPECT_EQ (*email, c.email) << c.body;
        EXPECT_EQ (caseLog.linesStartingWith ("api: "), c.failureLogged ? juce::StringArray ("api: account email lookup failed (USER_NOT_FOUND)") : juce::StringArray()) << c.body;
    }

    // param gives the decoded value and target the address as sent. A slash has to travel as %2F
    // and a space as %20, so "user 1/2" arrives as one intact value.
    const auto request = sent ("GET", "/api/user-find-one").back();
    EXPECT_EQ (request.param ("id"), "user 1/2");
    EXPECT_THAT (request.target, ::testing::HasSubstr ("id=user%201%2F2"));
}

//==============================================================================
TEST (ApiClient, AcceptsOnlyDottedNumbersAsVersions)
{
    // Surrounding spaces and a single v or V in front are accepted. What remains must be groups of
    // digits with exactly one dot between them, which rules out empty groups, suffixes, inner
    // spaces and signs.
    const std::pair<const char*, bool> cases[] = {
        { "1.4.10", true },
        { "v2", true },
        { " V0.26.2 ", true },
        { "0.26.2", true },
        { "", false },
        { "v", false },
        { "1..2", false },
        { "1.2.", false },
        { ".1", false },
        { "1.2-beta", false },
        { "vv1", false },
        { "1.2 3", false },
        { "+1", false },
    };

    for (const auto& [text, valid] : cases)
        EXPECT_EQ (qx::ApiClient::isValidVersionString (text), valid) << text;
}

// A failed check comes back as ok false with empty fields, so a caller has no half-read version to
// act on.
TEST_F (ApiClientTest, VersionCheckFailsOpen)
{
    struct Case
    {
        const char* what;
        int status;
        std::string body;
        bool ok;
        const char* logLine;
    };

    // All three fields are needed for ok, and both versions must pass the version syntax: "2-rc1"
    // spoils an otherwise complete answer. A 404 fails although its body would be valid. The
    // prefix in "v0.20.0" is accepted and handed on unchanged.
    const Case cases[] = {
        { "valid, prefix kept", 200, R"({"minSupported":"v0.20.0","latest":"0.26.2","downloadUrl":"https://x.example/d"})", true, "api: version check ok (minSupported v0.20.0, latest 0.26.2)" },
        { "empty minimum", 200, R"({"minSupported":"","latest":"0.26.2","downloadUrl":"https://x.example/d"})", false, "api: version check failed or invalid (status 200) -- fail open" },
        { "no download address", 200, R"({"minSupported":"1","latest":"2"})", false, "api: version check failed or invalid (status 200) -- fail open" },
        { "suffix", 200, R"({"minSupported":"1","latest":"2-rc1","downloadUrl":"u"})", false, "api: version check failed or invalid (status 200) -- fail open" },
        { "not JSON", 200, "<html>", false, "api: version check failed or invalid (status 200) -- fail open" },
        { "404", 404, R"({"minSupported":"1","latest":"2","downloadUrl":"u"})", false, "api: version check failed or invalid (status 404) -- fail open" },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("GET", "/api/desktop/app-version", c.status, c.body);
        const qx::test::LogCapture caseLog;
        const auto result = await<qx::AppVersionResult> ([&] (auto cb) { client->fetchAppVersion (cb); });

        ASSERT_TRUE (result.has_value()) << c.what;
        EXPECT_EQ (result->ok, c.ok) << c.what;
        EXPECT_EQ (caseLog.linesStartingWith ("api: "), juce::StringArray (c.logLine)) << c.what;

        if (c.ok)
        {
            EXPECT_EQ (result->minSupported, "v0.20.0");
            EXPECT_EQ (result->latest, "0.26.2");
            EXPECT_EQ (result->downloadUrl, "https://x.example/d");
        }
        else
        {
            // The joined text is empty only if each of the three fields is empty.
            EXPECT_EQ (result->minSupported + result->latest + result->downloadUrl, "") << c.what;
        }
    }

    EXPECT_EQ (sent ("GET", "/api/desktop/app-version").back().param ("platform"), "windows");
}

//==============================================================================
TEST (ApiClient, ReadsTheHistoryNewestFirst)
{
    // An empty id falls back to _id, while a filled one wins over it; an entry with neither is
    // dropped, as is one that is not an object. The three entries with the same time test that
    // ties keep their order from the answer.
    const auto body = R"({"conversions":[
        {"_id":"undated","app_name":"bandmorv"},
        {"id":"a","_id":"ignored","title":"A","app_name":"pianomorv","keyObject":"k","createdAt":"2024-03-01T10:00:00.000Z","isArranged":true},
        {"id":"","_id":"b","createdAt":"2024-03-02T10:00:00Z","isInstrumentsExtracted":true,"isArranged":true},
        {"id":"","_id":"","title":"dropped: no id"},
        "dropped: not an object",
        {"id":"same-1","createdAt":"2024-01-01T00:00:00Z","isArranged":1},
        {"id":"same-2","createdAt":"2024-01-01T00:00:00Z","keyObject":null},
        {"id":"same-3","createdAt":"2024-01-01T00:00:00Z","isInstrumentsExtracted":0},
        {"id":"bad-date","createdAt":"yesterday"},
        {"id":42,"createdAt":"1969-12-31T23:59:59Z"}
    ]})";

    const auto items = qx::ApiClient::parseUserConversions (body);

    std::vector<std::string> ids;

    for (const auto& item : items)
        ids.push_back (str (item.id));

    // Missing and unreadable dates count as 0, which puts them after the dated entries from 2024.
    // The entry numbered 42 lies one second before 1970, at -1000 ms, and so comes last. Its
    // numeric id is turned into text.
    EXPECT_THAT (ids, ::testing::ElementsAre ("b", "a", "same-1", "same-2", "same-3", "undated", "bad-date", "42"));

    // Extraction outranks arrangement: entry "b" has both flags and gets 2, "a" is only arranged
    // and gets 1, and an entry with neither flag set gets 0. The flags may also be numbers, as the
    // 1 of "same-1" and the 0 of "same-3" show.
    EXPECT_EQ (items[0].historyMode, 2);
    EXPECT_EQ (items[1].historyMode, 1);
    EXPECT_EQ (items[1].title, "A");
    EXPECT_EQ (items[1].appName, "pianomorv");
    EXPECT_TRUE (items[1].hasKeyObject);
    // juce::Time counts months from 0, so the 2 stands for March. The final false asks for UTC
    // instead of local time, matching the Z in the text.
    EXPECT_EQ (items[1].createdAt, juce::Time (2024, 2, 1, 10, 0, 0, 0, false).toMilliseconds());
    EXPECT_EQ (items[2].historyMode, 1);
    // A keyObject that is present but null counts as missing.
    EXPECT_FALSE (items[3].hasKeyObject);
    EXPECT_EQ (items[4].historyMode, 0);
    EXPECT_EQ (items[5].createdAt, 0);
    EXPECT_EQ (items[6].createdAt, 0);
    EXPECT_LT (items[7].createdAt, 0);
}

TEST (ApiClient, ReadsNoHistoryFromAnUnusableBody)
{
    // The parser returns just a list, so a broken body and an empty history look the same here.
    // Telling them apart is left to fetchUserConversions, which the next test covers.
    for (const auto* body : { "", "[]", "{}", R"({"conversions":{"id":"x"}})", R"({"conversions":"x"})", "<html>" })
        EXPECT_TRUE (qx::ApiClient::parseUserConversions (body).empty()) << body;
}

TEST_F (ApiClientTest, HistoryRequestReportsItsStatus)
{
    struct Case
    {
        int status;
        std::string body;
        bool ok;
        size_t items;
        juce::String logLine;
    };

    // A readable object without a usable list is an empty history, but text that cannot be parsed
    // is a failure. The escaped NUL in one title makes the whole answer unreadable, so the intact
    // entry "b" is lost with it. On an error status the entries in the body are ignored, as in the
    // 401 row.
    const Case cases[] = {
        { 200, R"({"conversions":[{"id":"a"},{"id":"b"}]})", true, 2, "api: history ok (2 items)" },
        { 200, R"({"conversions":{}})", true, 0, "api: history ok (0 items)" },
        // A list that cannot be read is no empty list.
        { 200, R"({"conversions":[{"id":"a","title":"x\u0000y"},{"id":"b"}]})", false, 0, "api: history failed (unreadable answer)" },
        { 200, "<html>Bad gateway</html>", false, 0, "api: history failed (unreadable answer)" },
        { 401, R"({"code":"TOKEN_EXPIRED","conversions":[{"id":"a"}]})", false, 0, "api: history failed (TOKEN_EXPIRED)" },
        { 500, "", false, 0, "api: history failed" },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("GET", "/api/user-conversions", c.status, c.body);
        const qx::test::LogCapture caseLog;
        const auto result = await<qx::ApiClient::UserConversionsResult> ([&] (auto cb) { client->fetchUserConversions (cb); });

        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (result->ok, c.ok) << c.status;
        EXPECT_EQ (result->status, c.status);
        EXPECT_EQ (result->items.size(), c.items) << c.status;
        EXPECT_EQ (caseLog.linesStartingWith ("api: "), juce::StringArray (c.logLine)) << c.status;
    }

    // Sent even while no user id is known, with an empty value.
    const auto request = sent ("GET", "/api/user-conversions").back();
    // hasParam tells an empty value apart from a parameter that was left out.
    EXPECT_TRUE (request.hasParam ("userId"));
    EXPECT_EQ (request.param ("userId"), "");
}

TEST_F (ApiClientTest, HistoryOfTheDemoAccountListsItsJobs)
{
    hub.seedDemoHistory();
    signIn();
    const auto result = await<qx::ApiClient::UserConversionsResult> ([&] (auto cb) { client->fetchUserConversions (cb); });
    ASSERT_TRUE (result.has_value());
    ASSERT_TRUE (result->ok);
    ASSERT_EQ (result->items.size(), 2u);
    // Equal times are allowed, since the order promises no more than newest first.
    EXPECT_GE (result->items[0].createdAt, result->items[1].createdAt);
    EXPECT_TRUE (result->items[0].hasKeyObject);
    EXPECT_EQ (sent ("GET", "/api/user-conversions")[0].param ("userId"), FakeHub::demoUserId);
}

//==============================================================================
TEST_F (ApiClientTest, VideoInfoReadsTheAnswer)
{
    signIn();

    struct Case
    {
        const char* what;
        int status;
        std::string body;
        bool ok, found, sessionExpired;
        juce::String title;
        int duration;
        juce::String error;
    };

    // ok follows the status and found the content, so a 200 without a usable video is ok but not
    // found. Durations are cut to whole seconds, 212.9 to 212, and capped at the largest int. The
    // overlong exponent ruins the whole answer when it is a bare number, but as text it costs just
    // the duration. For an error status the body becomes the error text, with "network error" for
    // an empty one. Each byte of a broken UTF-8 sequence becomes one replacement character, hence
    // two for \xf0\x9f.
    const Case cases[] = {
        { "found", 200, R"({"found":true,"videoInfo":{"title":"  Song  ","duration":212.9}})", true, true, false, "Song", 212, "" },
        { "duration as text", 200, R"({"found":true,"videoInfo":{"title":"S","duration":"95"}})", true, true, false, "S", 95, "" },
        { "not found", 200, R"({"found":false})", true, false, false, "", 0, "" },
        { "absurd duration", 200, R"({"found":true,"videoInfo":{"duration":1e300}})", true, true, false, "", 2147483647, "" },
        { "an exponent too long to read", 200, R"({"found":true,"videoInfo":{"title":"S","duration":1e99999999999}})", true, false, false, "", 0, "" },
        { "and as text", 200, R"({"found":true,"videoInfo":{"title":"S","duration":"1e99999999999"}})", true, true, false, "S", 0, "" },
        { "info of the wrong type", 200, R"({"found":"yes","videoInfo":[1]})", true, false, false, "", 0, "" },
        { "404 with a body", 404, "Video unavailable", false, false, false, "", 0, "Video unavailable" },
        { "500 empty", 500, "", false, false, false, "", 0, "network error" },
        { "401", 401, R"({"code":"TOKEN_EXPIRED"})", false, false, true, "", 0, R"({"code":"TOKEN_EXPIRED"})" },
        { "broken UTF-8 in the title", 200, "{\"found\":true,\"videoInfo\":{\"title\":\"Caf\xc3 \xf0\x9f\",\"duration\":1}}", true, true, false,
          juce::String (juce::CharPointer_UTF8 ("Caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd")), 1, "" },
        { "broken UTF-8 in the error text", 404, "Video \xe2\x86", false, false, false, "", 0, juce::String (juce::CharPointer_UTF8 ("Video \xef\xbf\xbd\xef\xbf\xbd")) },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("GET", "/api/youtube-video-info", c.status, c.body);
        const auto result = await<qx::YoutubeInfoResult> ([&] (auto cb) { client->fetchYoutubeInfo ("dQw4w9WgXcQ", cb); });

        ASSERT_TRUE (result.has_value()) << c.what;
        EXPECT_EQ (result->ok, c.ok) << c.what;
        EXPECT_EQ (result->found, c.found) << c.what;
        EXPECT_EQ (result->sessionExpired, c.sessionExpired) << c.what;
        EXPECT_EQ (result->status, c.status) << c.what;
        EXPECT_EQ (result->title, c.title) << c.what;
        EXPECT_EQ (result->duration, c.duration) << c.what;
        EXPECT_EQ (result->error, c.error) << c.what;
    }

    // No failing row writes an api line; the caller learns of the failure from the result.
    EXPECT_TRUE (log.linesStartingWith ("api: ").isEmpty());
}

TEST_F (ApiClientTest, VideoInfoSendsTheIdOfABareIdOrAWatchLink)
{
    signIn();
    // The spaces and the line break around the id are trimmed before it is sent.
    const auto result = await<qx::YoutubeInfoResult> ([&] (auto cb) { client->fetchYoutubeInfo ("  dQw4w9WgXcQ \n", cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_TRUE (result->found);
    EXPECT_EQ (result->title, "Stand-in video dQw4w9WgXcQ");
    EXPECT_EQ (sent ("GET", "/api/youtube-video-info").back().param ("videoId"), "dQw4w9WgXcQ");

    // The id is taken from the v parameter and the rest of the link, such as t=42, is left behind.
    const auto link = await<qx::YoutubeInfoResult> ([&] (auto cb) { client->fetchYoutubeInfo ("https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42", cb); });
    ASSERT_TRUE (link.has_value());
    EXPECT_TRUE (link->found);
    EXPECT_EQ (sent ("GET", "/api/youtube-video-info").back().param ("videoId"), "dQw4w9WgXcQ");

    // Something that is no video gives an empty id; the request goes out all the same.
    const auto other = await<qx::YoutubeInfoResult> ([&] (auto cb) { client->fetchYoutubeInfo ("https://example.org/watch?v=x", cb); });
    ASSERT_TRUE (other.has_value());
    EXPECT_FALSE (other->found);
    const auto request = sent ("GET", "/api/youtube-video-info").back();
    EXPECT_TRUE (request.hasParam ("videoId"));
    EXPECT_EQ (request.param ("videoId"), "");
}

TEST_F (ApiClientTest, YoutubeFetchAcceptsAcceptedAnswers)
{
    signIn();

    struct Case
    {
        int status;
        std::string body;
        bool ok, sessionExpired;
        juce::String jobId, text;
    };

    // Both 200 and 202 count as accepted, and a numeric jobId is turned into text, 7 into "7". A
    // 401 sets sessionExpired as well as failing, so a caller can tell a lost session from a
    // refusal such as the 400, whose text is passed on.
    const Case cases[] = {
        { 200, R"({"jobId":"j1","text":"done"})", true, false, "j1", "done" },
        { 202, R"({"jobId":7})", true, false, "7", "" },
        { 401, "", false, true, "", "" },
        { 400, R"({"text":"Video too long"})", false, false, "", "Video too long" },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("POST", "/api/convert-yt-to-mp3", c.status, c.body);
        const auto result = await<qx::YoutubeConvertResult> ([&] (auto cb) { client->convertYoutubeToMp3 ("c9", "https://youtu.be/dQw4w9WgXcQ", cb); });

        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (result->ok, c.ok) << c.status;
        EXPECT_EQ (result->sessionExpired, c.sessionExpired) << c.status;
        EXPECT_EQ (result->status, c.status);
        EXPECT_EQ (result->jobId, c.jobId) << c.status;
        EXPECT_EQ (result->text, c.text) << c.status;
    }

    // The link is sent as it was given, not reduced to the video id. The file name is built from
    // the conversion id, so "c9" gives "c9.mp3".
    const auto body = sent ("POST", "/api/convert-yt-to-mp3").back().json();
    const auto& names = body.getDynamicObject()->getProperties();
    ASSERT_EQ (names.size(), 3);
    EXPECT_EQ (names.getName (0).toString(), "ytUrl");
    EXPECT_EQ (names.getName (1).toString(), "fileName");
    EXPECT_EQ (names.getName (2).toString(), "conversionId");
    EXPECT_EQ (body["ytUrl"].toString(), "https://youtu.be/dQw4w9WgXcQ");
    EXPECT_EQ (body["fileName"].toString(), "c9.mp3");
    EXPECT_EQ (body["conversionId"].toString(), "c9");
}

TEST_F (ApiClientTest, YoutubeResultsNeverOutliveTheClient)
{
    signIn();

    // An empty callback is allowed.
    client->convertYoutubeToMp3 ("c9", "u", {});

    // The callback writes to this local through a reference, so it shows whether a result was
    // delivered after the client was gone.
    bool called = false;
    client->fetchYoutubeInfo ("dQw4w9WgXcQ", [&] (qx::YoutubeInfoResult) { called = true; });

    // Without running the message loop, wait until the hub has answered; then destroy the client.
    const auto end = juce::Time::getMillisecondCounter() + 5000;

    // The http line marks the moment the answer is in. Waiting for it by sleeping, not through
    // await, leaves the result undelivered when the client is destroyed.
    while (log.linesStartingWith ("http: GET /api/youtube-video-info").isEmpty() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (2);

    client.reset();
    // Gives a result still queued for the message loop the chance to arrive; without this, called
    // would stay false whatever the client did.
    qx::test::runMessageLoopFor (100);
    EXPECT_FALSE (called);
}

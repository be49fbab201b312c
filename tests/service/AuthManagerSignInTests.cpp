#include "service/AuthManager.h"

#include "core/SystemBrowser.h"
#include "service/TokenStore.h"
#include "support/ApiClientFixture.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <optional>
#include <mutex>

namespace
{
using qx::test::FakeHub;
using qx::test::runMessageLoopUntil;

// What a sign-in callback reported. The call count tells "not called yet" from "called with a
// failure", and also exposes a callback that runs twice.
struct Outcome
{
    int calls = 0;
    bool ok = false;
    juce::String message;
};

/** A sign-in fixture: the stand-in service, a client, an auth manager whose credential entry is
    private to this test, and a browser that records the pages it is asked to open. */
struct AuthManagerTest : qx::test::ApiClientTest
{
    // The random suffix keeps test runs from sharing a credential entry, since such an entry
    // outlives the process that wrote it.
    juce::String appId { "com.orvanel.quorvex.test-" + juce::String::toHexString (juce::Random().nextInt64()) };
    // Declared after appId because the manager is given its address and reads it later. Members
    // are destroyed in reverse order, so the manager goes first.
    std::unique_ptr<qx::AuthManager> auth = std::make_unique<qx::AuthManager> (client.get(), &appId);
    juce::StringArray opened;

    void SetUp() override
    {
        // The approval page is opened on the service address of the settings.
        setenv ("QX_HUB_URL", hub.baseUrl().toRawUTF8(), 1);
        qx::setBrowserOpener ([this] (const juce::String& address) {
            opened.add (address);
            return true;
        });
        // Polls every 50 instead of at the normal pace, with a budget of 600000 that is far too
        // long to run out during a test. Tests about the budget set their own.
        auth->setPollTimingForTesting (50, 600000);
    }

    void TearDown() override
    {
        // The opener set in SetUp captures this fixture, so it is replaced before the fixture is
        // destroyed.
        qx::setBrowserOpener ({});
        qx::deleteToken (appId);
        unsetenv ("QX_HUB_URL");
    }

    // The returned callback shares ownership of the outcome, so a late call still writes to live
    // memory even if the test body has already ended.
    std::function<void (bool, const juce::String&)> recordInto (std::shared_ptr<Outcome> outcome)
    {
        return [outcome] (bool ok, const juce::String& message) {
            ++outcome->calls;
            outcome->ok = ok;
            outcome->message = message;
        };
    }

    /** What the user does on the approval page: the stand-in signs the demo account in. */
    void approveInBrowser (const juce::String& requestId)
    {
        httplib::Client http ("127.0.0.1", hub.port());
        const auto reply = http.Post (("/api/desktop-auth/page?rid=" + requestId).toStdString(), "", "text/plain");
        ASSERT_TRUE (reply);
        ASSERT_EQ (reply->status, 200);
    }

    static juce::String requestIdOf (const juce::String& page)
    {
        // Takes everything after "rid=", which works because the id ends the address. JUCE returns
        // an empty string when the marker is absent.
        return page.fromFirstOccurrenceOf ("rid=", false, false);
    }

    /** Restores the stored sign-in and waits for its answer, which the keyring gives off the
        message thread; false, and a failure, when none comes. */
    static bool restore (qx::AuthManager& manager, int timeoutMs = 10000)
    {
        // The optional separates "no answer yet" from "answered false". It is shared with the
        // callback so that an answer arriving after the timeout does not write into a stack frame
        // that is gone.
        auto answer = std::make_shared<std::optional<bool>>();
        manager.restoreSession ([answer] (bool signedIn) { *answer = signedIn; });

        if (! runMessageLoopUntil ([answer] { return answer->has_value(); }, timeoutMs))
        {
            ADD_FAILURE() << "the restore never answered";
            return false;
        }

        // The first star goes through the shared pointer, the second through the optional, which
        // is known to hold a value here.
        return **answer;
    }

    // Both counters read what the service received, so they also show requests whose answers the
    // manager ignored.
    size_t polls() const { return hub.receivedFor ("POST", "/api/desktop-auth/poll").size(); }
    size_t starts() const { return hub.receivedFor ("POST", "/api/desktop-auth/start").size(); }
};
} // namespace

TEST_F (AuthManagerTest, PasswordSignInStoresExactlyTheTokenAndSignsTheClientIn)
{
    auto outcome = std::make_shared<Outcome>();
    auth->login (FakeHub::demoEmail, FakeHub::demoPassword, recordInto (outcome));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return outcome->calls > 0; }));

    EXPECT_TRUE (outcome->ok);
    EXPECT_TRUE (auth->isSignedIn);
    // Written off the message thread, so a keyring that prompts never freezes the window.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return qx::loadToken (appId) == hub.demoToken(); }));
    EXPECT_EQ (client->getUserId(), FakeHub::demoUserId);
    EXPECT_TRUE (log.contains ("auth: login ok (account " + juce::String (FakeHub::demoUserId) + ")"));

    // Neither the token nor the password may show up in the log, whatever the line is about.
    for (const auto& line : log.lines())
    {
        EXPECT_FALSE (line.contains (hub.demoToken())) << line;
        EXPECT_FALSE (line.contains (FakeHub::demoPassword)) << line;
    }
}

TEST_F (AuthManagerTest, DefaultApplicationIdentifierNamesTheEntry)
{
    // The manager was built with the address of this field, so changing the field now still
    // decides which entry the login writes. TearDown deletes by the same field and therefore
    // removes this entry.
    appId = "com.orvanel.quorvex";
    auto outcome = std::make_shared<Outcome>();
    auth->login (FakeHub::demoEmail, FakeHub::demoPassword, recordInto (outcome));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return outcome->calls > 0; }));

    EXPECT_EQ (qx::tokenTargetName (appId), "com.orvanel.quorvex/jwt");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return qx::loadToken ("com.orvanel.quorvex") == hub.demoToken(); }));
}

TEST_F (AuthManagerTest, PasswordSignInFailuresGiveTheUserTextAndLogTheCode)
{
    struct Case
    {
        const char* email;
        const char* password;
        bool offline;
        const char* loggedCode;
    };

    const Case cases[] {
        { FakeHub::demoEmail, "wrong", false, "WRONG_PASSWORD" },
        { "nobody@orvanel.example", "x", false, "USER_NOT_FOUND" },
        { FakeHub::demoEmail, FakeHub::demoPassword, true, "NO_NETWORK" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.loggedCode);
        qx::ApiClient offlineClient (qx::test::unreachableBaseUrl(), qx::test::fastTiming());
        // Declared after offlineClient so that it is destroyed first, while the client it points
        // to still exists. Each case gets a fresh manager, so no signed-in state carries over.
        qx::AuthManager manager (c.offline ? static_cast<qx::IApiClient*> (&offlineClient) : client.get(), &appId);

        auto outcome = std::make_shared<Outcome>();
        manager.login (c.email, c.password, recordInto (outcome));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return outcome->calls > 0; }, 10000));

        EXPECT_FALSE (outcome->ok);
        EXPECT_FALSE (manager.isSignedIn);
        // Compares with the manager's own text for the code, so this pins which code was chosen
        // and not the wording.
        EXPECT_EQ (outcome->message, qx::AuthManager::loginErrorText (c.loggedCode));
        EXPECT_TRUE (log.contains ("auth: login failed (code " + juce::String (c.loggedCode) + ")"));
        EXPECT_TRUE (qx::loadToken (appId).isEmpty());
    }
}

TEST_F (AuthManagerTest, RestoreAndSignOutFollowTheStoredToken)
{
    // Nothing is stored under the random identifier yet, so the restore answers false.
    EXPECT_FALSE (restore (*auth));
    EXPECT_FALSE (auth->isSignedIn);

    // A token the service would refuse is restored all the same.
    const auto token = FakeHub::makeToken ("user-from-claim");
    ASSERT_TRUE (qx::saveToken (appId, token));

    // A second manager on the same entry stands for the next start of the program: it knows
    // nothing but what the store holds.
    qx::AuthManager restored (client.get(), &appId);
    EXPECT_TRUE (restore (restored));
    EXPECT_TRUE (restored.isSignedIn);
    // The account id comes out of the stored token. No login has taken place in this test that
    // could have supplied it.
    EXPECT_EQ (client->getUserId(), "user-from-claim");
    EXPECT_TRUE (log.contains ("auth: session restored (account user-from-claim)"));

    restored.signOut();
    EXPECT_FALSE (restored.isSignedIn);
    EXPECT_TRUE (client->getUserId().isEmpty());
    // The entry is removed off the message thread and may still exist at this point, yet a
    // sign-out has to count from the moment it is called.
    EXPECT_FALSE (restore (restored)) << "not even while the removal is under way";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return qx::loadToken (appId).isEmpty(); }));
    // Asked once more now that the entry is really gone, so the answer no longer depends on a
    // removal in progress.
    EXPECT_FALSE (restore (restored));
}

TEST_F (AuthManagerTest, BrowserSignInOpensThePageAndPollsUntilApproved)
{
    auto outcome = std::make_shared<Outcome>();
    auth->beginBrowserSignIn (recordInto (outcome));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return opened.size() == 1; }));

    EXPECT_TRUE (opened[0].startsWith (hub.baseUrl() + "/api/desktop-auth/page?rid="));
    const auto rid = requestIdOf (opened[0]);

    // Three polls show that an unapproved request leads to another poll and not to a callback.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return polls() >= 3; }));
    EXPECT_EQ (outcome->calls, 0);

    approveInBrowser (rid);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return outcome->calls > 0; }));

    EXPECT_TRUE (outcome->ok);
    EXPECT_TRUE (outcome->message.isEmpty());
    EXPECT_TRUE (auth->isSignedIn);
    // Written off the message thread, so a keyring that prompts never freezes the window.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return qx::loadToken (appId) == hub.demoToken(); }));
    EXPECT_TRUE (log.contains ("auth: browser sign-in start requested"));
    // The log carries just the first 8 characters of the request id, enough to tell sign-ins apart
    // without giving the whole id.
    EXPECT_TRUE (log.contains ("auth: browser sign-in ok (rid " + rid.substring (0, 8) + ", account " + FakeHub::demoUserId + ")"));

    // Finished: no more polls, the callback ran once.
    const auto pollsAtEnd = polls();
    // With a poll interval of 50, a wait of 200 leaves room for about four more polls, so a timer
    // still running would change the count.
    qx::test::runMessageLoopFor (200);
    EXPECT_EQ (polls(), pollsAtEnd);
    EXPECT_EQ (outcome->calls, 1);
}

TEST_F (AuthManagerTest, APageTheBrowserCannotOpenEndsTheSignInInsteadOfPolling)
{
    // Replaces the fixture's opener with one that records the address but reports failure, as when
    // no browser can be started.
    qx::setBrowserOpener ([this] (const juce::String& address) {
        opened.add (address);
        return false;
    });

    auto outcome = std::make_shared<Outcome>();
    auth->beginBrowserSignIn (recordInto (outcome));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return outcome->calls > 0; }));

    EXPECT_FALSE (outcome->ok);
    EXPECT_EQ (outcome->message, juce::String::fromUTF8 ("Couldn\xe2\x80\x99t open the sign-in page in your browser"));
    EXPECT_TRUE (log.contains ("auth: browser sign-in page not opened (address refused or no browser)"));
    EXPECT_FALSE (auth->isSignedIn);

    // Four poll intervals pass, so a poll started despite the failure, or a second callback, would
    // be noticed.
    qx::test::runMessageLoopFor (200);
    EXPECT_EQ (polls(), 0u);
    EXPECT_EQ (outcome->calls, 1);

    // Nothing of the request id reaches the log.
    for (const auto& line : log.lines())
        EXPECT_FALSE (line.contains ("rid=")) << line;
}

TEST_F (AuthManagerTest, BeginTwiceSendsOneStartAndCallsOnlyTheSecondCallback)
{
    auto first = std::make_shared<Outcome>();
    auto second = std::make_shared<Outcome>();
    auth->beginBrowserSignIn (recordInto (first));
    auth->beginBrowserSignIn (recordInto (second));
    // Checked before the message loop runs: the second call re-binds the callback at once, while
    // the first start is still waiting for its answer.
    EXPECT_TRUE (log.contains ("auth: browser sign-in already active - onDone re-bound"));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return opened.size() == 1; }));
    approveInBrowser (requestIdOf (opened[0]));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return second->calls > 0; }));

    EXPECT_EQ (starts(), 1u);
    // The replaced callback is dropped silently. It is not told that it failed, so a caller that
    // begins again must not wait on the first one.
    EXPECT_EQ (first->calls, 0);
    EXPECT_TRUE (second->ok);
}

TEST_F (AuthManagerTest, CancelWhileStartingIgnoresTheLateAnswer)
{
    // The last value delays the answer by 300, so the cancel below surely comes before it.
    hub.enqueue ("POST", "/api/desktop-auth/start", FakeHub::Answer { 200, R"({"requestId":"late-request"})", "application/json", 300 });

    auto cancelled = std::make_shared<Outcome>();
    auth->beginBrowserSignIn (recordInto (cancelled));
    auth->cancelBrowserSignIn();

    // Cancelling does not recall the start request. It still reaches the service, and it is the
    // answer that has to be ignored.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return starts() == 1; }));
    // Waiting 500 outlasts the 300 delay, so the late answer has arrived before the checks that no
    // page was opened and no poll sent.
    qx::test::runMessageLoopFor (500);
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (cancelled->calls, 0);
    EXPECT_EQ (polls(), 0u);
}

TEST_F (AuthManagerTest, BeginCancelBeginOpensOnlyTheSecondPage)
{
    FakeHub::Answer firstAnswer { 200, R"({"requestId":"first-request"})" };
    // A held answer stays with the service until releaseHeld(), which lets the test choose the
    // order of the two answers without relying on timing.
    firstAnswer.hold = true;
    hub.enqueue ("POST", "/api/desktop-auth/start", firstAnswer);

    auto first = std::make_shared<Outcome>();
    auto second = std::make_shared<Outcome>();
    auth->beginBrowserSignIn (recordInto (first));
    // Waits until the service holds the first start. Otherwise the second start could take the
    // queued answer meant for the first.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));

    auth->cancelBrowserSignIn();
    // After a cancel this sends a new start instead of re-binding the old one, hence the two
    // starts counted at the end.
    auth->beginBrowserSignIn (recordInto (second));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return opened.size() == 1; }));

    // The first start answers only now, late: it is ignored.
    hub.releaseHeld();
    qx::test::runMessageLoopFor (300);

    ASSERT_EQ (opened.size(), 1);
    // The page must belong to the second start. Had the late first answer been accepted, its id
    // would show up here or a second page would have opened.
    EXPECT_NE (requestIdOf (opened[0]), "first-request");
    EXPECT_EQ (first->calls, 0);
    EXPECT_EQ (starts(), 2u);
}

TEST_F (AuthManagerTest, ExpiredRequestAndUsedUpBudgetBothTimeOut)
{
    // The service forgets the request: the poll answers 404.
    hub.setFixed ("POST", "/api/desktop-auth/poll", FakeHub::Answer { 404, R"({"code":"REQUEST_NOT_FOUND","message":"gone"})" });
    auto expired = std::make_shared<Outcome>();
    auth->beginBrowserSignIn (recordInto (expired));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return expired->calls > 0; }));

    EXPECT_FALSE (expired->ok);
    EXPECT_EQ (expired->message, juce::String::fromUTF8 ("Sign-in timed out \xe2\x80\x94 try again"));
    EXPECT_TRUE (log.contains ("auth: browser sign-in poll expired (rid " + requestIdOf (opened[0]).substring (0, 8) + ")"));
    // Drops the fixed 404, which would otherwise end the second half in the same way as the first.
    hub.clearScript();

    // Never approved: the budget runs out. A request id shorter than 8 characters is logged whole.
    hub.enqueue ("POST", "/api/desktop-auth/start", 200, R"({"requestId":"abc"})");
    // Status 202 means not approved yet, so polling continues until the budget stops it.
    hub.setFixed ("POST", "/api/desktop-auth/poll", FakeHub::Answer { 202, "{}" });
    // A budget of 400 at an interval of 50 leaves room for about eight polls, so the timeout comes
    // quickly but not before polling has begun.
    auth->setPollTimingForTesting (50, 400);
    auto budget = std::make_shared<Outcome>();
    auth->beginBrowserSignIn (recordInto (budget));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return budget->calls > 0; }));

    EXPECT_FALSE (budget->ok);
    EXPECT_EQ (budget->message, juce::String::fromUTF8 ("Sign-in timed out \xe2\x80\x94 try again"));
    EXPECT_TRUE (log.contains ("auth: browser sign-in poll budget expired (rid abc)"));
    EXPECT_FALSE (auth->isSignedIn);
}

TEST_F (AuthManagerTest, OnlyOnePollIsOutstandingAtATime)
{
    // Each poll is held well past several timer ticks.
    hub.setFixed ("POST", "/api/desktop-auth/poll", FakeHub::Answer { 202, "{}", "application/json", 400 });

    auto outcome = std::make_shared<Outcome>();
    auth->beginBrowserSignIn (recordInto (outcome));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return polls() >= 1; }));
    // Six intervals of 50 pass while the first answer is still held back for 400. A timer that
    // polled regardless of the pending request would have sent several more by now.
    qx::test::runMessageLoopFor (300);

    EXPECT_EQ (polls(), 1u);
    // Ends the sign-in while its poll is still unanswered, so polling does not go on into the
    // teardown.
    auth->cancelBrowserSignIn();
}

TEST_F (AuthManagerTest, AFailedStartEndsAtOnceWithItsMessage)
{
    qx::ApiClient offlineClient (qx::test::unreachableBaseUrl(), qx::test::fastTiming());
    // Built after offlineClient and so destroyed before it, because the manager keeps using the
    // client it was given.
    qx::AuthManager manager (&offlineClient, &appId);

    auto outcome = std::make_shared<Outcome>();
    manager.beginBrowserSignIn (recordInto (outcome));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return outcome->calls > 0; }, 10000));

    EXPECT_FALSE (outcome->ok);
    // The message of the failed start is passed on as it is. The timeout text belongs to polling,
    // which was not reached here.
    EXPECT_EQ (outcome->message, qx::offlineText());
    EXPECT_TRUE (log.contains ("auth: browser sign-in start failed"));
    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (AuthManagerTest, DestroyedManagerIsNeverCalledBack)
{
    // The answer is delayed by 200 so that the login is still in progress when the manager is
    // destroyed below.
    hub.enqueue ("POST", "/api/user-login", FakeHub::Answer { 200, "{}", "application/json", 200 });
    auto outcome = std::make_shared<Outcome>();
    auth->login (FakeHub::demoEmail, FakeHub::demoPassword, recordInto (outcome));
    auth.reset();

    // Runs past the delay of 200, so the answer comes back to a manager that no longer exists. The
    // outcome is shared with the callback and can still be read.
    qx::test::runMessageLoopFor (500);
    EXPECT_EQ (outcome->calls, 0);
}

TEST_F (AuthManagerTest, SignInSurvivesARestartOfTheProcess)
{
    auto outcome = std::make_shared<Outcome>();
    auth->login (FakeHub::demoEmail, FakeHub::demoPassword, recordInto (outcome));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return outcome->calls > 0 && outcome->ok; }));

    // The store is written off the message thread, as a closing manager waits for it to be.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! auth->isWritingStore(); }));

    // Another process, as the next start of the program would be, finds the same token.
    juce::ChildProcess next;
    // The probe shares no memory with this process, so a matching token must have come from the
    // credential store.
    ASSERT_TRUE (next.start (juce::StringArray { QX_TOKEN_STORE_PROBE, appId, "load" }));
    // A debug build of JUCE prints its banner first: the probe's answer is the last line.
    auto lines = juce::StringArray::fromLines (next.readAllProcessOutput().trim());
    // Guards the index below, which would be -1 if the probe printed nothing.
    ASSERT_FALSE (lines.isEmpty());
    EXPECT_EQ (lines[lines.size() - 1], "load " + hub.demoToken());
}

TEST_F (AuthManagerTest, TokenThatCouldEndItsHeaderLineIsRefusedAndNeverSent)
{
    // The first two would end the Authorization line and start a header of their own. A tab or
    // delete character does not end a line but is refused as well, so the rule covers more than
    // line breaks.
    const std::pair<const char*, juce::String> tokens[] {
        { "line break and a header", "a.b.c\r\nX-Injected: 1" },
        { "bare line feed", "a.b.c\nX-Injected: 1" },
        { "tab", "a.b\tc" },
        { "delete", "a.b.c\x7f" },
    };

    // Builds the body with the JSON writer so that control characters are escaped on the way out
    // and become real characters again when the client parses the answer.
    const auto json = [] (const juce::String& key, const juce::String& token)
    {
        auto answer = juce::var (new juce::DynamicObject());
        answer.getDynamicObject()->setProperty (key, token);
        answer.getDynamicObject()->setProperty ("user", juce::JSON::parse (R"({"id":"u-1"})"));
        return juce::JSON::toString (answer).toStdString();
    };

    /** The next request carries neither the token nor anything it might have added. */
    const auto expectNothingSent = [this]
    {
        ASSERT_TRUE (await<qx::StatusResult> ([&] (auto cb) { client->fetchStatus ("c1", cb); }).has_value());
        // The list grows with each call of this helper, so the last entry is the request just
        // made.
        const auto status = sent ("GET", "/api/conversion/c1");
        ASSERT_FALSE (status.empty());
        EXPECT_FALSE (status.back().hasHeader ("Authorization"));
        EXPECT_FALSE (status.back().hasHeader ("X-Injected"));
    };

    for (const auto& [what, token] : tokens)
    {
        SCOPED_TRACE (what);

        // A queued answer serves one request, so each round queues its own.
        hub.enqueue ("POST", "/api/user-login", 200, json ("token", token));
        auto password = std::make_shared<Outcome>();
        auth->login (FakeHub::demoEmail, FakeHub::demoPassword, recordInto (password));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return password->calls > 0; }));
        EXPECT_FALSE (password->ok);
        // The refused token is reported with the text for an empty error code, since the service
        // itself answered 200.
        EXPECT_EQ (password->message, qx::AuthManager::loginErrorText ({}));
        EXPECT_FALSE (auth->isSignedIn);
        EXPECT_TRUE (qx::loadToken (appId).isEmpty());
        expectNothingSent();

        // Just the poll is scripted. The start gets the service's usual answer, and the first poll
        // then delivers the bad token without anyone approving the page.
        hub.enqueue ("POST", "/api/desktop-auth/poll", 200, json ("token", token));
        auto browser = std::make_shared<Outcome>();
        auth->beginBrowserSignIn (recordInto (browser));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return browser->calls > 0; }));
        EXPECT_FALSE (browser->ok);
        EXPECT_FALSE (auth->isSignedIn);
        EXPECT_TRUE (qx::loadToken (appId).isEmpty());
        expectNothingSent();

        // One stored by an earlier version is not restored either.
        ASSERT_TRUE (qx::saveToken (appId, token));
        EXPECT_FALSE (restore (*auth));
        EXPECT_FALSE (auth->isSignedIn);
        // Hands the token straight to the client, past the manager, to show that the client itself
        // also refuses to send it.
        client->setToken (token);
        expectNothingSent();
        // Clears the entry saved above, because the next round expects an empty store after its
        // failed login.
        qx::deleteToken (appId);
    }
}

TEST_F (AuthManagerTest, UserIdFromTheTokenStaysOnOneLogLine)
{
    // The id contains a line break followed by text that looks like a genuine log entry. The break
    // is inside the encoded claim and not in the token's own characters, so the login is accepted,
    // unlike the tokens in the previous test.
    const auto forged = FakeHub::makeToken ("u-1\nauth: session restored (account admin)");
    auto answer = juce::var (new juce::DynamicObject());
    answer.getDynamicObject()->setProperty ("token", forged);
    hub.enqueue ("POST", "/api/user-login", 200, juce::JSON::toString (answer).toStdString());

    auto outcome = std::make_shared<Outcome>();
    auth->login (FakeHub::demoEmail, FakeHub::demoPassword, recordInto (outcome));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return outcome->calls > 0; }));
    ASSERT_TRUE (outcome->ok);

    auth->signOut();
    // The assignment destroys the old manager, which waits for its pending store work. Without
    // that, the removal started by signOut() could delete the token saved on the next line.
    auth = std::make_unique<qx::AuthManager> (client.get(), &appId); // the old one's writes are done
    ASSERT_TRUE (qx::saveToken (appId, forged));
    ASSERT_TRUE (restore (*auth));

    // The line break has become a space, so the forged text stays inside the genuine entry. If it
    // had survived, the list would hold extra lines that start with "auth: ".
    EXPECT_EQ (log.linesStartingWith ("auth: "), juce::StringArray ({ "auth: login ok (account u-1 auth: session restored (account admin))",
                                                                       "auth: session restored (account u-1 auth: session restored (account admin))" }));
}

TEST_F (AuthManagerTest, AKeyringThatPromptsNeverHoldsTheMessageThread)
{
    // A keyring that asks the user to unlock it: no call answers until the test unlocks it.
    struct Prompt
    {
        // Guards both the open flag and the call list, which are used by the test and by the
        // thread that works on the store.
        std::mutex lock;
        std::condition_variable unlocked;
        bool open = false;
        juce::StringArray calls;
    };
    auto prompt = std::make_shared<Prompt>();
    const auto take = [prompt] (const juce::String& call)
    {
        std::unique_lock<std::mutex> held (prompt->lock);
        // Waiting releases the lock, so the test can still inspect the list and set the flag. The
        // limit of 20 seconds keeps a failed test from hanging for good.
        prompt->unlocked.wait_for (held, std::chrono::seconds (20), [&] { return prompt->open; });
        // Recorded after the wait, so an empty list means that no store call has got through yet.
        prompt->calls.add (call);
    };

    qx::AuthManager::SecretStore store;
    // Keeps three characters of the token, enough to check the order of calls without holding the
    // whole token in the list.
    store.save = [take] (const juce::String&, const juce::String& token) { take ("save " + token.substring (0, 3)); return true; };
    store.load = [take] (const juce::String&) { take ("load"); return juce::String(); };
    store.remove = [take] (const juce::String&) { take ("remove"); };

    const auto unlock = [prompt]
    {
        {
            // The inner block releases the lock before the notification, so a woken thread can
            // take it straight away.
            const std::lock_guard<std::mutex> held (prompt->lock);
            prompt->open = true;
        }
        prompt->unlocked.notify_all();
    };

    auto manager = std::make_unique<qx::AuthManager> (client.get(), &appId, store);
    // Declared after the manager, so on an early return it runs first. The manager's destructor
    // waits for its writes, and those wait for the unlock.
    const juce::ScopeGuard unlockedBeforeClosing { unlock }; // a failed check does not leave the writes waiting
    auto outcome = std::make_shared<Outcome>();
    manager->login (FakeHub::demoEmail, FakeHub::demoPassword, recordInto (outcome));

    // The window is told while the keyring still asks; the token is written behind it. Signing
    // out and asking for the session again return at once too.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return outcome->calls > 0; })) << "the sign-in waited for the keyring";
    EXPECT_TRUE (manager->isSignedIn);

    manager->signOut();
    auto restored = std::make_shared<std::optional<bool>>();
    manager->restoreSession ([restored] (bool signedIn) { *restored = signedIn; });
    {
        const std::lock_guard<std::mutex> held (prompt->lock);
        // A store call made on the message thread would have blocked until the wait ran out and
        // then added itself to the list, so an empty list shows that login, signOut and
        // restoreSession all returned without waiting.
        EXPECT_TRUE (prompt->calls.isEmpty()) << "a call on the message thread waited for the keyring: " << prompt->calls.joinIntoString (", ");
    }
    unlock();

    ASSERT_TRUE (runMessageLoopUntil ([&] { return restored->has_value(); }, 20000));
    EXPECT_FALSE (**restored) << "the removal under way counts, not the store's old token";

    // Closing waits for the writes; every call went to the store in the order asked for.
    manager.reset();
    const std::lock_guard<std::mutex> held (prompt->lock);
    // The save and the removal were both asked for while the store was blocked. Swapping them
    // would leave a token behind after the sign-out.
    EXPECT_EQ (prompt->calls, juce::StringArray ("save " + hub.demoToken().substring (0, 3), "remove", "load"));
}

TEST_F (AuthManagerTest, AKeyringThatHoldsTheRestoreNeverHoldsTheMessageThread)
{
    // A keyring that waits for the user to unlock it, until the test lets it answer.
    struct Prompt
    {
        std::mutex lock;
        std::condition_variable answered;
        bool unlocked = false;
        // Counted before the lock is taken, so the test can see that a read has begun while it is
        // still blocked. Atomic because it is read without the lock.
        std::atomic<int> reads { 0 };
    };
    auto prompt = std::make_shared<Prompt>();
    const auto token = FakeHub::makeToken ("user-from-claim");

    qx::AuthManager::SecretStore store;
    store.load = [prompt, token] (const juce::String&)
    {
        ++prompt->reads;
        std::unique_lock<std::mutex> held (prompt->lock);
        prompt->answered.wait_for (held, std::chrono::seconds (20), [&] { return prompt->unlocked; });
        // The token is handed back even if the user has signed out in the meantime. Dropping it is
        // the manager's job, and that is what the second round checks.
        return token;
    };
    store.save = [] (const juce::String&, const juce::String&) { return true; };
    store.remove = [] (const juce::String&) {};

    const auto unlock = [prompt]
    {
        const std::lock_guard<std::mutex> held (prompt->lock);
        prompt->unlocked = true;
        prompt->answered.notify_all();
    };

    // The first round lets the read finish normally and expects a session. The second signs out
    // during the read and expects none, although the store returns the same token.
    for (const auto signOutMeanwhile : { false, true })
    {
        SCOPED_TRACE (signOutMeanwhile ? "signed out while the keyring prompts" : "the keyring answers");
        // Locks the keyring again. Left open by the first round, it would answer the second read
        // at once and the sign-out would come too late to matter.
        prompt->unlocked = false;
        prompt->reads = 0;
        qx::AuthManager manager (client.get(), &appId, store);
        auto answer = std::make_shared<std::optional<bool>>();
        manager.restoreSession ([answer] (bool signedIn) { *answer = signedIn; });

        // The message thread goes on while the keyring holds the read.
        bool ran = false;
        // Can run just when the message loop is turning, so it proves that the pending read does
        // not block that thread.
        juce::MessageManager::callAsync ([&ran] { ran = true; });
        // Both conditions must hold together: the loop has run a message, and the read has started
        // but not been answered.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ran && prompt->reads.load() == 1; }));
        EXPECT_FALSE (answer->has_value());
        EXPECT_FALSE (manager.isSignedIn);

        if (signOutMeanwhile)
            manager.signOut();

        unlock();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return answer->has_value(); }));
        // A token that arrives after the sign-out must not bring the session back, so the restore
        // answers false.
        EXPECT_EQ (**answer, ! signOutMeanwhile);
        EXPECT_EQ (manager.isSignedIn, ! signOutMeanwhile);
        EXPECT_EQ (client->getUserId(), signOutMeanwhile ? juce::String() : juce::String ("user-from-claim"));
        // The client is shared by both rounds, so its user id is cleared before the next one
        // begins.
        manager.signOut();
    }
}

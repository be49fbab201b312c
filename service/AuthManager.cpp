/*
 * Signs an account in by password, through the browser or from the stored token, and keeps the API
 * client, the secret store and isSignedIn in step. A browser sign-in asks the service for a
 * request id, opens a page for it and polls on a timer until it is approved, expires or runs out
 * of time. The attempt counter tells its late answers from current ones, and storeChanges does the
 * same for a late read of the store. Store calls are queued on one worker thread, while the state
 * itself changes on the message thread.
 */
#include "service/AuthManager.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/SystemBrowser.h"
#include "service/ApiResults.h"
#include "service/TokenStore.h"

namespace qx
{

static juce::String timedOutText()
{
    return juce::String::fromUTF8 ("Sign-in timed out \xe2\x80\x94 try again");
}

// Unknown codes, the empty one included, get the connection text; handleStart relies on this when
// a failed start brings no message.
juce::String AuthManager::loginErrorText (const juce::String& code)
{
    if (code == "WRONG_PASSWORD")
        return "Incorrect email or password";

    if (code == "USER_NOT_FOUND")
        return "No account found with this email";

    if (code == "SOCIAL_LOGIN_REQUIRED")
        return juce::String::fromUTF8 (u8"This account uses Google sign-in — use “Sign in with browser” above");

    if (code == "NO_NETWORK")
        return offlineText();

    return juce::String::fromUTF8 (u8"Connection error — please try again");
}

AuthManager::AuthManager (IApiClient* client, const juce::String* prefix, SecretStore secrets)
    : api (client), credentialPrefix (prefix), store (std::move (secrets))
{
    // Each missing function is filled in on its own, so a caller may replace just one. After this
    // the three are called without a null check.
    if (store.save == nullptr)
        store.save = [] (const juce::String& p, const juce::String& t) { return saveToken (p, t); };

    if (store.load == nullptr)
        store.load = [] (const juce::String& p) { return loadToken (p); };

    if (store.remove == nullptr)
        store.remove = [] (const juce::String& p) { deleteToken (p); };
}

AuthManager::~AuthManager()
{
    // No further poll may start and no callback may run while the loop below waits, for at most
    // 1200 rounds of 10 ms.
    stopTimer();
    onBrowserDone = nullptr;

    // A sign-in or sign-out just before closing still reaches the store; each call is bounded. A
    // read still queued finds no manager when it answers.
    for (int waited = 0; storeWriter.getNumJobs() > 0 && waited < 12000; waited += 10)
        juce::Thread::sleep (10);
}

void AuthManager::writeStore (const juce::String& token)
{
    // Off the message thread: a keyring that asks the user to unlock it holds the call for seconds.
    ++storeChanges;
    // The job holds copies of the functions, the prefix and the token, so it reads nothing of the
    // manager from the worker thread. An empty token means removal, which is how signOut uses it.
    storeWriter.addJob ([save = store.save, remove = store.remove, prefix = *credentialPrefix, token]
                        {
                            if (token.isNotEmpty())
                                save (prefix, token);
                            else
                                remove (prefix);
                        });
}

void AuthManager::login (const juce::String& email, const juce::String& password, DoneCallback callback)
{
    api->login (email, password, [self = juce::WeakReference<AuthManager> (this), callback = std::move (callback)] (LoginResult result) {
        // With the manager gone, the caller's callback is dropped too.
        if (self == nullptr)
            return;

        if (result.ok)
        {
            // Store, client and flag are all set before the callback, so it already finds the
            // manager signed in.
            self->writeStore (result.token);
            self->api->setToken (result.token);
            logLine ("auth: login ok (account " + sanitiseForLog (self->api->getUserId()) + ")");
            self->isSignedIn = true;

            if (callback)
                callback (true, result.message);

            return;
        }

        logLine ("auth: login failed (code " + (result.code.isEmpty() ? juce::String ("none") : sanitiseForLog (result.code)) + ")");

        if (callback)
            callback (false, loginErrorText (result.code));
    });
}

void AuthManager::beginBrowserSignIn (DoneCallback callback)
{
    // The earlier callback is dropped uncalled. The attempt number stays, so answers already on
    // their way still count, for the new callback.
    if (browserActive)
    {
        logLine ("auth: browser sign-in already active - onDone re-bound");
        onBrowserDone = std::move (callback);
        return;
    }

    browserActive = true;
    pollInFlight = false;
    requestId = {};
    onBrowserDone = std::move (callback);
    // The number travels with each request. Begin, cancel and begin again take attempt from 0 to
    // 1, 2 and 3, so a late answer carrying 1 no longer matches.
    const auto thisAttempt = ++attempt;

    logLine ("auth: browser sign-in start requested");

    api->startDesktopAuth ([self = juce::WeakReference<AuthManager> (this), thisAttempt] (DesktopAuthStart answer) {
        if (self != nullptr)
            self->handleStart (thisAttempt, answer);
    });
}

void AuthManager::handleStart (int heldAttempt, const DesktopAuthStart& answer)
{
    if (! browserActive || heldAttempt != attempt)
        return;

    if (! answer.ok)
    {
        logLine ("auth: browser sign-in start failed");
        finishBrowserSignIn (false, answer.message.isNotEmpty() ? answer.message : loginErrorText ({}));
        return;
    }

    // Set before the timer starts, since timerCallback does nothing while it is empty.
    requestId = answer.requestId;

    // A page the browser never got must not leave the screen waiting for an approval.
    if (! openInSystemBrowser (loadAppSettings().hubUrl + "/api/desktop-auth/page?rid=" + requestId))
    {
        logLine ("auth: browser sign-in page not opened (address refused or no browser)");
        finishBrowserSignIn (false, juce::String::fromUTF8 ("Couldn\xe2\x80\x99t open the sign-in page in your browser"));
        return;
    }

    // The budget counts from the opened page, not from the click, so a slow start answer costs the
    // user no time.
    startedAt = juce::Time::getMillisecondCounter();
    startTimer (pollIntervalMs);
}

void AuthManager::timerCallback()
{
    if (! browserActive || requestId.isEmpty())
        return;

    // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967000 to 1000
    // it gives 1296.
    const juce::uint32 elapsed = juce::Time::getMillisecondCounter() - startedAt;

    // Tested before pollInFlight, so a poll that gets no answer cannot hold the sign-in open past
    // its budget.
    if (elapsed >= pollBudgetMs)
    {
        logLine ("auth: browser sign-in poll budget expired (rid " + shortRequestId() + ")");
        finishBrowserSignIn (false, timedOutText());
        return;
    }

    // One poll at a time: a slow answer makes ticks pass unused instead of piling up requests.
    if (pollInFlight)
        return;

    pollInFlight = true;

    api->pollDesktopAuth (requestId, [self = juce::WeakReference<AuthManager> (this), heldAttempt = attempt] (DesktopAuthPoll answer) {
        if (self != nullptr)
            self->handlePoll (heldAttempt, answer);
    });
}

void AuthManager::handlePoll (int heldAttempt, const DesktopAuthPoll& answer)
{
    // Leaves before pollInFlight is cleared, because the flag may by now belong to a newer
    // attempt's poll.
    if (heldAttempt != attempt)
        return;

    pollInFlight = false;

    // Running out of budget ends the sign-in without changing attempt, so a late approval passes
    // the test above and is dropped here.
    if (! browserActive)
        return;

    // A pending answer matches neither branch: the timer keeps running and the next tick asks
    // again.
    if (answer.outcome == DesktopAuthPoll::approved)
    {
        writeStore (answer.token);
        api->setToken (answer.token);
        logLine ("auth: browser sign-in ok (rid " + shortRequestId() + ", account " + sanitiseForLog (api->getUserId()) + ")");
        isSignedIn = true;
        finishBrowserSignIn (true, {});
    }
    else if (answer.outcome == DesktopAuthPoll::expired)
    {
        logLine ("auth: browser sign-in poll expired (rid " + shortRequestId() + ")");
        finishBrowserSignIn (false, timedOutText());
    }
}

void AuthManager::finishBrowserSignIn (bool ok, const juce::String& message)
{
    // The state is reset before the callback runs, so the callback may begin a new sign-in at
    // once.
    stopTimer();
    browserActive = false;
    pollInFlight = false;

    // The exchange empties the member first, so the callback runs once and one bound by a new
    // sign-in inside it is not wiped afterwards.
    if (auto done = std::exchange (onBrowserDone, nullptr))
        done (ok, message);
}

void AuthManager::cancelBrowserSignIn()
{
    stopTimer();
    // Makes answers still under way stale, even if another sign-in begins before they arrive.
    ++attempt;
    browserActive = false;
    pollInFlight = false;
    onBrowserDone = nullptr;
}

void AuthManager::restoreSession (std::function<void (bool)> done)
{
    // Queued behind the writes: the store answers with what this instance last wrote.
    storeWriter.addJob ([self = juce::WeakReference<AuthManager> (this), load = store.load, prefix = *credentialPrefix,
                         askedAt = storeChanges, done = std::move (done)]
                        {
                            // Runs on the worker thread, which only carries the weak reference
                            // along; it is looked at back on the message thread.
                            const auto token = load (prefix);

                            juce::MessageManager::callAsync ([self, token, askedAt, done]
                                                             {
                                                                 auto* auth = self.get();

                                                                 if (auth == nullptr)
                                                                     return;

                                                                 auth->restoreFrom (token, askedAt);

                                                                 // Reports the state, not the read: it is also true
                                                                 // when a sign-in finished meanwhile and the stored
                                                                 // token was ignored.
                                                                 if (done != nullptr)
                                                                     done (auth->isSignedIn);
                                                             });
                        });
}

// Takes over a token read from the store. If the read was asked for at storeChanges 0 and a login
// then queued a write, the count is 1 and the token is dropped. Nothing is written back, since the
// token came from the store.
void AuthManager::restoreFrom (const juce::String& token, int askedAtChange)
{
    // A sign-in or sign-out since the read was asked for decides; and a stored token that could
    // end its header line is never sent.
    if (askedAtChange != storeChanges || isSignedIn || ! isSendableToken (token))
        return;

    api->setToken (token);
    logLine ("auth: session restored (account " + sanitiseForLog (api->getUserId()) + ")");
    isSignedIn = true;
}

void AuthManager::signOut()
{
    // The removal is only queued here, behind earlier writes; client and flag change at once.
    writeStore ({});
    api->setToken ({});
    isSignedIn = false;
}

juce::String AuthManager::shortRequestId() const
{
    // Only the first eight characters of the request id reach the log.
    return sanitiseForLog (requestId.substring (0, 8));
}

} // namespace qx

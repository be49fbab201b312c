#pragma once

#include "service/IApiClient.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace qx
{

/** The signed-in state of one plug-in instance: password and browser sign-in, the stored token
    restored at the next start, and sign-out. Owned by the processor; everything runs on the
    message thread except the store's calls, which have a thread of their own. */
class AuthManager : private juce::Timer
{
public:
    using DoneCallback = std::function<void (bool ok, const juce::String& message)>;

    /** The secret store, one seam for tests; empty members are the token store's functions. A
        store that prompts may take seconds, so writes run on a thread of their own, in order. */
    struct SecretStore
    {
        std::function<bool (const juce::String& prefix, const juce::String& token)> save;
        std::function<juce::String (const juce::String& prefix)> load;
        std::function<void (const juce::String& prefix)> remove;
    };

    AuthManager (IApiClient* api, const juce::String* credentialPrefix, SecretStore store = {});
    ~AuthManager() override;

    void login (const juce::String& email, const juce::String& password, DoneCallback callback);

    /** Starts a browser sign-in, or while one runs only replaces its callback. */
    void beginBrowserSignIn (DoneCallback callback);

    /** Ends a running browser sign-in without calling its callback. */
    void cancelBrowserSignIn();

    /** Signs in with the stored token, if there is one. The store is read on the store's own
        thread, after the writes asked for before it, since a keyring may prompt for seconds;
        `done` then gets isSignedIn on the message thread, unless this manager is gone first. A
        sign-in or sign-out asked for meanwhile wins over what was read. */
    void restoreSession (std::function<void (bool signedIn)> done);

    void signOut();

    /** True while a save or removal asked for here has not reached the store yet. */
    bool isWritingStore() const { return storeWriter.getNumJobs() > 0; }

    /** The user text for a sign-in failure code (exact, case-sensitive match). */
    static juce::String loginErrorText (const juce::String& code);

    /** Shorter waits for tests; the defaults are 2,000 ms between polls and a 600,000 ms budget. */
    void setPollTimingForTesting (int intervalMs, juce::uint32 budgetMs)
    {
        pollIntervalMs = intervalMs;
        pollBudgetMs = budgetMs;
    }

    bool isSignedIn = false;

private:
    void timerCallback() override;
    void handleStart (int heldAttempt, const DesktopAuthStart& answer);
    void handlePoll (int heldAttempt, const DesktopAuthPoll& answer);
    void finishBrowserSignIn (bool ok, const juce::String& message);
    juce::String shortRequestId() const;
    void writeStore (const juce::String& token);
    void restoreFrom (const juce::String& token, int askedAtChange);

    IApiClient* const api;
    const juce::String* const credentialPrefix;
    bool browserActive = false;
    bool pollInFlight = false;
    juce::String requestId;
    DoneCallback onBrowserDone;
    juce::uint32 pollBudgetMs = 600000;
    juce::uint32 startedAt = 0;
    int attempt = 0;
    int pollIntervalMs = 2000;
    SecretStore store;
    int storeChanges = 0; // writes asked for so far: a read answered after a later one is stale
    juce::ThreadPool storeWriter { 1 }; // every store call, in the order asked

    // Completions hold a weak reference: the client drops results once it is gone, but an auth
    // manager destroyed before its client must not be reached either.
    JUCE_DECLARE_WEAK_REFERENCEABLE (AuthManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuthManager)
};

} // namespace qx

#include "ui/signin/LoginComponent.h"

#include "core/SystemBrowser.h"
#include "service/AuthManager.h"
#include "service/TokenStore.h"
#include "support/ApiClientFixture.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/BrandTypeface.h"

#include <httplib.h>

#include <cstdlib>
#include <optional>

namespace
{
using qx::test::FakeHub;
using qx::test::runMessageLoopFor;
using qx::test::runMessageLoopUntil;
using qx::test::UiWindow;

// For texts with characters outside ASCII, which juce::String's plain const char* constructor does
// not accept.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** The sign-in screen on a real window, with the real auth manager (its credential entry private
    to the test) talking to the stand-in service, and a browser that records what it opens. */
struct LoginScreenTest : qx::test::ApiClientTest
{
    // The random suffix keeps this test's stored token apart from that of any other run. It is
    // declared before auth, which is given its address, and so also outlives it.
    juce::String appId { "com.orvanel.quorvex.test-" + juce::String::toHexString (juce::Random().nextInt64()) };
    std::unique_ptr<qx::AuthManager> auth = std::make_unique<qx::AuthManager> (client.get(), &appId);
    // Holds a reference to the auth manager, so it must come after auth here and be gone before
    // auth is.
    std::unique_ptr<LoginComponent> screen = std::make_unique<LoginComponent> (*auth);
    std::unique_ptr<UiWindow> window;
    // Optional so that a test can put a new recorder in place with emplace, which starts the list
    // of opened addresses afresh or, given false, makes opening fail.
    std::optional<qx::test::BrowserRecorder> browser { std::in_place };
    // A count rather than a flag, so that a callback made twice for one sign-in shows up.
    int signedIn = 0;

    const juce::StringArray& opened() const { return browser->addresses(); }

    void SetUp() override
    {
        // The members above are already built when SetUp runs, so this address reaches only code
        // that reads the variable later than their constructors.
        setenv ("QX_HUB_URL", hub.baseUrl().toRawUTF8(), 1);
        auth->setPollTimingForTesting (50, 600000);
        screen->onSignedIn = [this] { ++signedIn; };
        window = std::make_unique<UiWindow> (*screen, 560, 540);
    }

    void TearDown() override
    {
        // The window shows the screen, so it goes first, and the screen goes before the auth
        // manager it refers to. The stored token is deleted last, so that no test leaves an entry
        // behind.
        window.reset();
        screen.reset();
        browser.reset();
        qx::deleteToken (appId);
        unsetenv ("QX_HUB_URL");
    }

    // The click gives the field the keyboard focus; the typed text goes to whatever holds it.
    void typeInto (juce::Component& field, const juce::String& text)
    {
        window->click (field);
        window->type (text);
    }

    // Plays the user's part on the web page. The request id is everything after "rid=", so a page
    // ending in "?rid=abc" gives "abc", and no other parameter may follow it. A failed ASSERT here
    // leaves only this helper, not the test that called it.
    void approveInBrowser (const juce::String& page)
    {
        httplib::Client http ("127.0.0.1", hub.port());
        const auto rid = page.fromFirstOccurrenceOf ("rid=", false, false);
        const auto reply = http.Post (("/api/desktop-auth/page?rid=" + rid).toStdString(), "", "text/plain");
        ASSERT_TRUE (reply);
        ASSERT_EQ (reply->status, 200);
    }

    // Counted from what the service received, so a click that sent nothing does not count.
    size_t logins() const { return hub.receivedFor ("POST", "/api/user-login").size(); }
    size_t polls() const { return hub.receivedFor ("POST", "/api/desktop-auth/poll").size(); }

    // Asks for the form's parts to be visible and also for the waiting parts to be hidden. A
    // mixture of the two therefore fails both this and showsWaiting. The error label belongs to
    // neither, as it stays visible with or without text.
    bool showsForm() const
    {
        return screen->browserSignInButton.isVisible() && screen->emailField.isVisible() && screen->passwordField.isVisible()
               && screen->signInButton.isVisible() && screen->orLabel.isVisible() && screen->signupLink.isVisible()
               && ! screen->waitingLabel.isVisible() && ! screen->cancelButton.isVisible();
    }

    bool showsWaiting() const
    {
        return ! screen->browserSignInButton.isVisible() && ! screen->emailField.isVisible() && ! screen->passwordField.isVisible()
               && ! screen->signInButton.isVisible() && ! screen->orLabel.isVisible() && ! screen->signupLink.isVisible()
               && screen->waitingLabel.isVisible() && screen->cancelButton.isVisible();
    }

    // The answer stays with the service until releaseHeld, which gives a test time to look at the
    // screen in between. Its message differs from the text the screen shows, so a test can tell
    // that the screen words the error itself from the code.
    static FakeHub::Answer heldWrongPassword()
    {
        FakeHub::Answer answer;
        answer.status = 401;
        answer.body = R"({"code":"WRONG_PASSWORD","message":"Wrong password"})";
        answer.hold = true;
        return answer;
    }
};
} // namespace

TEST_F (LoginScreenTest, StartsOnTheFormWithThePartsTexts)
{
    EXPECT_TRUE (showsForm());
    const auto texts = qx::test::visibleTexts (*screen);
    // The whole list is compared, so an extra text would fail as well as a lacking one. The
    // account link is visible too, but its words are not among those listed.
    EXPECT_EQ (texts, juce::StringArray ({ "Sign in to transcribe", "Use your Orvanel account.", "Sign in with browser",
                                           "or use email", "Sign in" }));
    // The label is there from the start and merely empty, which is why the tests wait for its text
    // and not for its visibility.
    EXPECT_TRUE (screen->errorLabel.isVisible());
    EXPECT_TRUE (screen->errorLabel.getText().isEmpty());
}

TEST_F (LoginScreenTest, DoubleClickWithAWrongPasswordSendsOneRequestAndKeepsTheFields)
{
    hub.enqueue ("POST", "/api/user-login", heldWrongPassword());
    typeInto (screen->emailField, FakeHub::demoEmail);
    typeInto (screen->passwordField, "not-the-password");

    window->click (screen->signInButton);
    // Comes before any answer can, since the first one is held.
    window->click (screen->signInButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));

    // While the answer is on its way neither way in can start a second sign-in.
    EXPECT_FALSE (screen->signInButton.isEnabled());
    EXPECT_FALSE (screen->browserSignInButton.isEnabled());
    // Both of these should do nothing: the button is disabled, and Return must not press anything
    // in its place.
    window->click (screen->browserSignInButton);
    window->key (juce::KeyPress::returnKey);

    hub.releaseHeld();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return screen->errorLabel.getText().isNotEmpty(); }));
    // Leaves time for a second request to arrive. Counting straight after the error appeared could
    // miss one still on its way.
    runMessageLoopFor (100);

    EXPECT_EQ (logins(), 1u);
    EXPECT_TRUE (hub.receivedFor ("POST", "/api/desktop-auth/start").empty());
    EXPECT_EQ (screen->errorLabel.getText(), "Incorrect email or password");
    EXPECT_EQ (screen->emailField.getText(), FakeHub::demoEmail);
    EXPECT_EQ (screen->passwordField.getText(), "not-the-password");
    EXPECT_TRUE (screen->signInButton.isEnabled());
    EXPECT_TRUE (screen->browserSignInButton.isEnabled());
    EXPECT_EQ (signedIn, 0);
    EXPECT_FALSE (auth->isSignedIn);
}

TEST_F (LoginScreenTest, ThePasswordGoesToTheServiceAsTypedAndASuccessSignsInOnce)
{
    typeInto (screen->emailField, FakeHub::demoEmail);
    typeInto (screen->passwordField, FakeHub::demoPassword);
    window->click (screen->signInButton);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return signedIn > 0; }));
    runMessageLoopFor (100);

    EXPECT_EQ (signedIn, 1);
    EXPECT_TRUE (auth->isSignedIn);
    // Waited for rather than read once, so the test does not depend on the token being stored by
    // the time onSignedIn is called.
    EXPECT_TRUE (qx::test::runMessageLoopUntil ([&] { return qx::loadToken (appId) == hub.demoToken(); }));
    ASSERT_EQ (logins(), 1u);
    EXPECT_EQ (hub.receivedFor ("POST", "/api/user-login")[0].json().getProperty ("password", {}).toString(), FakeHub::demoPassword);
    EXPECT_TRUE (screen->signInButton.isEnabled());
    EXPECT_TRUE (screen->errorLabel.getText().isEmpty());
}

TEST_F (LoginScreenTest, AnEarlierErrorIsClearedWhenTheNextAttemptStarts)
{
    hub.enqueue ("POST", "/api/user-login", heldWrongPassword());
    // Both fields are empty here, and the request is still sent: the wait below needs it to reach
    // the service.
    window->click (screen->signInButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));
    hub.releaseHeld();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return screen->errorLabel.getText().isNotEmpty(); }));

    hub.enqueue ("POST", "/api/user-login", heldWrongPassword());
    window->click (screen->signInButton);
    // Read straight after the click, while the new answer is held, so it is the start of the
    // attempt that clears the text and not its result.
    EXPECT_TRUE (screen->errorLabel.getText().isEmpty());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));
    hub.releaseHeld();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return screen->signInButton.isEnabled(); }));
}

TEST_F (LoginScreenTest, ASignedOutNoticeStaysUntilASignInSucceeds)
{
    const auto expired = utf8 (u8"Session expired — please sign in again");
    // Unlike an ordinary error, which the next attempt clears, this text comes back at each new
    // attempt until one succeeds.
    screen->setSignedOutNotice (expired);
    window->pump();
    EXPECT_TRUE (qx::test::visibleTexts (*screen).contains (expired));

    // A failed attempt shows its own error; the next attempt brings the notice back meanwhile.
    hub.enqueue ("POST", "/api/user-login", heldWrongPassword());
    window->click (screen->signInButton);
    EXPECT_EQ (screen->errorLabel.getText(), expired);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));
    hub.releaseHeld();
    // Waiting for any text at all would end at once, because the notice is still showing. Only a
    // different text proves that the failure has been handled.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return screen->errorLabel.getText() != expired; }));
    EXPECT_TRUE (screen->errorLabel.getText().isNotEmpty());

    typeInto (screen->emailField, FakeHub::demoEmail);
    typeInto (screen->passwordField, FakeHub::demoPassword);
    window->click (screen->signInButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return signedIn > 0; }));
    EXPECT_TRUE (screen->errorLabel.getText().isEmpty());

    // Gone for good: a later failed attempt shows only its own error.
    hub.enqueue ("POST", "/api/user-login", heldWrongPassword());
    window->click (screen->signInButton);
    // The same moment at which the notice came back earlier. Empty now, it shows that the
    // successful sign-in dropped the notice itself and not just the text on display.
    EXPECT_TRUE (screen->errorLabel.getText().isEmpty());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));
    hub.releaseHeld();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return screen->signInButton.isEnabled(); }));
}

TEST_F (LoginScreenTest, ReturnInAFieldStartsNoSignIn)
{
    typeInto (screen->emailField, FakeHub::demoEmail);
    window->key (juce::KeyPress::returnKey);
    typeInto (screen->passwordField, FakeHub::demoPassword);
    window->key (juce::KeyPress::returnKey);
    // Nothing marks the absence of a request, so the loop runs for a while to let an unwanted one
    // arrive before the counts are read.
    runMessageLoopFor (200);

    EXPECT_EQ (logins(), 0u);
    EXPECT_EQ (signedIn, 0);
}

TEST_F (LoginScreenTest, TheBrowserSignInWaitsThroughPendingPollsUntilApproved)
{
    window->click (screen->browserSignInButton);
    EXPECT_TRUE (showsWaiting());
    EXPECT_EQ (qx::test::visibleTexts (*screen),
               juce::StringArray (juce::String ("Sign in to transcribe"), juce::String ("Use your Orvanel account."), utf8 ("Waiting for your browser\xe2\x80\xa6"), juce::String ("Cancel")));

    ASSERT_TRUE (runMessageLoopUntil ([&] { return opened().size() == 1; }));
    EXPECT_TRUE (opened()[0].startsWith (hub.baseUrl() + "/api/desktop-auth/page?rid="));
    // Several polls have gone out with no approval given, so a pending answer neither ends the
    // wait nor signs in.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return polls() >= 3; }));
    EXPECT_TRUE (showsWaiting());
    EXPECT_EQ (signedIn, 0);

    approveInBrowser (opened()[0]);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return signedIn > 0; }));
    // Time for a second callback, should polling go on after the approval; the count below would
    // then be 2.
    runMessageLoopFor (150);

    EXPECT_EQ (signedIn, 1);
    EXPECT_TRUE (showsForm());
    EXPECT_TRUE (screen->errorLabel.getText().isEmpty());
    EXPECT_TRUE (auth->isSignedIn);
}

TEST_F (LoginScreenTest, CancelThenALateAnswerChangesNothing)
{
    struct Case
    {
        const char* name;
        bool holdStart; // cancel while the start request is on its way, else while polling
    };

    for (const auto& c : { Case { "cancel while starting", true }, Case { "cancel while polling", false } })
    {
        SCOPED_TRACE (c.name);
        // A new recorder for each case, so that opened() counts from zero. The service is shared
        // by both cases, and its counts carry on.
        browser.emplace();

        if (c.holdStart)
        {
            // A complete, successful answer: if it were not for the cancel, the screen would go on
            // to open the page.
            FakeHub::Answer held;
            held.body = R"({"requestId":"late-request-1","message":"Approve"})";
            held.hold = true;
            hub.enqueue ("POST", "/api/desktop-auth/start", held);
        }

        window->click (screen->browserSignInButton);

        if (c.holdStart)
            ASSERT_TRUE (runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));
        else
            ASSERT_TRUE (runMessageLoopUntil ([&] { return opened().size() == 1 && polls() >= 1; }));

        window->click (screen->cancelButton);
        EXPECT_TRUE (showsForm());
        EXPECT_TRUE (screen->errorLabel.getText().isEmpty());

        runMessageLoopFor (100); // a poll sent just before the cancel may still be on its way
        // Taken as a baseline because the service's count runs on from case to case. The approval
        // or late answer that follows must not raise it.
        const auto pollsAtCancel = polls();
        if (c.holdStart)
            hub.releaseHeld();
        else
            approveInBrowser (opened()[0]);
        runMessageLoopFor (300);

        EXPECT_EQ (signedIn, 0);
        EXPECT_FALSE (auth->isSignedIn);
        EXPECT_TRUE (showsForm());
        EXPECT_TRUE (screen->errorLabel.getText().isEmpty());
        EXPECT_EQ (polls(), pollsAtCancel);
        // Cancelled while starting, the screen never had a request id to open a page with.
        // Cancelled while polling, it had already opened its one page.
        EXPECT_EQ (opened().size(), c.holdStart ? 0 : 1);
    }
}

TEST_F (LoginScreenTest, AReturnAfterAClickedButtonIsHiddenPressesNoOtherButton)
{
    const auto starts = [this] { return hub.receivedFor ("POST", "/api/desktop-auth/start").size(); };

    window->click (screen->browserSignInButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return opened().size() == 1; }));
    // The button just clicked is now hidden. If the focus had moved on to Cancel, this key would
    // press it and end the wait.
    window->key (juce::KeyPress::returnKey);
    EXPECT_TRUE (showsWaiting()); // Return did not cancel

    window->click (screen->cancelButton);
    window->key (juce::KeyPress::returnKey);
    runMessageLoopFor (150);
    EXPECT_TRUE (showsForm()); // nor start the browser sign-in again
    // Still only the start from the first click; a Return that pressed the form's button again
    // would make it 2.
    EXPECT_EQ (starts(), 1u);

    // Nor after the window is activated again, in either state.
    window->peer().handleFocusLoss();
    // Losing and regaining the focus makes the window choose again which part gets the keyboard, a
    // second chance for a button to receive it unasked.
    window->peer().handleFocusGain();
    window->key (juce::KeyPress::returnKey);
    window->click (screen->browserSignInButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return opened().size() == 2; }));
    window->peer().handleFocusLoss();
    window->peer().handleFocusGain();
    window->key (juce::KeyPress::returnKey);
    EXPECT_TRUE (showsWaiting());
    window->click (screen->cancelButton);
    EXPECT_EQ (starts(), 2u);

    // A focused Sign in, disabled for its request, passes the focus to no other button either.
    hub.enqueue ("POST", "/api/user-login", heldWrongPassword());
    window->click (screen->signInButton);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));
    hub.releaseHeld();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return screen->signInButton.isEnabled(); }));
    // The button is enabled again by now, yet Return must press neither it nor the browser button:
    // the counts below stay at two starts and one login.
    window->key (juce::KeyPress::returnKey);
    runMessageLoopFor (150);
    EXPECT_EQ (starts(), 2u);
    EXPECT_EQ (logins(), 1u);
}

TEST_F (LoginScreenTest, APageTheBrowserCannotOpenEndsTheWaitWithAnError)
{
    // With false the recorder reports that the page could not be opened.
    browser.emplace (false);
    window->click (screen->browserSignInButton);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return screen->errorLabel.getText().isNotEmpty(); }));
    EXPECT_TRUE (showsForm());
    EXPECT_EQ (screen->errorLabel.getText(), utf8 ("Couldn\xe2\x80\x99t open the sign-in page in your browser"));
    EXPECT_TRUE (log.contains ("auth: browser sign-in page not opened (address refused or no browser)"));
    runMessageLoopFor (150);
    // Polling must not begin for a page the user never got to see.
    EXPECT_EQ (polls(), 0u);
    EXPECT_EQ (signedIn, 0);
}

TEST_F (LoginScreenTest, AFailedBrowserStartReturnsToTheFormWithItsMessage)
{
    // Not held, so the failure comes back as soon as the message loop runs.
    hub.enqueue ("POST", "/api/desktop-auth/start", 500, R"({"code":"BROKEN","message":"Service unavailable"})");
    window->click (screen->browserSignInButton);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return screen->errorLabel.getText().isNotEmpty(); }));
    EXPECT_TRUE (showsForm());
    EXPECT_TRUE (opened().isEmpty());
}

TEST_F (LoginScreenTest, DestroyingTheScreenMidRequestIsSafe)
{
    struct Case
    {
        const char* name;
        bool browser;
    };

    for (const auto& c : { Case { "password", false }, Case { "browser", true } })
    {
        SCOPED_TRACE (c.name);
        signedIn = 0;
        browser.emplace();
        // The window still shows the old screen, so it must go before the assignment below
        // destroys that screen. The second round finds both already gone. The auth manager is kept
        // throughout.
        window.reset();
        screen = std::make_unique<LoginComponent> (*auth);
        screen->onSignedIn = [this] { ++signedIn; };
        window = std::make_unique<UiWindow> (*screen, 560, 540);

        if (c.browser)
        {
            window->click (screen->browserSignInButton);
            ASSERT_TRUE (runMessageLoopUntil ([&] { return opened().size() == 1 && polls() >= 1; }));
        }
        else
        {
            FakeHub::Answer held;
            // A full success with a valid token, so the sign-in really completes once the screen
            // is gone.
            held.body = ("{\"message\":\"Signed in\",\"token\":\"" + hub.demoToken() + "\",\"user\":{\"id\":\"demo-user-1\"}}").toStdString();
            held.hold = true;
            hub.enqueue ("POST", "/api/user-login", held);
            window->click (screen->signInButton);
            ASSERT_TRUE (runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));
        }

        // From here the request is still open but nothing is left to show its result.
        window.reset();
        screen.reset();

        if (c.browser)
            approveInBrowser (opened()[0]);
        else
            hub.releaseHeld();

        // The auth manager finishes the sign-in by itself, which proves that the late answer was
        // handled and not just dropped. The screen's callback must stay silent all the same.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return auth->isSignedIn; }));
        runMessageLoopFor (150);
        EXPECT_EQ (signedIn, 0);
        // Otherwise the next round would find isSignedIn already true, and its wait would end
        // before its own answer came.
        auth->signOut();
    }
}

TEST_F (LoginScreenTest, TheAccountLinkOpensTheSignupPageOnlyFromItsOwnWords)
{
    screen->signupUrl = hub.baseUrl() + "/auth/signup";
    auto& link = screen->signupLink;
    // The bounds of the clickable words alone. A point 20 to their left is still inside the label,
    // but on the text before the link.
    const auto words = link.getLinkBounds();
    const auto prefixPoint = window->pointIn (link, { juce::roundToInt (words.getX()) - 20, link.getHeight() / 2 });
    const auto linkPoint = window->pointIn (link, words.getCentre().toInt());

    // The cursor depends on where the pointer is, so it has to be moved there before the cursor is
    // read.
    window->move (prefixPoint);
    EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    window->click (prefixPoint);
    EXPECT_TRUE (opened().isEmpty());

    window->move (linkPoint);
    EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // Only a plain click may open the page; the right button on the very same words must not.
    window->click (linkPoint, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (opened().isEmpty());
    window->click (linkPoint);
    EXPECT_EQ (opened(), juce::StringArray ({ hub.baseUrl() + "/auth/signup" }));
}

TEST_F (LoginScreenTest, AnEmptyOrRefusedSignupAddressOpensNothing)
{
    const auto linkPoint = window->pointIn (screen->signupLink, screen->signupLink.getLinkBounds().getCentre().toInt());

    screen->signupUrl = {};
    window->click (linkPoint);

    // A plain-http page off this machine is refused before any browser sees it.
    screen->signupUrl = "http://orvanel.example/auth/signup";
    window->click (linkPoint);

    EXPECT_TRUE (opened().isEmpty());
    // The two clicks leave one such line between them, not one each.
    EXPECT_EQ (log.linesStartingWith ("auth: sign-up page not opened").size(), 1);
}

TEST_F (LoginScreenTest, LaysTheColumnOutFromTheTop)
{
    struct Case
    {
        int height;
        juce::Rectangle<int> title, browser, email, signIn, error, cancel;
    };

    // Each row keeps its distance from the top of the block: the title 60, the browser button 156,
    // the email field 236, Cancel 210. At 300 high the email field ends at 296 and still fits, but
    // Sign in would start at 24 + 332 = 356, so it is cut to no height at 300. The column is
    // centred: (560 - 360) / 2 = 100, and for Cancel (560 - 140) / 2 = 210.
    const Case cases[] {
        // 540 high: the block starts at 44, the column at x 100.
        { 540, { 100, 104, 360, 28 }, { 100, 200, 360, 40 }, { 100, 280, 360, 36 }, { 100, 376, 360, 40 }, { 100, 452, 360, 36 }, { 210, 254, 140, 36 } },
        // 300 high: from 24 down; the rows past the bottom get no height.
        { 300, { 100, 84, 360, 28 }, { 100, 180, 360, 40 }, { 100, 260, 360, 36 }, { 100, 300, 360, 0 }, { 100, 300, 360, 0 }, { 210, 234, 140, 36 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        screen->setSize (560, c.height);

        EXPECT_EQ (screen->titleLabel.getBounds(), c.title);
        EXPECT_EQ (screen->browserSignInButton.getBounds(), c.browser);
        // The waiting text takes the browser button's place, which works because the two are not
        // shown together.
        EXPECT_EQ (screen->waitingLabel.getBounds(), c.browser);
        EXPECT_EQ (screen->emailField.getBounds(), c.email);
        EXPECT_EQ (screen->signInButton.getBounds(), c.signIn);
        EXPECT_EQ (screen->errorLabel.getBounds(), c.error);
        EXPECT_EQ (screen->cancelButton.getBounds(), c.cancel);

        // The logo: 34 high, centred in the column, as wide as its proportions make it.
        const auto logo = screen->getLogoBounds();
        EXPECT_EQ (logo.getY(), c.height == 540 ? 44 : 24);
        EXPECT_EQ (logo.getHeight(), 34);
        EXPECT_GT (logo.getWidth(), 34);
        // The column's middle is 100 + 180 = 280; the tolerance of 1 allows for an odd logo width.
        EXPECT_NEAR (logo.getCentreX(), 280, 1);
    }
}

TEST_F (LoginScreenTest, DrawsTheLogoInItsBounds)
{
    const auto image = window->snapshot();
    const auto logo = screen->getLogoBounds();
    // Counts bright pixels only. This relies on the background being darker than the limit, which
    // the empty strip above the logo confirms by giving none.
    const auto whiteInside = qx::test::countPixels (image.getClippedImage (logo), [] (juce::Colour c) { return c.getBrightness() > 0.8f; });
    const auto above = qx::test::countPixels (image.getClippedImage ({ 0, 0, 560, logo.getY() }), [] (juce::Colour c) { return c.getBrightness() > 0.8f; });

    EXPECT_GT (whiteInside, 100);
    EXPECT_EQ (above, 0);
}

// Works out the font and text of each part and asks the typeface about every character, rather
// than looking for boxes in a picture. A new text or error line has to be added to the lists here
// to be covered.
TEST (LoginComponentFonts, EveryTextItCanShowIsDrawnWithoutTheMissingGlyphBox)
{
    FakeHub hub;
    qx::ApiClient client (hub.baseUrl(), qx::test::fastTiming());
    const juce::String appId ("com.orvanel.quorvex.fonts");
    qx::AuthManager auth (&client, &appId);
    LoginComponent screen (auth);
    OrvLookAndFeel look;
    screen.setLookAndFeel (&look);
    screen.setVisible (true); // its fields' editors exist only while shown

    // Every line the error label can be given, besides the screen's own texts.
    juce::StringArray errors;
    for (const auto* code : { "WRONG_PASSWORD", "USER_NOT_FOUND", "SOCIAL_LOGIN_REQUIRED", "NO_NETWORK", "" })
        errors.add (qx::AuthManager::loginErrorText (code));
    errors.add (utf8 ("Sign-in timed out \xe2\x80\x94 try again"));
    errors.add (utf8 ("Couldn\xe2\x80\x99t open the sign-in page in your browser"));

    struct Drawn
    {
        juce::String what, text;
        juce::Font font;
    };
    std::vector<Drawn> drawn;

    for (auto* label : { &screen.titleLabel, &screen.subtitleLabel, &screen.orLabel, &screen.waitingLabel })
        drawn.push_back ({ label->getText(), label->getText(), label->getFont() });
    for (const auto& error : errors)
        drawn.push_back ({ "error " + error, error, screen.errorLabel.getFont() });
    // The sample address stands in for what a user may type, drawn in the same font as the hint.
    for (auto* field : { screen.emailField.getEditor(), screen.passwordField.getEditor() })
        drawn.push_back ({ field->getTextToShowWhenEmpty(), field->getTextToShowWhenEmpty() + "name@example.com", field->getFont() });
    const auto& password = *screen.passwordField.getEditor();
    // The typed password shows only as this character, so its glyph is checked on its own.
    drawn.push_back ({ "password bullet", juce::String::charToString (password.getPasswordCharacter()), password.getFont() });
    // The button font comes from the look and feel and the button's height, not from the button
    // itself.
    for (auto* button : { &screen.signInButton, &screen.browserSignInButton, &screen.cancelButton })
        drawn.push_back ({ button->getButtonText(), button->getButtonText(), look.getTextButtonFont (*button, button->getHeight()) });

    EXPECT_EQ (password.getPasswordCharacter(), (juce::juce_wchar) 0x2022);

    for (auto& d : drawn)
    {
        // Only a brand typeface can say which source a glyph comes from, so any other face fails
        // here before its characters are looked at.
        auto* face = dynamic_cast<BrandTypeface*> (d.font.getTypefacePtr().get());
        ASSERT_NE (face, nullptr) << d.what << " is not drawn in a brand face";

        // Steps by whole characters, not bytes: the ellipsis is looked up once, as U+2026.
        for (auto p = d.text.getCharPointer(); ! p.isEmpty(); ++p)
            EXPECT_NE (face->getSourceOf (*p), BrandTypeface::Source::missing)
                << d.what << ": U+" << juce::String::toHexString ((int) *p).toUpperCase();
    }

    // The look is declared after the screen and so destroyed before it; the screen must let go of
    // it first.
    screen.setLookAndFeel (nullptr);
}

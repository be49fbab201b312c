/*
 * Drives the sign-in form, the input tabs and the link card through their states with simulated
 * clicks and typing, and adds a captioned snapshot of each state to one sheet. Three helpers share
 * that sheet and add to it in the order the test calls them; the sign-in helper also needs the
 * fake hub and the AuthManager. Within a helper the steps build on each other, so moving one
 * changes what later snapshots show. The single expectation is that the written sheet loads as an
 * image; how the states look is left to whoever opens it.
 */
#include "ui/input/InputModeRowComponent.h"
#include "ui/input/YoutubeInputComponent.h"
#include "ui/signin/LoginComponent.h"

#include "core/SystemBrowser.h"
#include "service/AuthManager.h"
#include "service/TokenStore.h"
#include "support/ApiClientFixture.h"
#include "support/UiHarness.h"

#include <cstdlib>

using qx::test::runMessageLoopUntil;
using qx::test::UiWindow;

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

void addSignInStates (qx::test::ScreenSheet& sheet, qx::test::FakeHub& hub, qx::AuthManager& auth)
{
    LoginComponent screen (auth);
    UiWindow window (screen, 560, 540);
    sheet.add ("Sign-in: the form", window.snapshot());

    window.click (screen.emailField);
    window.type (qx::test::FakeHub::demoEmail);
    window.click (screen.passwordField);
    window.type ("wrong-password");
    sheet.add (utf8 ("Sign-in: typed (password as •, field focused)"), window.snapshot());

    // The 401 is queued before the click and held back, so the request stays in flight while the
    // snapshot is taken. Without the hold, the answer could arrive before the picture.
    qx::test::FakeHub::Answer held;
    held.status = 401;
    held.body = R"({"code":"WRONG_PASSWORD","message":"Wrong password"})";
    held.hold = true;
    hub.enqueue ("POST", "/api/user-login", held);
    window.click (screen.signInButton);
    runMessageLoopUntil ([&] { return hub.heldCount() == 1; });
    sheet.add ("Sign-in: password request on its way (both ways in disabled)", window.snapshot());

    hub.releaseHeld();
    // The answer comes back while the message loop runs, so the wait ends on the label's text, not
    // after a fixed time.
    runMessageLoopUntil ([&] { return screen.errorLabel.getText().isNotEmpty(); });
    sheet.add ("Sign-in: wrong password", window.snapshot());

    // Set straight on the label, with no request, to try the layout with the manager's own
    // wording.
    screen.errorLabel.setText (qx::AuthManager::loginErrorText ("SOCIAL_LOGIN_REQUIRED"), juce::dontSendNotification);
    sheet.add ("Sign-in: longest error line", window.snapshot());

    window.click (screen.browserSignInButton);
    sheet.add (utf8 ("Sign-in: waiting for the browser"), window.snapshot());

    window.click (screen.cancelButton);
    // The timeout text is put in by hand after a cancel, so the test need not sit through a real
    // timeout.
    screen.errorLabel.setText (utf8 ("Sign-in timed out \xe2\x80\x94 try again"), juce::dontSendNotification);
    sheet.add ("Sign-in: browser sign-in timed out", window.snapshot());

    screen.setSignedOutNotice (utf8 ("Session expired \xe2\x80\x94 please sign in again"));
    sheet.add ("Sign-in: after a forced sign-out (session expired)", window.snapshot());
    screen.setSignedOutNotice ({});

    screen.setSize (560, 300);
    window.root().setSize (560, 300);
    sheet.add ("Sign-in: 300 px high (rows past the bottom get no height)", window.snapshot());
}

void addInputRowStates (qx::test::ScreenSheet& sheet)
{
    InputModeRowComponent row;
    UiWindow window (row, 516, 56);

    for (auto mode : { qx::drop, qx::capture, qx::youtube })
    {
        window.click (row.getTab (mode));
        sheet.add ("Input tabs: " + row.getTab (mode).getButtonText() + " selected", window.snapshot());
    }

    // The loop above ends with the youtube tab clicked, so the drop tab is unselected here and can
    // show its hover look.
    window.move (window.centreOf (row.getTab (qx::drop)));
    sheet.add ("Input tabs: hover on an unselected tab", window.snapshot());
}

void addYoutubeStates (qx::test::ScreenSheet& sheet)
{
    // This is the system clipboard, so running the test replaces whatever was copied before.
    juce::SystemClipboard::copyTextToClipboard ("not a link at all");
    YoutubeInputComponent card;
    UiWindow window (card, 516, 241);
    sheet.add ("YouTube: empty", window.snapshot());

    window.click (card.pasteButton);
    qx::test::runMessageLoopFor (100);
    sheet.add ("YouTube: Paste of something that is not a link", window.snapshot());

    card.reset();
    juce::SystemClipboard::copyTextToClipboard ({});
    window.click (card.pasteButton);
    sheet.add ("YouTube: Paste with an empty field and clipboard", window.snapshot());

    card.reset();
    window.focus (card.linkField);
    window.type ("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    sheet.add ("YouTube: a link typed", window.snapshot());

    card.setBusy (true);
    card.setMessage (utf8 ("Checking the video\xe2\x80\xa6"), false);
    sheet.add (utf8 ("YouTube: busy (Fetching…) with a message"), window.snapshot());

    card.setBusy (false);
    card.setMessage ("This video is private or unavailable. Try another link, or check that the video plays in your browser without signing in.", true);
    sheet.add ("YouTube: a long error from the service", window.snapshot());
}
} // namespace

TEST (SignInScreensSheet, ShowsEveryState)
{
    qx::test::FakeHub hub;
    qx::test::LogCapture log;
    qx::ApiClient client (hub.baseUrl(), qx::test::fastTiming());
    // The random suffix gives each run its own id, so the token deleted at the end is not one kept
    // under another id. The manager gets pointers to the client and this id, so both are declared
    // before it and outlive it.
    const juce::String appId ("com.orvanel.quorvex.sheet-" + juce::String::toHexString (juce::Random().nextInt64()));
    qx::AuthManager auth (&client, &appId);
    setenv ("QX_HUB_URL", hub.baseUrl().toRawUTF8(), 1);
    qx::test::BrowserRecorder browser;

    qx::test::ScreenSheet sheet ("signin");
    addSignInStates (sheet, hub, auth);
    addInputRowStates (sheet);
    addYoutubeStates (sheet);
    const auto file = sheet.write();

    auth.cancelBrowserSignIn();
    qx::deleteToken (appId);
    unsetenv ("QX_HUB_URL");

    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file).isValid());
}

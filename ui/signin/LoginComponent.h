#pragma once

#include "ui/TextFieldComponent.h"
#include "ui/signin/SignupLinkComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qx
{
class AuthManager;
}

/** The screen shown while nobody is signed in: sign-in through the system browser or with
    e-mail and password, a waiting state while the browser flow runs, the last attempt's error and
    a link to the sign-up page. The auth manager does the account work; this screen collects the
    input and reports a successful sign-in through onSignedIn. Owned by the editor window. */
class LoginComponent : public juce::Component
{
public:
    explicit LoginComponent (qx::AuthManager& auth);
    ~LoginComponent() override;

    /** Called once per successful sign-in. */
    std::function<void()> onSignedIn;

    /** The page the account link opens; the link does nothing while it is empty. */
    juce::String signupUrl;

    /** True: the browser flow runs (only the waiting line and Cancel show); false: the form. */
    void setBusy (bool waitingForBrowser);

    /** Why the screen shows when the user did not sign out ("Session expired — please sign in
        again"): in the error line until a sign-in succeeds; a failed attempt's own error takes
        its place meanwhile. */
    void setSignedOutNotice (const juce::String& text);

    /** Where the logo is drawn (empty before the first layout). */
    juce::Rectangle<int> getLogoBounds() const { return logoBounds; }

    void paint (juce::Graphics&) override;
    void resized() override;

    // The editor reaches these directly when the user signs out.
    juce::Label titleLabel, subtitleLabel;
    TextFieldComponent emailField, passwordField;
    juce::TextButton signInButton, browserSignInButton, cancelButton;
    juce::Label orLabel, waitingLabel, errorLabel;
    SignupLinkComponent signupLink;

private:
    void signInWithPassword();
    void signInWithBrowser();
    void cancelBrowserSignIn();
    void openSignupPage();
    void setPasswordRequestRunning (bool running);
    std::function<void (bool, const juce::String&)> answerHandler (std::function<void (LoginComponent&)> endWait);

    qx::AuthManager& auth;
    std::unique_ptr<juce::Drawable> logo;
    juce::Rectangle<int> logoBounds;
    juce::String signedOutNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginComponent)
};

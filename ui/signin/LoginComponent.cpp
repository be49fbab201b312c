/*
 * Lays out and runs a sign-in screen with two routes, email with password or the system browser.
 * Both hand their request to the AuthManager along with a callback from answerHandler, which
 * undoes that route's waiting state and then shows the error or reports success through
 * onSignedIn. Each route puts the screen into its waiting state before it calls the manager. A
 * signed-out notice is kept apart from the error label, so a new attempt can wipe the last error
 * yet bring the notice back.
 */
#include "ui/signin/LoginComponent.h"

#include "core/Log.h"
#include "core/SystemBrowser.h"
#include "service/AuthManager.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"

#include <BinaryData.h>

namespace
{
// The framework's default size for labels and fields, in the brand face: its own default font
// has no fallback for characters such as the password bullet.
constexpr float widgetFontSize = 15.0f;

void setUpLabel (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Colour colour,
                 juce::Justification justification = juce::Justification::centred)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
    // Clicks on the text go through to whatever lies behind the label.
    label.setInterceptsMouseClicks (false, false);
}

void setUpField (juce::TextEditor& field, const juce::String& placeholder)
{
    field.setFont (getSansFont (widgetFontSize, regular));
    field.setTextToShowWhenEmpty (placeholder, Palette::textMuted);
    field.setJustification (juce::Justification::centredLeft);
    // Only the left edge needs an indent; the vertical position comes from the centredLeft
    // justification above.
    field.setIndents (12, 0);
    field.setSelectAllWhenFocused (false);
}

/** Hands out the rows of a column from the top: each row gets its height or what is left. */
struct RowAllotment
{
    // y + left stays constant: it is the bottom edge that no row may pass. With 25 left, take (40)
    // returns a row 25 high, and later rows get height 0 at that bottom edge.
    int x, width, y, left;

    juce::Rectangle<int> take (int height)
    {
        const auto h = juce::jmin (height, left);
        const juce::Rectangle<int> row (x, y, width, h);
        y += h;
        left -= h;
        return row;
    }

    // A gap uses up space as a row does, so in a short window it can take the last pixels from the
    // row below it.
    void skip (int height) { take (height); }
};
} // namespace

LoginComponent::LoginComponent (qx::AuthManager& authManager)
    : emailField ([] (juce::TextEditor& field) { setUpField (field, "Email"); }),
      passwordField ([] (juce::TextEditor& field) { setUpField (field, "Password"); }, "password", (juce::juce_wchar) 0x2022),
      auth (authManager)
{
    setUpLabel (titleLabel, "Sign in to transcribe", getSansFont (22.0f, semiBold), Palette::textPrimary);
    setUpLabel (subtitleLabel, "Use your Orvanel account.", getSansFont (14.0f, regular), Palette::textSecondary,
                juce::Justification::centredTop);
    // At full scale the label wraps a long text within its row instead of squeezing the letters.
    subtitleLabel.setMinimumHorizontalScale (1.0f);

    browserSignInButton.setButtonText ("Sign in with browser");
    browserSignInButton.setColour (juce::TextButton::buttonColourId, Palette::buttonFill);
    browserSignInButton.setColour (juce::TextButton::textColourOffId, Palette::white);

    setUpLabel (orLabel, "or use email", getSansFont (widgetFontSize, regular), Palette::textSecondary);
    signInButton.setButtonText ("Sign in");
    setUpLabel (errorLabel, {}, getSansFont (widgetFontSize, regular), Palette::errorText);
    // The three escaped bytes are one ellipsis in UTF-8. They need fromUTF8, as the plain
    // juce::String constructor expects ASCII.
    setUpLabel (waitingLabel, juce::String::fromUTF8 ("Waiting for your browser\xe2\x80\xa6"),
                getSansFont (widgetFontSize, regular), Palette::textSecondary);
    cancelButton.setButtonText ("Cancel");

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &subtitleLabel, &browserSignInButton,
                                                                 &orLabel, &emailField, &passwordField, &signInButton,
                                                                 &signupLink, &errorLabel })
        addAndMakeVisible (child);

    // These two start hidden, matching setBusy (false), and appear only during a browser sign-in.
    addChildComponent (waitingLabel);
    addChildComponent (cancelButton);

    signInButton.onClick = [this] { signInWithPassword(); };
    browserSignInButton.onClick = [this] { signInWithBrowser(); };
    cancelButton.onClick = [this] { cancelBrowserSignIn(); };
    signupLink.onClick = [this] { openSignupPage(); };

    // The screen takes the focus that a hidden or disabled button gives up, and the focus of a
    // window that is activated again: else the framework hands it to the first button, where a
    // Return would start or cancel a sign-in that the user never chose.
    setWantsKeyboardFocus (true);

    // The result is null if the data can't be read as an image; paint() and resized() both allow
    // for that.
    logo = juce::Drawable::createFromImageData (BinaryData::ORV_LogoBlanc_Horizontal_RVB_svg,
                                                (size_t) BinaryData::ORV_LogoBlanc_Horizontal_RVB_svgSize);
}

LoginComponent::~LoginComponent() = default;

// Swaps the form for the waiting row. The title, subtitle and error label belong to both states
// and stay as they are.
void LoginComponent::setBusy (bool waitingForBrowser)
{
    for (auto* formPart : std::initializer_list<juce::Component*> { &browserSignInButton, &orLabel, &emailField,
                                                                    &passwordField, &signInButton, &signupLink })
        formPart->setVisible (! waitingForBrowser);

    waitingLabel.setVisible (waitingForBrowser);
    cancelButton.setVisible (waitingForBrowser);
}

// The copy in signedOutNotice outlives an error that later overwrites the label: each new attempt
// puts it back, and a successful sign-in clears it.
void LoginComponent::setSignedOutNotice (const juce::String& text)
{
    signedOutNotice = text;
    errorLabel.setText (text, juce::dontSendNotification);
}

void LoginComponent::setPasswordRequestRunning (bool running)
{
    // Both ways in wait for the answer, so two sign-ins can never both complete.
    signInButton.setEnabled (! running);
    browserSignInButton.setEnabled (! running);
}

// endWait gets the screen as an argument instead of capturing it, so it is reached only through
// the checked pointer. The callback changes components, so it must run on the message thread.
std::function<void (bool, const juce::String&)> LoginComponent::answerHandler (std::function<void (LoginComponent&)> endWait)
{
    // The answer may come after the screen has gone.
    return [safeThis = juce::Component::SafePointer<LoginComponent> (this), endWait = std::move (endWait)] (bool ok, const juce::String& error)
    {
        if (safeThis == nullptr)
            return;

        // Runs before the result is looked at, so a failed attempt also gives the user a usable
        // form again.
        endWait (*safeThis);

        if (! ok)
        {
            safeThis->errorLabel.setText (error, juce::dontSendNotification);
            return;
        }

        safeThis->setSignedOutNotice ({});

        if (safeThis->onSignedIn != nullptr)
            safeThis->onSignedIn();
    };
}

void LoginComponent::signInWithPassword()
{
    errorLabel.setText (signedOutNotice, juce::dontSendNotification);
    // Set before login() is called: if the answer came during that call, setting it afterwards
    // would leave the buttons disabled for good.
    setPasswordRequestRunning (true);

    auth.login (emailField.getText(), passwordField.getText(),
                answerHandler ([] (LoginComponent& screen) { screen.setPasswordRequestRunning (false); }));
}

void LoginComponent::signInWithBrowser()
{
    errorLabel.setText (signedOutNotice, juce::dontSendNotification);
    // Hiding the form also removes the password route while the browser one is pending. As above,
    // this must precede the request.
    setBusy (true);

    auth.beginBrowserSignIn (answerHandler ([] (LoginComponent& screen) { screen.setBusy (false); }));
}

void LoginComponent::cancelBrowserSignIn()
{
    auth.cancelBrowserSignIn();
    setBusy (false);
}

void LoginComponent::openSignupPage()
{
    // Without an address the link does nothing.
    if (signupUrl.isEmpty())
        return;

    // A failure goes to the log alone; the screen shows no error for it.
    if (! qx::openInSystemBrowser (signupUrl))
        qx::logLine ("auth: sign-up page not opened (address refused or no browser)");
}

void LoginComponent::paint (juce::Graphics& g)
{
    // The bounds are empty until resized() has run. The drawing is shrunk to fit but never
    // enlarged: one of 60 x 20 stays that size, centred in its 102 x 34 box.
    if (logo != nullptr && logoBounds.getWidth() >= 1 && logoBounds.getHeight() >= 1)
        logo->drawWithin (g, logoBounds.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}

void LoginComponent::resized()
{
    constexpr int columnWidth = 360, logoHeight = 34;

    // Centres the column vertically, but keeps it at least 24 from the top: a height of 700 gives
    // 124, and from 500 downwards it stays 24. What doesn't fit is then cut from the bottom rows.
    const auto top = juce::jmax ((getHeight() - 452) / 2, 24);
    RowAllotment rows { (getWidth() - columnWidth) / 2, columnWidth, top, juce::jmax (getHeight() - top, 0) };

    // This width serves when there is no usable drawing. Otherwise the width follows the drawing's
    // proportions at height 34: 300 x 100 also gives 102.
    auto logoWidth = 102;
    if (logo != nullptr)
    {
        const auto content = logo->getDrawableBounds();
        if (content.getHeight() > 0.0f)
            logoWidth = juce::roundToInt (content.getWidth() * (float) logoHeight / content.getHeight());
    }

    const auto logoRow = rows.take (logoHeight);
    // Measured from top, since take() has already moved rows.y below the logo.
    logoBounds = { rows.x + (columnWidth - logoWidth) / 2, top + (logoRow.getHeight() - logoHeight) / 2, logoWidth, logoHeight };

    // Under the logo, one under the other: the gap above each row, then the row.
    const struct
    {
        int gapAbove;
        juce::Component* child;
        int height;
    } column[] {
        { 26, &titleLabel, 28 }, { 6, &subtitleLabel, 44 }, { 18, &browserSignInButton, 40 },
        { 12, &orLabel, 20 },    { 8, &emailField, 36 },    { 10, &passwordField, 36 },
        { 14, &signInButton, 40 }, { 8, &signupLink, 22 },  { 6, &errorLabel, 36 },
    };

    // Height still free where orLabel's row starts, after the gap above it; it limits the slot for
    // the cancel button.
    auto leftUnderBrowserRow = 0;
    for (const auto& row : column)
    {
        rows.skip (row.gapAbove);
        if (row.child == &orLabel)
            leftUnderBrowserRow = rows.left;
        row.child->setBounds (rows.take (row.height));
    }

    // The waiting controls reuse the place of form rows that setBusy() hides, so they take no
    // space in the column. The cancel button is centred across it, (360 - 140) / 2 = 110, and in a
    // slot of up to 40 down from orLabel's top: with enough room it sits 2 below that top.
    waitingLabel.setBounds (browserSignInButton.getBounds());
    cancelButton.setBounds (rows.x + 110, orLabel.getY() + (juce::jmin (40, leftUnderBrowserRow) - 36) / 2, 140, 36);
}

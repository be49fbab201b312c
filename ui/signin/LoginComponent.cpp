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
    label.setInterceptsMouseClicks (false, false);
}

void setUpField (juce::TextEditor& field, const juce::String& placeholder)
{
    field.setFont (getSansFont (widgetFontSize, regular));
    field.setTextToShowWhenEmpty (placeholder, Palette::textMuted);
    field.setJustification (juce::Justification::centredLeft);
    field.setIndents (12, 0);
    field.setSelectAllWhenFocused (false);
}

/** Hands out the rows of a column from the top: each row gets its height or what is left. */
struct RowAllotment
{
    int x, width, y, left;

    juce::Rectangle<int> take (int height)
    {
        const auto h = juce::jmin (height, left);
        const juce::Rectangle<int> row (x, y, width, h);
        y += h;
        left -= h;
        return row;
    }

    void skip (int height) { take (height); }
};
} // namespace

LoginComponent::LoginComponent (qx::AuthManager& authManager)
    : passwordField ("password", (juce::juce_wchar) 0x2022),
      auth (authManager)
{
    setUpLabel (titleLabel, "Sign in to transcribe", getSansFont (22.0f, semiBold), Palette::textPrimary);
    setUpLabel (subtitleLabel, "Use your Orvanel account.", getSansFont (14.0f, regular), Palette::textSecondary,
                juce::Justification::centredTop);
    subtitleLabel.setMinimumHorizontalScale (1.0f);

    browserSignInButton.setButtonText ("Sign in with browser");
    browserSignInButton.setColour (juce::TextButton::buttonColourId, Palette::buttonFill);
    browserSignInButton.setColour (juce::TextButton::textColourOffId, Palette::white);

    setUpLabel (orLabel, "or use email", getSansFont (widgetFontSize, regular), Palette::textSecondary);
    setUpField (emailField, "Email");
    setUpField (passwordField, "Password");
    signInButton.setButtonText ("Sign in");
    setUpLabel (errorLabel, {}, getSansFont (widgetFontSize, regular), Palette::errorText);
    setUpLabel (waitingLabel, juce::String::fromUTF8 ("Waiting for your browser\xe2\x80\xa6"),
                getSansFont (widgetFontSize, regular), Palette::textSecondary);
    cancelButton.setButtonText ("Cancel");

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &subtitleLabel, &browserSignInButton,
                                                                 &orLabel, &emailField, &passwordField, &signInButton,
                                                                 &signupLink, &errorLabel })
        addAndMakeVisible (child);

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

    logo = juce::Drawable::createFromImageData (BinaryData::ORV_LogoBlanc_Horizontal_RVB_svg,
                                                (size_t) BinaryData::ORV_LogoBlanc_Horizontal_RVB_svgSize);
}

LoginComponent::~LoginComponent() = default;

void LoginComponent::setBusy (bool waitingForBrowser)
{
    for (auto* formPart : std::initializer_list<juce::Component*> { &browserSignInButton, &orLabel, &emailField,
                                                                    &passwordField, &signInButton, &signupLink })
        formPart->setVisible (! waitingForBrowser);

    waitingLabel.setVisible (waitingForBrowser);
    cancelButton.setVisible (waitingForBrowser);
}

void LoginComponent::setPasswordRequestRunning (bool running)
{
    // Both ways in wait for the answer, so two sign-ins can never both complete.
    signInButton.setEnabled (! running);
    browserSignInButton.setEnabled (! running);
}

void LoginComponent::signInWithPassword()
{
    errorLabel.setText ({}, juce::dontSendNotification);
    setPasswordRequestRunning (true);

    auth.login (emailField.getText(), passwordField.getText(),
                [safeThis = juce::Component::SafePointer<LoginComponent> (this)] (bool ok, const juce::String& error)
                {
                    if (safeThis == nullptr)
                        return;

                    safeThis->setPasswordRequestRunning (false);

                    if (ok)
                    {
                        if (safeThis->onSignedIn != nullptr)
                            safeThis->onSignedIn();
                    }
                    else
                    {
                        safeThis->errorLabel.setText (error, juce::dontSendNotification);
                    }
                });
}

void LoginComponent::signInWithBrowser()
{
    errorLabel.setText ({}, juce::dontSendNotification);
    setBusy (true);

    auth.beginBrowserSignIn ([safeThis = juce::Component::SafePointer<LoginComponent> (this)] (bool ok, const juce::String& error)
                             {
                                 if (safeThis == nullptr)
                                     return;

                                 safeThis->setBusy (false);

                                 if (ok)
                                 {
                                     if (safeThis->onSignedIn != nullptr)
                                         safeThis->onSignedIn();
                                 }
                                 else
                                 {
                                     safeThis->errorLabel.setText (error, juce::dontSendNotification);
                                 }
                             });
}

void LoginComponent::cancelBrowserSignIn()
{
    auth.cancelBrowserSignIn();
    setBusy (false);
}

void LoginComponent::openSignupPage()
{
    if (signupUrl.isEmpty())
        return;

    if (! qx::openInSystemBrowser (signupUrl))
        qx::logLine ("auth: sign-up page not opened (address refused or no browser)");
}

void LoginComponent::paint (juce::Graphics& g)
{
    if (logo != nullptr && logoBounds.getWidth() >= 1 && logoBounds.getHeight() >= 1)
        logo->drawWithin (g, logoBounds.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}

void LoginComponent::resized()
{
    constexpr int columnWidth = 360, logoHeight = 34;

    const auto top = juce::jmax ((getHeight() - 452) / 2, 24);
    RowAllotment rows { (getWidth() - columnWidth) / 2, columnWidth, top, juce::jmax (getHeight() - top, 0) };

    auto logoWidth = 102;
    if (logo != nullptr)
    {
        const auto content = logo->getDrawableBounds();
        if (content.getHeight() > 0.0f)
            logoWidth = juce::roundToInt (content.getWidth() * (float) logoHeight / content.getHeight());
    }

    const auto logoRow = rows.take (logoHeight);
    logoBounds = { rows.x + (columnWidth - logoWidth) / 2, top + (logoRow.getHeight() - logoHeight) / 2, logoWidth, logoHeight };

    rows.skip (26);
    titleLabel.setBounds (rows.take (28));
    rows.skip (6);
    subtitleLabel.setBounds (rows.take (44));
    rows.skip (18);
    browserSignInButton.setBounds (rows.take (40));
    rows.skip (12);
    const auto leftUnderBrowserRow = rows.left;
    orLabel.setBounds (rows.take (20));
    rows.skip (8);
    emailField.setBounds (rows.take (36));
    rows.skip (10);
    passwordField.setBounds (rows.take (36));
    rows.skip (14);
    signInButton.setBounds (rows.take (40));
    rows.skip (8);
    signupLink.setBounds (rows.take (22));
    rows.skip (6);
    errorLabel.setBounds (rows.take (36));

    waitingLabel.setBounds (browserSignInButton.getBounds());
    cancelButton.setBounds (rows.x + 110, orLabel.getY() + (juce::jmin (40, leftUnderBrowserRow) - 36) / 2, 140, 36);
}

#include "editor/EditorFixture.h"
#include "support/ForeignHostWindow.h"
#include "support/XTestPointer.h"

#if defined(__linux__)
 #include <X11/Xlib.h>
#endif

using namespace qx::test;

namespace
{
/** What the VST3 wrapper puts on the desktop inside the host's window: a component holding the editor. */
struct PluginContent final : juce::Component
{
    explicit PluginContent (juce::Component& e) : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
    }

    ~PluginContent() override { removeChildComponent (&editor); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    juce::Component& editor;
};

class EmbeddedEditorTest : public EditorFixture
{
public:
    EmbeddedEditorTest() { onboardingSeen = false; }
};
} // namespace

TEST_F (EmbeddedEditorTest, TypingInAForeignHostsWindowReachesTheSignInFields)
{
    ASSERT_TRUE (xtest::isAvailable());

    using Focus = ForeignHostWindow::Focus;

    struct Case
    {
        const char* name;
        bool tourShown;
        Focus host;
    };

    const Case cases[] = {
        { "tour dismissed, host lets the focus go", true, Focus::letsItGo },
        { "tour dismissed, host keeps the focus", true, Focus::keepsIt },
        { "tour already seen, host keeps the focus", false, Focus::keepsIt },
        { "tour dismissed, the window manager focuses the host on every click", true, Focus::movesToHostOnClick },
        { "tour already seen, the window manager focuses the host on every click", false, Focus::movesToHostOnClick },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qx::configFile().deleteFile();
        if (! c.tourShown)
            qx::saveOnboardingSeen();

        editor = std::make_unique<QuorvexEditor> (*processor);
        {
            PluginContent content (*editor);
            ForeignHostWindow host ({ 200, 100, content.getWidth(), content.getHeight() }, content, c.host);
            ASSERT_TRUE (host.isReady());
            host.takeFocus();

            if (c.tourShown)
            {
                ASSERT_TRUE (isVisibleInTree (ui().onboarding));
                host.click (*findButton (ui().onboarding, "Get started"));
                ASSERT_TRUE (runMessageLoopUntil ([&] { return ! ui().onboarding.isVisible(); }, 5000));
            }

            auto& email = ui().login.emailField;
            auto& password = ui().login.passwordField;
            // The last case's sign-out reaches the keyring first, then the window reads it.
            ASSERT_TRUE (runMessageLoopUntil ([&] { return isVisibleInTree (email); }, 10000));

            host.click (email);
            host.type (FakeHub::demoEmail);
            EXPECT_TRUE (runMessageLoopUntil ([&] { return email.getText() == FakeHub::demoEmail; }, 5000))
                << "the e-mail field reads \"" << email.getText() << "\"";
            EXPECT_TRUE (email.hasKeyboardFocus (true)); // and so shows its caret

            host.click (password);
            host.type (FakeHub::demoPassword);
            EXPECT_TRUE (runMessageLoopUntil ([&] { return password.getText() == FakeHub::demoPassword; }, 5000))
                << "the password field holds " << password.getText().length() << " characters";
            EXPECT_TRUE (password.hasKeyboardFocus (true));
            EXPECT_EQ (email.getText(), FakeHub::demoEmail);

            host.click (ui().login.signInButton);
            EXPECT_TRUE (runMessageLoopUntil ([&] { return ui().signedIn; }, 10000));
        }
        processor->auth.signOut(); // the next case starts signed out
        editor.reset();
        runMessageLoopFor (10);
    }
}

TEST_F (EmbeddedEditorTest, InAHostThatKeepsTheFocusKeysReachAGateButNotTheFieldItCovers)
{
    ASSERT_TRUE (xtest::isAvailable());
    qx::saveOnboardingSeen();
    editor = std::make_unique<QuorvexEditor> (*processor);
    {
        PluginContent content (*editor);
        ForeignHostWindow host ({ 200, 100, content.getWidth(), content.getHeight() }, content, ForeignHostWindow::Focus::keepsIt);
        ASSERT_TRUE (host.isReady());
        host.takeFocus();

        auto& email = ui().login.emailField;
        host.click (email);
        host.type ("a");
        ASSERT_TRUE (runMessageLoopUntil ([&] { return email.getText() == "a"; }, 5000));

        // A gate over the field: what is typed goes neither into the field nor through the gate.
        ui().termsGate.show();
        host.handleEvents();
        host.type ("bc");

        // The gate's own box, clicked, takes Space (and the keys before it have come and gone).
        auto* box = findChild<TermsGateComponent::CheckBox> (ui().termsGate);
        ASSERT_NE (box, nullptr);
        host.click (*box);
        ASSERT_TRUE (box->ticked);
        host.type (" ");
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! box->ticked; }, 5000));
        EXPECT_EQ (email.getText(), "a");
    }
    editor.reset();
}

#if defined(__linux__)
namespace
{
int hostXErrors = 0;

// As GTK's in a real host, where it ends the program; here it only counts.
int countHostXError (Display*, XErrorEvent*)
{
    ++hostXErrors;
    return 0;
}
} // namespace

TEST_F (EmbeddedEditorTest, AHostWindowDestroyedUnderTheEditorRaisesNoErrorInTheHost)
{
    qx::saveOnboardingSeen();
    hostXErrors = 0;
    const auto previousHandler = XSetErrorHandler (countHostXError);

    editor = std::make_unique<QuorvexEditor> (*processor);
    {
        PluginContent content (*editor);
        ForeignHostWindow host ({ 200, 100, content.getWidth(), content.getHeight() }, content, ForeignHostWindow::Focus::letsItGo);
        ASSERT_TRUE (host.isReady());

        // Gone before the plug-in hears of it: the framework's next questions about its window
        // (is it minimised, its removal) are answered with errors on its own connection.
        const auto plugInWindow = (Window) content.getPeer()->getNativeHandle();
        host.destroyWindow();
        [[maybe_unused]] const auto showing = editor->isShowing();
        content.removeFromDesktop();
        runMessageLoopFor (50);
        EXPECT_EQ (hostXErrors, 0);

        // The host's own mistakes still reach its handler.
        XWindowAttributes attributes {};
        XGetWindowAttributes (static_cast<Display*> (host.getDisplay()), plugInWindow, &attributes);
        EXPECT_EQ (hostXErrors, 1);
    }
    editor.reset();
    XSetErrorHandler (previousHandler);
}
#endif

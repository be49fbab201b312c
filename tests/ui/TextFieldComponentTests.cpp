#include <gtest/gtest.h>

#include "support/MessageLoop.h"
#include "support/UiHarness.h"
#include "ui/TextFieldComponent.h"

using namespace qx::test;

namespace
{
/** A field inside a card inside a window, as a screen holds one. */
struct FieldOnACard
{
    FieldOnACard()
    {
        field.onTextChange = [this] { ++changes; };
        field.onReturnKey = [this] { ++returns; card.setVisible (false); };
        card.addAndMakeVisible (field);
        window.root().addAndMakeVisible (card);
        card.setBounds (20, 20, 300, 80);
        field.setBounds (10, 20, 280, 32);
        window.pump();
    }

    size_t editorsInWindow() { return findChildren<juce::TextEditor> (window.root()).size(); }

    UiWindow window { 340, 120 };
    juce::Component card;
    TextFieldComponent field { [] (juce::TextEditor& e) { e.setTextToShowWhenEmpty ("Email", juce::Colours::grey); } };
    int changes = 0, returns = 0;
};
} // namespace

TEST (TextFieldComponent, HasAnEditorOnlyWhileItAndEveryParentAreShownAndKeepsItsText)
{
    FieldOnACard scene;
    ASSERT_NE (scene.field.getEditor(), nullptr);
    EXPECT_EQ (scene.field.getEditor()->getTextToShowWhenEmpty(), "Email") << "set up as it was asked";
    EXPECT_EQ (scene.field.getEditor()->getBounds(), scene.field.getLocalBounds());

    scene.window.focus (scene.field);
    ASSERT_TRUE (scene.field.getEditor()->hasKeyboardFocus (false)) << "the field's focus is its editor's";
    scene.window.type ("ab");
    EXPECT_EQ (scene.field.getText(), "ab");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return scene.changes == 2; }, 2000));

    // A parent hidden: the editor goes (the framework's editors listen to the whole desktop's
    // mouse), the text stays and can be changed meanwhile.
    scene.card.setVisible (false);
    scene.window.pump();
    EXPECT_EQ (scene.editorsInWindow(), 0u);
    EXPECT_EQ (scene.field.getText(), "ab");
    scene.field.setText ("cd", false);
    scene.field.setText ("ef");
    EXPECT_TRUE (runMessageLoopUntil ([&] { return scene.changes == 3; }, 2000)) << "told later, as the editor tells";
    EXPECT_EQ (scene.changes, 3);

    // Shown again: an editor at once, holding the text, ready for the focus.
    scene.card.setVisible (true);
    ASSERT_NE (scene.field.getEditor(), nullptr);
    EXPECT_EQ (scene.field.getEditor()->getText(), "ef");
    EXPECT_EQ (scene.field.getEditor()->getTextToShowWhenEmpty(), "Email");
    scene.window.focus (scene.field);
    EXPECT_TRUE (scene.field.hasKeyboardFocus (true));

    // Hidden itself, then shown before the editor has gone: the same editor stays.
    auto* const editor = scene.field.getEditor();
    scene.field.setVisible (false);
    scene.field.setVisible (true);
    scene.window.pump();
    EXPECT_EQ (scene.field.getEditor(), editor);
    EXPECT_EQ (scene.editorsInWindow(), 1u);
}

TEST (TextFieldComponent, AReturnThatHidesTheFieldEndsTheEditorOnlyOnceItsCallbackIsOver)
{
    FieldOnACard scene;
    scene.window.focus (scene.field);
    scene.window.type ("name");
    scene.window.key (juce::KeyPress::returnKey);

    EXPECT_TRUE (runMessageLoopUntil ([&] { return scene.returns == 1 && scene.editorsInWindow() == 0; }, 2000));
    EXPECT_EQ (scene.field.getText(), "name");
    EXPECT_FALSE (scene.field.hasKeyboardFocus (true));
}

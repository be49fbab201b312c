#include <gtest/gtest.h>

#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/FocusRingComponent.h"
#include "ui/KeyboardActivation.h"
#include "ui/Palette.h"

using namespace qx::test;

namespace
{
/** Two buttons and a text field on a window with the ring and Space activation, as the editor has them. */
struct Controls
{
    Controls()
    {
        for (auto* b : { &first, &second })
        {
            window.root().addAndMakeVisible (*b);
            b->onClick = [this, b] { ++clicks[b == &second ? 1 : 0]; };
        }
        window.root().addAndMakeVisible (field);
        first.setBounds (40, 40, 120, 40);
        second.setBounds (200, 40, 120, 40);
        field.setBounds (40, 120, 280, 32);
        window.pump();
    }

    /** Whether the ring's violet lies just outside a control's left edge, at its middle. */
    bool ringDrawnAround (const juce::Component& c)
    {
        const auto image = window.snapshot();
        const auto at = window.pointIn (c, { -3, c.getHeight() / 2 });
        return pixelNear (image, at.x, at.y, Palette::violet, 40);
    }

    UiWindow window { 400, 200 };
    FocusRingComponent ring { window.root() };
    KeyboardActivation activation { window.root() };
    juce::TextButton first { "First" }, second { "Second" };
    juce::TextEditor field;
    int clicks[2] {};
};
} // namespace

TEST (FocusRingComponent, ShowsWhereTheKeyboardFocusIsButNotOnAClickedButton)
{
    Controls controls;
    EXPECT_EQ (controls.ring.getRingedControl(), nullptr);

    controls.window.focus (controls.first);
    EXPECT_EQ (controls.ring.getRingedControl(), &controls.first);
    EXPECT_TRUE (controls.ringDrawnAround (controls.first));

    controls.window.key (juce::KeyPress::tabKey);
    ASSERT_TRUE (controls.second.hasKeyboardFocus (false));
    EXPECT_EQ (controls.ring.getRingedControl(), &controls.second);
    EXPECT_TRUE (controls.ringDrawnAround (controls.second));
    EXPECT_FALSE (controls.ringDrawnAround (controls.first));

    // A click shows its own press; a text field has its outline and caret.
    controls.window.click (controls.first);
    EXPECT_TRUE (controls.first.hasKeyboardFocus (false));
    EXPECT_EQ (controls.ring.getRingedControl(), nullptr);
    EXPECT_FALSE (controls.ringDrawnAround (controls.first));

    controls.window.focus (controls.field);
    EXPECT_EQ (controls.ring.getRingedControl(), nullptr);

    // Tab from the clicked button shows the ring again.
    controls.window.focus (controls.first);
    controls.window.key (juce::KeyPress::tabKey);
    EXPECT_EQ (controls.ring.getRingedControl(), &controls.second);
}

TEST (KeyboardActivation, SpaceAndReturnPressTheFocusedButton)
{
    Controls controls;

    for (const auto key : { juce::KeyPress::spaceKey, juce::KeyPress::returnKey })
    {
        controls.window.focus (controls.second);
        EXPECT_TRUE (controls.window.key (key));
    }
    EXPECT_EQ (controls.clicks[0], 0);
    EXPECT_EQ (controls.clicks[1], 2);

    // A disabled button, or Space with a modifier, is left to the host.
    controls.window.focus (controls.first);
    EXPECT_FALSE (controls.window.key (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier));
    controls.first.setEnabled (false);
    EXPECT_FALSE (controls.window.key (juce::KeyPress::spaceKey));
    EXPECT_EQ (controls.clicks[0], 0);
}

/*
 * Calls the LookAndFeel's drawing methods on offscreen canvases and compares chosen pixels with
 * colours worked out from the palette, since much of the look is translucent and depends on what
 * lies beneath. Buttons go through drawButton, with their state described by a ButtonCase, and
 * over gives the expected blend. Shapes are inset by half a pixel, so an edge row is half covered
 * by the fill before the 1-px outline goes on top. The keyboard focus tests need a real window,
 * and skip themselves when there is no display.
 */
#include <gtest/gtest.h>

#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "support/Windows.h"
#include "ui/OrvLookAndFeel.h"
#include "ui/Palette.h"

using qx::test::pixelNear;

namespace
{
// Buttons are drawn 10 px in from the canvas edge so that the drop shadow has room.
constexpr int margin = 10;

// The tests fill this by position and leave out trailing fields, so a new field belongs at the end
// with a default. Highlighted and down are passed to the drawing call, while the rest configures
// the button.
struct ButtonCase
{
    const char* name;
    juce::Colour buttonColour;
    bool toggleable = false, toggledOn = false, subChoice = false, highlighted = false, down = false;
    int height = 40;
};

// Draws only the background, without the label, so a test can read the middle of the button and
// get the fill. The button needs no LookAndFeel of its own because laf is called directly.
juce::Image drawButton (OrvLookAndFeel& laf, const ButtonCase& c)
{
    juce::TextButton button ("Go");
    button.setSize (120, c.height);
    button.setColour (juce::TextButton::buttonColourId, c.buttonColour);
    button.setClickingTogglesState (c.toggleable);
    button.setToggleState (c.toggledOn, juce::dontSendNotification);
    if (c.subChoice)
        button.getProperties().set ("orvSubChoice", true);

    // The canvas starts in the window's background colour, so translucent fills and shadows blend
    // as they would in the editor. Button pixel (x, y) is then at (margin + x, margin + y) in the
    // image.
    auto image = qx::test::makeCanvas (120 + 2 * margin, c.height + 2 * margin, Palette::background);
    juce::Graphics g (image);
    g.setOrigin (margin, margin);
    laf.drawButtonBackground (g, button, c.buttonColour, c.highlighted, c.down);
    return image;
}

// Gives the colour seen when top, with its alpha, is painted on base.
juce::Colour over (juce::Colour base, juce::Colour top) { return base.overlaidWith (top); }
} // namespace

// Other drawing code asks for these ids by name, so a wrong entry would show up in widgets that
// have no drawing method of their own here.
TEST (OrvLookAndFeel, SetsThePaletteColoursOfTheFrameworkWidgets)
{
    OrvLookAndFeel laf;
    const struct
    {
        int id;
        juce::Colour colour;
    } cases[] = {
        { juce::ResizableWindow::backgroundColourId, Palette::background },
        { juce::ComboBox::backgroundColourId, Palette::surface },
        { juce::ComboBox::outlineColourId, Palette::border },
        { juce::ComboBox::textColourId, Palette::textPrimary },
        { juce::ComboBox::arrowColourId, Palette::textDim },
        { juce::PopupMenu::backgroundColourId, juce::Colour (0xfa191b2b) },
        { juce::PopupMenu::textColourId, Palette::textPrimary },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x298187c4) },
        { juce::PopupMenu::highlightedTextColourId, Palette::textPrimary },
        { juce::TextButton::buttonColourId, Palette::surface },
        { juce::TextButton::buttonOnColourId, Palette::buttonFill },
        { juce::TextButton::textColourOffId, Palette::textSecondary },
        { juce::TextButton::textColourOnId, Palette::white },
        { juce::TextEditor::backgroundColourId, Palette::surface },
        { juce::TextEditor::outlineColourId, Palette::border },
        { juce::TextEditor::focusedOutlineColourId, Palette::accent },
        { juce::TextEditor::textColourId, Palette::textPrimary },
        { juce::CaretComponent::caretColourId, Palette::textPrimary },
        { juce::Label::textColourId, Palette::textPrimary },
        { juce::ScrollBar::thumbColourId, Palette::scrollThumb },
    };

    for (const auto& c : cases)
        EXPECT_EQ (laf.findColour (c.id), c.colour) << "colour id 0x" << juce::String::toHexString (c.id);
}

TEST (OrvLookAndFeel, SurfaceButtonThatIsOffIsFlat)
{
    OrvLookAndFeel laf;
    // The fills are white at alpha 8, 15 and 20 of 255, so the button gets only slightly lighter
    // as it is hovered and pressed. The outline changes once, on hover, and keeps that colour when
    // pressed.
    const struct
    {
        ButtonCase button;
        juce::Colour fill, outline;
    } cases[] = {
        { { "at rest", Palette::surface }, juce::Colour (0x08ffffff), Palette::outlineStrong },
        { { "hovered", Palette::surface, false, false, false, true }, juce::Colour (0x0fffffff), Palette::accentSoft },
        { { "pressed", Palette::surface, false, false, false, true, true }, juce::Colour (0x14ffffff), Palette::accentSoft },
    };

    for (const auto& c : cases)
    {
        const auto image = drawButton (laf, c.button);
        const auto fill = over (Palette::background, c.fill);

        EXPECT_TRUE (pixelNear (image, margin + 60, margin + 20, fill)) << c.button.name;
        // The outline's row: half covered by the fill, then the whole 1-px stroke over it.
        EXPECT_TRUE (pixelNear (image, margin + 60, margin, over (over (Palette::background, c.fill.withMultipliedAlpha (0.5f)), c.outline), 3)) << c.button.name;
        // Flat buttons have no shadow.
        EXPECT_TRUE (pixelNear (image, margin + 60, margin + 43, Palette::background)) << c.button.name;
    }
}

// Shows that the button's own colour matters only when it is the surface colour and the button is
// off. Red is used because it would be plain to see if it leaked into the gradient.
TEST (OrvLookAndFeel, OtherButtonsAreFilledWithTheGradientWhateverTheirColour)
{
    OrvLookAndFeel laf;
    const auto top = Palette::buttonFillTop, bottom = Palette::buttonFill;
    const struct
    {
        ButtonCase button;
        float brighter;
    } cases[] = {
        { { "surface toggled on", Palette::surface, true, true }, 0.0f },
        { { "red", juce::Colours::red }, 0.0f },
        { { "on colour", Palette::buttonFill }, 0.0f },
        { { "hovered", juce::Colours::red, false, false, false, true }, 0.08f },
        { { "pressed", juce::Colours::red, false, false, false, true, true }, 0.15f },
    };

    for (const auto& c : cases)
    {
        const auto image = drawButton (laf, c.button);
        // An amount of 0 leaves a colour unchanged, so the same formula serves the buttons at
        // rest. Hover and press brighten both ends, not just one.
        const auto t = top.brighter (c.brighter), b = bottom.brighter (c.brighter);

        // The gradient runs from y 0.5 to y 39.5; pixel centres sit half a pixel lower.
        const auto at = [&] (float y) { return t.interpolatedWith (b, (y + 0.5f - 0.5f) / 39.0f); };
        // Rows 2 and 37 are close to the ends but clear of the edge rows, where antialiasing would
        // upset the comparison. Row 20 gives 20 / 39, just past the middle of the gradient.
        EXPECT_TRUE (pixelNear (image, margin + 60, margin + 2, at (2.0f))) << c.button.name;
        EXPECT_TRUE (pixelNear (image, margin + 60, margin + 20, at (20.0f))) << c.button.name;
        EXPECT_TRUE (pixelNear (image, margin + 60, margin + 37, at (37.0f))) << c.button.name;
    }
}

TEST (OrvLookAndFeel, FilledButtonsCastAShadowUnlessToggleable)
{
    OrvLookAndFeel laf;
    // A 40 px button ends at row 39, so row 42 is the third one below it, where only a shadow can
    // change the background.
    const auto belowButton = [] (const juce::Image& image) { return image.getPixelAt (margin + 60, margin + 42); };

    const auto plain = drawButton (laf, { "plain", Palette::buttonFill });
    const auto toggleable = drawButton (laf, { "toggleable", Palette::buttonFill, true });
    // This one is on without being toggleable, which shows that the shadow depends on whether a
    // click toggles the button and not on its toggle state.
    const auto toggledOn = drawButton (laf, { "surface toggled on", Palette::surface, false, true });

    EXPECT_FALSE (pixelNear (plain, margin + 60, margin + 42, Palette::background, 4));
    // More blue than the background means the shadow is a coloured glow; a black one would lower
    // the value.
    EXPECT_GT (belowButton (plain).getBlue(), Palette::background.getBlue());
    EXPECT_TRUE (pixelNear (toggleable, margin + 60, margin + 42, Palette::background));
    EXPECT_FALSE (pixelNear (toggledOn, margin + 60, margin + 42, Palette::background, 4));
}

// Each radius is pinned by a pixel just inside the arc and one just outside. For radius 12 the
// arc's centre is (12.5, 12.5): pixel (5, 5) has its centre 7 px away on each axis, 9.9 in all, so
// it is filled, while (2, 2) is 14.1 away and clear. With radius 19.5 the centre is (20, 20), and
// the same pixel (5, 5) is 20.5 away, so it falls outside.
TEST (OrvLookAndFeel, CornerRadiusFollowsTheKindOfButton)
{
    OrvLookAndFeel laf;

    // Pixels that lie inside a corner of one radius and outside a corner of another.
    const struct
    {
        ButtonCase button;
        int x, y;
        bool filled;
    } cases[] = {
        { { "40 px high: radius 12", juce::Colours::red }, 5, 5, true },
        { { "40 px high: radius 12", juce::Colours::red }, 2, 2, false },
        { { "toggleable: radius 19.5", juce::Colours::red, true }, 5, 5, false },
        { { "toggleable: radius 19.5", juce::Colours::red, true }, 8, 8, true },
        { { "sub-choice: radius 8", juce::Colours::red, false, false, true }, 3, 3, true },
        { { "sub-choice: radius 8", juce::Colours::red, false, false, true }, 1, 1, false },
        { { "20 px high: half the height", juce::Colours::red, false, false, false, false, false, 20 }, 2, 2, false },
        { { "20 px high: half the height", juce::Colours::red, false, false, false, false, false, 20 }, 4, 4, true },
    };

    for (const auto& c : cases)
    {
        const auto image = drawButton (laf, c.button);
        // The background is dark and the gradient bright, so brightness alone tells them apart
        // without working out the exact colour at each point.
        const auto isFilled = image.getPixelAt (margin + c.x, margin + c.y).getBrightness() > 0.35f;
        EXPECT_EQ (isFilled, c.filled) << c.button.name << " at (" << c.x << ", " << c.y << ")";
    }
}

TEST (OrvLookAndFeel, SubChoiceButtonIsOutlinedInAccent)
{
    OrvLookAndFeel laf;
    const auto image = drawButton (laf, { "sub-choice", juce::Colours::red, false, false, true });
    // The top row: the gradient's half-covered edge under the 1-px accent stroke at alpha 153.
    const auto edge = over (over (Palette::background, Palette::buttonFillTop.withMultipliedAlpha (0.5f)), Palette::accent.withAlpha ((juce::uint8) 153));
    EXPECT_TRUE (pixelNear (image, margin + 60, margin, edge, 4));
}

TEST (OrvLookAndFeel, ButtonFontsFollowTheButtonsRole)
{
    OrvLookAndFeel laf;
    juce::TextButton plain, footer, subChoice;
    footer.getProperties().set ("orvFooter", true);
    subChoice.getProperties().set ("orvSubChoice", true);
    // Carries both roles on purpose: the 13 px height expected below shows that sub-choice wins
    // over footer, which would give 14.
    subChoice.getProperties().set ("orvFooter", true);

    const auto plainFont = laf.getTextButtonFont (plain, 40);
    const auto footerFont = laf.getTextButtonFont (footer, 40);
    const auto subChoiceFont = laf.getTextButtonFont (subChoice, 40);

    EXPECT_EQ (plainFont.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (plainFont.getHeight(), 12.0f);
    EXPECT_EQ (footerFont.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (footerFont.getHeight(), 14.0f);
    EXPECT_EQ (subChoiceFont.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (subChoiceFont.getHeight(), 13.0f);

    juce::ComboBox box;
    EXPECT_EQ (laf.getComboBoxFont (box).getTypefaceName(), "Space Grotesk");
    EXPECT_FLOAT_EQ (laf.getComboBoxFont (box).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_EQ (laf.getPopupMenuFont().getTypefaceStyle(), "Regular");
}

TEST (OrvLookAndFeel, PopupMenuIsAnOpaquePanelWithAnOutline)
{
    OrvLookAndFeel laf;
    // The canvas is left clear, so the centre shows whether the panel is opaque by itself and the
    // corner whether it is rounded.
    auto image = qx::test::makeCanvas (200, 120);
    {
        juce::Graphics g (image);
        laf.drawPopupMenuBackground (g, 200, 120);
    }

    EXPECT_TRUE (pixelNear (image, 100, 60, Palette::panel, 0));
    // With nothing beneath it, the half-covered edge row is the panel colour at half alpha under
    // the outline.
    EXPECT_TRUE (pixelNear (image, 100, 0, over (Palette::panel.withMultipliedAlpha (0.5f), Palette::outlineStrong), 3));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corners stay clear";
}

TEST (OrvLookAndFeel, ComboBoxIsAGradientWithAnArrow)
{
    OrvLookAndFeel laf;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setSize (160, 32);

    auto image = qx::test::makeCanvas (160, 32, Palette::background);
    {
        juce::Graphics g (image);
        laf.drawComboBox (g, 160, 32, false, 0, 0, 160, 32, box);
    }

    // The inset box is 31 px high, so row y lies y / 31 of the way down the gradient. Column 60 is
    // clear of both the rounded corners and the arrow.
    const auto at = [] (float y) { return Palette::surfaceHover.interpolatedWith (Palette::surface, y / 31.0f); };
    EXPECT_TRUE (pixelNear (image, 60, 3, at (3.0f)));
    EXPECT_TRUE (pixelNear (image, 60, 28, at (28.0f)));
    EXPECT_TRUE (pixelNear (image, 60, 31, over (over (Palette::background, Palette::surface.withMultipliedAlpha (0.5f)), Palette::border), 3));

    // The chevron's tip, at (width - 16, height / 2 + 2.5), is in the arrow colour.
    const auto tip = image.getPixelAt (144, 18);
    // The point works out as (144, 18.5), so it falls in pixel row 18. Antialiasing covers that
    // pixel only partly, hence the loose bounds on brightness and blue.
    EXPECT_GT (tip.getBrightness(), 0.45f);
    EXPECT_NEAR (tip.getBlue(), Palette::textDim.getBlue(), 60);

    // A colour set on the component takes precedence over the LookAndFeel's, and the drawing has
    // to respect that. This second drawing also passes true for the pressed state, so it covers
    // both changes at once.
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);
    auto red = qx::test::makeCanvas (160, 32, Palette::background);
    {
        juce::Graphics g (red);
        laf.drawComboBox (g, 160, 32, true, 0, 0, 160, 32, box);
    }
    EXPECT_GT (red.getPixelAt (144, 18).getRed(), 150) << "the box's own arrow colour is used";
    EXPECT_TRUE (pixelNear (red, 60, 0, over (over (Palette::background, Palette::surfaceHover.withMultipliedAlpha (0.5f)), Palette::accentSoft), 3))
        << "a pressed box is outlined in accentSoft";

    box.setLookAndFeel (nullptr);
}

TEST (OrvLookAndFeel, ComboBoxWithNoWidthDrawsNothingOutsideItself)
{
    OrvLookAndFeel laf;
    juce::ComboBox box;

    auto image = qx::test::makeCanvas (40, 30);
    {
        juce::Graphics g (image);
        // A layout can squeeze a box to nothing, and the arrow's x, taken from the width less 16,
        // would then be negative.
        laf.drawComboBox (g, 0, 30, false, 0, 0, 0, 30, box);
    }

    // W' = 0: at most the 1-px outline on the first column, nothing to its right.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 1; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "(" << x << ", " << y << ")";
}

// The outline depends on real keyboard focus, which a component can hold only inside a window on
// the desktop, so this test opens one.
TEST (OrvLookAndFeel, TextFieldIsOutlinedInAccentOnlyWhileFocused)
{
    if (! qx::test::hasDisplay())
        GTEST_SKIP() << "needs a display (the test run gives one)";

    qx::test::tolerateBareXDisplay();

    OrvLookAndFeel laf;
    juce::Component window;
    juce::TextEditor editor;
    // Set on the parent; the editor finds its colours through it, as a component without a
    // LookAndFeel uses its parent's.
    window.setLookAndFeel (&laf);
    window.setBounds (100, 100, 240, 80);
    window.addAndMakeVisible (editor);
    editor.setBounds (20, 20, 200, 36);
    window.addToDesktop (0);
    window.setVisible (true);

    // Redraws the outline on a fresh canvas at each call, so the result reflects the focus at that
    // moment and not an earlier picture.
    const auto outlineRow = [&]
    {
        auto image = qx::test::makeCanvas (200, 36, Palette::background);
        juce::Graphics g (image);
        laf.drawTextEditorOutline (g, 200, 36, editor);
        return image;
    };

    EXPECT_TRUE (pixelNear (outlineRow(), 100, 0, over (Palette::background, Palette::border)));

    editor.grabKeyboardFocus();
    // The window system grants focus through messages, so the loop has to run before the outline
    // is read. The 5 s limit makes a refused focus fail the test rather than hang it.
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return editor.hasKeyboardFocus (true); }, 5000));
    EXPECT_TRUE (pixelNear (outlineRow(), 100, 0, Palette::accent));

    editor.giveAwayKeyboardFocus();
    // No message loop runs in between: the outline must go back as soon as the focus is given
    // away.
    EXPECT_TRUE (pixelNear (outlineRow(), 100, 0, over (Palette::background, Palette::border)));

    window.removeFromDesktop();
    window.setLookAndFeel (nullptr);
}

TEST (OrvLookAndFeel, TextFieldBackgroundIsItsOwnColourRounded)
{
    OrvLookAndFeel laf;
    juce::TextEditor editor;
    // The background colour is looked up through the editor. Without this line it would come from
    // the framework's default LookAndFeel and not from the palette.
    editor.setLookAndFeel (&laf);

    auto image = qx::test::makeCanvas (200, 36);
    {
        juce::Graphics g (image);
        laf.fillTextEditorBackground (g, 200, 36, editor);
    }

    // The middle must match exactly, and the pixel near the corner must stay clear, which a square
    // fill would cover.
    EXPECT_TRUE (pixelNear (image, 100, 18, Palette::surface, 0));
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    editor.setLookAndFeel (nullptr);
}

// Moves the focus from one field to the other and then to a button, checking each time that the
// caret left behind stops. A blinking caret repaints on a timer, so idle fields must not keep one
// running.
TEST (OrvLookAndFeel, AFieldsCaretBlinksOnlyWhileTheFieldHasTheFocus)
{
    if (! qx::test::hasDisplay())
        GTEST_SKIP() << "no X display";

    OrvLookAndFeel laf;
    juce::Component content;
    // Set before the fields are added, so that the carets they create come from this LookAndFeel.
    content.setLookAndFeel (&laf);
    juce::TextEditor first, second;
    juce::TextButton other ("Other");
    // The list's type is spelled out because the pointers are of different classes, from which the
    // compiler could not deduce a common one.
    for (auto* c : std::initializer_list<juce::Component*> { &first, &second, &other })
        content.addAndMakeVisible (c);
    first.setBounds (10, 10, 200, 28);
    second.setBounds (10, 50, 200, 28);
    other.setBounds (10, 90, 100, 28);
    first.setText ("one");
    second.setText ("two");

    // Declared after the content and the LookAndFeel, so it is destroyed before them.
    qx::test::UiWindow window (content, 240, 130);
    // Looks the caret up afresh at each call, so no pointer is kept to one that its field might
    // replace.
    const auto caretOf = [] (juce::TextEditor& field) { return qx::test::findChild<OrvLookAndFeel::FieldCaret> (field); };
    ASSERT_NE (caretOf (first), nullptr);
    ASSERT_NE (caretOf (second), nullptr);

    // Laid out and never focused: the framework's caret would be running its timer already.
    EXPECT_FALSE (caretOf (first)->isBlinking());
    EXPECT_FALSE (caretOf (second)->isBlinking());

    window.focus (first);
    EXPECT_TRUE (caretOf (first)->isBlinking());
    EXPECT_FALSE (caretOf (second)->isBlinking());
    // Waiting for the caret to go and then to come back proves a whole blink. The flag from
    // isBlinking alone would not show that the caret's visibility really changes.
    EXPECT_TRUE (qx::test::runMessageLoopUntil ([&] { return ! caretOf (first)->isVisible(); }, 5000));
    EXPECT_TRUE (qx::test::runMessageLoopUntil ([&] { return caretOf (first)->isVisible(); }, 5000)) << "it blinks";

    window.focus (second);
    EXPECT_FALSE (caretOf (first)->isBlinking());
    // Stopping the blink is not enough: a caret stopped while lit would stay drawn in a field that
    // no longer takes the typing.
    EXPECT_FALSE (caretOf (first)->isVisible());
    EXPECT_TRUE (caretOf (second)->isBlinking());

    // The button has no caret, so this shows that losing the focus is what stops the blinking,
    // without another field taking over.
    window.focus (other);
    EXPECT_FALSE (caretOf (second)->isBlinking());
    EXPECT_FALSE (caretOf (second)->isVisible());

    content.setLookAndFeel (nullptr);
}

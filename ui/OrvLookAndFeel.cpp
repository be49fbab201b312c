/*
 * Sets the default widget colours in the constructor and paints buttons, text fields, menus and
 * combo boxes from them. The drawing methods mostly look colours up through the widget, so a
 * colour set on a single widget still wins. Buttons are further steered by the properties
 * orvSubChoice and orvFooter, by their toggle state and by their button colour. The caret class
 * runs its own timer, started and stopped by the focus of its field.
 */
#include "ui/OrvLookAndFeel.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"

namespace
{
// Every shape sits half a pixel in, so that 1-px outlines fall on whole pixels.
juce::Rectangle<float> drawingArea (int width, int height)
{
    // For 100 × 30 this gives 99 × 29 from 0.5, so an outline one pixel wide covers 0 to 1 on the
    // left and 99 to 100 on the right. The lower limit of 0 keeps an empty widget from getting a
    // negative size.
    return { 0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0) };
}

// Members of a radio group count even when they were never made toggleable themselves.
bool isToggleable (const juce::Button& button)
{
    return button.isToggleable() || button.getRadioGroupId() != 0;
}
} // namespace

void drawSelectableCell (juce::Graphics& g, juce::Rectangle<float> area, bool selected, bool hovered)
{
    if (selected)
    {
        g.setColour (Palette::selectionFill);
        g.fillRoundedRectangle (area, 9.0f);
        g.setColour (Palette::selectionBorder);
        g.drawRoundedRectangle (area, 9.0f, 1.0f);
    }
    else if (hovered)
    {
        g.setColour (Palette::hairlineFaint);
        g.fillRoundedRectangle (area, 9.0f);
    }
}

OrvLookAndFeel::OrvLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::ComboBox::backgroundColourId, Palette::surface);
    setColour (juce::ComboBox::outlineColourId, Palette::border);
    setColour (juce::ComboBox::textColourId, Palette::textPrimary);
    setColour (juce::ComboBox::arrowColourId, Palette::textDim);
    // An alpha below 255 makes the framework's menu window non-opaque where the desktop allows it;
    // the corners outside the rounded panel of drawPopupMenuBackground depend on that.
    setColour (juce::PopupMenu::backgroundColourId, Palette::panel.withAlpha ((juce::uint8) 250));
    setColour (juce::PopupMenu::textColourId, Palette::textPrimary);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::accent.withAlpha ((juce::uint8) 41));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::textPrimary);
    // drawButtonBackground compares a button's colour with this same palette entry to choose the
    // flat style. Giving a button another colour turns it into a filled one, so both places must
    // change together.
    setColour (juce::TextButton::buttonColourId, Palette::surface);
    setColour (juce::TextButton::buttonOnColourId, Palette::buttonFill);
    setColour (juce::TextButton::textColourOffId, Palette::textSecondary);
    setColour (juce::TextButton::textColourOnId, Palette::white);
    setColour (juce::TextEditor::backgroundColourId, Palette::surface);
    setColour (juce::TextEditor::outlineColourId, Palette::border);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent);
    setColour (juce::TextEditor::textColourId, Palette::textPrimary);
    setColour (juce::CaretComponent::caretColourId, Palette::textPrimary);
    setColour (juce::Label::textColourId, Palette::textPrimary);
    setColour (juce::ScrollBar::thumbColourId, Palette::scrollThumb);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::panel);
    setColour (juce::TooltipWindow::textColourId, Palette::textPrimary);
    setColour (juce::TooltipWindow::outlineColourId, Palette::outlineStrong);
}

// The background colour passed in is ignored; the style comes from the button itself. The flat
// style returns early, and the rest paints the filled style for buttons that are on or have their
// own colour.
void OrvLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    const auto area = drawingArea (button.getWidth(), button.getHeight());
    const auto subChoice = button.getProperties().contains ("orvSubChoice");
    const auto toggleable = isToggleable (button);

    // Toggles are pills, sub-choices have radius 8, and other buttons are capped at 12. At a
    // height of 30 the area is 29 high, giving 14.5 for a toggle and 12 for a plain button; at a
    // height of 20 both get 9.5.
    auto radius = area.getHeight() / 2.0f;
    if (subChoice)
        radius = 8.0f;
    else if (! toggleable)
        radius = juce::jmin (radius, 12.0f);

    // A surface-coloured button that is off is the flat secondary style.
    if (! button.getToggleState() && button.findColour (juce::TextButton::buttonColourId) == Palette::surface)
    {
        g.setColour (Palette::white.withAlpha ((juce::uint8) (down ? 20 : (highlighted ? 15 : 8))));
        g.fillRoundedRectangle (area, radius);
        g.setColour (highlighted || down ? Palette::accentSoft : Palette::outlineStrong);
        g.drawRoundedRectangle (area, radius, 1.0f);
        return;
    }

    juce::Path shape;
    shape.addRoundedRectangle (area, radius);

    // Has to come before the fill, which covers the part of the shadow under the button.
    if (! toggleable)
        juce::DropShadow (Palette::buttonShadow, 10, { 0, 3 }).drawForPath (g, shape);

    auto top = Palette::buttonFillTop, bottom = Palette::buttonFill;
    if (down || highlighted)
    {
        const auto amount = down ? 0.15f : 0.08f;
        top = top.brighter (amount);
        bottom = bottom.brighter (amount);
    }

    g.setGradientFill (juce::ColourGradient::vertical (top, 0.5f, bottom, area.getBottom()));
    g.fillPath (shape);

    if (subChoice)
    {
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 153));
        g.drawRoundedRectangle (area, radius, 1.0f);
    }
}

juce::Font OrvLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    if (button.getProperties().contains ("orvSubChoice"))
        return getSansFont (13.0f, semiBold);

    if (button.getProperties().contains ("orvFooter"))
        return getSansFont (14.0f, semiBold);

    return getSansFont (12.0f, regular);
}

void OrvLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (drawingArea (width, height), 10.0f);
}

void OrvLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (editor.hasKeyboardFocus (true) ? juce::TextEditor::focusedOutlineColourId
                                                                   : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (drawingArea (width, height), 10.0f, 1.0f);
}

// Ownership of the new caret passes to the caller.
juce::CaretComponent* OrvLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    return new FieldCaret (keyFocusOwner);
}

//==============================================================================
OrvLookAndFeel::FieldCaret::FieldCaret (juce::Component* field) : juce::CaretComponent (field), owner (field)
{
    // Must be set before the timer can start, since Blink calls onTick without checking it.
    // Capturing this is sound because the timer is a member and ends with the caret.
    blink.onTick = [this] { tick(); };
}

void OrvLookAndFeel::FieldCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    // The field places its caret again as it gains and as it loses the focus.
    if (focused())
        blink.startTimer (blinkIntervalMs);
    else
        blink.stopTimer();

    // Shown at once rather than at the next tick, and the timer has just been restarted, so the
    // caret stays solid while it keeps moving.
    setVisible (shown());
    setBounds (characterArea.withWidth (2));
}

// A caret without a field counts as focused and keeps blinking.
bool OrvLookAndFeel::FieldCaret::focused() const
{
    return owner == nullptr || owner->hasKeyboardFocus (false);
}

// Behind a modal component the caret is hidden, but the timer runs on, so blinking resumes by
// itself once the modal one is gone.
bool OrvLookAndFeel::FieldCaret::shown() const
{
    return focused() && (owner == nullptr || ! owner->isCurrentlyBlockedByAnotherModalComponent());
}

// Also catches a focus loss that did not place the caret again: the next tick stops the timer and
// hides it.
void OrvLookAndFeel::FieldCaret::tick()
{
    if (! focused())
        blink.stopTimer();

    // Flips the visibility while the caret may show, 380 ms on and 380 ms off, and otherwise
    // forces it hidden.
    setVisible (shown() && ! isVisible());
}

void OrvLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto area = drawingArea (width, height);
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (Palette::outlineStrong);
    g.drawRoundedRectangle (area, 10.0f, 1.0f);
}

juce::Font OrvLookAndFeel::getPopupMenuFont()
{
    return getSansFont (14.0f, regular);
}

// The button rectangle passed in is ignored; the arrow is placed from the right edge. In a box of
// 120 × 32 it runs from (100, 14) down to (104, 18.5) and up to (108, 14).
void OrvLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int, juce::ComboBox& box)
{
    const auto area = drawingArea (width, height);

    g.setGradientFill (juce::ColourGradient::vertical (Palette::surfaceHover, 0.5f, box.findColour (juce::ComboBox::backgroundColourId), area.getBottom()));
    g.fillRoundedRectangle (area, 10.0f);

    g.setColour (isButtonDown || box.hasKeyboardFocus (true) ? Palette::accentSoft : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (area, 10.0f, 1.0f);

    const auto w = (float) width, h = (float) height;
    juce::Path arrow;
    arrow.startNewSubPath (w - 20.0f, h / 2.0f - 2.0f);
    arrow.lineTo (w - 16.0f, h / 2.0f + 2.5f);
    arrow.lineTo (w - 12.0f, h / 2.0f - 2.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (arrow, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font OrvLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return getSansFont (14.0f, regular);
}

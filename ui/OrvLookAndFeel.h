#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A tab or mode cell: the selection fill and outline when selected, else the faint fill while the
    pointer is over it; corner radius 9. */
void drawSelectableCell (juce::Graphics& g, juce::Rectangle<float> area, bool selected, bool hovered);

/** The one look of the window: draws the framework's own widgets (text buttons, text fields,
    pop-up menus, combo boxes, labels, scroll bars) with the palette and the brand fonts. The
    editor window owns one and installs it on itself; its children inherit it. */
class OrvLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OrvLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvLookAndFeel)
};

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

    /** A text field's caret, blinking as the framework's does but only while its field has the
        keyboard focus: the framework's runs its blink timer, showing nothing, for every field
        ever laid out, on every screen, focused or not. */
    class FieldCaret final : public juce::CaretComponent
    {
    public:
        explicit FieldCaret (juce::Component* field);

        void setCaretPosition (const juce::Rectangle<int>& characterArea) override;
        bool isBlinking() const { return blink.isTimerRunning(); }

    private:
        struct Blink final : juce::Timer
        {
            std::function<void()> onTick;
            void timerCallback() override { onTick(); }
        };

        bool focused() const;
        bool shown() const;
        void tick();

        static constexpr int blinkIntervalMs = 380; // the framework's pace

        juce::Component* const owner;
        Blink blink;
    };

    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvLookAndFeel)
};

#pragma once

#include "core/ConversionOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The row of three tabs above the input area that chooses where the audio comes from: a file,
    a capture of the host track, or a YouTube link. Owned by the editor, which copies the chosen
    mode into the options. */
class InputModeRowComponent : public juce::Component
{
public:
    InputModeRowComponent();
    ~InputModeRowComponent() override;

    /** Called after a tab click changed selectedMode (never for the owner's own writes). */
    std::function<void()> onModeChanged;

    /** The chosen source; the owner may write it (then repaint, or use setSelectedMode). */
    qx::InputMode selectedMode = qx::drop;

    /** Writes selectedMode and repaints, without calling onModeChanged. */
    void setSelectedMode (qx::InputMode mode);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One tab: its text is its label. */
    class Tab : public juce::Button
    {
    public:
        Tab (InputModeRowComponent& owner, qx::InputMode mode, const juce::String& label, float iconSize, float iconStroke, juce::String iconSvg);

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        InputModeRowComponent& owner;
        const qx::InputMode mode;

    private:
        const float iconSize, iconStroke;
        const juce::String iconSvg;
        const float labelWidth;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tab)
    };

    Tab& getTab (qx::InputMode mode) { return *tabs[(size_t) mode]; }

private:
    void tabClicked (qx::InputMode mode);

    std::array<std::unique_ptr<Tab>, 3> tabs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputModeRowComponent)
};

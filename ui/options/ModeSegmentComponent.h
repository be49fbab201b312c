#pragma once

#include "core/ConversionOptions.h"
#include "ui/options/ConfigPanelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** What the audio contains (solo, extraction, arrangement): a compact segmented control, or in
    the wizard's mode step three stacked cards naming the chosen instrument. The configuration
    panel owns it, hides the cells the instrument does not allow and tells it the instrument. */
class ConfigPanelComponent::ModeSegmentComponent : public juce::Component
{
public:
    ModeSegmentComponent();
    ~ModeSegmentComponent() override;

    /** Called when the user picks another mode. */
    std::function<void()> onChange;

    qx::Mode getSelectedMode() const { return selectedMode; }

    /** Selects a mode without calling onChange. */
    void setSelectedMode (qx::Mode mode);

    /** The card form (true) or the compact control; relays out and repaints when it changes. */
    void setDetailed (bool shouldBeDetailed);
    bool isDetailed() const { return detailed; }

    /** The chosen instrument's display name and app id; returns whether either changed (and
        then repaints). */
    bool setInstrument (const juce::String& displayName, const juce::String& appId);

    /** Shows or hides the cell of a mode; the owner lays the segment out again afterwards. */
    void setModeVisible (qx::Mode mode, bool shouldBeVisible);

    /** The cell of a mode (for the owner's layout checks and for tests). */
    juce::Button& getCell (qx::Mode mode);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The first-person line and the description of a mode for an instrument name. */
    static juce::String modeSubtitle (qx::Mode mode, const juce::String& instrumentName);
    static juce::String modeDescription (qx::Mode mode, const juce::String& instrumentName);

private:
    class Cell;

    void cellClicked (qx::Mode mode);

    qx::Mode selectedMode = qx::solo;
    bool detailed = false;
    juce::String instrumentName, appName;
    std::array<std::unique_ptr<Cell>, 3> cells;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeSegmentComponent)
};

#pragma once

#include "core/ConversionOptions.h"
#include "ui/options/InstrumentPickerComponent.h"
#include "ui/options/ScreenModes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The options of the next transcription: the instrument, what the audio contains, the guitar
    type and the arrangement difficulty. Turns them into a ConversionOptions record, applies a
    stored one back, keeps the modes an instrument allows, and lays itself out for the wizard
    step the editor shows. Owned by the editor. */
class ConfigPanelComponent : public juce::Component
{
public:
    class ModeSegmentComponent;

    ConfigPanelComponent();
    ~ConfigPanelComponent() override;

    /** Called after every change the user makes, with getOptions already giving the new value. */
    std::function<void()> onOptionsChanged;

    /** Not called by the panel: the editor calls it after changing the step. */
    std::function<void()> onLayoutChanged;

    qx::ConversionOptions getOptions() const;

    /** Applies a stored record to the controls; calls nothing back. */
    void setOptions (const qx::ConversionOptions& options);

    /** Lays the panel out for a wizard step: the segment's form, the titles and the rows. */
    void setStep (ConfigStep newStep);
    ConfigStep getStep() const { return step; }

    void setHighlighted (bool shouldBeHighlighted);

    /** The height the panel wants for its step, instrument and visible rows. */
    int getPreferredHeight() const;

    /** Whether the mode m is allowed for the app id. */
    static bool isModeAllowed (const juce::String& appName, int mode);

    InstrumentPickerComponent& getPicker() { return picker; }
    ModeSegmentComponent& getModeSegment() { return *modeSegment; }

    void applyStepTitles();
    void refresh();
    void updateModeAvailability();

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void subChoiceClicked (juce::Button& button);

    ConfigStep step = ConfigStep::none;
    bool highlighted = false;

    juce::Label instrumentTitle, instrumentSubtitle, modeTitle, modeSubtitle;
    juce::Label guitarTypeLabel, arrangementLabel;

    InstrumentPickerComponent picker;
    std::unique_ptr<ModeSegmentComponent> modeSegment;

    juce::String hintText;
    juce::Rectangle<int> hintBox, hintDot, hintTextArea, badgeOne, badgeTwo;

    juce::TextButton acousticButton { "Acoustic" }, electricButton { "Electric" };
    juce::TextButton fullButton { "Full" }, simplifiedButton { "Simplified" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfigPanelComponent)
};

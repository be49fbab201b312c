#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The dropdown that chooses the instrument of the next transcription: closed, a button with the
    chosen instrument's tile and name; clicked, a floating list of the whole catalogue laid over a
    host component (the editor's overlay layer). Owned by the configuration panel. */
class InstrumentPickerComponent : public juce::Button
{
public:
    InstrumentPickerComponent();
    ~InstrumentPickerComponent() override;

    /** Called after the user picks a different instrument. */
    std::function<void()> onChange;

    /** The component the list is laid over; without one the topmost ancestor is used. The picker
        does not own it and forgets it when it goes away. */
    void setOverlayHost (juce::Component* host);

    /** Selects a catalogue row (clamped to the catalogue); never calls onChange. */
    void setSelectedIndex (int index);
    int getSelectedIndex() const { return selectedIndex; }

    /** The catalogue app id of the selection. */
    juce::String getSelectedAppName() const;

    /** Draws the violet frame that points the user at the picker. */
    void setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const { return highlighted; }

    void toggleOverlay();
    void hideOverlay();
    bool isOverlayOpen() const;

    /** The list, once it has been opened (for the owner's Escape handling and for tests). */
    juce::Component* getOverlay() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    using juce::Button::clicked;
    void clicked() override;
    void enablementChanged() override;

    class Overlay;

private:
    void rowClicked (int index);
    juce::Component* findHost() const;

    juce::Component::SafePointer<juce::Component> overlayHost;
    int selectedIndex = 0;
    bool highlighted = false;
    std::unique_ptr<Overlay> overlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentPickerComponent)
};

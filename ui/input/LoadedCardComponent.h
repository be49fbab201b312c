#pragma once

#include "core/PendingInput.h"
#include "ui/TextFieldComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** Shows the input the next job will transcribe: a file tile, the name (renamed in place), the
    details line and a remove button, and below them, unless compact, the "Ready to transcribe"
    strip with its waveform. The editor hands it the pending input; owned by the editor. */
class LoadedCardComponent : public juce::Component
{
public:
    LoadedCardComponent();
    ~LoadedCardComponent() override;

    void setInput (const qx::PendingInput& input);

    /** Compact: only the 58-px file row, while a configuration step is shown. */
    void setCompact (bool shouldBeCompact);
    bool isCompact() const { return compact; }

    const juce::String& getDisplayName() const { return displayName; }
    const juce::String& getDetailsText() const { return detailsText; }

    /** Duration, sample rate and channels, each shown only when known. */
    static juce::String formatInputDetails (const qx::PendingInput& input);

    /** Heights and opacities of the waveform's bars: the same for every card. */
    static const std::array<float, 96>& waveHeights();
    static const std::array<float, 96>& waveOpacities();

    void beginRename();
    void commitRename();
    void endRename();

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    std::function<void()> onClear;
    std::function<void (juce::String)> onRename;

    class TitleButton : public juce::Button
    {
    public:
        TitleButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        void setTitle (const juce::String& newTitle);
        const juce::String& getTitle() const { return title; }

    private:
        juce::String title;
        float titleWidth = 0.0f;
        const juce::Font font;
        juce::Path pencil;
    };

    class SaveButton : public juce::Button
    {
    public:
        SaveButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        const juce::Font font;
    };

    class ClearButton : public juce::Button
    {
    public:
        ClearButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

private:
    void paintFileRow (juce::Graphics& g, float rowHeight);
    void paintReadyStrip (juce::Graphics& g, juce::Rectangle<float> area);

    bool compact = false;
    juce::String detailsText;
    juce::String displayName;
    bool renaming = false;
    qx::PendingInput::Source shownSource = qx::PendingInput::dropped;
    juce::File shownFile;
    juce::String shownLink;
    TitleButton titleButton;
    TextFieldComponent renameField;
    SaveButton saveButton;
    ClearButton clearButton;

    juce::Path readyBorder;
    const juce::Font detailsFont, readyFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadedCardComponent)
};

#pragma once

#include "editor/formats/Format.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The pop-up in which the user picks a download format: a panel of one row per format, placed
    above an anchor (the footer's Download button) or centred in the window. It fills the window
    while shown so that a click beside the panel closes it. It only reports the chosen format;
    the editor runs the download and writes each row's progress with setRowStatus. */
class FormatMenuComponent : public juce::Component,
                            public juce::Timer
{
public:
    struct Row
    {
        qx::Format format = qx::Format::midi;
        juce::String badge, label, description, status;
        bool direct = true;
        bool busy = false;
    };

    FormatMenuComponent();
    ~FormatMenuComponent() override;

    std::function<void (qx::Format)> onFormatChosen;

    /** Fresh rows for these formats, in their order: no status, nothing busy, nothing hovered. */
    void setFormats (const std::vector<qx::Format>& formats);

    /** The status line and spinner of the first row of this format. While a row is busy the
        others are unavailable: dimmed, never highlighted, and a click on them reports nothing. */
    void setRowStatus (qx::Format format, const juce::String& text, bool busy);

    /** In the menu's coordinates; an empty rectangle centres the panel. */
    void setAnchor (juce::Rectangle<int> anchorBounds);

    /** Hides the menu and its spinner; a running download goes on. */
    void close();

    const std::vector<Row>& getRows() const { return rows; }
    juce::Rectangle<int> getPanel() const { return panel; }
    int getHoverRow() const { return hoverRow; }
    float getSpinnerAngle() const { return spinnerAngle; }

    /** The row under a point in the menu's coordinates, or -1. */
    int rowAt (juce::Point<int> p) const;

    static constexpr int panelWidth = 320;
    static constexpr int rowHeight = 56;
    static constexpr int spinnerIntervalMs = 33;

    void visibilityChanged() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    juce::Rectangle<int> rowBounds (int index) const;
    juce::Rectangle<float> statusBox (int index, float size) const;
    void setHoverRow (int row);
    void updateSpinnerTimer();
    void repaintSpinners();
    void paintRow (juce::Graphics&, const Row&, int index, bool unavailable);
    bool isDownloading() const;
    bool isChoosable (int row) const;

    std::vector<Row> rows;
    juce::Rectangle<int> anchor;
    juce::Rectangle<int> panel;
    int hoverRow = -1;
    float spinnerAngle = 0.0f;

    juce::Path panelShape;
    juce::Image shadow;
    juce::Point<int> shadowOrigin;
    juce::Path downloadGlyph;
    juce::Path spinnerArc;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FormatMenuComponent)
};

/*
 * Renders the option controls in many states and collects the pictures, each with a caption, in
 * one sheet that is written to a file. Each helper builds a fresh component, brings it into one
 * state and adds its picture, so no state carries over between entries. Most components are drawn
 * straight from a Backdrop; those that need the mouse go into a UiWindow and are added as
 * snapshots. The one check is that the file exists, so changes in appearance have to be judged by
 * looking at the sheet.
 */
#include <gtest/gtest.h>

#include "support/UiHarness.h"
#include "ui/Palette.h"
#include "ui/options/ConfigPanelComponent.h"
#include "ui/options/FooterBarComponent.h"
#include "ui/options/ModeSegmentComponent.h"
#include "ui/options/StepperComponent.h"

using namespace qx::test;

namespace
{
/** The window's background behind a component, with a margin, as the editor shows it. */
struct Backdrop : juce::Component
{
    // Holds the content as a child without owning it, so the caller keeps it alive until the
    // picture is taken. The margin counts on both sides: 320 x 52 with 16 px becomes 352 x 84.
    Backdrop (juce::Component& content, int width, int height, int margin = 16)
    {
        addAndMakeVisible (content);
        setSize (width + 2 * margin, height + 2 * margin);
        content.setBounds (margin, margin, width, height);
    }

    void paint (juce::Graphics& g) override { g.fillAll (Palette::background); }
};

// Sets just these two fields and leaves the others at their defaults.
qx::ConversionOptions optionsFor (const juce::String& app, qx::Mode mode = qx::solo)
{
    qx::ConversionOptions o;
    o.appName = app;
    o.mode = mode;
    return o;
}

void addPicker (ScreenSheet& sheet, const juce::String& caption, int selected, bool highlighted)
{
    InstrumentPickerComponent picker;
    picker.setSelectedIndex (selected);
    picker.setHighlighted (highlighted);
    Backdrop backdrop (picker, 320, 52);
    sheet.add (caption, backdrop);
}

// No overlay host is set, so the list opens over the window's root and can use its full height.
// The pointer moves after the click, because a row can be hovered only once the list is open.
void addOpenPicker (ScreenSheet& sheet, const juce::String& caption, int pickerY, int selected, juce::Point<int> hover)
{
    UiWindow window (560, 540);
    struct Fill : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (Palette::background); }
    } fill;
    // Added before the picker, so it lies behind both the picker and the list.
    window.root().addAndMakeVisible (fill);
    fill.setBounds (0, 0, 560, 540);

    InstrumentPickerComponent picker;
    window.root().addAndMakeVisible (picker);
    picker.setBounds (40, pickerY, 480, 52);
    picker.setSelectedIndex (selected);
    window.click (picker);
    window.move (hover);
    sheet.add (caption, window.snapshot());
    // Takes the overlay out of the window's root before the picker and the window are destroyed.
    picker.hideOverlay();
}

void addHoveredPicker (ScreenSheet& sheet, const juce::String& caption)
{
    // Hovering needs a window with a pointer in it. The size is that of the Backdrop, 320 + 32 by
    // 52 + 32, so the snapshot matches the other picker entries.
    UiWindow window (352, 84);
    InstrumentPickerComponent picker;
    Backdrop backdrop (picker, 320, 52);
    window.root().addAndMakeVisible (backdrop);
    backdrop.setTopLeftPosition (0, 0);
    window.move (window.centreOf (picker));
    sheet.add (caption, window.snapshot());
}

void addPanel (ScreenSheet& sheet, const juce::String& caption, const qx::ConversionOptions& options, ConfigStep step, bool highlighted = false)
{
    ConfigPanelComponent panel;
    panel.setOptions (options);
    panel.setStep (step);
    panel.setHighlighted (highlighted);
    // The height is asked for after the options and the step are set, so that the picture and the
    // number in the caption describe the same final state.
    Backdrop backdrop (panel, 520, panel.getPreferredHeight());
    sheet.add (caption + " (" + juce::String (panel.getPreferredHeight()) + " px)", backdrop);
}

void addSegment (ScreenSheet& sheet, const juce::String& caption, const juce::String& app, qx::Mode mode, int width = 310)
{
    ConfigPanelComponent panel;
    panel.setOptions (optionsFor (app, mode));
    // The segment is borrowed from a panel, so that setOptions decides which modes it shows. It
    // moves from the panel to the backdrop for the picture and is taken out again afterwards; the
    // reference is good only while the panel lives.
    auto& segment = panel.getModeSegment();
    panel.removeChildComponent (&segment);
    Backdrop backdrop (segment, width, 66);
    sheet.add (caption, backdrop);
    backdrop.removeChildComponent (&segment);
}

void addStepper (ScreenSheet& sheet, const juce::String& caption, ConfigStep step, bool band)
{
    StepperComponent stepper;
    stepper.setStep (step);
    stepper.setBand (band);
    Backdrop backdrop (stepper, 330, 26);
    sheet.add (caption, backdrop);
}

void addFooter (ScreenSheet& sheet, const juce::String& caption, FooterMode mode, bool back)
{
    FooterBarComponent footer;
    footer.setMode (mode);
    footer.setShowBack (back);
    // There is no margin, so the bar fills the picture from edge to edge. Idle gets 42 px, as it
    // has no buttons to make room for; the other modes get 74.
    Backdrop backdrop (footer, 560, mode == FooterMode::idle ? 42 : 74, 0);
    sheet.add (caption, backdrop);
}
} // namespace

TEST (OptionsScreensSheet, ShowsEveryState)
{
    ScreenSheet sheet ("options");

    // Captions are written by hand and not checked against the index beside them, so a change in
    // the list's order means changing both.
    addPicker (sheet, "Picker: band", 0, false);
    addPicker (sheet, "Picker: guitar, highlighted", 2, true);
    addPicker (sheet, "Picker: saxophone", 6, false);
    addHoveredPicker (sheet, "Picker: hovered");
    // The picker ends at 60 + 52 = 112, and the rows start 6 + 6 px lower, at 124. The pointer is
    // at 330, which is 206 into the unscrolled list; rows come every 50 px, so it hits index 4, at
    // 200 to 248. The entries below use 10, 10, which lies outside both picker and panel, so no
    // row is hovered.
    addOpenPicker (sheet, "Picker open, room enough, piano selected, drums hovered", 60, 1, { 200, 330 });
    addOpenPicker (sheet, "Picker open near the bottom, organ", 400, 10, { 10, 10 });
    addOpenPicker (sheet, "Picker open at the bottom edge, organ", 480, 10, { 10, 10 });

    addPanel (sheet, "Panel, combined: piano", optionsFor ("pianomorv"), ConfigStep::none);
    addPanel (sheet, "Panel, combined: guitar, arrangement", optionsFor ("guitarmorv", qx::arrangement), ConfigStep::none);
    addPanel (sheet, "Panel, combined: band", optionsFor ("bandmorv"), ConfigStep::none);
    addPanel (sheet, "Panel, combined: drums, extraction", optionsFor ("drummorv", qx::extraction), ConfigStep::none);
    addPanel (sheet, "Instrument step: piano, highlighted", optionsFor ("pianomorv"), ConfigStep::instrument, true);
    addPanel (sheet, "Instrument step: guitar", optionsFor ("guitarmorv"), ConfigStep::instrument);
    addPanel (sheet, "Mode step: violin, solo", optionsFor ("violinmorv"), ConfigStep::mode);
    addPanel (sheet, "Mode step: piano, arrangement", optionsFor ("pianomorv", qx::arrangement), ConfigStep::mode);
    addPanel (sheet, "Mode step: drums, extraction", optionsFor ("drummorv", qx::extraction), ConfigStep::mode);

    // These segments are 310 px wide, so with three modes a cell has about 95 px and a longer
    // subtitle has to wrap; drums and band show fewer, wider cells.
    addSegment (sheet, "Segment: solo", "pianomorv", qx::solo);
    addSegment (sheet, "Segment: extraction (two lines)", "saxmorv", qx::extraction);
    addSegment (sheet, "Segment: arrangement", "pianomorv", qx::arrangement);
    addSegment (sheet, "Segment: drums", "drummorv", qx::extraction);
    addSegment (sheet, "Segment: band", "bandmorv", qx::solo);

    addStepper (sheet, "Stepper: audio", ConfigStep::none, false);
    addStepper (sheet, "Stepper: instrument", ConfigStep::instrument, false);
    addStepper (sheet, "Stepper: mode", ConfigStep::mode, false);
    addStepper (sheet, "Stepper: band, audio", ConfigStep::none, true);
    addStepper (sheet, "Stepper: band, instrument", ConfigStep::instrument, true);

    addFooter (sheet, "Footer: idle", FooterMode::idle, false);
    addFooter (sheet, "Footer: capture armed", FooterMode::captureArmed, false);
    addFooter (sheet, "Footer: capturing", FooterMode::capturing, false);
    addFooter (sheet, "Footer: ready, with Back", FooterMode::readyToTranscribe, true);
    addFooter (sheet, "Footer: ready", FooterMode::readyToTranscribe, false);
    addFooter (sheet, "Footer: busy", FooterMode::busy, false);
    addFooter (sheet, "Footer: done", FooterMode::done, false);
    addFooter (sheet, "Footer: failed", FooterMode::failed, false);
    addFooter (sheet, "Footer: instrument step", FooterMode::instrumentStep, false);

    const auto file = sheet.write();
    EXPECT_TRUE (file.existsAsFile());
}

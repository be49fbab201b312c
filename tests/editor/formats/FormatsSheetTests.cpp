/*
 * Draws the format menu in its various states onto one sheet of captioned screenshots, to be
 * looked at by a person. The first picture goes through the whole editor, from a finished guitar
 * job to the pressed Download button. The others come from a table, each with a fresh menu in a
 * small bare window. Nothing compares the pictures: the test fails by itself only if a step in the
 * editor fails or the sheet isn't written.
 */
#include "../EditorFixture.h"

#include "editor/formats/FormatMenuComponent.h"

using qx::Format;

namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

using FormatsSheet = qx::test::EditorFixture;

TEST_F (FormatsSheet, ShowsEveryState)
{
    qx::test::ScreenSheet sheet ("formats");

    // The menu where the user meets it: over a finished result, above the Download button.
    storeSignIn();
    openEditor();
    processor->session.title = "Evening Song";
    finishJob ("guitarmorv");
    clickButton (utf8 ("Download\xe2\x80\xa6"));
    // Parks the pointer in the corner, so that no row is drawn as hovered.
    window->move ({ 2, 2 });
    window->pump();
    sheet.add (utf8 ("the window: guitar result, Download\xe2\x80\xa6 pressed"), window->snapshot());
    closeEditor();

    struct MenuState
    {
        const char* caption;
        const char* app;
        // Left empty, no button is drawn and the menu is given an empty anchor, which shows it
        // centred.
        juce::Rectangle<int> anchor;
        // Counted from 0 in the order of `availableFormats`, so 2 is MusicXML; -1 means no hover.
        int hoverRow;
        // Format, text shown in its row, and whether the row is busy. Work in progress is busy;
        // "Try again" and "Not available" are not.
        std::vector<std::tuple<Format, const char*, bool>> statuses;
    };

    constexpr int w = 400, h = 440;
    // Ends at x 380 and y 430, close to the bottom right corner of the 400 by 440 window, so the
    // menu has room only above it. The last state puts its button at y 20 for the opposite case.
    const juce::Rectangle<int> footerButton (250, 396, 130, 34);

    const std::vector<MenuState> states = {
        { "piano: four rows above Download", "pianomorv", footerButton, -1, {} },
        { "guitar: five rows, centred (history)", "guitarmorv", {}, -1, {} },
        { "hover on MusicXML", "guitarmorv", {}, 2, {} },
        { "PDF: Checking\xe2\x80\xa6", "pianomorv", {}, -1, { { Format::pdf, "Checking\xe2\x80\xa6", true } } },
        { "PDF: Generating your file\xe2\x80\xa6", "pianomorv", {}, -1, { { Format::pdf, "Generating your file\xe2\x80\xa6", true } } },
        { "MIDI: Downloading\xe2\x80\xa6", "pianomorv", {}, -1, { { Format::midi, "Downloading\xe2\x80\xa6", true } } },
        { "GP5: Try again", "bassmorv", {}, -1, { { Format::gp5, "Try again", false } } },
        { "MusicXML: Not available", "pianomorv", {}, -1, { { Format::musicxml, "Not available", false } } },
        { "anchor near the top: below it", "pianomorv", { 200, 20, 130, 34 }, -1, {} },
    };

    for (const auto& state : states)
    {
        // The button the menu is anchored to, beneath it as in the window.
        juce::TextButton download (utf8 ("Download\xe2\x80\xa6"));
        // Declared before the window, which doesn't own the components added to it: on leaving the
        // scope the window goes first, while menu and button still exist.
        FormatMenuComponent menu;
        qx::test::UiWindow cell (w, h);

        if (! state.anchor.isEmpty())
        {
            cell.root().addAndMakeVisible (download);
            download.setBounds (state.anchor);
        }

        cell.root().addAndMakeVisible (menu);
        menu.setBounds (0, 0, w, h);
        menu.setFormats (qx::availableFormats (state.app));
        menu.setAnchor (state.anchor);

        for (const auto& [format, text, busy] : state.statuses)
        {
            menu.setRowStatus (format, utf8 (text), busy);
            // Calls the timer callback by hand instead of waiting for real ticks, so whatever it
            // advances has moved on by at least six steps when the picture is taken.
            for (int i = 0; i < 6; ++i)
                menu.timerCallback();
        }

        // The pointer stays where the last window left it: put it where this state wants it.
        const auto panel = menu.getPanel();
        // Rows are 56 high and start 33 below the panel's top; 28 more reaches the middle of one.
        // For row 2 that is 33 + 112 + 28 = 173 below the top. A change to the menu's layout has
        // to be followed here, or the hover lands on another row.
        cell.move (state.hoverRow >= 0 ? juce::Point<int> (panel.getX() + 160, panel.getY() + 33 + 56 * state.hoverRow + 28)
                                         : juce::Point<int> (2, 2));

        cell.pump();
        sheet.add (utf8 (state.caption), cell.snapshot());
    }

    EXPECT_TRUE (sheet.write().existsAsFile());
}

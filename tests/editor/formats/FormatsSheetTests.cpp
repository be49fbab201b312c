#include <gtest/gtest.h>

#include "editor/formats/FormatMenuComponent.h"
#include "support/UiHarness.h"

using qx::Format;

namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

TEST (FormatsSheet, ShowsEveryState)
{
    qx::test::ScreenSheet sheet ("formats");

    struct State
    {
        const char* caption;
        const char* app;
        juce::Rectangle<int> anchor;
        int hoverRow;
        std::vector<std::tuple<Format, const char*, bool>> statuses;
    };

    constexpr int w = 400, h = 440;
    const juce::Rectangle<int> footerButton (250, 396, 130, 34);

    const std::vector<State> states = {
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
        FormatMenuComponent menu;
        qx::test::UiWindow window (w, h);

        if (! state.anchor.isEmpty())
        {
            window.root().addAndMakeVisible (download);
            download.setBounds (state.anchor);
        }

        window.root().addAndMakeVisible (menu);
        menu.setBounds (0, 0, w, h);
        menu.setFormats (qx::availableFormats (state.app));
        menu.setAnchor (state.anchor);

        for (const auto& [format, text, busy] : state.statuses)
        {
            menu.setRowStatus (format, utf8 (text), busy);
            for (int i = 0; i < 6; ++i)
                menu.timerCallback();
        }

        // The pointer stays where the last window left it: put it where this state wants it.
        const auto panel = menu.getPanel();
        window.move (state.hoverRow >= 0 ? juce::Point<int> (panel.getX() + 160, panel.getY() + 33 + 56 * state.hoverRow + 28)
                                         : juce::Point<int> (2, 2));

        window.pump();
        sheet.add (utf8 (state.caption), window.snapshot());
    }

    EXPECT_TRUE (sheet.write().existsAsFile());
}

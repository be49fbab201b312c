/*
 * Checks a selector with up to three mode cells in both of its forms, a compact row and a stack of
 * cards, along with its texts, its selection and its painting. Layout and text tests need no
 * window; the click and paint tests place the selector in one. Hidden modes give up their space,
 * so visibility has to be settled before the cell bounds mean anything.
 */
#include <gtest/gtest.h>

#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"
#include "ui/options/ModeSegmentComponent.h"

using namespace qx::test;
using Segment = ConfigPanelComponent::ModeSegmentComponent;

TEST (ModeSegmentComponent, CompactCellsShareTheInnerWidthAndTheLastTakesTheRest)
{
    struct Case
    {
        bool extraction, arrangement;
        std::vector<juce::Rectangle<int>> cells; // solo, extraction, arrangement as far as visible
    };

    // The inner width is 310 - 2 * 5 = 300 and the gap between cells is 7. Three cells get (300 -
    // 14) / 3 = 95, rounded down, and the last takes the 96 that remain; two get 146 and 147. The
    // last cell's right edge is therefore at 305 in each case, with no rounding gap.
    const Case cases[] = {
        { true, true, { { 5, 5, 95, 56 }, { 107, 5, 95, 56 }, { 209, 5, 96, 56 } } },
        { true, false, { { 5, 5, 146, 56 }, { 158, 5, 147, 56 } } }, // drums
        { false, false, { { 5, 5, 300, 56 } } }, // band: the whole inner width
    };

    for (const auto& c : cases)
    {
        Segment segment;
        segment.setModeVisible (qx::extraction, c.extraction);
        segment.setModeVisible (qx::arrangement, c.arrangement);
        segment.setBounds (0, 0, 310, 66);

        std::vector<juce::Rectangle<int>> placed;
        for (const auto mode : { qx::solo, qx::extraction, qx::arrangement })
            if (segment.getCell (mode).isVisible())
                placed.push_back (segment.getCell (mode).getBounds());

        EXPECT_EQ (placed, c.cells);
    }
}

TEST (ModeSegmentComponent, CardFormStacksCardsEightApart)
{
    Segment segment;
    segment.setDetailed (true);
    segment.setBounds (0, 0, 480, 232);

    // Cards have no inset at the edges: (232 - 2 * 8) / 3 = 72, so they start at 0, 80 and 160.
    EXPECT_EQ (segment.getCell (qx::solo).getBounds(), juce::Rectangle<int> (0, 0, 480, 72));
    EXPECT_EQ (segment.getCell (qx::extraction).getBounds(), juce::Rectangle<int> (0, 80, 480, 72));
    EXPECT_EQ (segment.getCell (qx::arrangement).getBounds(), juce::Rectangle<int> (0, 160, 480, 72));

    // Back to the compact form at the same size: laid out again as cells.
    segment.setDetailed (false);
    // The 5 px inset and 7 px gaps are back: (480 - 10 - 14) / 3 = 152 wide and 232 - 10 = 222
    // high. No resize takes place, so setDetailed has to redo the layout itself.
    EXPECT_EQ (segment.getCell (qx::solo).getBounds(), juce::Rectangle<int> (5, 5, 152, 222));
}

TEST (ModeSegmentComponent, TextsNameTheInstrumentInLowerCase)
{
    struct Case
    {
        qx::Mode mode;
        const char* name;
        const char* subtitle;
        const char* description;
    };

    // The last row has an empty name, for which the texts fall back to the word "instrument"
    // rather than leaving a hole in the sentence.
    const Case cases[] = {
        { qx::arrangement, "Violin", "My audio has no violin", "We take the song's main melody and adapt it for violin." },
        { qx::extraction, "Bass", "My audio is a mix with bass", "Several instruments \xe2\x80\x94 we isolate the bass." },
        { qx::solo, "Piano", "My audio is piano alone", "A solo piano recording, nothing else playing." },
        { qx::solo, "", "My audio is instrument alone", "A solo instrument recording, nothing else playing." },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (Segment::modeSubtitle (c.mode, c.name), juce::String (juce::CharPointer_UTF8 (c.subtitle)));
        EXPECT_EQ (Segment::modeDescription (c.mode, c.name), juce::String (juce::CharPointer_UTF8 (c.description)));
    }
}

TEST (ModeSegmentComponent, ClickingAnotherCellSelectsItAndClickingTheSelectedOneDoesNothing)
{
    UiWindow window (400, 120);
    Segment segment;
    window.root().addAndMakeVisible (segment);
    segment.setBounds (10, 10, 310, 66);

    std::vector<qx::Mode> reported;
    // onChange passes no argument, so the handler asks for the mode. That also shows that the new
    // selection is in place before the call.
    segment.onChange = [&] { reported.push_back (segment.getSelectedMode()); };

    window.click (segment.getCell (qx::solo));
    window.click (segment.getCell (qx::arrangement));
    window.click (segment.getCell (qx::arrangement));
    window.click (segment.getCell (qx::extraction));

    // Four clicks give two reports: solo is selected from the start, and the second click on
    // arrangement changes nothing.
    EXPECT_EQ (reported, (std::vector<qx::Mode> { qx::arrangement, qx::extraction }));
}

TEST (ModeSegmentComponent, SelectedCellIsFilledAndALongSubtitleTakesTwoLines)
{
    UiWindow window (400, 120);
    Segment segment;
    window.root().addAndMakeVisible (segment);
    segment.setBounds (0, 0, 310, 66);
    segment.setInstrument ("Full band (multi-instrument)", "bandmorv");
    segment.setSelectedMode (qx::extraction);

    // The extraction subtitle is far wider than a 95-px cell: its ink reaches the lower half.
    const auto subtitle = Segment::modeSubtitle (qx::extraction, "Full band (multi-instrument)");
    // Makes sure the text can't fit on one line of the cell, 95 - 14 = 81 px; with a shorter text
    // the check for a second line would prove nothing.
    ASSERT_GT (getSansFont (12.5f, semiBold).getStringWidthFloat (subtitle), 95.0f - 14.0f);

    const auto shot = window.snapshot();
    const auto cell = segment.getCell (qx::extraction).getBounds();
    const auto inkRows = [&] (juce::Rectangle<int> area)
    {
        return countPixels (shot.getClippedImage (area), [] (juce::Colour c) { return c.getBrightness() > 0.6f; });
    };
    // The cell starts at y = 5, so this band covers 43 to 57, below the middle of the cell.
    EXPECT_GT (inkRows (cell.withTrimmedTop (38).withHeight (14)), 10);

    // The selected cell's fill differs from the track beside it.
    const auto fill = shot.getPixelAt (cell.getX() + 3, cell.getBottom() - 3);
    // Same offset and height as the fill sample, but in the unselected solo cell; both points lie
    // near the bottom corner, below the band checked for text.
    const auto track = shot.getPixelAt (segment.getCell (qx::solo).getX() + 3, cell.getBottom() - 3);
    EXPECT_NE (fill, track);
}

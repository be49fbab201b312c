/*
 * Tests the menu of download formats, both its behaviour and its drawing. Choosing the formats
 * builds fresh rows, the anchor places the panel, and a status set by format marks a row as busy,
 * which starts the spinner's timer and makes the other rows unavailable. Some tests send pointer
 * events through a window; others paint the menu straight into an image and compare it with an
 * earlier one. Layout numbers are written out again here, so a change to the menu's measurements
 * has to be repeated in these tests.
 */
#include <gtest/gtest.h>

#include "editor/formats/FormatMenuComponent.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Palette.h"

using qx::Format;
using qx::test::UiWindow;

namespace
{
constexpr int width = 560, height = 540;

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

struct FormatMenuTest : ::testing::Test
{
    FormatMenuComponent menu;
    std::vector<Format> chosen;

    // An empty anchor, the default, centres the panel. Since the formats are set each time,
    // opening starts with clean rows.
    void open (const juce::String& app, juce::Rectangle<int> anchor = {})
    {
        menu.setFormats (qx::availableFormats (app));
        menu.setAnchor (anchor);
        menu.setVisible (true);
    }

    // Kept apart from open so that a test can leave the callback unset.
    void install()
    {
        menu.onFormatChosen = [this] (Format f) { chosen.push_back (f); };
    }

    // Rows start under a 33 px header and are 56 px high, so the centre of row 2 lies 33 + 112 +
    // 28 = 173 px below the panel's top. The 160 is half the panel's width.
    juce::Point<int> rowCentre (int row) const
    {
        const auto panel = menu.getPanel();
        return { panel.getX() + 160, panel.getY() + 33 + 56 * row + 28 };
    }

    juce::Image render()
    {
        // Painted without a window and over the background colour, so that the translucent shadow
        // blends as it would on screen and can be compared with plain background.
        juce::Image image (juce::Image::ARGB, menu.getWidth(), menu.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (Palette::background);
        menu.paintEntireComponent (g, false);
        return image;
    }
};
} // namespace

TEST_F (FormatMenuTest, StartsHiddenAndListsTheAppsFormatsInOrder)
{
    EXPECT_FALSE (menu.isVisible());

    menu.setFormats (qx::availableFormats ("guitarmorv"));
    const auto& rows = menu.getRows();
    // An ASSERT, because the loop below would read past the five expected labels if there were
    // more rows.
    ASSERT_EQ (rows.size(), 5u);

    const char* labels[] = { "MIDI (quantized)", "MIDI (raw)", "MusicXML", "PDF score", "Guitar Pro (GP5)" };
    const char* badges[] = { "MID", "MID", "XML", "PDF", "GP5" };

    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].label, labels[i]);
        EXPECT_EQ (rows[i].badge, badges[i]);
        EXPECT_TRUE (rows[i].status.isEmpty());
        EXPECT_FALSE (rows[i].busy);
        // The first three formats are direct; the PDF score and the Guitar Pro file are not.
        EXPECT_EQ (rows[i].direct, i < 3);
    }

    menu.setFormats (qx::availableFormats ("pianomorv"));
    EXPECT_EQ (menu.getRows().size(), 4u);
}

TEST_F (FormatMenuTest, AClickOnARowReportsItsFormatAndTheHeaderOrMarginsNothing)
{
    UiWindow window (menu, width, height);
    open ("guitarmorv");
    install();
    const auto panel = menu.getPanel();

    window.click (panel.getPosition() + juce::Point<int> (160, 20)); // the header
    // A row covers x from 7 to 312 within the 320 px panel, so 3 and 316 fall in the margins. Five
    // rows end at 33 + 280 = 313, which leaves 7 px below them.
    window.click (panel.getPosition() + juce::Point<int> (3, 33 + 28)); // the left margin
    window.click (panel.getPosition() + juce::Point<int> (316, 33 + 28)); // the right margin
    window.click (panel.getPosition() + juce::Point<int> (160, panel.getHeight() - 3)); // below the last row
    EXPECT_TRUE (chosen.empty());
    EXPECT_TRUE (menu.isVisible());

    for (int row = 0; row < 5; ++row)
        window.click (rowCentre (row));

    // Row edges: the first pixel belongs to the row, the next row starts 56 px lower.
    window.click (panel.getPosition() + juce::Point<int> (7, 33));
    // 312 is the last pixel column of a row, and 33 + 56 the first line of the second one, so this
    // click must report the second format.
    window.click (panel.getPosition() + juce::Point<int> (312, 33 + 56));

    EXPECT_EQ (chosen, (std::vector<Format> { Format::midi, Format::midiNonQuantified, Format::musicxml, Format::pdf, Format::gp5,
                                              Format::midi, Format::midiNonQuantified }));
    EXPECT_TRUE (menu.isVisible()) << "choosing leaves closing to the download";
}

TEST_F (FormatMenuTest, WithoutACallbackARowClickDoesNothing)
{
    UiWindow window (menu, width, height);
    open ("pianomorv");
    // Calling an empty std::function throws, so the menu has to check before it reports a choice.
    window.click (rowCentre (0));
    EXPECT_TRUE (menu.isVisible());
}

TEST_F (FormatMenuTest, AClickBesideThePanelClosesItAndStopsItsSpinner)
{
    UiWindow window (menu, width, height);
    open ("pianomorv");
    install();
    menu.setRowStatus (Format::pdf, utf8 ("Checking\xe2\x80\xa6"), true);
    ASSERT_TRUE (menu.isTimerRunning());

    // The centred panel starts at (120, 138), so this point is on the menu but beside the panel.
    window.click ({ 10, 10 });

    EXPECT_FALSE (menu.isVisible());
    EXPECT_FALSE (menu.isTimerRunning());
    EXPECT_TRUE (chosen.empty());
    // A hidden menu keeps its rows for a download that is still running.
    EXPECT_EQ (menu.getRows()[3].status, utf8 ("Checking\xe2\x80\xa6"));
}

TEST_F (FormatMenuTest, PlacesThePanelAboveItsAnchorOrCentred)
{
    // The expected positions follow from a 10 px gap to the anchor and 8 px to the window. Above
    // an anchor at y 490: 490 - 10 - 264 = 216, with x = 520 - 320 = 200. Near the top the panel
    // goes below: 40 + 30 + 10 = 80. In the last row 100 + 150 + 10 = 260 would put the bottom at
    // 580, so it is held at 540 - 8 - 320 = 212.
    struct Case
    {
        const char* what;
        const char* app;
        juce::Rectangle<int> anchor;
        juce::Rectangle<int> expected;
    };

    // Four rows: 264 px high; five: 320.
    const Case cases[] = {
        { "centred without an anchor", "pianomorv", {}, { 120, 138, 320, 264 } },
        { "centred, five rows", "guitarmorv", {}, { 120, 110, 320, 320 } },
        { "an anchor of zero height centres", "pianomorv", { 400, 480, 100, 0 }, { 120, 138, 320, 264 } },
        { "above, right edges aligned", "pianomorv", { 400, 490, 120, 34 }, { 200, 216, 320, 264 } },
        { "near the left edge: 8 px from it", "pianomorv", { 10, 490, 100, 34 }, { 8, 216, 320, 264 } },
        { "past the right edge: 8 px from it", "pianomorv", { 500, 490, 120, 34 }, { 232, 216, 320, 264 } },
        { "near the top: below the anchor", "pianomorv", { 300, 40, 100, 30 }, { 80, 80, 320, 264 } },
        { "near the top of a short window: kept 8 px above the bottom", "guitarmorv", { 300, 100, 100, 150 }, { 80, 212, 320, 320 } },
    };

    menu.setSize (width, height);

    for (const auto& c : cases)
    {
        menu.setFormats (qx::availableFormats (c.app));
        menu.setAnchor (c.anchor);
        // The panel is laid out as soon as formats or anchor change, even while the menu is
        // hidden.
        EXPECT_EQ (menu.getPanel(), c.expected) << c.what;
    }

    // A smaller window lays the panel out again.
    menu.setAnchor ({});
    menu.setSize (400, 400);
    // The last case left five rows, so the panel is 320 px square and has 40 px around it on each
    // side.
    EXPECT_EQ (menu.getPanel(), juce::Rectangle<int> (40, 40, 320, 320));
}

TEST_F (FormatMenuTest, ThePanelIsDrawnWhereItIsPlacedWithAShadowBelow)
{
    menu.setSize (width, height);
    menu.setFormats (qx::availableFormats ("pianomorv"));
    menu.setAnchor ({ 400, 490, 120, 34 });
    const auto image = render();
    const auto panel = menu.getPanel();

    EXPECT_TRUE (qx::test::pixelNear (image, panel.getX() + 200, panel.getY() + 20, Palette::panel, 3));
    // Beside the panel, near its top, the shadow must not be noticeable.
    EXPECT_TRUE (qx::test::pixelNear (image, panel.getX() - 20, panel.getY() + 20, Palette::background, 2));

    // The shadow falls 18 px down: darker than the background just below the panel.
    const auto below = image.getPixelAt (panel.getCentreX(), panel.getBottom() + 8);
    EXPECT_LT (below.getBrightness(), Palette::background.getBrightness() - 0.01f);

    // No rows, nothing drawn.
    menu.setFormats ({});
    // An empty list leaves neither panel nor shadow, so the whole image must match a plain canvas.
    EXPECT_EQ (qx::test::countDifferentPixels (render(), qx::test::makeCanvas (width, height, Palette::background), 1), 0);
}

TEST_F (FormatMenuTest, HoverHighlightsTheRowUnderThePointer)
{
    UiWindow window (menu, width, height);
    open ("pianomorv");
    const auto before = render();

    window.move (rowCentre (2));
    EXPECT_EQ (menu.getHoverRow(), 2);
    const auto hovered = render();

    const auto panel = menu.getPanel();
    // Row 2 begins two rows under the header, 33 + 2 * 56. The rectangle splits changed pixels
    // into those the highlight should touch and those it should not.
    const juce::Rectangle<int> row2 (panel.getX() + 7, panel.getY() + 33 + 112, 306, 56);
    int changedInside = 0, changedOutside = 0;

    for (int y = panel.getY(); y < panel.getBottom(); ++y)
        for (int x = panel.getX(); x < panel.getRight(); ++x)
        {
            const auto a = before.getPixelAt (x, y), b = hovered.getPixelAt (x, y);
            // Sums the differences in red and blue; up to 6 is ignored as too small to be a
            // highlight.
            if (std::abs ((int) a.getRed() - (int) b.getRed()) + std::abs ((int) a.getBlue() - (int) b.getBlue()) > 6)
                ++(row2.contains (x, y) ? changedInside : changedOutside);
        }

    // The row has 306 * 56 = 17136 pixels, so this asks for a clear change without fixing how much
    // of the row is filled.
    EXPECT_GT (changedInside, 2000);
    EXPECT_EQ (changedOutside, 0);

    window.move (panel.getPosition() + juce::Point<int> (160, 15)); // header
    EXPECT_EQ (menu.getHoverRow(), -1);

    window.move (rowCentre (1));
    window.move ({ 5, 5 }); // beside the panel: still over the menu, over no row
    EXPECT_EQ (menu.getHoverRow(), -1);

    // Fresh rows forget the hover.
    window.move (rowCentre (3));
    // The pointer has not moved and still lies over the fourth row, yet the new rows start without
    // a highlight.
    menu.setFormats (qx::availableFormats ("pianomorv"));
    EXPECT_EQ (menu.getHoverRow(), -1);
}

TEST_F (FormatMenuTest, ABusyRowSpinsInPlaceOfItsArrowUntilNoRowIsBusy)
{
    menu.setSize (width, height);
    open ("pianomorv");
    const auto idle = render();
    const auto panel = menu.getPanel();
    // The right end of the fourth row, where the arrow or spinner is drawn. The next rectangle
    // covers the row's second line of text.
    const juce::Rectangle<int> pdfStatus (panel.getX() + 7 + 306 - 30 - 2, panel.getY() + 33 + 3 * 56 + 18, 22, 20);
    const juce::Rectangle<int> pdfText (panel.getX() + 7 + 58, panel.getY() + 33 + 3 * 56 + 31, 200, 20);

    menu.setRowStatus (Format::pdf, utf8 ("Generating your file\xe2\x80\xa6"), true);
    EXPECT_TRUE (menu.isTimerRunning());
    const auto first = render();

    // Counts clear differences only; 30 is wide enough to ignore slight shifts in colour.
    const auto changed = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    { return qx::test::countDifferentPixels (a.getClippedImage (area), b.getClippedImage (area), 30); };

    EXPECT_GT (changed (idle, first, pdfStatus), 10) << "the spinner replaces the arrow";
    EXPECT_GT (changed (idle, first, pdfText), 20) << "the status replaces the description";
    EXPECT_EQ (changed (idle, first, { panel.getX(), panel.getY(), 320, 33 }), 0) << "the header unchanged; the other rows dim";

    // The ticks are called by hand, so the frames do not depend on real time or on a running
    // message loop.
    for (int i = 0; i < 3; ++i)
        menu.timerCallback();
    EXPECT_GT (changed (first, render(), pdfStatus), 4) << "each tick turns the arc";

    for (int i = 0; i < 60; ++i)
    {
        menu.timerCallback();
        // The angle must stay within one turn however many ticks pass, rather than grow without
        // limit.
        ASSERT_GE (menu.getSpinnerAngle(), 0.0f);
        ASSERT_LE (menu.getSpinnerAngle(), juce::MathConstants<float>::twoPi);
    }

    // A second busy row, then both done: the timer runs while any row is busy.
    menu.setRowStatus (Format::midi, utf8 ("Downloading\xe2\x80\xa6"), true);
    // Ending one busy row must not stop the timer while another still spins. Only when the second
    // ends as well does it stop.
    menu.setRowStatus (Format::pdf, "Try again", false);
    EXPECT_TRUE (menu.isTimerRunning());
    menu.setRowStatus (Format::midi, "Not available", false);
    EXPECT_FALSE (menu.isTimerRunning());
    // Just the arrow's area is compared, because the finished rows still show their status texts.
    EXPECT_EQ (changed (idle, render(), pdfStatus), 0) << "the arrow is back";

    // A format the menu does not list changes nothing.
    menu.setRowStatus (Format::gp5, "x", true);
    EXPECT_FALSE (menu.isTimerRunning());

    // Reopening clears every status.
    menu.setFormats (qx::availableFormats ("pianomorv"));
    for (const auto& row : menu.getRows())
        EXPECT_TRUE (row.status.isEmpty());
    // The complete image has to match the idle one, so no dimming, status or spinner may remain
    // after the rows are replaced.
    EXPECT_EQ (qx::test::countDifferentPixels (idle, render(), 1), 0);
}

TEST_F (FormatMenuTest, WhileADownloadRunsTheOtherRowsAreUnavailable)
{
    UiWindow window (menu, width, height);
    open ("pianomorv");
    install();
    const auto idle = render();
    const auto panel = menu.getPanel();
    // The full area of one row, without the panel's margins.
    const auto rowArea = [&panel] (int row) { return juce::Rectangle<int> (panel.getX() + 7, panel.getY() + 33 + 56 * row, 306, 56); };

    menu.setRowStatus (Format::midi, utf8 ("Downloading\xe2\x80\xa6"), true);
    const auto downloading = render();

    // Dimmed: the label and badge of every other row lose their ink.
    const auto brightIn = [] (const juce::Image& image, juce::Rectangle<int> area)
    { return qx::test::countPixels (image.getClippedImage (area), [] (juce::Colour c) { return c.getBrightness() > 0.6f; }); };

    // Starts at 1 because row 0 is the one downloading and keeps its brightness.
    for (int row = 1; row < (int) menu.getRows().size(); ++row)
    {
        // Shows that the idle row has bright pixels to lose; without this the zero below would
        // prove nothing.
        EXPECT_GT (brightIn (idle, rowArea (row)), 30) << row;
        EXPECT_EQ (brightIn (downloading, rowArea (row)), 0) << row;
    }

    // Neither lit by the pointer nor chosen by a click.
    window.move (rowCentre (2));
    EXPECT_EQ (menu.getHoverRow(), -1);
    // The pointer is over the row now, so an unchanged picture shows that no highlight is drawn
    // either.
    EXPECT_EQ (qx::test::countDifferentPixels (downloading.getClippedImage (rowArea (2)), render().getClippedImage (rowArea (2)), 6), 0);
    window.click (rowCentre (2));
    EXPECT_TRUE (chosen.empty());
    EXPECT_TRUE (menu.isVisible());

    // The running row alone answers: choosing it again is how a download that never ends is cancelled.
    window.click (rowCentre (0));
    ASSERT_EQ (chosen.size(), 1u);
    EXPECT_EQ (chosen[0], Format::midi);
    // Emptied so that the count after the download ends covers the new click alone.
    chosen.clear();

    // The download ends: every row is offered again.
    menu.setRowStatus (Format::midi, "Not available", false);
    window.move (rowCentre (1));
    window.move (rowCentre (2));
    EXPECT_EQ (menu.getHoverRow(), 2);
    window.click (rowCentre (2));
    ASSERT_EQ (chosen.size(), 1u);
    // Compared with the menu's own row, so the check holds whatever format stands third.
    EXPECT_EQ (chosen[0], menu.getRows()[2].format);
}

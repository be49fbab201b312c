/*
 * Checks a row of three input tabs on a real test window: its layout, what clicks, the Return key
 * and regained focus do to the selection, and how the tabs are painted. The fixture notes the
 * row's selected mode whenever its change callback fires, so tests can compare both the number of
 * reports and their values. The last test lays rows out and paints them without a window, at sizes
 * too small for three tabs.
 */
#include "ui/input/InputModeRowComponent.h"

#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/BrandFonts.h"
#include "ui/BrandTypeface.h"
#include "ui/Palette.h"

namespace
{
using qx::test::UiWindow;

/** The row as the editor gives it: the content width of the first window, in a 56-px band. */
struct InputModeRowTest : ::testing::Test
{
    InputModeRowComponent row;
    // Declared after the row, so it is destroyed first, while the row still exists.
    UiWindow window { row, 516, 56 };
    std::vector<qx::InputMode> reported;

    void SetUp() override
    {
        // Reads the field inside the callback, so a row that reported before storing its new mode
        // would be caught with the old one.
        row.onModeChanged = [this] { reported.push_back (row.selectedMode); };
    }
};
} // namespace

TEST_F (InputModeRowTest, ShowsTheThreeTabsInOrderOnTheTrack)
{
    EXPECT_EQ (qx::test::visibleTexts (row), juce::StringArray ("Drop audio file", "Capture from track", "YouTube link"));
    EXPECT_EQ (row.selectedMode, qx::drop);

    // Inner width 506, tabs 164 wide 6 px apart; the last takes what the division left.
    EXPECT_EQ (row.getTab (qx::drop).getBounds(), juce::Rectangle<int> (5, 5, 164, 38));
    EXPECT_EQ (row.getTab (qx::capture).getBounds(), juce::Rectangle<int> (175, 5, 164, 38));
    // 506 less two 6-px gaps is 494, which is 3 * 164 + 2. The spare 2 px go here, and 345 + 166 =
    // 511 leaves 5 px at the right as at the left.
    EXPECT_EQ (row.getTab (qx::youtube).getBounds(), juce::Rectangle<int> (345, 5, 166, 38));

    // The track is the top 48 px; the lowest 8 are left empty.
    const auto image = window.snapshot();
    // The tabs end at y 43 and the track at 48, so y 45 hits the track itself below the middle
    // tab.
    EXPECT_TRUE (qx::test::pixelNear (image, 258, 45, Palette::inset, 3));
    EXPECT_FALSE (qx::test::pixelNear (image, 258, 52, Palette::inset, 3));
}

TEST_F (InputModeRowTest, ClickingAnotherTabReportsOnceWithTheNewModeAlreadySet)
{
    struct Step
    {
        qx::InputMode click;
        // The whole history after this click, as the steps run in turn on one row.
        std::vector<qx::InputMode> reportedSoFar;
    };

    const Step steps[] {
        { qx::drop, {} }, // already selected: nothing
        { qx::youtube, { qx::youtube } },
        { qx::youtube, { qx::youtube } },
        { qx::capture, { qx::youtube, qx::capture } },
        { qx::drop, { qx::youtube, qx::capture, qx::drop } },
    };

    for (const auto& step : steps)
    {
        window.click (row.getTab (step.click));
        EXPECT_EQ (row.selectedMode, step.click);
        EXPECT_EQ (reported, step.reportedSoFar);
    }
}

TEST_F (InputModeRowTest, TheOwnersWriteNeverReports)
{
    row.setSelectedMode (qx::capture);
    window.pump();
    EXPECT_TRUE (reported.empty());

    // The tab the owner chose is now the selected one: clicking it does nothing.
    window.click (row.getTab (qx::capture));
    EXPECT_TRUE (reported.empty());
}

TEST_F (InputModeRowTest, ReturnOnAFocusedTabActsAsItsClick)
{
    window.focus (row.getTab (qx::youtube));
    window.key (juce::KeyPress::returnKey);
    // The second press meets a tab that is already selected, so it adds no report.
    window.key (juce::KeyPress::returnKey);

    EXPECT_EQ (reported, std::vector<qx::InputMode> { qx::youtube });
}

TEST_F (InputModeRowTest, AWindowActivatedAgainGivesNoTabTheFocus)
{
    row.setSelectedMode (qx::youtube);
    window.peer().handleFocusLoss();
    window.peer().handleFocusGain();
    // Had the focus come back to one of the other two tabs, this would select it and fail both
    // checks.
    window.key (juce::KeyPress::returnKey);

    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (row.selectedMode, qx::youtube);
}

TEST_F (InputModeRowTest, TheSelectedTabIsLitAndOnlyUnselectedOnesShowHover)
{
    // A point inside each tab's frame, clear of its icon and label.
    const auto spotIn = [this] (qx::InputMode mode) { return window.pointIn (row.getTab (mode), { 3, 19 }); };
    // Takes a new snapshot at each call, so the colour shows the hover state of that moment.
    const auto colourAt = [this] (juce::Point<int> p) { return window.snapshot().getPixelAt (p.x, p.y); };

    const auto selected = colourAt (spotIn (qx::drop));
    const auto resting = colourAt (spotIn (qx::capture));
    EXPECT_TRUE (qx::test::pixelNear (window.snapshot(), spotIn (qx::capture).x, spotIn (qx::capture).y, Palette::inset, 2));
    EXPECT_GT (selected.getBlue(), resting.getBlue() + 10); // the violet selection fill

    window.move (spotIn (qx::capture));
    const auto hovered = colourAt (spotIn (qx::capture));
    EXPECT_GT (hovered.getBrightness(), resting.getBrightness());
    EXPECT_LT (std::abs ((int) hovered.getRed() - (int) resting.getRed()), 10); // faint

    window.move (spotIn (qx::drop));
    // Exact equality with the colour read before the pointer entered a tab: the selected one
    // ignores hover.
    EXPECT_EQ (colourAt (spotIn (qx::drop)), selected);
}

TEST_F (InputModeRowTest, TheLabelsAreDrawnInTheBrandFace)
{
    const auto font = getSansFont (14.0f, semiBold);
    auto* face = dynamic_cast<BrandTypeface*> (font.getTypefacePtr().get());
    // The cast gives null when the font resolves to some other typeface.
    ASSERT_NE (face, nullptr);

    for (auto mode : { qx::drop, qx::capture, qx::youtube })
    {
        const auto text = row.getTab (mode).getButtonText();
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            EXPECT_EQ (face->getSourceOf (*p), BrandTypeface::Source::face) << text;
    }
}

TEST (InputModeRowComponent, NarrowSizesGiveNoNegativeBounds)
{
    // By the usual 5-px insets and 6-px gaps, 0 and 8 are less than the insets alone, 20 leaves 10
    // px where the gaps need 12, and 40 leaves 6 px a tab.
    for (const auto width : { 0, 8, 20, 40 })
    {
        InputModeRowComponent row;
        row.setSize (width, 10);

        for (auto mode : { qx::drop, qx::capture, qx::youtube })
        {
            EXPECT_GE (row.getTab (mode).getWidth(), 0) << width;
            EXPECT_GE (row.getTab (mode).getHeight(), 0) << width;
        }

        // A juce::Image needs a width of at least 1, hence the floor for the zero case.
        auto image = qx::test::makeCanvas (juce::jmax (1, width), 10);
        juce::Graphics g (image);
        row.paintEntireComponent (g, true);
    }
}

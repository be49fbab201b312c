/*
 * Tests the card of a loaded input: the line of details made from its figures, the renaming of its
 * title, the clear button, the layout, the compact form and the waveform. The fixture puts a card
 * with a stereo file of 205.3 seconds on a window and records the renames and clears it reports.
 * Rename tests click the title to open the field, type through the window and then run the message
 * loop, because the field's Return report arrives late. The details and waveform tests work
 * without the fixture, as those functions are static.
 */
#include "ui/input/LoadedCardComponent.h"

#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"

#include <gmock/gmock.h>

#include <limits>

using Input = qx::PendingInput;
using qx::test::runMessageLoopUntil;
using qx::test::UiWindow;

namespace
{
// Converting this or the infinity below to an integer is undefined in C++, so the card has to
// leave such figures out of its text.
constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr auto endless = std::numeric_limits<double>::infinity();

Input fileInput (const juce::String& title, double seconds, double rate, int channels, bool ok = true)
{
    Input input;
    // The path follows from the title, so two calls with one title describe the same file. The
    // test of the probe's figures relies on this.
    input.file = juce::File ("/tmp/" + title + ".wav");
    input.title = title;
    // The figures are filled in even when this is false, so the "not measured" case shows that the
    // flag alone keeps them out of the text.
    input.probeOk = ok;
    input.durationSeconds = seconds;
    input.sampleRate = rate;
    input.numChannels = channels;
    return input;
}

Input linkInput (const juce::String& title, double seconds)
{
    Input input;
    input.youtubeUrl = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
    input.title = title;
    input.source = Input::youtube;
    // An unknown length, given as 0, counts as not probed, and the details stay empty.
    input.probeOk = seconds > 0.0;
    input.durationSeconds = seconds;
    return input;
}

juce::String dotted (const char* utf8)
{
    // The separators are not ASCII, and juce::String's plain const char* constructor is meant for
    // ASCII only.
    return juce::String::fromUTF8 (utf8);
}

/** A loaded card on a real window, with the input it was handed. */
struct LoadedCardTest : ::testing::Test
{
    LoadedCardTest()
    {
        // Set before the first input, so a rename or clear fired by setInput itself would be
        // recorded too.
        card.onRename = [this] (juce::String name) { renames.add (name); };
        card.onClear = [this] { ++clears; };
        card.setInput (fileInput ("My Song", 205.3, 44100.0, 2));
    }

    // These lookups have to find hidden children as well: renaming() asks the field for its
    // visibility while it is closed. The result is dereferenced at once, so the child must exist.
    juce::Button& titleButton() { return *qx::test::findChild<LoadedCardComponent::TitleButton> (card); }
    juce::Button& saveButton() { return *qx::test::findChild<LoadedCardComponent::SaveButton> (card); }
    juce::Button& clearButton() { return *qx::test::findChild<LoadedCardComponent::ClearButton> (card); }
    TextFieldComponent& field() { return *qx::test::findChild<TextFieldComponent> (card); }

    bool renaming() { return field().isVisible(); }
    // Return and Escape may close the field only after a queued callback, so the loop has to run.
    // The time limit turns a field that never closes into a failed check.
    bool waitUntilClosed() { return runMessageLoopUntil ([this] { return ! renaming(); }, 2000); }

    // A failing ASSERT leaves this helper but not the test that called it; gtest also requires the
    // void return type for it.
    void openRename()
    {
        window.click (titleButton());
        ASSERT_TRUE (renaming());
        // Passing true counts focus held by a child, here the text editor inside the field.
        ASSERT_TRUE (field().hasKeyboardFocus (true));
    }

    // The records come before the card and the window after it. Destruction runs in reverse, so
    // the window goes first and the card's callbacks never outlive what they write to.
    juce::StringArray renames;
    int clears = 0;
    LoadedCardComponent card;
    UiWindow window { card, 516, 200 };
};
} // namespace

TEST (LoadedCardComponent, DetailsShowOnlyTheFiguresThatAreKnown)
{
    struct Case
    {
        const char* what;
        Input input;
        juce::String expected;
    };

    // Seconds are cut, not rounded: 205.3 gives 3 * 60 + 25, so 3:25, and 59.9 gives 0:59. Minutes
    // do not roll over into hours: 4.0e6 seconds is 66666 * 60 + 40. The rate is rounded to a
    // tenth of a kHz and drops a zero tenth, so 47999 Hz reads 48 kHz.
    const Case cases[] = {
        { "not measured", fileInput ("A", 205.3, 44100.0, 2, false), "" },
        { "a usual file", fileInput ("A", 205.3, 44100.0, 2), dotted (u8"3:25 · 44.1 kHz · stereo") },
        { "mono, just under a minute", fileInput ("A", 59.9, 48000.0, 1), dotted (u8"0:59 · 48 kHz · mono") },
        { "six channels", fileInput ("A", 10.0, 96000.0, 6), dotted (u8"0:10 · 96 kHz · 6 ch") },
        { "a rate close to whole kHz", fileInput ("A", 0.0, 47999.0, 2), dotted (u8"0:00 · 48 kHz · stereo") },
        { "a rate with a tenth", fileInput ("A", 3600.0, 88200.0, 2), dotted (u8"60:00 · 88.2 kHz · stereo") },
        { "a YouTube link", linkInput ("Video", 214.0), "3:34" },
        { "a YouTube link of unknown length", linkInput ("Video", 0.0), "" },
        { "a duration of days", fileInput ("A", 4.0e6, 44100.0, 2), dotted (u8"66666:40 · 44.1 kHz · stereo") },
        { "a duration that is no number", fileInput ("A", notANumber, 44100.0, 2), dotted (u8"44.1 kHz · stereo") },
        { "an endless duration", fileInput ("A", endless, 44100.0, 2), dotted (u8"44.1 kHz · stereo") },
        { "a duration past any integer", fileInput ("A", 1.0e300, 44100.0, 2), dotted (u8"44.1 kHz · stereo") },
        { "a negative duration", fileInput ("A", -3.0, 44100.0, 1), dotted (u8"44.1 kHz · mono") },
        { "a rate that is no number", fileInput ("A", 205.3, notANumber, 2), dotted (u8"3:25 · stereo") },
        { "a rate past any integer", fileInput ("A", 205.3, 1.0e300, 2), dotted (u8"3:25 · stereo") },
        { "an endless rate", fileInput ("A", 205.3, endless, 2), dotted (u8"3:25 · stereo") },
        { "a negative rate and channel count", fileInput ("A", 205.3, -44100.0, -2), "3:25" },
    };

    // Figures are judged one by one: a bad duration takes away the time but leaves the rate and
    // channels, with no stray separator.
    for (const auto& c : cases)
        EXPECT_EQ (LoadedCardComponent::formatInputDetails (c.input), c.expected) << c.what;
}

TEST_F (LoadedCardTest, RenameByKeyboardTrimsTheNameAndIgnoresABlankOne)
{
    openRename();
    EXPECT_EQ (field().getText(), "My Song");
    EXPECT_EQ (field().getEditor()->getHighlightedText(), "My Song"); // typing replaces it
    EXPECT_TRUE (qx::test::isVisibleInTree (saveButton()));
    EXPECT_FALSE (titleButton().isVisible());

    window.type ("  Live take  ");
    window.key (juce::KeyPress::returnKey);
    ASSERT_TRUE (waitUntilClosed());
    EXPECT_EQ (renames, juce::StringArray ("Live take"));
    EXPECT_EQ (card.getDisplayName(), "Live take");
    EXPECT_TRUE (qx::test::isVisibleInTree (titleButton()));
    EXPECT_FALSE (saveButton().isVisible());

    openRename();
    EXPECT_EQ (field().getText(), "Live take");
    window.type ("   ");
    window.key (juce::KeyPress::returnKey);
    ASSERT_TRUE (waitUntilClosed());
    // Still the one rename of the first round: a name that is blank once trimmed closes the field,
    // reports nothing and leaves the shown name alone.
    EXPECT_EQ (renames.size(), 1);
    EXPECT_EQ (card.getDisplayName(), "Live take");

    openRename();
    window.type ("Saved by the button");
    window.click (saveButton());
    // No wait here, unlike after Return: the field is closed by the time the click returns.
    EXPECT_FALSE (renaming());
    EXPECT_EQ (renames[1], "Saved by the button");
}

TEST_F (LoadedCardTest, EscapeClosesTheFieldWithoutRenaming)
{
    openRename();
    window.type ("Other");
    window.key (juce::KeyPress::escapeKey);
    ASSERT_TRUE (waitUntilClosed());
    EXPECT_TRUE (renames.isEmpty());
    EXPECT_EQ (card.getDisplayName(), "My Song");
}

TEST_F (LoadedCardTest, NewInputClosesTheFieldAndALateReturnRenamesNothing)
{
    openRename();
    window.type ("Half typed");

    // The field's Return callback comes through the message queue, after the new input.
    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    // Replaces the input while the Return is still queued. If that callback acted later, it would
    // name the video "Half typed".
    card.setInput (linkInput ("The Video", 214.0));
    EXPECT_FALSE (renaming());
    // Gives the late callback time to run; otherwise the checks below could pass before it had its
    // chance.
    qx::test::runMessageLoopFor (100);

    EXPECT_TRUE (renames.isEmpty());
    EXPECT_EQ (card.getDisplayName(), "The Video");
    EXPECT_EQ (card.getDetailsText(), "3:34");
    EXPECT_TRUE (qx::test::isVisibleInTree (titleButton()));
}

TEST_F (LoadedCardTest, TheProbesFiguresLeaveARenameOpenWithWhatWasTyped)
{
    // Starts unmeasured, as a file looks before its probe has finished.
    card.setInput (fileInput ("My Song", 0.0, 0.0, 0, false));
    openRename();
    window.type ("Half typed");

    // The same file, now measured.
    card.setInput (fileInput ("My Song", 205.3, 44100.0, 2));
    window.pump();
    EXPECT_TRUE (renaming());
    EXPECT_EQ (field().getText(), "Half typed");
    EXPECT_TRUE (field().hasKeyboardFocus (true));
    EXPECT_EQ (card.getDetailsText(), dotted (u8"3:25 · 44.1 kHz · stereo"));

    // Goes in at the caret. Had the update selected the text again, " on" would have replaced it
    // and the rename below would differ.
    window.type (" on");
    window.key (juce::KeyPress::returnKey);
    ASSERT_TRUE (waitUntilClosed());
    EXPECT_EQ (renames, juce::StringArray ("Half typed on"));
}

TEST_F (LoadedCardTest, RemoveButtonClearsTheInput)
{
    window.click (clearButton());
    EXPECT_EQ (clears, 1);
    EXPECT_TRUE (renames.isEmpty());
}

TEST_F (LoadedCardTest, LayoutAtTheUsualWidth)
{
    // 472 + 30 = 502 leaves 14 px to the right edge. The title ends at 58 + 406 = 464, 8 px before
    // this button.
    EXPECT_EQ (clearButton().getBounds(), juce::Rectangle<int> (472, 14, 30, 30));
    EXPECT_EQ (titleButton().getBounds(), juce::Rectangle<int> (58, 9, 406, 24));

    openRename();
    // Save ends at 464, where the title did, and the field gives up the width: 58 + 344 = 402,
    // again 8 px short of its neighbour.
    EXPECT_EQ (saveButton().getBounds(), juce::Rectangle<int> (410, 9, 54, 24));
    EXPECT_EQ (field().getBounds(), juce::Rectangle<int> (58, 9, 344, 24));
}

TEST_F (LoadedCardTest, CompactCardPaintsOnlyTheFileRow)
{
    const auto full = window.snapshot();
    card.setCompact (true);
    const auto compact = window.snapshot();

    // Below the row only the window's own background is left.
    const auto backdrop = compact.getPixelAt (258, 150);
    auto painted = [&] (const juce::Image& image)
    { return qx::test::countPixels (image.getClippedImage ({ 0, 60, 516, 140 }), [&] (juce::Colour c) { return c != backdrop; }); };
    // Shows that the full card does paint in this area, so the zero for the compact one means
    // something.
    EXPECT_GT (painted (full), 5000);
    EXPECT_EQ (painted (compact), 0);
    EXPECT_EQ (qx::test::countDifferentPixels (full.getClippedImage ({ 0, 0, 516, 58 }), compact.getClippedImage ({ 0, 0, 516, 58 }), 0), 0);

    card.setCompact (false);
    EXPECT_EQ (qx::test::countDifferentPixels (full, window.snapshot(), 0), 0);
}

TEST (LoadedCardComponent, WaveformIsTheSameInEveryCard)
{
    const auto& heights = LoadedCardComponent::waveHeights();
    const auto& opacities = LoadedCardComponent::waveOpacities();
    // The first entries sit at the lower ends of the ranges checked below; the second ones pin how
    // the sequence goes on.
    EXPECT_FLOAT_EQ (heights[0], 0.14f);
    EXPECT_FLOAT_EQ (opacities[0], 0.35f);
    EXPECT_NEAR (heights[1], 0.445f, 0.001f);
    EXPECT_NEAR (opacities[1], 0.568f, 0.001f);

    // The index runs over the heights and is used on the opacities too, so there must be at least
    // as many of those.
    for (size_t i = 0; i < heights.size(); ++i)
    {
        EXPECT_TRUE (heights[i] >= 0.14f && heights[i] <= 0.84f) << i;
        EXPECT_TRUE (opacities[i] >= 0.35f && opacities[i] <= 0.85f) << i;
    }

    LoadedCardComponent first, second;
    first.setInput (fileInput ("Same", 10.0, 48000.0, 2));
    second.setInput (fileInput ("Same", 10.0, 48000.0, 2));
    UiWindow a (first, 516, 220), b (second, 516, 220);
    // Bars that depended on chance or on the card instance would show up as differing pixels here.
    const auto imageA = a.snapshot(), imageB = b.snapshot();
    EXPECT_EQ (qx::test::countDifferentPixels (imageA, imageB, 0), 0);

    // The strip's bars are there: the wave's colour, between the text line and the bottom.
    EXPECT_GT (qx::test::countPixels (imageA.getClippedImage ({ 20, 130, 476, 70 }),
                                      [] (juce::Colour c) { return c.getBlue() > 120 && c.getBlue() > c.getGreen() + 20; }),
               300);
}

/*
 * Checks a bar with one row of buttons: which buttons each mode shows, which callback each button
 * fires, and where the row places them. A test sets a mode and the Back flag, then looks buttons
 * up by label. Tests that click or take a snapshot put the bar into a UiWindow first; the others
 * give it just a size. Mode and Back are set separately, and the layout has to follow either one
 * even when the size stays the same.
 */
#include <gtest/gtest.h>

#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"
#include "ui/options/FooterBarComponent.h"

#include <cmath>

using namespace qx::test;

namespace
{
// Joins the labels in child order, which in JUCE is also the paint order from back to front, so
// the last label belongs to the topmost button. isVisible() reads the button's own flag, so this
// also works on a bar that is in no window.
juce::String visibleButtons (const juce::Component& bar)
{
    juce::StringArray texts;
    for (auto* child : bar.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isVisible())
            texts.add (button->getButtonText());
    return texts.joinIntoString (" | ");
}

// The full width expected for Back: the label's measured width rounded up, plus 40 px. A measured
// 30.2 px would give 71.
int backWidth()
{
    return (int) std::ceil (getSansFont (14.0f, semiBold).getStringWidthFloat ("Back")) + 40;
}
} // namespace

TEST (FooterBarComponent, EachModeShowsItsButtonsAndBackComesOnTop)
{
    struct Case
    {
        FooterMode mode;
        const char* buttons;
    };

    const Case cases[] = {
        { FooterMode::idle, "" },
        { FooterMode::captureArmed, "Cancel" },
        { FooterMode::capturing, "Stop capture" },
        { FooterMode::readyToTranscribe, "Transcribe the full track" },
        { FooterMode::busy, "Cancel" },
        { FooterMode::done, "New transcription | Download\xe2\x80\xa6" },
        { FooterMode::failed, "Try again" },
        { FooterMode::instrumentStep, "Continue" },
    };

    FooterBarComponent bar;
    bar.setSize (560, 74);

    for (const auto& c : cases)
    {
        // One label holds a non-ASCII character as UTF-8 bytes, which a juce::String made from a
        // plain char pointer would not decode.
        const auto expected = juce::String (juce::CharPointer_UTF8 (c.buttons));
        bar.setShowBack (false);
        bar.setMode (c.mode);
        EXPECT_EQ (visibleButtons (bar), expected) << (int) c.mode;

        bar.setShowBack (true);
        // Idle has no label to join to, so the result there is Back alone, without a separator.
        EXPECT_EQ (visibleButtons (bar), expected.isEmpty() ? juce::String ("Back") : expected + " | Back") << (int) c.mode;
    }
}

TEST (FooterBarComponent, CancelCancelsTheCaptureWhenArmedAndTheJobWhenBusy)
{
    UiWindow window (560, 74);
    FooterBarComponent bar;
    window.root().addAndMakeVisible (bar);
    bar.setBounds (0, 0, 560, 74);

    juce::StringArray calls;
    bar.onCancelCapture = [&] { calls.add ("capture"); };
    bar.onCancelTranscription = [&] { calls.add ("job"); };

    // Both modes label their button Cancel, so the label can't tell them apart; the order of
    // entries in calls shows which callback each click reached.
    bar.setMode (FooterMode::captureArmed);
    window.click (*findButton (bar, "Cancel"));
    bar.setMode (FooterMode::busy);
    window.click (*findButton (bar, "Cancel"));

    EXPECT_EQ (calls, juce::StringArray ({ "capture", "job" }));
}

TEST (FooterBarComponent, EveryButtonCallsItsOwnCallbackAndAnEmptyOneDoesNothing)
{
    UiWindow window (560, 74);
    FooterBarComponent bar;
    window.root().addAndMakeVisible (bar);
    bar.setBounds (0, 0, 560, 74);

    struct Case
    {
        FooterMode mode;
        const char* button;
        std::function<void()> FooterBarComponent::*callback;
    };

    const Case cases[] = {
        { FooterMode::capturing, "Stop capture", &FooterBarComponent::onStopCapture },
        { FooterMode::readyToTranscribe, "Transcribe the full track", &FooterBarComponent::onTranscribe },
        { FooterMode::done, "New transcription", &FooterBarComponent::onNewTranscription },
        { FooterMode::done, "Download\xe2\x80\xa6", &FooterBarComponent::onDownload },
        { FooterMode::failed, "Try again", &FooterBarComponent::onTryAgain },
        { FooterMode::instrumentStep, "Continue", &FooterBarComponent::onContinue },
        { FooterMode::readyToTranscribe, "Back", &FooterBarComponent::onBack },
    };

    for (const auto& c : cases)
    {
        const auto label = juce::String (juce::CharPointer_UTF8 (c.button));
        bar.setMode (c.mode);
        bar.setShowBack (label == "Back");
        auto* button = findButton (bar, label);
        ASSERT_NE (button, nullptr) << label;

        window.click (*button); // nothing installed yet: nothing happens

        int calls = 0;
        bar.*c.callback = [&] { ++calls; };
        window.click (*button);
        EXPECT_EQ (calls, 1) << label;
        // The lambda refers to this pass's calls, so it has to go before that variable leaves its
        // scope.
        bar.*c.callback = nullptr;
    }
}

TEST (FooterBarComponent, ModeChangeAtTheSameSizeLaysTheRowOutAgain)
{
    FooterBarComponent bar;
    bar.setSize (560, 74);
    bar.setMode (FooterMode::busy);
    // 22 px stay free on each side, so a single button gets 560 - 44 = 516.
    EXPECT_EQ (findButton (bar, "Cancel")->getBounds(), juce::Rectangle<int> (22, 12, 516, 46));

    // No resize happens here, so setMode itself has to place the new buttons. Two of them share
    // the row with a 10 px gap: (516 - 10) / 2 = 253, and the second starts at 22 + 253 + 10 =
    // 285.
    bar.setMode (FooterMode::done);
    EXPECT_EQ (findButton (bar, "New transcription")->getBounds(), juce::Rectangle<int> (22, 12, 253, 46));
    EXPECT_EQ (findButton (bar, juce::CharPointer_UTF8 ("Download\xe2\x80\xa6"))->getBounds(), juce::Rectangle<int> (285, 12, 253, 46));
    EXPECT_EQ (&bar.getDownloadButton(), findButton (bar, juce::CharPointer_UTF8 ("Download\xe2\x80\xa6")));

    // Back appears at the same size: it takes its label's width and the others move right.
    bar.setMode (FooterMode::readyToTranscribe);
    bar.setShowBack (true);
    const auto b = backWidth();
    EXPECT_EQ (findButton (bar, "Back")->getBounds(), juce::Rectangle<int> (22, 12, b, 46));
    EXPECT_EQ (findButton (bar, "Transcribe the full track")->getBounds(), juce::Rectangle<int> (22 + b + 10, 12, 516 - b - 10, 46));
}

TEST (FooterBarComponent, BackNeverTakesMoreThanHalfTheRow)
{
    struct Case
    {
        int width, back;
    };

    // The limit is half the inner width, which is the bar's width less 44: 460 gives 416 / 2 =
    // 208, 100 gives 56 / 2 = 28, and 44 leaves nothing to share.
    const Case cases[] = {
        { 460, juce::jmin (backWidth(), 208) },
        { 100, 28 }, // inner width 56
        { 44, 0 },
    };

    for (const auto& c : cases)
    {
        FooterBarComponent bar;
        bar.setShowBack (true);
        bar.setMode (FooterMode::readyToTranscribe);
        bar.setSize (c.width, 74);
        EXPECT_EQ (findChild<juce::TextButton> (bar, [] (juce::TextButton& t) { return t.getButtonText() == "Back"; })->getWidth(), c.back) << c.width;
    }
}

TEST (FooterBarComponent, NewBarShowsOnlyTheHint)
{
    UiWindow window (560, 42);
    FooterBarComponent bar;
    window.root().addAndMakeVisible (bar);
    bar.setBounds (0, 0, 560, 42);

    EXPECT_EQ (visibleButtons (bar), "");
    const auto shot = window.snapshot();

    // The hint's ink lies in the middle of the bar, none of it near the ends.
    const auto ink = [&] (juce::Rectangle<int> area)
    {
        // Counts what is brighter than a quarter of full brightness, so the dark background is not
        // taken for ink.
        return countPixels (shot.getClippedImage (area), [] (juce::Colour c) { return c.getBrightness() > 0.25f; });
    };
    EXPECT_GT (ink ({ 180, 10, 200, 22 }), 50);
    EXPECT_EQ (ink ({ 0, 2, 60, 40 }), 0);
    EXPECT_EQ (ink ({ 500, 2, 60, 40 }), 0);
    EXPECT_TRUE (pixelNear (shot, 5, 3, Palette::background, 8));
}

#include <gtest/gtest.h>

#include "support/MessageLoop.h"
#include "support/UiHarness.h"

using namespace qx::test;

namespace
{
struct DropTarget : juce::Component, juce::FileDragAndDropTarget
{
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int x, int y) override
    {
        dropped = files;
        where = { x, y };
    }

    juce::StringArray dropped;
    juce::Point<int> where;
};
} // namespace

TEST (UiWindow, ClickGoesToTheFrontmostComponentUnderThePointer)
{
    UiWindow window (300, 200);
    juce::TextButton back ("Back"), front ("Front");
    int backClicks = 0, frontClicks = 0;
    back.onClick = [&] { ++backClicks; };
    front.onClick = [&] { ++frontClicks; };
    window.root().addAndMakeVisible (back);
    window.root().addAndMakeVisible (front);
    back.setBounds (10, 10, 200, 100);
    front.setBounds (100, 50, 150, 100);

    window.click ({ 150, 80 }); // where both lie: the later child is on top
    window.click ({ 30, 30 });
    window.click ({ 280, 180 }); // neither

    EXPECT_EQ (frontClicks, 1);
    EXPECT_EQ (backClicks, 1);
}

TEST (UiWindow, PressDraggedOffAButtonAndReleasedOutsideClicksNothing)
{
    UiWindow window (300, 200);
    juce::TextButton button ("Go");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    window.root().addAndMakeVisible (button);
    button.setBounds (10, 10, 100, 40);

    window.drag ({ 50, 30 }, { 250, 150 });
    EXPECT_EQ (clicks, 0);

    window.click (button);
    EXPECT_EQ (clicks, 1);
}

TEST (UiWindow, KeysAndTextGoToTheFocusedField)
{
    UiWindow window (300, 200);
    juce::TextEditor first, second;
    window.root().addAndMakeVisible (first);
    window.root().addAndMakeVisible (second);
    first.setBounds (10, 10, 200, 30);
    second.setBounds (10, 60, 200, 30);

    bool returned = false;
    second.onReturnKey = [&] { returned = true; };

    window.focus (second);
    window.type (juce::String (juce::CharPointer_UTF8 ("hello é!")));
    window.key (juce::KeyPress::backspaceKey);
    window.key (juce::KeyPress::returnKey);

    EXPECT_TRUE (first.isEmpty());
    EXPECT_EQ (second.getText(), juce::String (juce::CharPointer_UTF8 ("hello é")));
    // A TextEditor's Return callback comes through the message queue.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return returned; }, 1000));
}

TEST (UiWindow, DropsArriveThroughThePeerAtTheTargetUnderThePoint)
{
    UiWindow window (300, 200);
    DropTarget left, right;
    window.root().addAndMakeVisible (left);
    window.root().addAndMakeVisible (right);
    left.setBounds (0, 0, 150, 200);
    right.setBounds (150, 0, 150, 200);

    EXPECT_TRUE (window.dropFiles ({ "/tmp/a.wav" }, { 200, 50 }));
    EXPECT_TRUE (left.dropped.isEmpty());
    EXPECT_EQ (right.dropped, juce::StringArray ({ "/tmp/a.wav" }));
    EXPECT_EQ (right.where, juce::Point<int> (50, 50));

    // As JUCE 7's X11 code reads a uri-list: escapes decoded, and a web link left as a "file".
    window.dropUriList ("file:///tmp/My%20Song%20(live).wav\r\nhttps://example.com/x.mp3\r\n", { 20, 20 });
    EXPECT_EQ (left.dropped, juce::StringArray ({ "/tmp/My Song (live).wav", "https://example.com/x.mp3" }));
}

TEST (UiWindow, WheelReachesTheViewportUnderThePointer)
{
    UiWindow window (200, 200);
    juce::Viewport viewport;
    juce::Component tall;
    tall.setSize (200, 2000);
    viewport.setViewedComponent (&tall, false);
    window.root().addAndMakeVisible (viewport);
    viewport.setBounds (0, 0, 200, 200);

    window.wheel ({ 100, 100 }, -0.5f);
    EXPECT_GT (viewport.getViewPositionY(), 0);
}

TEST (FileChooserRecorder, RecordsTheRequestAndAnswersOnlyALiveChooser)
{
    FileChooserRecorder chooser;
    juce::File answered ("/unset");

    auto handle = qx::launchFileChooser ({ "Pick", {}, "*.wav", 0, [&] (const juce::File& f) { answered = f; } });
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.last().title, "Pick");
    EXPECT_EQ (chooser.last().patterns, "*.wav");

    chooser.answerLast (juce::File ("/tmp/x.wav"));
    EXPECT_EQ (answered, juce::File ("/tmp/x.wav"));

    auto second = qx::launchFileChooser ({ "Again", {}, "*", 0, [&] (const juce::File& f) { answered = f; } });
    second.reset();
    chooser.answerLast (juce::File ("/tmp/late.wav"));
    EXPECT_EQ (answered, juce::File ("/tmp/x.wav"));
}

TEST (ScreenSheet, WritesEveryStateIntoOnePng)
{
    juce::Image red (juce::Image::ARGB, 120, 80, true), blue (juce::Image::ARGB, 60, 40, true);
    red.clear (red.getBounds(), juce::Colours::red);
    blue.clear (blue.getBounds(), juce::Colours::blue);

    ScreenSheet sheet ("harness-selftest", 200);
    sheet.add ("red", red);
    sheet.add ("blue", blue);
    const auto file = sheet.write();

    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (image.isValid());
    // 200 px rows: the second cell goes under the first.
    EXPECT_LT (image.getWidth(), 200);
    EXPECT_GT (image.getHeight(), 80 + 40);
    file.deleteFile();
}

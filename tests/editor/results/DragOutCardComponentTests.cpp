#include <gtest/gtest.h>

#include "ResultFiles.h"
#include "editor/StrandedEventPump.h"
#include "editor/results/DragOutCardComponent.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "support/Windows.h"
#include "ui/Palette.h"
#include "ui/seams/ExternalFileDrag.h"

#if defined(__linux__)
 #include <X11/Xlib.h>
 #include <X11/extensions/XTest.h>
#endif

using namespace qx::test;

namespace
{
juce::String u8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

std::vector<std::pair<juce::String, int>> namesAndCounts (const std::vector<DragOutCardComponent::TrackInfo>& tracks)
{
    std::vector<std::pair<juce::String, int>> out;
    for (const auto& t : tracks)
        out.push_back ({ t.name, (int) t.notes.size() });
    return out;
}
} // namespace

//==============================================================================
TEST (DragOutCardComponent, ListsTheBandTracksThatHoldNotesByTrimmedNameOrNumber)
{
    ResultFolder files;
    const auto file = files.band ("band.mid", {
        { "  Lead Vocals  ", { { 0.0, 0.5, 64 }, { 1.0, 0.5, 67 } } },
        { "", { { 0.0, 1.0, 40 } } },
        { "Drums", {} }, // a name and nothing else
        { "Bass\t", { { 0.0, 0.5, 36 }, { 0.5, 0.5, 38 }, { 1.0, 0.5, 40 } } },
        { "   ", { { 2.0, 0.5, 72 } } },
    });

    const std::vector<std::pair<juce::String, int>> expected {
        { "Lead Vocals", 2 }, { "Track 2", 1 }, { "Bass", 3 }, { "Track 4", 1 }
    };
    EXPECT_EQ (namesAndCounts (DragOutCardComponent::readTracks (file)), expected);

    DragOutCardComponent card;
    card.setMidiFile (file, "bandmorv");
    EXPECT_EQ (namesAndCounts (card.getTracks()), expected);
    EXPECT_EQ (card.detailText(), u8 ("4 detected instruments · raw, un-quantized"));

    // Note times stay in ticks (960 a beat at 120 beats a minute).
    EXPECT_EQ (card.getTracks()[0].notes[1].startSeconds, 1920.0);
}

TEST (DragOutCardComponent, DetailLineNamesTheVariant)
{
    ResultFolder files;
    const auto three = files.band ("three.mid", bandOf (3));
    const auto one = files.band ("one.mid", bandOf (1));

    struct Case
    {
        juce::File file;
        const char* app;
        bool quantized;
        const char* detail;
        size_t tracks;
    };

    const Case cases[] = {
        { three, "pianomorv", false, "Raw, un-quantized MIDI · quantize in your DAW", 0 },
        { three, "guitarmorv", true, "Quantized MIDI · snapped to a clean grid", 0 },
        { three, "bandmorv", false, "3 detected instruments · raw, un-quantized", 3 },
        { three, "bandmorv", true, "3 detected instruments · quantized", 3 },
        { one, "bandmorv", false, "1 detected instrument · raw, un-quantized", 1 },
        { files.file ("missing.mid"), "bandmorv", false, "0 detected instruments · raw, un-quantized", 0 },
        { files.bytes ("junk.mid", juce::MemoryBlock ("RIFF", 4)), "bandmorv", true, "0 detected instruments · quantized", 0 },
    };

    for (const auto& c : cases)
    {
        DragOutCardComponent card;
        card.setMidiFile (c.file, c.app);
        card.quantized = c.quantized;
        EXPECT_EQ (card.detailText(), u8 (c.detail)) << c.app << " " << c.file.getFileName();
        EXPECT_EQ (card.getTracks().size(), c.tracks) << c.app << " " << c.file.getFileName();
    }
}

TEST (DragOutCardComponent, SameFileAndAppAgainReadNothing)
{
    ResultFolder files;
    const auto file = files.band ("band.mid", bandOf (3));

    DragOutCardComponent card;
    card.setMidiFile (file, "bandmorv");
    ASSERT_EQ (card.getTracks().size(), 3u);

    // The file changes on disk: the same values again keep what was read.
    ASSERT_TRUE (writeMidiFile (file, bandOf (1)));
    card.setMidiFile (file, "bandmorv");
    EXPECT_EQ (card.getTracks().size(), 3u);
    EXPECT_EQ (card.detailText(), u8 ("3 detected instruments · raw, un-quantized"));

    // Another app, then the band again: read anew.
    card.setMidiFile (file, "pianomorv");
    EXPECT_TRUE (card.getTracks().empty());
    card.setMidiFile (file, "bandmorv");
    EXPECT_EQ (card.getTracks().size(), 1u);
}

TEST (DragOutCardComponent, BandListShowsAColourBarPerTrackThatFitsAndRepeatsTheFirstColourOnTheEighth)
{
    ResultFolder files;
    DragOutCardComponent card;
    card.setMidiFile (files.band ("eight.mid", bandOf (8)), "bandmorv");

    struct Case
    {
        int height, rowsShown;
    };

    // Rows of 24 px with 5 px gaps start 11 px into the list, which starts 9 px below the card.
    const Case cases[] = { { 74, 0 }, { 140, 1 }, { 200, 3 }, { 345, 8 } };

    for (const auto& c : cases)
    {
        UiWindow window (card, 560, c.height);
        const auto image = window.snapshot();

        for (int i = 0; i < 8; ++i)
        {
            const auto y = 74 + 9 + 11 + i * 29 + 12;
            const auto shown = i < c.rowsShown;
            if (y >= c.height)
                continue;
            const auto expected = shown ? Palette::trackColours[(size_t) (i % 7)] : Palette::inset;
            EXPECT_TRUE (pixelNear (image, 17, y, expected, shown ? 2 : 40)) << "height " << c.height << " row " << i;
        }
    }
}

TEST (DragOutCardComponent, OffersTheFileToTheDragSeamOncePerPressWhenItExists)
{
    ResultFolder files;
    const auto song = files.song (u8 ("My Song (live)-piano.mid"), { { 0.0, 1.0, 60 } });

    struct Case
    {
        const char* what;
        juce::File file;
        int drags;
    };

    const Case cases[] = {
        { "an existing file", song, 1 },
        { "a missing file", files.file ("gone.mid"), 0 },
        { "a folder", files.folder, 0 },
        { "no file yet", {}, 0 },
    };

    for (const auto& c : cases)
    {
        ExternalDragRecorder drags;
        DragOutCardComponent card;
        card.setMidiFile (c.file, "pianomorv");
        UiWindow window (card, 560, 74);

        window.drag ({ 100, 30 }, { 400, 60 }, 6);
        ASSERT_EQ (drags.count(), c.drags) << c.what;

        if (c.drags > 0)
        {
            EXPECT_EQ (drags.drag (0).file, c.file);
            EXPECT_EQ (drags.drag (0).source.getComponent(), &card);

            window.drag ({ 300, 30 }, { 100, 60 }, 3);
            EXPECT_EQ (drags.count(), 2) << "a second press drags again";
        }
    }
}

TEST (DragOutCardComponent, OffersNothingWhileItsOwnContainerRunsADrag)
{
    ResultFolder files;
    ExternalDragRecorder drags;
    DragOutCardComponent card;
    card.setMidiFile (files.song ("song.mid", { { 0.0, 1.0, 60 } }), "pianomorv");
    UiWindow window (card, 560, 74);

    window.press ({ 100, 30 });
    card.startDragging ("inside", &card);
    ASSERT_TRUE (card.isDragAndDropActive());
    window.dragTo ({ 200, 40 });
    window.release ({ 200, 40 });

    EXPECT_EQ (drags.count(), 0);
}

#if defined(__linux__)
namespace
{
/** The real X pointer, moved and pressed through XTest on a connection of the test's own. */
struct FakePointer
{
    FakePointer() : display (XOpenDisplay (nullptr)) {}
    ~FakePointer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    void moveTo (juce::Point<int> p)
    {
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        XFlush (display);
    }

    void button (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XFlush (display);
    }

    bool someoneOffersADrag()
    {
        return XGetSelectionOwner (display, XInternAtom (display, "XdndSelection", False)) != None;
    }

    Display* display;
};

struct DropTargetProcess
{
    DropTargetProcess (const juce::File& logFile, juce::Rectangle<int> area, const char* mode = "copy") : log (logFile)
    {
        log.deleteFile();
        started = process.start (juce::StringArray { QX_XDND_DROP_TARGET, log.getFullPathName(), juce::String (area.getX()),
                                                     juce::String (area.getY()), juce::String (area.getWidth()),
                                                     juce::String (area.getHeight()), "60", mode },
                                  0);
    }

    ~DropTargetProcess() { process.kill(); }

    juce::StringArray lines() const
    {
        juce::StringArray l;
        l.addLines (log.loadFileAsString());
        l.removeEmptyStrings();
        return l;
    }

    bool hasLineStartingWith (const juce::String& start) const
    {
        for (const auto& l : lines())
            if (l.startsWith (start))
                return true;
        return false;
    }

    juce::File log;
    juce::ChildProcess process;
    bool started = false;
};

// Both windows stand at the right of the screen, away from the harness's windows at the top
// left, which tests running beside this one may show on the same display.
const juce::Rectangle<int> targetArea (1060, 300, 200, 200);

/** Presses on the card, drags over the other program's window until it has been asked for a
    drop, and releases there; then waits for the target to have taken the drop (its line "done",
    or another one given). */
/** A card of a song in its own window away from the drop target's, as the real drags use it. */
struct CardOnScreen
{
    explicit CardOnScreen (const juce::File& song)
    {
        card.setMidiFile (song, "pianomorv");
        window.root().setTopLeftPosition (1060, 620);
        window.pump();
    }

    DragOutCardComponent card;
    UiWindow window { card, 200, 74 };

    // As in the editor, which holds the card: an event Xlib read while the framework waited on
    // the server (the release, say) is handed on, not left until the next one comes.
    const StrandedEventPump strandedEvents { card };
};

::testing::AssertionResult dragCardInto (DragOutCardComponent& card, const DropTargetProcess& target, const char* landed = "done")
{
    if (! target.started || ! runMessageLoopUntil ([&] { return target.hasLineStartingWith ("ready"); }, 10000))
        return ::testing::AssertionFailure() << "the drop target did not start";

    FakePointer pointer;
    if (pointer.display == nullptr)
        return ::testing::AssertionFailure() << "no display";

    const auto start = card.getScreenBounds().getCentre();
    pointer.moveTo (start);
    if (! runMessageLoopUntil ([&] { return card.isMouseOver(); }, 5000))
        return ::testing::AssertionFailure() << "the pointer never reached the card";

    pointer.button (true);
    if (! runMessageLoopUntil ([&] { return card.isMouseButtonDown(); }, 5000))
        return ::testing::AssertionFailure() << "the card was never pressed";

    // A few pixels of drag on the card start the platform drag.
    for (int step = 1; step <= 20 && ! pointer.someoneOffersADrag(); ++step)
    {
        pointer.moveTo (start + juce::Point<int> (step * 3, 0));
        runMessageLoopUntil ([&] { return pointer.someoneOffersADrag(); }, 100);
    }

    if (! pointer.someoneOffersADrag())
        return ::testing::AssertionFailure() << "no drag started";

    // Over the other program's window until it has been asked for a copy.
    const auto over = targetArea.getCentre();
    for (int step = 0; step < 40 && ! target.hasLineStartingWith ("position XdndActionCopy"); ++step)
    {
        pointer.moveTo (over + juce::Point<int> (step % 5, step % 3));
        runMessageLoopUntil ([&] { return target.hasLineStartingWith ("position XdndActionCopy"); }, 100);
    }

    if (! target.hasLineStartingWith ("position XdndActionCopy"))
        return ::testing::AssertionFailure() << target.lines().joinIntoString ("\n");

    pointer.button (false);
    if (! runMessageLoopUntil ([&] { return target.hasLineStartingWith (landed); }, 10000))
        return ::testing::AssertionFailure() << "the drop never landed:\n" << target.lines().joinIntoString ("\n");

    return ::testing::AssertionSuccess();
}
} // namespace

TEST (DragOutCardComponent, RealDragDeliversTheExactPathToADropTargetInAnotherProgram)
{
   #if defined(__SANITIZE_ADDRESS__)
    // JUCE 7's X11 drag sets its hand cursor, which it reads from a GIF through a reader that
    // indexes before its buffer; the sanitizers stop there. The release build runs this test.
    GTEST_SKIP() << "JUCE's X11 drag cursor trips the undefined-behaviour sanitizer";
   #endif
    ASSERT_TRUE (hasDisplay());

    // A name where a raw file URI breaks: spaces, parentheses, "%" and non-ASCII letters.
    ResultFolder files;
    const auto folder = files.folder.getChildFile (u8 ("Job 100% — café"));
    ASSERT_TRUE (folder.createDirectory());
    const auto song = folder.getChildFile ("My Song (live)-piano.mid");
    ASSERT_TRUE (writeMidiFile (song, std::vector<TestNote> { { 0.0, 1.0, 60 } }));

    const DropTargetProcess target (files.file ("drop-target.log"), targetArea);

    CardOnScreen onScreen (song);
    auto& card = onScreen.card;

    ASSERT_TRUE (dragCardInto (card, target));

    // What arrives is the drag's own copy, under the same name.
    const auto offered = qx::dragCopyFor (song);
    const auto lines = target.lines();
    EXPECT_TRUE (lines.contains ("enter text/uri-list")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("uri " + qx::fileUriFor (offered))) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("path " + offered.getFullPathName())) << lines.joinIntoString ("\n");
    EXPECT_FALSE (target.hasLineStartingWith ("bad-uri")) << lines.joinIntoString ("\n");
    EXPECT_EQ (offered.getFileName(), song.getFileName());
    EXPECT_TRUE (offered.hasIdenticalContentTo (song));
    EXPECT_TRUE (song.existsAsFile()) << "a copy leaves the file where it is";
}

TEST (DragOutCardComponent, RealDragsLandInATargetThatAnswersMoveAndTheJobKeepsItsFile)
{
   #if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "JUCE's X11 drag cursor trips the undefined-behaviour sanitizer";
   #endif
    ASSERT_TRUE (hasDisplay());

    ResultFolder files;
    const auto song = files.song ("Evening take-piano.mid", { { 0.0, 1.0, 60 }, { 1.0, 1.0, 64 } });
    const auto original = song.loadFileAsString();

    CardOnScreen onScreen (song);
    auto& card = onScreen.card;

    // Twice from the same window: the second drag offers what the first did.
    for (int drag = 1; drag <= 2; ++drag)
    {
        SCOPED_TRACE ("drag " + juce::String (drag));
        const auto targetFolder = files.folder.getChildFile ("target-" + juce::String (drag));
        ASSERT_TRUE (targetFolder.createDirectory());
        const DropTargetProcess target (targetFolder.getChildFile ("drop-target.log"), targetArea, "move");

        ASSERT_TRUE (dragCardInto (card, target));

        const auto lines = target.lines();
        const auto offered = qx::dragCopyFor (song);
        EXPECT_TRUE (lines.contains ("enter text/uri-list")) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines.contains ("typelist text/uri-list")) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines.contains ("actions XdndActionCopy")) << "a Move is not offered";
        EXPECT_TRUE (lines.contains ("moved " + offered.getFullPathName())) << lines.joinIntoString ("\n");
        EXPECT_TRUE (targetFolder.getChildFile ("moved").getChildFile (song.getFileName()).existsAsFile());

        EXPECT_TRUE (song.existsAsFile()) << "the target moved the drag's copy, not the job's file";
        EXPECT_EQ (song.loadFileAsString(), original);
        runMessageLoopUntil ([&] { return ! card.isMouseButtonDown(); }, 2000);
    }
}
TEST (DragOutCardComponent, ADropThatIsNeverFinishedLeavesNoDragBehind)
{
   #if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "JUCE's X11 drag cursor trips the undefined-behaviour sanitizer";
   #endif
    ASSERT_TRUE (hasDisplay());

    ResultFolder files;
    const auto song = files.song ("Late take-piano.mid", { { 0.0, 1.0, 60 } });

    CardOnScreen onScreen (song);
    auto& card = onScreen.card;

    {
        const DropTargetProcess holding (files.file ("holding.log"), targetArea, "hold");
        ASSERT_TRUE (dragCardInto (card, holding, "dropped"));
        const auto linesAtDrop = holding.lines().size();

        // Moving over the window afterwards is no drag: the target hears nothing more of it.
        FakePointer pointer;
        for (int step = 0; step < 10; ++step)
        {
            pointer.moveTo (card.getScreenBounds().getCentre() + juce::Point<int> (step * 4, 0));
            runMessageLoopFor (20);
        }

        EXPECT_EQ (holding.lines().size(), linesAtDrop) << holding.lines().joinIntoString ("\n");
    }

    // And the next drag starts and lands.
    const DropTargetProcess target (files.file ("drop-target.log"), targetArea);
    EXPECT_TRUE (dragCardInto (card, target));
}
#endif

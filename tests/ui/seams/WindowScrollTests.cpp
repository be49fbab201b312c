// The framework's X types are needed here: another program's window is put over the window.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <gtest/gtest.h>

#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "support/WindowPixels.h"
#include "ui/seams/WindowScroll.h"

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace qx::test;

namespace
{
/** Columns of many colours, each where its place in the content puts it. */
struct Stripes final : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        const auto clip = g.getClipBounds();
        for (auto x = clip.getX(); x < clip.getRight(); ++x)
        {
            const auto k = (juce::uint32) (x + offset);
            g.setColour (juce::Colour ((juce::uint8) (k * 37), (juce::uint8) (k * 11 + 90), (juce::uint8) ((k / 7) * 53)));
            g.fillRect (x, clip.getY(), 1, clip.getHeight());
        }
        g.setColour (juce::Colours::white);
        g.fillRect ((float) clip.getX(), 40.5f, (float) clip.getWidth(), 1.0f); // a line across, cut at half pixels
    }

    int offset = 0;
};

/** A window of another program, over part of the screen. */
struct OtherProgramsWindow
{
    explicit OtherProgramsWindow (juce::Rectangle<int> screenArea, bool shown = true)
        : display (XOpenDisplay (nullptr))
    {
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = 0x00ff00;
        window = XCreateWindow (display, DefaultRootWindow (display), screenArea.getX(), screenArea.getY(), (unsigned) screenArea.getWidth(),
                                (unsigned) screenArea.getHeight(), 0, CopyFromParent, InputOutput, nullptr /* the parent's visual */,
                                CWOverrideRedirect | CWBackPixel, &attributes);
        if (shown)
            XMapRaised (display, window);
        XSync (display, False);
    }

    /** Shows the window with the server held for it: what the program sends meanwhile is
        handled only once the window is on the screen, before the program can hear of it. */
    void showAfter (const std::function<void()>& meanwhile)
    {
        XGrabServer (display);
        XSync (display, False);

        std::mutex lock;
        std::condition_variable sent;
        bool done = false;
        std::thread holder ([&]
        {
            // Let go after a bound all the same, should what was sent wait for an answer.
            std::unique_lock<std::mutex> hold (lock);
            sent.wait_for (hold, std::chrono::seconds (2), [&] { return done; });
            XMapRaised (display, window);
            XUngrabServer (display);
            XSync (display, False);
        });

        meanwhile();
        {
            const std::lock_guard<std::mutex> hold (lock);
            done = true;
        }
        sent.notify_one();
        holder.join();
    }

    void close()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
        display = nullptr;
    }

    ~OtherProgramsWindow() { close(); }

    ::Display* display;
    ::Window window = 0;
};

/** The move, once the window's last image has been read by the server. */
qx::WindowScroll moveOnceDrawn (juce::Component& c, const juce::RectangleList<int>& area, int deviceDx, float scale, const std::function<void()>& repaint)
{
    auto result = qx::WindowScroll::notNow;
    runMessageLoopUntil ([&]
                         {
                             result = qx::scrollWindowArea (c, area, deviceDx, scale, repaint);
                             return result != qx::WindowScroll::notNow;
                         },
                         2000);
    return result;
}

/** A move of the stripes' middle by dx: the area, and what repaints what comes into view and
    the edges. */
struct StripesMove
{
    juce::Rectangle<int> area;
    std::function<void()> repaint;
};

StripesMove stripesMove (Stripes& stripes, int dx)
{
    const auto area = stripes.getLocalBounds().reduced (10, 0);
    return { area, [&stripes, area, dx]
             {
                 stripes.offset -= dx;
                 stripes.repaint (dx < 0 ? area.withLeft (area.getRight() + dx) : area.withWidth (dx));
                 stripes.repaint (stripes.getLocalBounds().withWidth (10));
                 stripes.repaint (stripes.getLocalBounds().withLeft (area.getRight()));
             } };
}

qx::WindowScroll moveStripes (Stripes& stripes, int dx, int scale)
{
    const auto move = stripesMove (stripes, dx);
    return moveOnceDrawn (stripes, move.area, dx * scale, (float) scale, move.repaint);
}

/** Moves the stripes by each distance in turn; whether each moved. */
bool movesStripes (Stripes& stripes, std::initializer_list<int> distances, int scale)
{
    for (const auto dx : distances)
        if (moveStripes (stripes, dx, scale) != qx::WindowScroll::moved)
            return false;
    return true;
}

/** The component's picture as a fresh paint draws it. */
juce::Image freshPaint (juce::Component& c, int scale)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, (float) scale).convertedToFormat (juce::Image::RGB);
}

/** How many of the screen's pixels over the stripes (or an area of them) still differ from a
    fresh paint once the window has had a bounded while to draw. */
int pixelsUnlikeAFreshPaint (UiWindow& window, Stripes& stripes, int scale, juce::Rectangle<int> within = {})
{
    const auto area = (within.isEmpty() ? stripes.getLocalBounds() : within) * scale;
    auto differ = 0;
    runMessageLoopUntil ([&]
                         {
                             drawWindowNow (window.peer());
                             differ = countDifferentPixels (pixelsOnScreen (stripes, scale).getClippedImage (area),
                                                            freshPaint (stripes, scale).getClippedImage (area), 0);
                             return differ == 0;
                         },
                         5000);
    return differ;
}

/** Every event the server has sent the window handled, everything it waits to draw drawn, and
    the server done reading it. */
void settle (UiWindow& window)
{
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XSync (juce::XWindowSystem::getInstance()->getDisplay(), False);
    }
    window.pump();
    drawWindowNow (window.peer());
    waitForWindowImageRead (window.peer());
}

/** A check at desktop scales 1 and 2, each on a fresh window of stripes, drawn. */
void onStripesAtScalesOneAndTwo (const std::function<void (UiWindow&, Stripes&, int scale, juce::Rectangle<int> screen)>& check)
{
    for (const auto scale : { 1, 2 })
    {
        juce::Desktop::getInstance().setGlobalScaleFactor ((float) scale);
        {
            Stripes stripes;
            UiWindow window (stripes, 300, 120);
            settle (window);
            check (window, stripes, scale, stripes.getScreenBounds());
        }
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }
}
} // namespace

TEST (WindowScroll, MovesTheWindowsPixelsAndRepaintsWhatTheMoveCannotBring)
{
    onStripesAtScalesOneAndTwo ([] (UiWindow& window, Stripes& stripes, int scale, juce::Rectangle<int> screen)
    {
        // Another program's window over part of it, and a move each way; then the other
        // window goes, and what it covered is drawn where it was.
        OtherProgramsWindow other ({ (screen.getX() + 120) * scale, (screen.getY() + 20) * scale, 40 * scale, 30 * scale });

        ASSERT_TRUE (movesStripes (stripes, { -7, -1, 5, -30 }, scale)) << "scale " << scale;

        other.close();
        EXPECT_EQ (pixelsUnlikeAFreshPaint (window, stripes, scale), 0) << "scale " << scale;
    });
}

TEST (WindowScroll, RepaintsWhatMovedWhileOtherProgramsWindowsCameOverIt)
{
    onStripesAtScalesOneAndTwo ([] (UiWindow& window, Stripes& stripes, int scale, juce::Rectangle<int> screen)
    {
        // With nothing over the window, moves go without a word back from the server on
        // what it could not copy; then another window comes over part of it just as one is
        // sent, and goes after a few more.
        ASSERT_TRUE (movesStripes (stripes, { -4, -4, -4 }, scale)) << "scale " << scale;

        // Nothing of the window's own left to draw, which would wait while the server is held.
        settle (window);
        OtherProgramsWindow other ({ (screen.getX() + 120) * scale, (screen.getY() + 20) * scale, 40 * scale, 30 * scale }, false);
        other.showAfter ([&]
        {
            // Asked once, with no message handled first: a paint the framework's timers made now
            // would wait for the held server.
            const auto move = stripesMove (stripes, -5);
            EXPECT_EQ (qx::scrollWindowArea (stripes, move.area, -5 * scale, (float) scale, move.repaint), qx::WindowScroll::moved);
        });

        ASSERT_TRUE (movesStripes (stripes, { -6, 3, -2 }, scale)) << "scale " << scale;
        other.close();
        ASSERT_TRUE (movesStripes (stripes, { -3, -3 }, scale)) << "scale " << scale;
        EXPECT_EQ (pixelsUnlikeAFreshPaint (window, stripes, scale), 0) << "scale " << scale;

        // One over an edge that does not move leaves the moves to copy all they should, yet
        // the window is not clear: one coming over the middle then says nothing of itself.
        OtherProgramsWindow edge ({ screen.getX() * scale, (screen.getY() + 50) * scale, 6 * scale, 20 * scale });
        ASSERT_TRUE (movesStripes (stripes, { -4, -4 }, scale)) << "scale " << scale;
        OtherProgramsWindow middle ({ (screen.getX() + 150) * scale, (screen.getY() + 60) * scale, 40 * scale, 30 * scale });
        ASSERT_TRUE (movesStripes (stripes, { -5, -5 }, scale)) << "scale " << scale;

        // What the moves brought out from under it, while both are still there.
        EXPECT_EQ (pixelsUnlikeAFreshPaint (window, stripes, scale, { 10, 0, 140, stripes.getHeight() }), 0) << "scale " << scale;
        middle.close();
        edge.close();
        ASSERT_TRUE (movesStripes (stripes, { -3, -3 }, scale)) << "scale " << scale;
        EXPECT_EQ (pixelsUnlikeAFreshPaint (window, stripes, scale), 0) << "scale " << scale;
    });
}

TEST (WindowScroll, MovesNothingWhereTheWindowDrawsSomethingElseOverTheArea)
{
    juce::Component root;
    Stripes stripes;
    juce::Label cover ("cover", "over");
    juce::Component layer; // draws nothing itself: only what it holds counts
    juce::Label held ("held", "in the layer");

    UiWindow window (root, 300, 120);
    for (auto* c : std::initializer_list<juce::Component*> { &stripes, &layer })
        root.addAndMakeVisible (*c);
    stripes.setBounds (0, 0, 300, 120);
    layer.setBounds (0, 0, 300, 120);
    layer.addChildComponent (held);
    held.setBounds (200, 10, 60, 20);
    root.addChildComponent (cover);
    cover.setBounds (100, 50, 60, 20);
    drawWindowNow (window.peer());

    const auto moveBy = [&] (int dx) { return moveOnceDrawn (stripes, stripes.getLocalBounds(), dx, 1.0f, [] {}); };

    EXPECT_EQ (moveBy (-3), qx::WindowScroll::moved) << "an empty layer over it";

    held.setVisible (true);
    EXPECT_EQ (moveBy (-3), qx::WindowScroll::unavailable) << "a label in the layer";
    held.setVisible (false);

    cover.setVisible (true);
    EXPECT_EQ (moveBy (-3), qx::WindowScroll::unavailable) << "a label over it";
    cover.setVisible (false);

    EXPECT_EQ (moveBy (-400), qx::WindowScroll::unavailable) << "further than its width";
    EXPECT_EQ (moveOnceDrawn (stripes, stripes.getLocalBounds(), -3, 1.5f, [] {}), qx::WindowScroll::unavailable) << "a scale not whole";

    // Pixels put in place of a repaint follow the same rules.
    qx::WindowPixels pixels;
    const juce::Image image (juce::Image::ARGB, 20, 20, true);
    const juce::Rectangle<int> inTheMiddle (120, 55, 20, 10);
    EXPECT_TRUE (pixels.put (stripes, inTheMiddle, image, 1.0f));
    cover.setVisible (true);
    EXPECT_FALSE (pixels.put (stripes, inTheMiddle, image, 1.0f)) << "a label over it";
    cover.setVisible (false);
    EXPECT_FALSE (pixels.put (stripes, inTheMiddle, image, 1.5f)) << "a scale not whole";
    EXPECT_FALSE (pixels.put (stripes, inTheMiddle, image.convertedToFormat (juce::Image::RGB), 1.0f)) << "not ARGB";
}

TEST (WindowScroll, PutsOnlyTheRowsItIsGivenAndLeavesTheRest)
{
    Stripes stripes;
    UiWindow window (stripes, 300, 120);
    drawWindowNow (window.peer());
    const auto before = pixelsOnScreen (stripes, 1);

    // A red canvas, of which two runs of rows are sent (one reaching past the bottom).
    qx::WindowPixels pixels;
    const juce::Rectangle<int> area (50, 20, 40, 30);
    const auto canvas = pixels.begin (stripes, area, 1.0f);
    ASSERT_TRUE (canvas.has_value());
    const std::vector<juce::uint32> red ((size_t) area.getWidth(), 0xffff0000u);
    for (int y = 0; y < area.getHeight(); ++y)
        canvas->setRow (y, red.data(), area.getWidth());
    const juce::Range<int> rows[] { { 2, 5 }, { 27, 40 } };
    pixels.commit (rows, std::size (rows));
    pixels.flush();
    waitForWindowImageRead (window.peer());

    const auto after = pixelsOnScreen (stripes, 1);
    int wrong = 0;
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
        {
            const auto sent = area.contains (x, y) && (rows[0].contains (y - area.getY()) || rows[1].contains (y - area.getY()));
            wrong += after.getPixelAt (x, y) != (sent ? juce::Colour (0xffff0000u) : before.getPixelAt (x, y));
        }
    EXPECT_EQ (wrong, 0);
}

TEST (WindowScroll, KeepsEachPutsPixelsUntilTheServerHasReadThem)
{
    // Puts far larger together than the memory the server reads them from, all queued before
    // any is sent: memory is written again only once the server has read what lay there. Twice,
    // as the memory is first made (and handed to the server) along the way.
    Stripes stripes;
    UiWindow window (stripes, 1200, 900);
    drawWindowNow (window.peer());

    qx::WindowPixels pixels;
    const auto colourOf = [] (int k) { return 0xff000000u | (juce::uint32) (k * 0x152a3f + 0x102030) % 0xffffffu; };
    std::vector<juce::Rectangle<int>> places;
    for (int y = 0; y < 900; y += 300)
        for (int x = 0; x < 1200; x += 300)
            places.push_back ({ x, y, 300, 300 });

    for (const auto first : { 0, (int) places.size() })
    {
        for (size_t k = 0; k < places.size(); ++k)
        {
            const auto canvas = pixels.begin (stripes, places[k], 1.0f);
            ASSERT_TRUE (canvas.has_value());
            const std::vector<juce::uint32> row (300, colourOf (first + (int) k));
            for (int y = 0; y < 300; ++y)
                canvas->setRow (y, row.data(), 300);
            pixels.commit();
        }
        pixels.flush();
        waitForWindowImageRead (window.peer());

        const auto after = pixelsOnScreen (stripes, 1);
        for (size_t k = 0; k < places.size(); ++k)
        {
            int wrong = 0;
            for (int y = places[k].getY(); y < places[k].getBottom(); y += 7)
                for (int x = places[k].getX(); x < places[k].getRight(); x += 7)
                    wrong += after.getPixelAt (x, y).getARGB() != colourOf (first + (int) k);
            EXPECT_EQ (wrong, 0) << "put " << first + (int) k;
        }
    }
}

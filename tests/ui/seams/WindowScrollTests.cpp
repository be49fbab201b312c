// The framework's X types are needed here: another program's window is put over the window.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <gtest/gtest.h>

#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "support/WindowPixels.h"
#include "ui/seams/WindowScroll.h"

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
    explicit OtherProgramsWindow (juce::Rectangle<int> screenArea)
        : display (XOpenDisplay (nullptr))
    {
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = 0x00ff00;
        window = XCreateWindow (display, DefaultRootWindow (display), screenArea.getX(), screenArea.getY(), (unsigned) screenArea.getWidth(),
                                (unsigned) screenArea.getHeight(), 0, CopyFromParent, InputOutput, nullptr /* the parent's visual */,
                                CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised (display, window);
        XSync (display, False);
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

/** The component's picture as a fresh paint draws it. */
juce::Image freshPaint (juce::Component& c, int scale)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, (float) scale).convertedToFormat (juce::Image::RGB);
}
} // namespace

TEST (WindowScroll, MovesTheWindowsPixelsAndRepaintsWhatTheMoveCannotBring)
{
    for (const auto scale : { 1, 2 })
    {
        juce::Desktop::getInstance().setGlobalScaleFactor ((float) scale);
        {
            Stripes stripes;
            UiWindow window (stripes, 300, 120);
            const auto screen = stripes.getScreenBounds();
            drawWindowNow (window.peer());

            // Another program's window over part of it, and a move each way; then the other
            // window goes, and what it covered is drawn where it was.
            OtherProgramsWindow other ({ (screen.getX() + 120) * scale, (screen.getY() + 20) * scale, 40 * scale, 30 * scale });

            for (const auto dx : { -7, -1, 5, -30 })
            {
                const auto area = stripes.getLocalBounds().reduced (10, 0);
                const auto result = moveOnceDrawn (stripes, area, dx * scale, (float) scale, [&]
                {
                    stripes.offset -= dx;
                    stripes.repaint (dx < 0 ? area.withLeft (area.getRight() + dx) : area.withWidth (dx));
                    stripes.repaint (stripes.getLocalBounds().withWidth (10));
                    stripes.repaint (stripes.getLocalBounds().withLeft (area.getRight()));
                });
                ASSERT_EQ (result, qx::WindowScroll::moved) << "scale " << scale << ", by " << dx;
            }

            other.close();
            juce::Image shown;
            EXPECT_TRUE (runMessageLoopUntil ([&]
                                              {
                                                  drawWindowNow (window.peer());
                                                  shown = pixelsOnScreen (stripes, scale);
                                                  return countDifferentPixels (shown, freshPaint (stripes, scale), 0) == 0;
                                              },
                                              5000))
                << "scale " << scale << ": " << countDifferentPixels (shown, freshPaint (stripes, scale), 0) << " pixels differ";
        }
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }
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

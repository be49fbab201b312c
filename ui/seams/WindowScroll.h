#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qx
{

/** What became of a request to move part of a window's pixels. */
enum class WindowScroll
{
    moved,       // moved; what came into view has been repainted
    notNow,      // the window's last image is still being drawn: ask again at the next frame
    unavailable  // nothing moved: the caller repaints the whole area
};

/** Moves rectangles of a component's pixels sideways on the window system, all by one distance,
    so that a view that scrolls every frame repaints only the strip that comes into view, not
    every pixel of itself.

    Every repaint pending on the window is drawn first, as the component shows it before the
    move; then the pixels move by deviceDx (device pixels, right when positive) and
    repaintNewlyShown is called, which makes the component show its new place and repaints what
    the move cannot bring (what comes into view, what does not move with it), or puts it with
    WindowPixels, whose pixels then go to the window system with the move; what could not be
    moved (covered by another window, off the screen, awaiting an exposure) is repainted too, and
    the window drawn at once. Nothing moves where another component of the window lies over the
    area, where the component or an ancestor is transformed, where deviceScale (device pixels
    to one of the component's) is not whole, or where the window system has no such move (on
    Windows). Message thread. */
WindowScroll scrollWindowArea (juce::Component& component, const juce::RectangleList<int>& area, int deviceDx, float deviceScale,
                               const std::function<void()>& repaintNewlyShown);

/** Puts pixels the caller drew itself onto a component's window, in place of repainting the
    area: for an area repainted every frame whose pixels the caller can make without the
    renderer. Keeps the memory the window system reads them from. Message thread. */
class WindowPixels
{
public:
    WindowPixels();
    ~WindowPixels();

    /** Puts the image's top left deviceArea.getWidth() × deviceArea.getHeight() pixels (opaque
        ARGB) at deviceArea, in device pixels of the component (its local area times
        deviceScale). Nothing is put, and false returned, under the conditions where
        scrollWindowArea moves nothing, or where the window's pixels are not 8-bit red, green
        and blue: the caller repaints. What is put waits, with the window system's other
        requests, for the next flush or scrollWindowArea's move, which sends them together. */
    bool put (juce::Component& component, juce::Rectangle<int> deviceArea, const juce::Image& image, float deviceScale);

    /** Sends what has been put to the window system. */
    void flush();

private:
    struct Memory;
    std::unique_ptr<Memory> memory;
    bool unsent = false;

    JUCE_DECLARE_NON_COPYABLE (WindowPixels)
};

} // namespace qx

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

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
    the window drawn at once. While nothing lies over the window the window system is not asked
    what it could not copy, and a move it handled after another window came over is repainted
    once it says so. Nothing moves where another component of the window lies over the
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

    /** Where the caller writes the pixels of one put: opaque native ARGB words (0xffRRGGBB),
        a row `stride` words after the one before. */
    struct Canvas
    {
        juce::uint32* pixels = nullptr;
        int stride = 0;

        /** Writes row y from count words. */
        void setRow (int y, const juce::uint32* from, int count) const
        {
            std::memcpy (pixels + (size_t) y * (size_t) stride, from, (size_t) count * sizeof (juce::uint32));
        }
    };

    /** Memory for deviceArea.getWidth() × deviceArea.getHeight() pixels to be put at deviceArea,
        in device pixels of the component (its local area times deviceScale), written there and
        then sent with commit(). Nothing, and so nothing put, under the conditions where
        scrollWindowArea moves nothing, or where the window's pixels are not 8-bit red, green
        and blue: the caller repaints. What is committed waits, with the window system's other
        requests, for the next flush or scrollWindowArea's move, which sends them together. */
    std::optional<Canvas> begin (juce::Component& component, juce::Rectangle<int> deviceArea, float deviceScale);
    void commit();

    /** Sends only these runs of the canvas's rows (counted from its top, each within it), each
        put on its own: the rows between them are left as the window shows them. */
    void commit (const juce::Range<int>* rows, size_t count);

    /** Puts the image's top left pixels (opaque ARGB) at deviceArea, as begin and commit do. */
    bool put (juce::Component& component, juce::Rectangle<int> deviceArea, const juce::Image& image, float deviceScale)
    {
        if (! image.isValid() || image.getFormat() != juce::Image::ARGB || image.getWidth() < deviceArea.getWidth()
            || image.getHeight() < deviceArea.getHeight())
            return false;

        const auto canvas = begin (component, deviceArea, deviceScale);
        if (! canvas.has_value())
            return false;

        const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < deviceArea.getHeight(); ++y)
            canvas->setRow (y, reinterpret_cast<const juce::uint32*> (from.getLinePointer (y)), deviceArea.getWidth());
        commit();
        return true;
    }

    /** Sends what has been put to the window system. */
    void flush();

private:
    struct Memory;
    std::unique_ptr<Memory> memory;
    bool unsent = false;

    JUCE_DECLARE_NON_COPYABLE (WindowPixels)
};

} // namespace qx

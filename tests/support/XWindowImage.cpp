/*
 * Copies an area of an X window into an RGB image, pixel by pixel, through a display connection
 * that the caller owns and keeps open.
 */
#include "support/XWindowImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qx::test
{

juce::Image xWindowImage (void* display, unsigned long window, juce::Rectangle<int> area)
{
    if (display == nullptr || area.isEmpty())
        return {};

    auto* image = XGetImage ((Display*) display, (Window) window, area.getX(), area.getY(), (unsigned) area.getWidth(),
                             (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, so
            // 0xff8000 becomes (255, 128, 0).
            const auto p = XGetPixel (image, x, y);
            pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff), (juce::uint8) (p & 0xff)));
        }

    // XGetImage allocated this, so it is freed here once the pixels are copied.
    XDestroyImage (image);
    return result;
}

} // namespace qx::test

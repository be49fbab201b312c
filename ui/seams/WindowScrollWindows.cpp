#include "ui/seams/WindowScroll.h"

namespace qx
{

// Windows keeps no queue of the window's pending paints that this could order the move with.
WindowScroll scrollWindowArea (juce::Component&, const juce::RectangleList<int>&, int, float, const std::function<void()>&)
{
    return WindowScroll::unavailable;
}

struct WindowPixels::Memory
{
};

WindowPixels::WindowPixels() = default;
WindowPixels::~WindowPixels() = default;

std::optional<WindowPixels::Canvas> WindowPixels::begin (juce::Component&, juce::Rectangle<int>, float)
{
    return {};
}

void WindowPixels::commit()
{
}

void WindowPixels::commit (const juce::Range<int>*, size_t)
{
}

void WindowPixels::flush()
{
}

} // namespace qx

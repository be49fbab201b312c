#include "ui/DeviceImage.h"

namespace qx
{

namespace
{
void drawWithin (juce::Graphics& g, const juce::Image& image, juce::Point<int> deviceOrigin, float scale)
{
    const auto clip = (g.getClipBounds().toFloat() * scale).getSmallestIntegerContainer();
    const auto area = (clip - deviceOrigin).getIntersection (image.getBounds());

    if (area.isEmpty())
        return;

    const auto part = area == image.getBounds() ? image : image.getClippedImage (area);
    const auto at = deviceOrigin + area.getPosition();

    if (scale == 1.0f)
        g.drawImageAt (part, at.x, at.y);
    else
        g.drawImageTransformed (part, juce::AffineTransform::translation ((float) at.x, (float) at.y).scaled (1.0f / scale));
}
} // namespace

void drawAtDevicePixels (juce::Graphics& g, const juce::Image& image, juce::Point<int> deviceOrigin, float scale)
{
    // The renderer also walks every row of the drawn part for each rectangle of the clip: for a
    // clip of rectangles far apart (a playhead and a strip at the other end) the clip's bounds
    // are mostly nothing. Each run of columns the clip reaches is drawn by itself, looked for
    // only where the image lies.
    constexpr int step = 8;
    const auto bounds = g.getClipBounds().getIntersection (((image.getBounds() + deviceOrigin).toFloat() / scale).getSmallestIntegerContainer());
    auto runStart = bounds.getX();
    auto inRun = false;

    const auto drawRun = [&] (int end)
    {
        juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion ({ runStart, bounds.getY(), end - runStart, bounds.getHeight() }))
            drawWithin (g, image, deviceOrigin, scale);
    };

    for (auto x = bounds.getX(); x < bounds.getRight(); x += step)
    {
        const auto reached = g.clipRegionIntersects ({ x, bounds.getY(), step, bounds.getHeight() });

        if (reached && ! inRun)
            runStart = x;
        else if (! reached && inRun)
            drawRun (x);

        inRun = reached;
    }

    if (inRun)
        drawRun (bounds.getRight());
}

} // namespace qx

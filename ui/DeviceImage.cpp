#include "ui/DeviceImage.h"

namespace qx
{

void drawAtDevicePixels (juce::Graphics& g, const juce::Image& image, juce::Point<int> deviceOrigin, float scale)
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

} // namespace qx

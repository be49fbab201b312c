/*
 * Helpers for checking drawn images: making a canvas, comparing or counting pixels, and saving a
 * picture to look at. Both comparisons share one measure of colour distance, so a tolerance means
 * the same in each.
 */
#include "support/Pixels.h"

#include <juce_graphics/juce_graphics.h>

namespace qx::test
{
namespace
{
int channelDistance (juce::Colour a, juce::Colour b)
{
    // The largest difference in a single channel, not a sum: if red differs by 2 and blue by 5,
    // the distance is 5, which passes a tolerance of 8 but not one of 2.
    return juce::jmax (std::abs (a.getAlpha() - b.getAlpha()),
                       std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}
} // namespace

juce::Image makeCanvas (int width, int height, juce::Colour fill)
{
    // The software type keeps the pixels in ordinary memory, whatever image type the platform
    // would choose.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), fill);
    return image;
}

::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    // Coordinates outside the image read as transparent black, so a wrong position can pass when
    // that is the expected colour.
    const auto actual = image.getPixelAt (x, y);

    if (channelDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true) << " within " << tolerance;
}

int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;

    return count;
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int count = 0;

    // The first image sets the area compared: a smaller second one reads as transparent black
    // beyond its edge, and the excess of a larger one is not looked at.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance)
                ++count;

    return count;
}

juce::File writeTestOutputPng (const juce::Image& image, const juce::String& fileName)
{
    const auto file = juce::File (QX_TEST_OUTPUT_DIR).getChildFile (fileName);
    // The file name may contain subfolders, which are created along with the output folder.
    file.getParentDirectory().createDirectory();
    // The output stream would append to a picture left by an earlier run.
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

} // namespace qx::test

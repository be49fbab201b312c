/*
 * Asks the maker once per face on construction, then builds each font from the stored face or,
 * without one, from the fallback name.
 */
#include "ui/BrandFontFamily.h"

BrandFontFamily::BrandFontFamily (const FaceMaker& makeFace, juce::String fallback)
    : fallbackName (std::move (fallback))
{
    for (size_t i = 0; i < faces.size(); ++i)
        faces[i] = makeFace ((int) i);
}

juce::Font BrandFontFamily::getFont (int index, float height, bool boldFallback) const
{
    if (auto face = getFace (index))
    {
        juce::Font font (face);
        font.setHeight (height);
        return font;
    }

    juce::Font font (fallbackName, height, juce::Font::plain);
    font.setBold (boldFallback);
    return font;
}

juce::Typeface::Ptr BrandFontFamily::getFace (int index) const
{
    // An index outside 0 to 2 gives null, just like an unmade face.
    return juce::isPositiveAndBelow (index, (int) faces.size()) ? faces[(size_t) index] : nullptr;
}

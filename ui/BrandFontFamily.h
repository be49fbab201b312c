#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>

/** The three faces of one brand family, each made once when the family is made and kept as long
    as it lives. A face that could not be made stays empty and its fonts fall back to the
    framework's default font of the same height. */
class BrandFontFamily
{
public:
    /** Makes face 0, 1 or 2 (nullptr when it cannot). */
    using FaceMaker = std::function<juce::Typeface::Ptr (int index)>;

    /** Makes all three faces, in order; fallbackName is the framework's default font name used
        for a missing face. */
    BrandFontFamily (const FaceMaker& makeFace, juce::String fallbackName);

    /** A font of face index with the given height; boldFallback picks the bold style when the
        face is missing. */
    juce::Font getFont (int index, float height, bool boldFallback) const;

    juce::Typeface::Ptr getFace (int index) const;

private:
    std::array<juce::Typeface::Ptr, 3> faces;
    juce::String fallbackName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandFontFamily)
};

#include "ui/FallbackFace.h"

namespace qx
{

juce::Typeface::Ptr fallbackFaceFor (juce::juce_wchar character, bool bold)
{
    // The system's default face; a character it lacks comes out as its missing-glyph shape.
    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 1.0f, bold ? juce::Font::bold : juce::Font::plain);
    auto face = font.getTypefacePtr();

    if (face == nullptr || outlineOfCharacter (*face, character) == outlineOfCharacter (*face, 0xffff))
        return {};

    return face;
}

} // namespace qx

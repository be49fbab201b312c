#include "ui/FallbackFace.h"

namespace qx
{

namespace
{
juce::Path outlineOf (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    juce::Path path;
    if (! glyphs.isEmpty())
        typeface.getOutlineForGlyph (glyphs.getFirst(), path);
    return path;
}
} // namespace

juce::Typeface::Ptr fallbackFaceFor (juce::juce_wchar character, bool bold)
{
    // The system's default face; a character it lacks comes out as its missing-glyph shape.
    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 1.0f, bold ? juce::Font::bold : juce::Font::plain);
    auto face = font.getTypefacePtr();

    if (face == nullptr || outlineOf (*face, character) == outlineOf (*face, 0xffff))
        return {};

    return face;
}

} // namespace qx

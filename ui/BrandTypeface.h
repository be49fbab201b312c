#pragma once

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>

/** One embedded brand face that never draws the missing-glyph box. The framework's font engine
    here has no fallback of its own, so a character the face lacks is drawn as one of a few marks
    of our own (✓ ⚠ ⠿ 🔊) or, failing that, taken from the system's default font. Created by the
    font getters, shared by every font of that face. */
class BrandTypeface : public juce::Typeface
{
public:
    /** The face made from TrueType data, or nullptr when the data holds no usable font. */
    static juce::Typeface::Ptr create (const void* data, size_t size);

    /** Where a character is drawn from. */
    enum class Source
    {
        face,
        drawnMark,
        systemFont,
        missing
    };

    Source getSourceOf (juce::juce_wchar character);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

private:
    explicit BrandTypeface (juce::Typeface::Ptr face);

    Source findSource (juce::juce_wchar character);
    bool drawsOwnGlyph (juce::Typeface& typeface, const juce::Path& missingGlyph, juce::juce_wchar character);
    juce::Typeface* getSystemFont();
    bool getMark (juce::juce_wchar character, juce::Path& path, float& advance) const;

    juce::Typeface::Ptr face, systemFont;
    juce::Path faceMissingGlyph, systemMissingGlyph;
    bool systemFontLoaded = false;
    float capHeight = 0.7f, strokeWidth = 0.07f;
    std::unordered_map<juce::juce_wchar, Source> sources;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandTypeface)
};

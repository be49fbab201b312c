#pragma once

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>
#include <vector>

/** One embedded brand face that never draws the missing-glyph box. The framework's font engine
    here has no fallback of its own, so a character the face lacks is drawn as one of a few marks
    of our own (✓ ⚠ ⠿ 🔊) or, failing that, taken from the system font that the system's font
    configuration chooses for that character (qx::fallbackFaceFor): titles, file names and
    addresses in any script. Created by the font getters, shared by every font of that face. */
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
        fallbackFace,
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

    /** Where one character comes from: the source, and for a fallback face its slot. */
    struct Origin
    {
        Source source = Source::missing;
        int fallback = -1;

        bool operator== (const Origin& other) const { return source == other.source && fallback == other.fallback; }
        bool operator!= (const Origin& other) const { return ! operator== (other); }
    };

    Origin findOrigin (juce::juce_wchar character);
    int slotOf (juce::Typeface::Ptr fallback);
    juce::Typeface* fallbackAt (int slot) const;
    bool drawsOwnGlyph (juce::juce_wchar character);
    bool getMark (juce::juce_wchar character, juce::Path& path, float& advance) const;

    juce::Typeface::Ptr face;
    juce::Path faceMissingGlyph;
    float capHeight = 0.7f, strokeWidth = 0.07f;
    std::vector<juce::Typeface::Ptr> fallbacks;
    std::unordered_map<juce::juce_wchar, Origin> origins;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandTypeface)
};

/*
 * Wraps one font face as a typeface that fills in characters the face lacks. For each character
 * findOrigin tries the face itself, then a mark drawn here, then a fallback face, and remembers
 * the result. getGlyphPositions cuts text into runs of one source and writes that source into the
 * top bits of the glyph numbers; the outline and edge-table calls read those bits to get back to
 * the same source. The remembered origins and the list of fallback faces are shared state, so the
 * public calls take the lock before the private helpers touch them.
 */
#include "ui/BrandTypeface.h"
#include "ui/FallbackFace.h"

namespace
{
// Glyph numbers carry their source in the top bits; the face's own numbers stay as they are.
// Fallback face n is tagged n + 2.
constexpr int drawnMarkGlyph = 1 << 24;
constexpr int firstFallbackTag = 2;
// Keeps the tag within a positive int: the last slot, 119, gets tag 121, and 121 << 24 still fits
// in 31 bits.
constexpr int maximumFallbacks = 120;
// The low 24 bits have room for any Unicode character (up to 0x10ffff), so a drawn mark can use
// its character as its glyph number.
constexpr int glyphMask = (1 << 24) - 1;

// A character that no font maps: every face answers it with its missing-glyph shape.
constexpr juce::juce_wchar unmappedCharacter = 0xffff;

constexpr juce::juce_wchar tick = 0x2713, warningSign = 0x26a0, grip = 0x283f, speaker = 0x1f50a;

// Matches the word anywhere in the style, so "SemiBold" counts as bold too.
bool isBoldStyle (const juce::String& style)
{
    return style.containsIgnoreCase ("bold");
}

// Glyph outlines are filled, so a line must first become the area its stroke covers.
juce::Path strokeOf (const juce::Path& path, float width)
{
    juce::Path stroked;
    juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroked, path);
    return stroked;
}

// The framework's font engine here dereferences a face it failed to open, so data that is not a
// whole TrueType or OpenType file never reaches it: the header and every table must lie inside.
bool looksLikeFontFile (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto read16 = [bytes] (size_t at) { return (juce::uint32) ((bytes[at] << 8) | bytes[at + 1]); };
    const auto read32 = [&] (size_t at) { return (read16 (at) << 16) | read16 (at + 2); };

    // Must come before the first read, as the header fields below lie in these 12 bytes.
    if (size < 12)
        return false;

    const auto version = read32 (0);
    if (version != 0x00010000 && version != 0x74727565 /* true */ && version != 0x4f54544f /* OTTO */)
        return false;

    const auto numTables = (size_t) read16 (4);
    // Each table has a 16-byte record after the header, so 10 tables need at least 172 bytes. This
    // also keeps the reads in the loop inside the data.
    if (numTables == 0 || size < 12 + 16 * numTables)
        return false;

    for (size_t i = 0; i < numTables; ++i)
    {
        const auto record = 12 + 16 * i;
        // Added as 64-bit values so the sum cannot wrap: 0xfffffff0 + 0x20 would be 0x10 in 32
        // bits and pass the check.
        const auto offset = (juce::uint64) read32 (record + 8), length = (juce::uint64) read32 (record + 12);

        if (offset + length > size)
            return false;
    }

    return true;
}

} // namespace

namespace qx
{
// Gives an empty path both for a blank glyph and when the typeface returns no glyph at all.
juce::Path outlineOfCharacter (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    juce::Path path;
    if (! glyphs.isEmpty())
        typeface.getOutlineForGlyph (glyphs.getFirst(), path);
    return path;
}
} // namespace qx

// Returns null for missing data, data that fails the check above, or a face that comes back
// without a name. BrandFontFamily stores that null as an empty face and uses its fallback font.
juce::Typeface::Ptr BrandTypeface::create (const void* data, size_t size)
{
    if (data == nullptr || ! looksLikeFontFile (data, size))
        return {};

    auto face = juce::Typeface::createSystemTypefaceFor (data, size);

    if (face == nullptr || face->getName().isEmpty())
        return {};

    return new BrandTypeface (face);
}

// The face must not be null, since its name and style are read at once. The base class is
// initialised before the members, so both are read before the pointer is moved.
BrandTypeface::BrandTypeface (juce::Typeface::Ptr faceToUse)
    : juce::Typeface (faceToUse->getName(), faceToUse->getStyle())
    , face (std::move (faceToUse))
{
    faceMissingGlyph = qx::outlineOfCharacter (*face, unmappedCharacter);

    // Up is negative, so an H whose top is at -0.7 gives a cap height of 0.7. With no outline for
    // H the top is 0 and capHeight keeps its initial value.
    const auto capitalBounds = qx::outlineOfCharacter (*face, 'H').getBounds();
    if (capitalBounds.getY() < 0.0f)
        capHeight = -capitalBounds.getY();

    strokeWidth = isBoldStyle (getStyle()) ? 0.1f : (getStyle().containsIgnoreCase ("medium") ? 0.085f : 0.07f);
}

BrandTypeface::Source BrandTypeface::getSourceOf (juce::juce_wchar character)
{
    const juce::ScopedLock sl (lock);
    return findOrigin (character).source;
}

// Line metrics come from the main face alone, so a mark or fallback glyph in the text does not
// change the line height.
float BrandTypeface::getAscent() const { return face->getAscent(); }
float BrandTypeface::getDescent() const { return face->getDescent(); }
float BrandTypeface::getHeightToPointsFactor() const { return face->getHeightToPointsFactor(); }

// The last offset is the right edge of the last glyph. Empty text gives 0, because the starting
// offset is added even then.
float BrandTypeface::getStringWidth (const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    return offsets.getLast();
}

// Appends one tagged number per glyph and one offset more than there are glyphs. For "a", a tick
// and "b", with a and b in the face and the tick drawn, there are three runs; the tick becomes
// 0x1002713 and the letters keep their own numbers.
void BrandTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    const juce::ScopedLock sl (lock);

    float x = 0.0f;
    xOffsets.add (x);

    // A run's offsets start at 0 and that first entry is skipped, as x is already in the list.
    // With x at 2, run offsets 0, 0.5, 1.1 add 2.5 and 3.1, and the next run starts at 3.1.
    const auto addRun = [&] (juce::Typeface& typeface, const juce::String& run, int tag)
    {
        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        typeface.getGlyphPositions (run, runGlyphs, runOffsets);

        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (tag | runGlyphs.getUnchecked (i));
            xOffsets.add (x + runOffsets[i + 1]);
        }

        x += runOffsets.getLast();
    };

    // Runs of one source keep the face's own spacing and kerning within them.
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto origin = findOrigin (*t);
        const auto runStart = t;

        // Starts at the character that gave the origin, so a run takes in at least one character
        // and the outer loop moves on.
        while (! t.isEmpty() && findOrigin (*t) == origin)
            ++t;

        if (origin.source == Source::drawnMark)
        {
            for (auto m = runStart; m != t; ++m)
            {
                juce::Path unused;
                float advance = 0.0f;
                getMark (*m, unused, advance);
                x += advance;
                glyphs.add (drawnMarkGlyph | (int) *m);
                xOffsets.add (x);
            }
        }
        else if (origin.source == Source::fallbackFace)
        {
            // The slot is valid without a check: findOrigin gives this source only with a slot of
            // 0 or more, and the list only grows. Slot 0 is tagged 2 << 24.
            addRun (*fallbackAt (origin.fallback), juce::String (runStart, t), (origin.fallback + firstFallbackTag) << 24);
        }
        else
        {
            addRun (*face, juce::String (runStart, t), 0);
        }
    }
}

bool BrandTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const juce::ScopedLock sl (lock);
    const auto glyph = glyphNumber & glyphMask;

    if ((glyphNumber & ~glyphMask) == drawnMarkGlyph)
    {
        float advance = 0.0f;
        return getMark ((juce::juce_wchar) glyph, path, advance);
    }

    // A glyph of the main face has tag 0, which makes the slot -2; fallbackAt answers null and the
    // call goes on to the face.
    if (auto* fallback = fallbackAt ((glyphNumber >> 24) - firstFallbackTag))
        return fallback->getOutlineForGlyph (glyph, path);

    return face->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* BrandTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    const juce::ScopedLock sl (lock);
    const auto glyph = glyphNumber & glyphMask;

    if ((glyphNumber & ~glyphMask) == drawnMarkGlyph)
    {
        juce::Path path;
        float advance = 0.0f;

        // Null tells the caller there is nothing to draw; otherwise it gets a new table that it
        // owns.
        if (! getMark ((juce::juce_wchar) glyph, path, advance) || path.isEmpty())
            return nullptr;

        return new juce::EdgeTable (path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                    path,
                                    transform);
    }

    if (auto* fallback = fallbackAt ((glyphNumber >> 24) - firstFallbackTag))
        return fallback->getEdgeTableForGlyph (glyph, transform, fontHeight);

    return face->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}

// Call with the lock held, since this can add to both the origins and the fallback list.
BrandTypeface::Origin BrandTypeface::findOrigin (juce::juce_wchar character)
{
    // Control characters such as a line feed stay with the face and never start a search for a
    // fallback.
    if (character < 0x20)
        return { Source::face };

    if (const auto known = origins.find (character); known != origins.end())
        return known->second;

    Origin origin;
    juce::Path unused;
    float advance = 0.0f;

    if (drawsOwnGlyph (character))
        origin = { Source::face };
    else if (getMark (character, unused, advance))
        origin = { Source::drawnMark };
    else if (const auto slot = slotOf (qx::fallbackFaceFor (character, isBoldStyle (getStyle()))); slot >= 0)
        origin = { Source::fallbackFace, slot };

    // Stored even when no source was found, so the costly outline comparison and fallback search
    // run once per character.
    origins[character] = origin;
    return origin;
}

// Gives a face the slot it already has, so neighbouring characters from one fallback face can
// share a run. Slots are never removed or reordered, because glyph numbers handed out earlier
// still carry them. A null face, or a new one when the list is full, gives -1.
int BrandTypeface::slotOf (juce::Typeface::Ptr fallback)
{
    if (fallback == nullptr)
        return -1;

    for (size_t i = 0; i < fallbacks.size(); ++i)
        if (fallbacks[i] == fallback)
            return (int) i;

    if ((int) fallbacks.size() >= maximumFallbacks)
        return -1;

    fallbacks.push_back (std::move (fallback));
    return (int) fallbacks.size() - 1;
}

juce::Typeface* BrandTypeface::fallbackAt (int slot) const
{
    return juce::isPositiveAndBelow (slot, (int) fallbacks.size()) ? fallbacks[(size_t) slot].get() : nullptr;
}

// If the missing-glyph shape is itself empty, the comparison would reject the space, which is
// blank as well; every character then counts as the face's own.
bool BrandTypeface::drawsOwnGlyph (juce::juce_wchar character)
{
    // The framework hands out the missing-glyph shape for an unmapped character, so a character
    // whose outline is exactly that shape is one the face does not have.
    return faceMissingGlyph.isEmpty() || qx::outlineOfCharacter (*face, character) != faceMissingGlyph;
}

// Returns false with an empty path for a character that has no mark, which is how findOrigin
// learns to go on to the fallback faces.
bool BrandTypeface::getMark (juce::juce_wchar character, juce::Path& path, float& advance) const
{
    // Drawn on the face's baseline (y 0, up is negative), a cap height tall, in the face's weight.
    const auto c = capHeight, s = strokeWidth, side = 0.08f;
    path.clear();

    switch (character)
    {
        case tick:
        {
            // The points sit half a stroke inside the side gap so the ink starts at side. With c =
            // 0.7 and s = 0.07 the advance is 0.16 + 0.07 + 0.56 = 0.79, leaving the same gap on
            // the right.
            juce::Path line;
            line.startNewSubPath (side + s * 0.5f, -0.45f * c);
            line.lineTo (side + s * 0.5f + 0.28f * c, -0.12f * c);
            line.lineTo (side + s * 0.5f + 0.8f * c, -0.92f * c);
            path = strokeOf (line, s);
            advance = 2.0f * side + s + 0.8f * c;
            return true;
        }
        case warningSign:
        {
            const auto m = side + s * 0.5f + 0.62f * c;
            juce::Path triangle;
            triangle.addTriangle (m, -1.02f * c, m + 0.62f * c, 0.0f, m - 0.62f * c, 0.0f);
            path = strokeOf (triangle, s);

            juce::Path bar;
            bar.startNewSubPath (m, -0.66f * c);
            bar.lineTo (m, -0.36f * c);
            path.addPath (strokeOf (bar, s));
            path.addEllipse (m - 0.65f * s, -0.17f * c - 0.65f * s, 1.3f * s, 1.3f * s);
            // Keeps places where the strokes overlap filled; the even-odd rule would cut them out.
            path.setUsingNonZeroWinding (true);
            advance = 2.0f * side + s + 1.24f * c;
            return true;
        }
        case grip:
        {
            // Row 0 is the lowest, centred at -0.2c, and row 2 is at -0.88c. With c = 0.7 and s =
            // 0.07, r is 0.077 and gap 0.238, so the advance is 0.16 + 0.238 + 0.154 = 0.552.
            const auto r = 0.08f * c + 0.3f * s, gap = 0.34f * c;
            for (int column = 0; column < 2; ++column)
                for (int row = 0; row < 3; ++row)
                    path.addEllipse (side + (float) column * gap, -0.2f * c - (float) row * gap - r, 2.0f * r, 2.0f * r);
            advance = 2.0f * side + gap + 2.0f * r;
            return true;
        }
        case speaker:
        {
            const auto x0 = side, mid = -0.48f * c;
            path.addRectangle (x0, mid - 0.17f * c, 0.2f * c, 0.34f * c);
            path.startNewSubPath (x0 + 0.2f * c, mid - 0.17f * c);
            path.lineTo (x0 + 0.46f * c, mid - 0.44f * c);
            path.lineTo (x0 + 0.46f * c, mid + 0.44f * c);
            path.lineTo (x0 + 0.2f * c, mid + 0.17f * c);
            path.closeSubPath();

            for (int wave = 1; wave <= 3; ++wave)
            {
                // Arc angles run clockwise from the top, so halfPi points right and each wave
                // spreads 0.75 radians to either side. The third has radius 0.6c around x0 + 0.5c
                // and so reaches x0 + 1.1c, the width used in the advance.
                const auto r = 0.2f * c * (float) wave;
                juce::Path arc;
                arc.addCentredArc (x0 + 0.5f * c, mid, r, r, 0.0f, juce::MathConstants<float>::halfPi - 0.75f, juce::MathConstants<float>::halfPi + 0.75f, true);
                path.addPath (strokeOf (arc, s * 0.9f));
            }

            path.setUsingNonZeroWinding (true);
            advance = 2.0f * side + s + 1.1f * c;
            return true;
        }
        default:
            return false;
    }
}

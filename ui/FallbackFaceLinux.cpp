/*
 * Finds a system font that can draw a given character and wraps it as a JUCE typeface. A call goes
 * to one registry, which walks fontconfig's sorted list for the weight, opens candidates through
 * FreeType and returns the first that yields an outline. The opened face then loads its glyphs one
 * by one as text asks for them, turning FreeType outlines into JUCE paths. Locks are taken in one
 * order: registry, then face, then FreeType library.
 */
#include "ui/FallbackFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>
#include <memory>
#include <mutex>

namespace qx
{

namespace
{
/** The FreeType library of the fallback faces; each face keeps it alive, so a face released at
    exit after the registry never outlives it. FreeType wants one caller at a time. */
struct FreeTypeLibrary
{
    FreeTypeLibrary()
    {
        // A failed start leaves the pointer null, and the registry then finds no face for any
        // character.
        if (FT_Init_FreeType (&library) != 0)
            library = nullptr;
    }

    ~FreeTypeLibrary()
    {
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    FT_Library library = nullptr;
    std::mutex lock;
};

// Carries the target path and the scale through FreeType's untyped user pointer. Font units count
// upwards from the baseline while JUCE paths count downwards, so y changes its sign.
struct OutlineSink
{
    juce::Path& path;
    float scale;

    float x (const FT_Vector* v) const { return scale * (float) v->x; }
    float y (const FT_Vector* v) const { return -scale * (float) v->y; }
};

// FreeType announces the start of a contour but not its end, so each new start closes the contour
// before it. Returning 0 tells FreeType to go on; another value would abort the outline.
int moveTo (const FT_Vector* to, void* user)
{
    auto& sink = *static_cast<OutlineSink*> (user);
    if (! sink.path.isEmpty())
        sink.path.closeSubPath();
    sink.path.startNewSubPath (sink.x (to), sink.y (to));
    return 0;
}

int lineTo (const FT_Vector* to, void* user)
{
    auto& sink = *static_cast<OutlineSink*> (user);
    sink.path.lineTo (sink.x (to), sink.y (to));
    return 0;
}

int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto& sink = *static_cast<OutlineSink*> (user);
    sink.path.quadraticTo (sink.x (control), sink.y (control), sink.x (to), sink.y (to));
    return 0;
}

int cubicTo (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto& sink = *static_cast<OutlineSink*> (user);
    sink.path.cubicTo (sink.x (control1), sink.y (control1), sink.x (control2), sink.y (control2), sink.x (to), sink.y (to));
    return 0;
}

/** One face of a font file, read by FreeType from the file itself: a CJK collection is some
    twenty megabytes, which the framework's own typeface from data would copy into memory. */
class FileTypeface final : public juce::CustomTypeface
{
public:
    FileTypeface (std::shared_ptr<FreeTypeLibrary> lib, FT_Face openedFace)
        : library (std::move (lib)), face (openedFace)
    {
        // Glyphs are scaled so that ascent plus descent is 1, the height JUCE expects. The
        // descender is normally negative: 800 and -200 give a height of 1000, a scale of 0.001 and
        // an ascent of 0.8. Without a usable height the em size serves instead.
        const auto height = (float) (face->ascender - face->descender);
        scale = height > 0.0f ? 1.0f / height : 1.0f / (float) juce::jmax ((FT_UShort) 1, face->units_per_EM);
        setCharacteristics (juce::String::fromUTF8 (face->family_name != nullptr ? face->family_name : ""),
                            juce::String::fromUTF8 (face->style_name != nullptr ? face->style_name : ""),
                            height > 0.0f ? (float) face->ascender / height : 0.8f,
                            L' ');
    }

    ~FileTypeface() override
    {
        // The guard ends with this body, before the members are destroyed, so the library's mutex
        // is free again when the last reference to the library goes.
        const std::lock_guard<std::mutex> guard (library->lock);
        FT_Done_Face (face);
    }

    /** True when the face holds an outline for the character (not only a bitmap). */
    bool drawsCharacter (juce::juce_wchar character)
    {
        // Tests by really loading the outline, without adding the glyph to the typeface's table.
        const juce::ScopedLock sl (lock);
        juce::Path unused;
        float advance = 0.0f;
        return loadOutline (character, unused, advance);
    }

    // Even measuring can add glyphs to the base class's table, so this and the overrides below
    // hold the face's lock for the whole call.
    float getStringWidth (const juce::String& text) override
    {
        const juce::ScopedLock sl (lock);
        return CustomTypeface::getStringWidth (text);
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphNumbers, juce::Array<float>& xOffsets) override
    {
        const juce::ScopedLock sl (lock);
        CustomTypeface::getGlyphPositions (text, glyphNumbers, xOffsets);
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        const juce::ScopedLock sl (lock);
        return CustomTypeface::getOutlineForGlyph (glyphNumber, path);
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override
    {
        const juce::ScopedLock sl (lock);
        return CustomTypeface::getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
    }

protected:
    // The base class calls this for a character not yet in its table, with the lock already held
    // by the public override that led here. Returning false leaves the table unchanged.
    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        juce::Path path;
        float advance = 0.0f;

        if (! loadOutline (character, path, advance))
            return false;

        addGlyph (character, path, advance);
        return true;
    }

private:
    bool loadOutline (juce::juce_wchar character, juce::Path& path, float& advance)
    {
        // Held until the advance is read, because the glyph slot belongs to the face and the next
        // load overwrites it.
        const std::lock_guard<std::mutex> guard (library->lock);
        const auto index = FT_Get_Char_Index (face, (FT_ULong) character);

        // Index 0 is the font's missing glyph, so it counts as a failure. Unscaled loading keeps
        // the coordinates in font units, which the scale computed in the constructor relies on.
        if (index == 0
            || FT_Load_Glyph (face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM) != 0
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;

        FT_Outline_Funcs funcs {};
        funcs.move_to = moveTo;
        funcs.line_to = lineTo;
        funcs.conic_to = conicTo;
        funcs.cubic_to = cubicTo;

        OutlineSink sink { path, scale };
        if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &sink) != 0)
            return false;

        // Closes the last contour, which no further start will close. A space has no contours and
        // still succeeds, with an empty path and its advance.
        if (! path.isEmpty())
            path.closeSubPath();

        advance = (float) face->glyph->metrics.horiAdvance * scale;
        return true;
    }

    std::shared_ptr<FreeTypeLibrary> library;
    FT_Face face;
    float scale = 1.0f;
    juce::CriticalSection lock;

    // Kept by the brand faces until exit, after the leak detector itself has gone.
    JUCE_DECLARE_NON_COPYABLE (FileTypeface)
};

/** fontconfig's fallback order for sans-serif text, read once per weight, and the faces made
    from it so far. */
class FallbackRegistry
{
public:
    ~FallbackRegistry()
    {
        for (auto* set : sorted)
            if (set != nullptr)
                FcFontSetDestroy (set);
    }

    // Returns an empty pointer when no font fits. The registry's lock is held throughout, so the
    // sorted lists and the map of faces are changed by one thread at a time.
    juce::Typeface::Ptr find (juce::juce_wchar character, bool bold)
    {
        const std::lock_guard<std::mutex> guard (lock);
        auto* fonts = sortedFonts (bold);

        if (fonts == nullptr || library->library == nullptr)
            return {};

        for (int i = 0; i < fonts->nfont; ++i)
        {
            auto* font = fonts->fonts[i];
            FcCharSet* charset = nullptr;
            FcChar8* file = nullptr;
            int index = 0;

            // The character set comes from fontconfig's own data, so fonts that lack the character
            // are passed over without opening their files.
            if (FcPatternGetCharSet (font, FC_CHARSET, 0, &charset) != FcResultMatch || ! FcCharSetHasChar (charset, (FcChar32) character)
                || FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch)
                continue;

            // A pattern without an index leaves it at 0, the first face of the file.
            FcPatternGetInteger (font, FC_INDEX, 0, &index);

            // A listed character may exist only as a bitmap; the search then goes on to the next
            // font.
            if (auto* face = faceOf (reinterpret_cast<const char*> (file), index); face != nullptr && face->drawsCharacter (character))
                return face;
        }

        return {};
    }

private:
    FcFontSet* sortedFonts (bool bold)
    {
        auto& set = sorted[bold ? 1 : 0];

        // The attempt is noted before it is made, so a sort that fails is not repeated for each
        // character.
        if (set == nullptr && ! triedSort[bold ? 1 : 0])
        {
            triedSort[bold ? 1 : 0] = true;
            auto* pattern = FcNameParse (reinterpret_cast<const FcChar8*> ("sans-serif"));
            if (pattern == nullptr)
                return nullptr;

            // The wanted properties go in before the substitutions, which apply the
            // configuration's rules to them and fill in the rest.
            FcPatternAddInteger (pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            FcPatternAddBool (pattern, FC_SCALABLE, FcTrue);
            FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute (pattern);

            FcResult result = FcResultNoMatch;
            // Untrimmed, the list also keeps fonts whose characters earlier ones cover; one of
            // those may have the outline that an earlier bitmap font lacks.
            set = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result);
            FcPatternDestroy (pattern);
        }

        return set;
    }

    // Keyed by file and index, since a collection holds several faces in one file. Both weights
    // share the map, so a font found in both lists is opened once. The map keeps ownership of the
    // face returned.
    FileTypeface* faceOf (const std::string& file, int index)
    {
        const auto key = std::make_pair (file, index);

        if (const auto known = faces.find (key); known != faces.end())
            return dynamic_cast<FileTypeface*> (known->second.get());

        // The inner scope lets go of the library's mutex before the failure path below locks it
        // again; it is not recursive.
        FT_Face face = nullptr;
        {
            const std::lock_guard<std::mutex> guard (library->lock);
            if (FT_New_Face (library->library, file.c_str(), index, &face) != 0)
                face = nullptr;
        }

        // A face that cannot be opened is remembered as such, so it is not tried for every character.
        auto& slot = faces[key];
        // Only a scalable face with a Unicode character map is kept, and the new typeface then
        // owns the FreeType face. One that is refused is closed here, and its slot stays null.
        if (face != nullptr && (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0 && FT_Select_Charmap (face, FT_ENCODING_UNICODE) == 0)
            slot = new FileTypeface (library, face);
        else if (face != nullptr)
        {
            const std::lock_guard<std::mutex> guard (library->lock);
            FT_Done_Face (face);
        }

        return dynamic_cast<FileTypeface*> (slot.get());
    }

    std::mutex lock;
    std::shared_ptr<FreeTypeLibrary> library = std::make_shared<FreeTypeLibrary>();
    FcFontSet* sorted[2] = {};
    bool triedSort[2] = {};
    std::map<std::pair<std::string, int>, juce::Typeface::Ptr> faces;
};
} // namespace

juce::Typeface::Ptr fallbackFaceFor (juce::juce_wchar character, bool bold)
{
    // Made on the first call; the language makes that safe when several threads arrive together.
    static FallbackRegistry registry;
    return registry.find (character, bold);
}

} // namespace qx

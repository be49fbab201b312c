#include <gtest/gtest.h>

#include "support/Pixels.h"
#include "ui/BrandFonts.h"
#include "ui/BrandTypeface.h"

#include <BinaryData.h>

namespace
{
juce::Image renderText (const juce::String& text, const juce::Font& font)
{
    auto image = qx::test::makeCanvas (160, 70, juce::Colours::black);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, image.getBounds(), juce::Justification::centred, false);
    return image;
}

int inkOf (const juce::Image& image)
{
    return qx::test::countPixels (image, [] (juce::Colour c) { return c.getBrightness() > 0.3f; });
}

// The bare embedded face, as the framework makes it: it draws its missing-glyph box for any
// character it lacks.
juce::Font bareFace (const char* data, int size, float height)
{
    juce::Font font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
    font.setHeight (height);
    return font;
}

constexpr juce::juce_wchar unmapped = 0xffff;

struct FontCase
{
    const char* name;
    juce::Font brand;
    juce::Font bare;
    const char* characters; // UTF-8
};

std::vector<FontCase> brandFontCases()
{
    // Every character beyond plain ASCII that the screens draw with each brand font.
    const auto* sansCharacters = "\xe2\x9c\x93"      // ✓ ticks, stepper, radio marks
                                 "\xe2\x9a\xa0"      // ⚠ error screen
                                 "\xe2\x88\x9e"      // ∞ band tile
                                 "\xe2\x80\xa2"      // • password field
                                 "\xe2\x80\xa6"      // … waiting and busy texts
                                 "\xe2\x80\x94"      // — subtitles and hints
                                 "\xc2\xb7"          // · detail lines
                                 "\xe2\x80\x99"      // ’ messages
                                 "\xe2\xa0\xbf"      // ⠿ drag pills
                                 "\xc3\x97"          // × close buttons
                                 "\xc3\xa9\xc3\x89"; // é É avatar initials

    const auto* monoCharacters = "\xe2\x80\xa6"      // … capture line
                                 "\xc2\xb7"          // · details line, transport caption
                                 "\xf0\x9f\x94\x8a"  // 🔊 transport caption
                                 "\xe2\x9c\x93";

    using namespace BinaryData;
    return {
        { "sans regular", getSansFont (40.0f, regular), bareFace (SpaceGroteskRegular_ttf, SpaceGroteskRegular_ttfSize, 40.0f), sansCharacters },
        { "sans medium", getSansFont (40.0f, medium), bareFace (SpaceGroteskMedium_ttf, SpaceGroteskMedium_ttfSize, 40.0f), sansCharacters },
        { "sans bold", getSansFont (40.0f, bold), bareFace (SpaceGroteskBold_ttf, SpaceGroteskBold_ttfSize, 40.0f), sansCharacters },
        { "mono regular", getMonoFont (40.0f, false), bareFace (IBMPlexMonoRegular_ttf, IBMPlexMonoRegular_ttfSize, 40.0f), monoCharacters },
        { "mono semibold", getMonoFont (40.0f, true), bareFace (IBMPlexMonoSemiBold_ttf, IBMPlexMonoSemiBold_ttfSize, 40.0f), monoCharacters },
    };
}
} // namespace

TEST (BrandTypeface, NoCharacterTheScreensDrawIsTheMissingGlyphBox)
{
    for (const auto& c : brandFontCases())
    {
        const auto box = renderText (juce::String::charToString (unmapped), c.bare);
        ASSERT_GT (inkOf (box), 50) << c.name << ": the bare face should draw its box";

        const auto characters = juce::String::fromUTF8 (c.characters);

        for (auto p = characters.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto glyph = renderText (juce::String::charToString (*p), c.brand);
            const auto label = juce::String (c.name) + " U+" + juce::String::toHexString ((int) *p).toUpperCase();

            EXPECT_GT (inkOf (glyph), 8) << label << " draws nothing";
            EXPECT_GT (qx::test::countDifferentPixels (glyph, box), 60) << label << " draws the missing-glyph box";
        }
    }
}

TEST (BrandTypeface, MarksTheFacesLackAreDrawnOnTheBaselineAtTextSize)
{
    // A drawn tick stands where a capital would: within the line, not above or below it.
    const auto font = getSansFont (40.0f, semiBold);
    const auto tick = renderText (juce::String::fromUTF8 ("\xe2\x9c\x93"), font);
    const auto capital = renderText ("H", font);

    const auto rowsWithInk = [] (const juce::Image& image)
    {
        juce::Range<int> rows;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.3f)
                    rows = rows.isEmpty() ? juce::Range<int> (y, y + 1) : rows.getUnionWith (juce::Range<int> (y, y + 1));
        return rows;
    };

    const auto tickRows = rowsWithInk (tick), capitalRows = rowsWithInk (capital);
    EXPECT_NEAR (tickRows.getEnd(), capitalRows.getEnd(), 3);
    EXPECT_NEAR (tickRows.getStart(), capitalRows.getStart(), 4);
}

TEST (BrandTypeface, PlainTextKeepsTheFacesOwnSpacing)
{
    const auto brand = getSansFont (20.0f, regular);
    const auto bare = bareFace (BinaryData::SpaceGroteskRegular_ttf, BinaryData::SpaceGroteskRegular_ttfSize, 20.0f);
    const auto line = juce::String::fromUTF8 ("Transcribe 3:25 \xc2\xb7 44.1 kHz \xe2\x80\x94 Wave");

    EXPECT_FLOAT_EQ (brand.getStringWidthFloat (line), bare.getStringWidthFloat (line));
    EXPECT_EQ (qx::test::countDifferentPixels (renderText (line, brand), renderText (line, bare), 0), 0);
}

TEST (BrandTypeface, TitlesInEveryScriptDrawWithoutTheMissingGlyphBox)
{
    // Titles from the service and names of files are in any script; the fonts the system has
    // for them are chosen per character (the scripts' fonts are installed by tools/install-deps).
    const char* titles[] = {
        "\xe6\x98\xa5\xe3\x81\xae\xe6\xad\x8c",                             // 春の歌 (Japanese)
        "\xe6\x9c\x88\xe4\xba\xae\xe4\xbb\xa3\xe8\xa1\xa8",             // 月亮代表 (Chinese)
        "\xd0\x9a\xd0\xb0\xd0\xbb\xd0\xb8\xd0\xbd\xd0\xba\xd0\xb0", // Калинка (Cyrillic)
        "\xce\xa3\xce\xb9\xcf\x89\xcf\x80\xce\xae",                     // Σιωπή (Greek)
        "\xd8\xa3\xd8\xba\xd9\x86\xd9\x8a\xd8\xa9",                     // أغنية (Arabic)
        "\xd7\xa9\xd7\x99\xd7\xa8",                                         // שיר (Hebrew)
        "\xe0\xa4\x97\xe0\xa5\x80\xe0\xa4\xa4",                         // गीत (Devanagari)
        "\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb8\xf0\x9f\x8e\xb5",         // 🎹🎸🎵 (emoji)
    };

    for (const auto& c : brandFontCases())
    {
        const auto box = renderText (juce::String::charToString (unmapped), c.bare);
        auto* brand = dynamic_cast<BrandTypeface*> (c.brand.getTypefacePtr().get());
        ASSERT_NE (brand, nullptr) << c.name;

        for (const auto* title : titles)
        {
            const auto text = juce::String::fromUTF8 (title);

            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            {
                const auto label = juce::String (c.name) + " U+" + juce::String::toHexString ((int) *p).toUpperCase();
                const auto glyph = renderText (juce::String::charToString (*p), c.brand);

                EXPECT_NE (brand->getSourceOf (*p), BrandTypeface::Source::missing) << label;
                EXPECT_GT (inkOf (glyph), 8) << label << " draws nothing";
                EXPECT_GT (qx::test::countDifferentPixels (glyph, box), 60) << label << " draws the missing-glyph box";
            }
        }
    }
}

TEST (BrandTypeface, FallbackCharactersStandOnTheFacesBaselineBesideItsOwn)
{
    const auto font = getSansFont (40.0f);
    const auto mixed = juce::String::fromUTF8 ("Ab\xe6\x98\xa5\xd0\x96");
    auto* brand = dynamic_cast<BrandTypeface*> (font.getTypefacePtr().get());
    ASSERT_NE (brand, nullptr);
    EXPECT_EQ (brand->getSourceOf ('A'), BrandTypeface::Source::face);
    EXPECT_EQ (brand->getSourceOf (0x221e), BrandTypeface::Source::face); // ∞
    EXPECT_EQ (brand->getSourceOf (0x2713), BrandTypeface::Source::drawnMark); // ✓

    // The mixed line is as wide as its parts: each run keeps its own advance widths.
    EXPECT_FLOAT_EQ (font.getStringWidthFloat (mixed),
                     font.getStringWidthFloat ("Ab") + font.getStringWidthFloat (mixed.substring (2, 3)) + font.getStringWidthFloat (mixed.substring (3)));

    // Bottoms of the capital and of the Cyrillic capital Zhe (no descender either) meet.
    const auto bottomOf = [] (const juce::Image& image)
    {
        for (int y = image.getHeight(); --y >= 0;)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.3f)
                    return y;
        return -1;
    };

    EXPECT_NEAR (bottomOf (renderText ("A", font)), bottomOf (renderText (juce::String::charToString (0x0416), font)), 2);
}

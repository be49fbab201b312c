/*
 * Checks the brand fonts at two levels. The BrandFonts tests ask the public getters for a face,
 * style and height, and compare typeface pointers to see that faces are shared. The
 * BrandFontFamily tests build families from their own face-making callbacks, which lets them count
 * the calls or supply bytes that are no font and look at the fallback.
 */
#include <gtest/gtest.h>

#include "ui/BrandFontFamily.h"
#include "ui/BrandFonts.h"
#include "ui/BrandTypeface.h"

#include <BinaryData.h>

TEST (BrandFonts, SansFontGivesTheFaceOfEachWeight)
{
    // The weights are plain ints so that the table can also hold the bare number 7, which must
    // give Bold; semiBold gives the Bold face too.
    const struct
    {
        int weight;
        const char* style;
    } cases[] = { { regular, "Regular" }, { medium, "Medium" }, { semiBold, "Bold" }, { bold, "Bold" }, { 7, "Bold" } };

    for (const auto& c : cases)
    {
        const auto font = getSansFont (14.0f, (FontWeight) c.weight);
        EXPECT_EQ (font.getTypefaceName(), "Space Grotesk") << "weight " << c.weight;
        EXPECT_EQ (font.getTypefaceStyle(), c.style) << "weight " << c.weight;
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    }
}

TEST (BrandFonts, MonoFontIsRegularOrSemiBoldAndNeverMedium)
{
    const auto plain = getMonoFont (12.0f, false);
    const auto strong = getMonoFont (12.0f, true);

    EXPECT_EQ (plain.getTypefaceName(), "IBM Plex Mono");
    EXPECT_EQ (plain.getTypefaceStyle(), "Regular");
    EXPECT_EQ (strong.getTypefaceName(), "IBM Plex Mono");
    EXPECT_EQ (strong.getTypefaceStyle(), "SemiBold");
    EXPECT_FLOAT_EQ (strong.getHeight(), 12.0f);
}

TEST (BrandFonts, FontsOfOneFaceShareOneTypeface)
{
    // Pointer equality shows that the height belongs to the font and not to the typeface, so a new
    // size loads no new face.
    EXPECT_EQ (getSansFont (14.0f, regular).getTypefacePtr(), getSansFont (30.0f, regular).getTypefacePtr());
    // Semi-bold and bold meet in one typeface object, not merely in two with the same style name.
    EXPECT_EQ (getSansFont (14.0f, semiBold).getTypefacePtr(), getSansFont (9.0f, bold).getTypefacePtr());
    EXPECT_NE (getSansFont (14.0f, regular).getTypefacePtr(), getSansFont (14.0f, medium).getTypefacePtr());
    EXPECT_EQ (getMonoFont (11.0f).getTypefacePtr(), getMonoFont (21.0f).getTypefacePtr());
}

TEST (BrandFonts, HeightIsThePixelHeightAsked)
{
    // 9.5 is among the sizes to show that a fractional height is kept and not rounded.
    for (const auto size : { 9.5f, 14.0f, 22.0f })
    {
        EXPECT_FLOAT_EQ (getSansFont (size, medium).getHeight(), size);
        EXPECT_FLOAT_EQ (getMonoFont (size, true).getHeight(), size);
    }
}

TEST (BrandFontFamily, MakesAllThreeFacesOnceInOrder)
{
    juce::Array<int> made;
    const BrandFontFamily family ([&made] (int index)
                                  {
                                      // Notes each index asked for; every face gets the same font
                                      // data, as only the calls matter here.
                                      made.add (index);
                                      return BrandTypeface::create (BinaryData::SpaceGroteskRegular_ttf, (size_t) BinaryData::SpaceGroteskRegular_ttfSize);
                                  },
                                  juce::Font::getDefaultSansSerifFontName());

    // No font has been asked for yet, so the constructor itself must have made the three faces.
    EXPECT_EQ (made, juce::Array<int> ({ 0, 1, 2 }));

    // Ten requests cycle through indices 0, 1 and 2, so each face is asked for at least three
    // times; a face made on request would lengthen the list.
    for (int i = 0; i < 10; ++i)
        (void) family.getFont (i % 3, 14.0f, false);

    EXPECT_EQ (made.size(), 3);
}

TEST (BrandFontFamily, DataThatIsNoFontGivesNoFace)
{
    const char notAFont[] = "this is not a TrueType file, only some bytes that pretend to be one";

    // Both bytes that are no font and a null pointer of size 0 must come back as a null typeface.
    EXPECT_EQ (BrandTypeface::create (notAFont, sizeof (notAFont)), nullptr);
    EXPECT_EQ (BrandTypeface::create (nullptr, 0), nullptr);
}

TEST (BrandFontFamily, MissingFaceFallsBackToTheDefaultFontOfTheSameHeight)
{
    const char notAFont[] = "no font here";
    // Yields a null typeface for every index, which leaves the family with nothing but the
    // fallback name it is given.
    const auto makeNothing = [&notAFont] (int) { return BrandTypeface::create (notAFont, sizeof (notAFont)); };

    const BrandFontFamily sans (makeNothing, juce::Font::getDefaultSansSerifFontName());
    const BrandFontFamily mono (makeNothing, juce::Font::getDefaultMonospacedFontName());

    // With no face to carry the weight, the last argument decides whether the fallback is bold.
    const auto boldSans = sans.getFont (2, 14.0f, true);
    EXPECT_EQ (boldSans.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_TRUE (boldSans.isBold());
    EXPECT_FALSE (boldSans.isItalic());
    EXPECT_FLOAT_EQ (boldSans.getHeight(), 14.0f);

    const auto mediumSans = sans.getFont (1, 13.0f, false);
    EXPECT_FALSE (mediumSans.isBold());
    EXPECT_FLOAT_EQ (mediumSans.getHeight(), 13.0f);

    // Index 2 again, but with false: the result is not bold, so the fallback's weight follows the
    // flag and not the index.
    const auto monoFont = mono.getFont (2, 12.0f, false);
    EXPECT_EQ (monoFont.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_FALSE (monoFont.isBold());
    EXPECT_FLOAT_EQ (monoFont.getHeight(), 12.0f);

    // The fallback still draws text.
    EXPECT_GT (boldSans.getStringWidthFloat ("Transcribe"), 0.0f);
}

TEST (BrandFontFamily, TruncatedFontDataGivesNoFace)
{
    // A real header whose tables run past the end of the data.
    EXPECT_EQ (BrandTypeface::create (BinaryData::SpaceGroteskRegular_ttf, 4096), nullptr);
    // Eleven bytes is one short of the 12-byte header that opens a TrueType file, so not even the
    // table count and its companions are complete.
    EXPECT_EQ (BrandTypeface::create (BinaryData::SpaceGroteskRegular_ttf, 11), nullptr);
    // The same data at full length does load, so the two failures above come from the cut alone.
    EXPECT_NE (BrandTypeface::create (BinaryData::SpaceGroteskRegular_ttf, (size_t) BinaryData::SpaceGroteskRegular_ttfSize), nullptr);
}

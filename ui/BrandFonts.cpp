/*
 * Turns font files embedded in the program into a sans and a mono family and picks a face for the
 * requested weight. Each family is built on the first call that needs it: the public functions
 * reach it through its accessor, whose static object gets its three faces by way of facesFrom.
 */
#include "ui/BrandFonts.h"
#include "ui/BrandFontFamily.h"
#include "ui/BrandTypeface.h"

#include <BinaryData.h>

namespace
{
struct Resource
{
    const char* data;
    int size;
};

// The lambda copies the array, since the argument is gone once this call returns; only the
// pointers are copied, not the font data.
BrandFontFamily::FaceMaker facesFrom (std::array<Resource, 3> resources)
{
    return [resources] (int index)
    {
        const auto& resource = resources[(size_t) index];
        return BrandTypeface::create (resource.data, (size_t) resource.size);
    };
}

// Function-local statics: made once, even when two threads ask first at the same time, and
// released at exit in the reverse order of their making.
const BrandFontFamily& sansFamily()
{
    static const BrandFontFamily family (facesFrom ({ { { BinaryData::SpaceGroteskRegular_ttf, BinaryData::SpaceGroteskRegular_ttfSize },
                                                        { BinaryData::SpaceGroteskMedium_ttf, BinaryData::SpaceGroteskMedium_ttfSize },
                                                        { BinaryData::SpaceGroteskBold_ttf, BinaryData::SpaceGroteskBold_ttfSize } } }),
                                         juce::Font::getDefaultSansSerifFontName());
    return family;
}

const BrandFontFamily& monoFamily()
{
    static const BrandFontFamily family (facesFrom ({ { { BinaryData::IBMPlexMonoRegular_ttf, BinaryData::IBMPlexMonoRegular_ttfSize },
                                                        { BinaryData::IBMPlexMonoMedium_ttf, BinaryData::IBMPlexMonoMedium_ttfSize },
                                                        { BinaryData::IBMPlexMonoSemiBold_ttf, BinaryData::IBMPlexMonoSemiBold_ttfSize } } }),
                                         juce::Font::getDefaultMonospacedFontName());
    return family;
}
} // namespace

juce::Font getSansFont (float size, FontWeight weight)
{
    // Both semiBold (2) and bold (3) end at face 2 and ask for a bold fallback; medium takes face
    // 1 and falls back to plain.
    const auto face = weight == medium ? 1 : (weight == regular ? 0 : 2);
    return sansFamily().getFont (face, size, weight == semiBold || weight == bold);
}

juce::Font getMonoFont (float size, bool semiBold)
{
    // The fallback stays plain even when semiBold is asked for.
    return monoFamily().getFont (semiBold ? 2 : 0, size, false);
}

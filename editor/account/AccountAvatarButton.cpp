/*
 * Paints the account button, a pill with a gradient circle, the button text and a chevron, and
 * derives the initial for it from an e-mail address. initialOf hands the first character to
 * toUpperCase, which finds it by binary search in a sorted table of ranges. The initial reaches
 * the screen only as the button text, which paintButton draws as it stands.
 */
#include "editor/account/AccountAvatarButton.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"

#include <algorithm>

namespace
{
/** Unicode's simple upper-case mapping as runs: every stride-th character from first to last
    moves by delta. The C library's mapping follows the process locale (in the C locale "é" stays
    "é"), which a host may set to anything. */
struct CaseRun
{
    // Both ends belong to the run.
    juce::uint32 first, last;
    // delta is signed: 0x61 with -32 gives 0x41. A stride of 2 serves ranges where capitals and
    // small letters alternate, so the run from 0x0101 to 0x012f changes only its odd code points.
    int delta, stride;
};

// The binary search in toUpperCase needs these runs in ascending order and without overlap, so a
// new run must go in at its place. Characters between two runs have no mapping: 0x00f7 lies
// between the runs ending at 0x00f6 and starting at 0x00f8.
constexpr CaseRun upperCaseRuns[] = {
    { 0x0061, 0x007a, -32, 1 }, { 0x00b5, 0x00b5, 743, 1 }, { 0x00e0, 0x00f6, -32, 1 }, { 0x00f8, 0x00fe, -32, 1 },
    { 0x00ff, 0x00ff, 121, 1 }, { 0x0101, 0x012f, -1, 2 }, { 0x0131, 0x0131, -232, 1 }, { 0x0133, 0x0137, -1, 2 },
    { 0x013a, 0x0148, -1, 2 }, { 0x014b, 0x0177, -1, 2 }, { 0x017a, 0x017e, -1, 2 }, { 0x017f, 0x017f, -300, 1 },
    { 0x0180, 0x0180, 195, 1 }, { 0x0183, 0x0185, -1, 2 }, { 0x0188, 0x0188, -1, 1 }, { 0x018c, 0x018c, -1, 1 },
    { 0x0192, 0x0192, -1, 1 }, { 0x0195, 0x0195, 97, 1 }, { 0x0199, 0x0199, -1, 1 }, { 0x019a, 0x019a, 163, 1 },
    { 0x019e, 0x019e, 130, 1 }, { 0x01a1, 0x01a5, -1, 2 }, { 0x01a8, 0x01a8, -1, 1 }, { 0x01ad, 0x01ad, -1, 1 },
    { 0x01b0, 0x01b0, -1, 1 }, { 0x01b4, 0x01b6, -1, 2 }, { 0x01b9, 0x01b9, -1, 1 }, { 0x01bd, 0x01bd, -1, 1 },
    { 0x01bf, 0x01bf, 56, 1 }, { 0x01c5, 0x01c5, -1, 1 }, { 0x01c6, 0x01c6, -2, 1 }, { 0x01c8, 0x01c8, -1, 1 },
    { 0x01c9, 0x01c9, -2, 1 }, { 0x01cb, 0x01cb, -1, 1 }, { 0x01cc, 0x01cc, -2, 1 }, { 0x01ce, 0x01dc, -1, 2 },
    { 0x01dd, 0x01dd, -79, 1 }, { 0x01df, 0x01ef, -1, 2 }, { 0x01f2, 0x01f2, -1, 1 }, { 0x01f3, 0x01f3, -2, 1 },
    { 0x01f5, 0x01f5, -1, 1 }, { 0x01f9, 0x021f, -1, 2 }, { 0x0223, 0x0233, -1, 2 }, { 0x023c, 0x023c, -1, 1 },
    { 0x023f, 0x0240, 10815, 1 }, { 0x0242, 0x0242, -1, 1 }, { 0x0247, 0x024f, -1, 2 }, { 0x0250, 0x0250, 10783, 1 },
    { 0x0251, 0x0251, 10780, 1 }, { 0x0252, 0x0252, 10782, 1 }, { 0x0253, 0x0253, -210, 1 },
    { 0x0254, 0x0254, -206, 1 }, { 0x0256, 0x0257, -205, 1 }, { 0x0259, 0x0259, -202, 1 },
    { 0x025b, 0x025b, -203, 1 }, { 0x025c, 0x025c, 42319, 1 }, { 0x0260, 0x0260, -205, 1 },
    { 0x0261, 0x0261, 42315, 1 }, { 0x0263, 0x0263, -207, 1 }, { 0x0265, 0x0265, 42280, 1 },
    { 0x0266, 0x0266, 42308, 1 }, { 0x0268, 0x0268, -209, 1 }, { 0x0269, 0x0269, -211, 1 },
    { 0x026a, 0x026a, 42308, 1 }, { 0x026b, 0x026b, 10743, 1 }, { 0x026c, 0x026c, 42305, 1 },
    { 0x026f, 0x026f, -211, 1 }, { 0x0271, 0x0271, 10749, 1 }, { 0x0272, 0x0272, -213, 1 },
    { 0x0275, 0x0275, -214, 1 }, { 0x027d, 0x027d, 10727, 1 }, { 0x0280, 0x0280, -218, 1 },
    { 0x0282, 0x0282, 42307, 1 }, { 0x0283, 0x0283, -218, 1 }, { 0x0287, 0x0287, 42282, 1 },
    { 0x0288, 0x0288, -218, 1 }, { 0x0289, 0x0289, -69, 1 }, { 0x028a, 0x028b, -217, 1 }, { 0x028c, 0x028c, -71, 1 },
    { 0x0292, 0x0292, -219, 1 }, { 0x029d, 0x029d, 42261, 1 }, { 0x029e, 0x029e, 42258, 1 },
    { 0x0345, 0x0345, 84, 1 }, { 0x0371, 0x0373, -1, 2 }, { 0x0377, 0x0377, -1, 1 }, { 0x037b, 0x037d, 130, 1 },
    { 0x03ac, 0x03ac, -38, 1 }, { 0x03ad, 0x03af, -37, 1 }, { 0x03b1, 0x03c1, -32, 1 }, { 0x03c2, 0x03c2, -31, 1 },
    { 0x03c3, 0x03cb, -32, 1 }, { 0x03cc, 0x03cc, -64, 1 }, { 0x03cd, 0x03ce, -63, 1 }, { 0x03d0, 0x03d0, -62, 1 },
    { 0x03d1, 0x03d1, -57, 1 }, { 0x03d5, 0x03d5, -47, 1 }, { 0x03d6, 0x03d6, -54, 1 }, { 0x03d7, 0x03d7, -8, 1 },
    { 0x03d9, 0x03ef, -1, 2 }, { 0x03f0, 0x03f0, -86, 1 }, { 0x03f1, 0x03f1, -80, 1 }, { 0x03f2, 0x03f2, 7, 1 },
    { 0x03f3, 0x03f3, -116, 1 }, { 0x03f5, 0x03f5, -96, 1 }, { 0x03f8, 0x03f8, -1, 1 }, { 0x03fb, 0x03fb, -1, 1 },
    { 0x0430, 0x044f, -32, 1 }, { 0x0450, 0x045f, -80, 1 }, { 0x0461, 0x0481, -1, 2 }, { 0x048b, 0x04bf, -1, 2 },
    { 0x04c2, 0x04ce, -1, 2 }, { 0x04cf, 0x04cf, -15, 1 }, { 0x04d1, 0x052f, -1, 2 }, { 0x0561, 0x0586, -48, 1 },
    { 0x10d0, 0x10fa, 3008, 1 }, { 0x10fd, 0x10ff, 3008, 1 }, { 0x13f8, 0x13fd, -8, 1 }, { 0x1c80, 0x1c80, -6254, 1 },
    { 0x1c81, 0x1c81, -6253, 1 }, { 0x1c82, 0x1c82, -6244, 1 }, { 0x1c83, 0x1c84, -6242, 1 },
    { 0x1c85, 0x1c85, -6243, 1 }, { 0x1c86, 0x1c86, -6236, 1 }, { 0x1c87, 0x1c87, -6181, 1 },
    { 0x1c88, 0x1c88, 35266, 1 }, { 0x1d79, 0x1d79, 35332, 1 }, { 0x1d7d, 0x1d7d, 3814, 1 },
    { 0x1d8e, 0x1d8e, 35384, 1 }, { 0x1e01, 0x1e95, -1, 2 }, { 0x1e9b, 0x1e9b, -59, 1 }, { 0x1ea1, 0x1eff, -1, 2 },
    { 0x1f00, 0x1f07, 8, 1 }, { 0x1f10, 0x1f15, 8, 1 }, { 0x1f20, 0x1f27, 8, 1 }, { 0x1f30, 0x1f37, 8, 1 },
    { 0x1f40, 0x1f45, 8, 1 }, { 0x1f51, 0x1f57, 8, 2 }, { 0x1f60, 0x1f67, 8, 1 }, { 0x1f70, 0x1f71, 74, 1 },
    { 0x1f72, 0x1f75, 86, 1 }, { 0x1f76, 0x1f77, 100, 1 }, { 0x1f78, 0x1f79, 128, 1 }, { 0x1f7a, 0x1f7b, 112, 1 },
    { 0x1f7c, 0x1f7d, 126, 1 }, { 0x1fb0, 0x1fb1, 8, 1 }, { 0x1fbe, 0x1fbe, -7205, 1 }, { 0x1fd0, 0x1fd1, 8, 1 },
    { 0x1fe0, 0x1fe1, 8, 1 }, { 0x1fe5, 0x1fe5, 7, 1 }, { 0x214e, 0x214e, -28, 1 }, { 0x2170, 0x217f, -16, 1 },
    { 0x2184, 0x2184, -1, 1 }, { 0x24d0, 0x24e9, -26, 1 }, { 0x2c30, 0x2c5f, -48, 1 }, { 0x2c61, 0x2c61, -1, 1 },
    { 0x2c65, 0x2c65, -10795, 1 }, { 0x2c66, 0x2c66, -10792, 1 }, { 0x2c68, 0x2c6c, -1, 2 },
    { 0x2c73, 0x2c73, -1, 1 }, { 0x2c76, 0x2c76, -1, 1 }, { 0x2c81, 0x2ce3, -1, 2 }, { 0x2cec, 0x2cee, -1, 2 },
    { 0x2cf3, 0x2cf3, -1, 1 }, { 0x2d00, 0x2d25, -7264, 1 }, { 0x2d27, 0x2d27, -7264, 1 },
    { 0x2d2d, 0x2d2d, -7264, 1 }, { 0xa641, 0xa66d, -1, 2 }, { 0xa681, 0xa69b, -1, 2 }, { 0xa723, 0xa72f, -1, 2 },
    { 0xa733, 0xa76f, -1, 2 }, { 0xa77a, 0xa77c, -1, 2 }, { 0xa77f, 0xa787, -1, 2 }, { 0xa78c, 0xa78c, -1, 1 },
    { 0xa791, 0xa793, -1, 2 }, { 0xa794, 0xa794, 48, 1 }, { 0xa797, 0xa7a9, -1, 2 }, { 0xa7b5, 0xa7c3, -1, 2 },
    { 0xa7c8, 0xa7ca, -1, 2 }, { 0xa7d1, 0xa7d1, -1, 1 }, { 0xa7d7, 0xa7d9, -1, 2 }, { 0xa7f6, 0xa7f6, -1, 1 },
    { 0xab53, 0xab53, -928, 1 }, { 0xab70, 0xabbf, -38864, 1 }, { 0xff41, 0xff5a, -32, 1 },
    { 0x10428, 0x1044f, -40, 1 }, { 0x104d8, 0x104fb, -40, 1 }, { 0x10597, 0x105a1, -39, 1 },
    { 0x105a3, 0x105b1, -39, 1 }, { 0x105b3, 0x105b9, -39, 1 }, { 0x105bb, 0x105bc, -39, 1 },
    { 0x10cc0, 0x10cf2, -64, 1 }, { 0x118c0, 0x118df, -32, 1 }, { 0x16e60, 0x16e7f, -32, 1 },
    { 0x1e922, 0x1e943, -34, 1 },
};
} // namespace

AccountAvatarButton::AccountAvatarButton()
    : juce::Button ("Account")
{
    // The base constructor makes "Account" the button text as well as the component's name, and
    // paintButton would draw it in the circle. Until an initial is set, the button shows the same
    // mark initialOf gives for an empty address.
    setButtonText ("?");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::juce_wchar AccountAvatarButton::toUpperCase (juce::juce_wchar character)
{
    const auto c = (juce::uint32) character;
    const auto* end = std::end (upperCaseRuns);
    // Finds the first run that ends at or after c. For 0xe9 the runs ending at 0x7a and 0xb5 are
    // passed over and the one from 0xe0 to 0xf6 is found, which gives 0xe9 - 32 = 0xc9.
    const auto* run = std::lower_bound (std::begin (upperCaseRuns), end, c, [] (const CaseRun& r, juce::uint32 value) { return r.last < value; });

    // A character stays as it is when it lies past the last run, in the gap before the run found,
    // or off its stride: 0x0102 is 1 beyond 0x0101, and 1 % 2 is not 0. The test against first
    // must precede the subtraction, which would wrap on unsigned values.
    if (run == end || c < run->first || (c - run->first) % (juce::uint32) run->stride != 0)
        return character;

    // Added as int because delta may be negative.
    return (juce::juce_wchar) ((int) c + run->delta);
}

juce::String AccountAvatarButton::initialOf (const juce::String& email)
{
    if (email.isEmpty())
        return "?";

    // Indexing a juce::String gives a whole code point, not a byte, so a first letter outside
    // ASCII is mapped intact.
    return juce::String::charToString (toUpperCase (email[0]));
}

void AccountAvatarButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // The half-pixel inset puts the centre of the one-pixel outline on pixel centres, so the line
    // stays sharp and inside the bounds.
    const juce::Rectangle<float> pill (0.5f, 0.5f, w - 1.0f, h - 1.0f);
    g.setColour (isMouseOver || isButtonDown ? Palette::hoverFill : Palette::hairlineFaint);
    // A radius of half the pill's height makes its ends semicircles.
    g.fillRoundedRectangle (pill, (h - 1.0f) / 2.0f);
    g.setColour (Palette::border);
    g.drawRoundedRectangle (pill, (h - 1.0f) / 2.0f, 1.0f);

    // Centres the circle in a slot that starts at 4.5 and is at most 26 wide. At w = 60 the slot
    // is full and circleX is 4.5; at w = 25 the slot is 16, so circleX is 4.5 - 5 = -0.5 and the
    // circle overhangs equally on both sides.
    const auto circleX = 4.5f + (juce::jmin (juce::jmax (w - 9.0f, 0.0f), 26.0f) - 26.0f) / 2.0f;
    // Vertically there is no upper limit, so the circle stays in the middle of a taller button: h
    // = 35 gives 4.5, h = 45 gives 9.5.
    const auto circleY = 4.5f + (juce::jmax (h - 9.0f, 0.0f) - 26.0f) / 2.0f;
    const juce::Rectangle<float> circle (circleX, circleY, 26.0f, 26.0f);
    // The last argument selects a linear gradient, which runs here along the diagonal of the
    // circle's bounding square.
    g.setGradientFill (juce::ColourGradient (Palette::violet, circle.getTopLeft(), Palette::buttonFill, circle.getBottomRight(), false));
    g.fillEllipse (circle);

    g.setColour (Palette::white);
    g.setFont (getSansFont (12.0f, bold));
    g.drawText (getButtonText(), circle, juce::Justification::centred, false);

    // The chevron is centred between a point 4 right of the circle and the button's right edge. At
    // w = 50 the circle ends at 30.5, so mx is (34.5 + 50) / 2 = 42.25. my comes to h / 2.
    const auto mx = (circle.getRight() + 4.0f + w) / 2.0f, my = (h - 1.0f) / 2.0f + 0.5f;
    juce::Path chevron;
    chevron.startNewSubPath (mx - 3.5f, my - 2.0f);
    chevron.lineTo (mx, my + 2.0f);
    chevron.lineTo (mx + 3.5f, my - 2.0f);
    g.setColour (Palette::textDim);
    g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/*
 * Paints instruments in two ways: gradient tiles carrying a short text glyph, and line icons kept
 * as SVG fragments. A tile takes its gradient from a table and its glyph from a second lookup,
 * both keyed by app id. An icon starts as a body string chosen by modeIconSvg; the caller hands it
 * to one of the two draw functions, which wrap it in a document of the wanted colour and stroke
 * width, parse it and paint it. Nothing is cached between calls, so each icon draw builds and
 * parses its document anew.
 */
#include "ui/InstrumentIcons.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Values are 0xAARRGGBB. Piano must stay the first row, since tileColoursFor falls back to
// front(). The size has to match the extern declaration in the header; fewer rows than 11 would
// still compile and leave entries with a null appId. Only the band row has a third colour, used as
// the gradient's midpoint.
const std::array<InstrumentTileColours, 11> instrumentTileColours { {
    { "pianomorv", 0xff7b6cff, 0xff5a49e0, 0 },
    { "guitarmorv", 0xffff9a4a, 0xfff36f2e, 0 },
    { "bassmorv", 0xff4a7bff, 0xff2b52e0, 0 },
    { "drummorv", 0xff4aa8ff, 0xff2b7ce0, 0 },
    { "violinmorv", 0xffc86bff, 0xff9b3ee0, 0 },
    { "saxmorv", 0xffffb04a, 0xfff0902e, 0 },
    { "singmorv", 0xffff6bd0, 0xffe0459f, 0 },
    { "flutemorv", 0xff3fd0c9, 0xff22a89f, 0 },
    { "trumpetmorv", 0xffffd24a, 0xfff0b02e, 0 },
    { "organmorv", 0xff6be0a0, 0xff33b877, 0 },
    { "bandmorv", 0xff4aa8ff, 0xffc86bff, 0xff7b6cff },
} };

namespace
{
// The bodies rely on the root element made in makeIconDrawable for no fill, stroke colour and
// round caps, so a shape without attributes is an outline. Here the arrow leaves the middle bar at
// its centre line: the bar spans y 10 to 14, and the shaft runs at 12.
const char* const extractionIcon = R"svg(<rect x="3" y="3.5" width="11" height="4" rx="0.8" opacity="0.32"/>)svg"
                                   R"svg(<rect x="3" y="16.5" width="11" height="4" rx="0.8" opacity="0.32"/>)svg"
                                   R"svg(<rect x="3" y="10" width="11" height="4" rx="0.8"/>)svg"
                                   R"svg(<path d="M15.5 12h5.5"/>)svg"
                                   R"svg(<path d="M18.5 9.2l2.8 2.8-2.8 2.8"/>)svg";

// The note's stem starts at x 18.7, the right edge of its head (centre 16.5 plus radius 2.2).
// Moving or resizing the circle means moving the stem too.
const char* const arrangementIcon = R"svg(<rect x="2.5" y="5" width="7" height="3.5" rx="0.8" opacity="0.32"/>)svg"
                                    R"svg(<rect x="2.5" y="10.25" width="7" height="3.5" rx="0.8" opacity="0.32"/>)svg"
                                    R"svg(<rect x="2.5" y="15.5" width="7" height="3.5" rx="0.8" opacity="0.32"/>)svg"
                                    R"svg(<path d="M11.5 12h3.5" opacity="0.6"/>)svg"
                                    R"svg(<circle cx="16.5" cy="17" r="2.2"/>)svg"
                                    R"svg(<path d="M18.7 17V8l3.3-1"/>)svg";

// The black keys sit centred on the lines between white keys: the first is 2.6 wide from x 4.5, so
// its middle is 5.8, where the first line runs. Both repeat every 4.2 units, and the lines start
// at y 13.6, where the black keys end (5 + 8.6).
const char* const pianoIcon = R"svg(<rect x="1.6" y="5" width="20.8" height="14" rx="1.9"/>)svg"
                              R"svg(<path d="M5.8 13.6V19"/><path d="M10 13.6V19"/><path d="M14.2 13.6V19"/><path d="M18.4 13.6V19"/>)svg"
                              R"svg(<rect x="4.5" y="5" width="2.6" height="8.6" rx="0.8" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<rect x="8.7" y="5" width="2.6" height="8.6" rx="0.8" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<rect x="12.9" y="5" width="2.6" height="8.6" rx="0.8" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<rect x="17.1" y="5" width="2.6" height="8.6" rx="0.8" fill="currentColor" stroke="none"/>)svg";

// Drawn upright, then turned 45 degrees clockwise about the centre, so the head ends up at the
// upper right. The svg delimiter of the raw strings is needed: the text holds a closing bracket
// followed by a quote, after rotate(45 12 12), which would end a raw string without a delimiter.
const char* const guitarIcon = R"svg(<g transform="rotate(45 12 12)">)svg"
                               R"svg(<path d="M12 11c-1.6 0-2.8 0.9-2.8 2.2 0 0.8 0.4 1.3 0.4 1.9 0 0.6-1.1 1.3-1.1 3 0 2.2 1.6 3.9 3.5 3.9s3.5-1.7 3.5-3.9c0-1.7-1.1-2.4-1.1-3 0-0.6 0.4-1.1 0.4-1.9 0-1.3-1.2-2.2-2.8-2.2z"/>)svg"
                               R"svg(<circle cx="12" cy="15.3" r="1.65"/>)svg"
                               R"svg(<path d="M10.3 19.4h3.4" opacity="0.55"/>)svg"
                               R"svg(<rect x="10.85" y="4.4" width="2.3" height="6.8" rx="0.4"/>)svg"
                               R"svg(<rect x="10.2" y="1.9" width="3.6" height="2.7" rx="0.6"/>)svg"
                               R"svg(<circle cx="9.5" cy="2.8" r="0.75" fill="currentColor" stroke="none"/>)svg"
                               R"svg(<circle cx="14.5" cy="2.8" r="0.75" fill="currentColor" stroke="none"/>)svg"
                               R"svg(</g>)svg";

// Kept apart from the guitar by four pegs instead of two, fret lines on the neck and no sound
// hole. The head ends at y 3.6 (1.2 + 2.4), exactly where the neck begins.
const char* const bassIcon = R"svg(<g transform="rotate(45 12 12)">)svg"
                             R"svg(<path d="M12 11.4c-1.7 0-2.9 0.9-2.9 2.3 0 0.8 0.4 1.3 0.4 1.9 0 0.6-1.2 1.4-1.2 3.1 0 2.1 1.7 3.5 3.7 3.5s3.7-1.4 3.7-3.5c0-1.7-1.2-2.5-1.2-3.1 0-0.6 0.4-1.1 0.4-1.9 0-1.4-1.2-2.3-2.9-2.3z"/>)svg"
                             R"svg(<rect x="10.85" y="3.6" width="2.3" height="7.6" rx="0.4"/>)svg"
                             R"svg(<path d="M10.85 6h2.3M10.85 8h2.3M10.85 10h2.3" opacity="0.5"/>)svg"
                             R"svg(<rect x="10.1" y="1.2" width="3.8" height="2.4" rx="0.6"/>)svg"
                             R"svg(<circle cx="9.4" cy="1.9" r="0.7" fill="currentColor" stroke="none"/>)svg"
                             R"svg(<circle cx="9.4" cy="3.5" r="0.7" fill="currentColor" stroke="none"/>)svg"
                             R"svg(<circle cx="14.6" cy="1.9" r="0.7" fill="currentColor" stroke="none"/>)svg"
                             R"svg(<circle cx="14.6" cy="3.5" r="0.7" fill="currentColor" stroke="none"/>)svg"
                             R"svg(</g>)svg";

// The shell's path starts and ends at the ellipse's outermost points, x 4 and 20 at y 13.4 (12
// plus or minus rx 8), so a change to the ellipse needs the same change in the path. The sticks
// mirror each other about x 12.
const char* const drumsIcon = R"svg(<ellipse cx="12" cy="13.4" rx="8" ry="3.1"/>)svg"
                              R"svg(<path d="M4 13.4v3.9c0 1.7 3.6 3.1 8 3.1s8-1.4 8-3.1v-3.9"/>)svg"
                              R"svg(<path d="M7 16.6v2.4M12 17.1v2.6M17 16.6v2.4" opacity="0.55"/>)svg"
                              R"svg(<path d="M5.2 3.4L14 11.6M18.8 3.4L10 11.6"/>)svg";

// The long line at y 7.4 lies inside the rotated group, so it stays at right angles to the neck
// when the whole is turned.
const char* const violinIcon = R"svg(<g transform="rotate(45 12 12)">)svg"
                               R"svg(<path d="M12 11.8c-1.7 0-3 0.8-3 2.1 0 0.9 0.7 1.3 0.7 2 0 0.6-1.2 1-1.2 2.6 0 1.8 1.6 3 3.5 3s3.5-1.2 3.5-3c0-1.6-1.2-2-1.2-2.6 0-0.7 0.7-1.1 0.7-2 0-1.3-1.3-2.1-3-2.1z"/>)svg"
                               R"svg(<path d="M10.5 15.6c-0.4 0.8-0.4 1.8 0 2.6M13.5 15.6c0.4 0.8 0.4 1.8 0 2.6" opacity="0.6"/>)svg"
                               R"svg(<rect x="11.1" y="4.6" width="1.8" height="7.2" rx="0.4"/>)svg"
                               R"svg(<path d="M12 4.6c-1.1 0-1.7-0.8-1.4-1.6 0.3-0.9 1.6-1 2-0.2 0.3 0.6-0.1 1.1-0.6 1"/>)svg"
                               R"svg(<path d="M3 7.4h18" opacity="0.5"/>)svg"
                               R"svg(</g>)svg";

// The tube's path ends at y 12.1, the lower edge of the bell's rectangle (10.3 + 1.8), so the two
// outlines meet.
const char* const saxophoneIcon = R"svg(<path d="M2.4 4.1L7.6 6"/>)svg"
                                  R"svg(<path d="M7.6 6c0.6 0.4 0.8 1.2 0.8 2.4v7.8c0 2.6 1.9 4.4 4.4 4.4s4.4-1.8 4.4-4.4v-4.1"/>)svg"
                                  R"svg(<rect x="16.6" y="10.3" width="5.2" height="1.8" rx="0.9"/>)svg"
                                  R"svg(<circle cx="9.4" cy="9.4" r="0.95" fill="currentColor" stroke="none"/>)svg"
                                  R"svg(<circle cx="10.1" cy="13" r="0.95" fill="currentColor" stroke="none"/>)svg"
                                  R"svg(<circle cx="10.8" cy="16.4" r="0.95" fill="currentColor" stroke="none"/>)svg";

// The handle is left open at the top; it starts at y 10.6, just below the head, whose circle
// reaches down to 9.9.
const char* const vocalsIcon = R"svg(<g transform="rotate(45 12 12)">)svg"
                               R"svg(<circle cx="12" cy="6" r="3.9"/>)svg"
                               R"svg(<path d="M10 10.6L11 20h2l1-9.4"/>)svg"
                               R"svg(<path d="M10.3 13h3.4" opacity="0.5"/>)svg"
                               R"svg(</g>)svg";

// Turned the other way from the guitar, so the right end points up. The corner radius is half the
// height (2.1 of 4.2), which makes the ends round. Each short key line stands midway between two
// holes: 7.5 lies between 5.6 and 9.4.
const char* const fluteIcon = R"svg(<g transform="rotate(-45 12 12)">)svg"
                              R"svg(<rect x="3.2" y="9.6" width="17.7" height="4.2" rx="2.1"/>)svg"
                              R"svg(<circle cx="5.6" cy="11.7" r="0.85" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<circle cx="9.4" cy="11.7" r="0.85" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<circle cx="13.2" cy="11.7" r="0.85" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<circle cx="16.6" cy="11.7" r="0.85" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<path d="M7.5 9.6V8.2M11.3 9.6V8.2M14.9 9.6V8.2" opacity="0.6"/>)svg"
                              R"svg(</g>)svg";

// The valve caps rest on their stems: a cap centred at y 7.6 with radius 0.8 reaches down to 8.4,
// where the stem ends. The lower loop starts and finishes at 17.2, 13.6, on the bell's lower
// corner.
const char* const trumpetIcon = R"svg(<g transform="rotate(-45 12 12)">)svg"
                                R"svg(<path d="M4.4 11.2H17.2L22.4 8.6V16.2L17.2 13.6"/>)svg"
                                R"svg(<path d="M17.2 13.6H9.4a1.9 1.9 0 0 0 0 3.8h6a1.8 1.8 0 0 0 1.8-1.8v-2"/>)svg"
                                R"svg(<path d="M9.4 11.2V8.4M12.2 11.2V8.4M15 11.2V8.4"/>)svg"
                                R"svg(<circle cx="9.4" cy="7.6" r="0.8" fill="currentColor" stroke="none"/>)svg"
                                R"svg(<circle cx="12.2" cy="7.6" r="0.8" fill="currentColor" stroke="none"/>)svg"
                                R"svg(<circle cx="15" cy="7.6" r="0.8" fill="currentColor" stroke="none"/>)svg"
                                R"svg(<path d="M4.4 10v2.4"/>)svg"
                                R"svg(<path d="M3 10.4v1.6" opacity="0.6"/>)svg"
                                R"svg(</g>)svg";

// The pipes stand 2.8 units apart and differ in height, yet share one foot line, so y plus height
// must stay 10.8 for each: 4.4 + 6.4, 6.2 + 4.6, 3 + 7.8, 1.8 + 9.
const char* const organIcon = R"svg(<rect x="2.75" y="4.4" width="1.7" height="6.4" rx="0.5" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<rect x="5.55" y="6.2" width="1.7" height="4.6" rx="0.5" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<rect x="8.35" y="3" width="1.7" height="7.8" rx="0.5" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<rect x="11.15" y="1.8" width="1.7" height="9" rx="0.5" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<rect x="13.95" y="3" width="1.7" height="7.8" rx="0.5" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<rect x="16.75" y="6.2" width="1.7" height="4.6" rx="0.5" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<rect x="19.55" y="4.4" width="1.7" height="6.4" rx="0.5" fill="currentColor" stroke="none"/>)svg"
                              R"svg(<rect x="1.8" y="13" width="20.4" height="8" rx="1.2"/>)svg"
                              R"svg(<path d="M5.9 13V21M10 13V21M14 13V21M18.1 13V21"/>)svg"
                              R"svg(<path d="M1.8 17.6h20.4" opacity="0.5"/>)svg";

// The same three bars as in extractionIcon, without the arrow.
const char* const bandIcon = R"svg(<rect x="3" y="3.5" width="11" height="4" rx="0.8" opacity="0.32"/>)svg"
                             R"svg(<rect x="3" y="10" width="11" height="4" rx="0.8"/>)svg"
                             R"svg(<rect x="3" y="16.5" width="11" height="4" rx="0.8" opacity="0.32"/>)svg";

// A linear search with a case-sensitive match. The reference returned points into the global
// table, so it stays valid after the call.
const InstrumentTileColours& tileColoursFor (const juce::String& appId)
{
    for (const auto& row : instrumentTileColours)
        if (appId == row.appId)
            return row;

    return instrumentTileColours.front();
}

// Body colour as the document writes it: "#" and six hexadecimal digits, no alpha.
juce::String svgColour (juce::Colour colour)
{
    // Dropping the alpha here is why both draw functions pass the colour's alpha again as the
    // opacity.
    return "#" + colour.toDisplayString (false).toLowerCase();
}

// Builds a whole SVG document around the body and parses it; the caller owns the result. It
// returns null when the document isn't well-formed XML, for example after a body with an unclosed
// tag, so callers must check. Stroke width is in the units of the 24 × 24 view box and grows with
// the icon: 1.5 drawn at 48 pixels is 3 pixels wide.
std::unique_ptr<juce::Drawable> makeIconDrawable (const juce::String& body, juce::Colour colour, float strokeWidth, bool fixedSize)
{
    const auto hex = svgColour (colour);
    // With width and height equal to the view box, one drawable unit is one user unit, which
    // drawSvgIcon's arithmetic depends on. drawSvgIconScaled needs no known size, as it fits the
    // drawable by its bounds.
    const auto size = fixedSize ? juce::String (R"svg( width="24" height="24")svg") : juce::String();

    // The body's currentColor is replaced by the hex value, so solid parts such as pegs and holes
    // take the same colour as the strokes. The stroke width is written with two decimals, 1.6 as
    // 1.60.
    const auto document = R"svg(<svg xmlns="http://www.w3.org/2000/svg")svg" + size
                        + R"svg( viewBox="0 0 24 24" fill="none" color=")svg" + hex
                        + R"svg(" stroke=")svg" + hex
                        + R"svg(" stroke-width=")svg" + juce::String (strokeWidth, 2)
                        + R"svg(" stroke-linecap="round" stroke-linejoin="round">)svg"
                        + body.replace ("currentColor", hex)
                        + "</svg>";

    const auto xml = juce::parseXML (document);
    if (xml == nullptr)
        return nullptr;

    return juce::Drawable::createFromSVG (*xml);
}
} // namespace

// Ids outside the table get the first character of their display name, or an empty string if that
// name is empty.
juce::String instrumentTileGlyph (const juce::String& appId)
{
    // The band's glyph is given as UTF-8 bytes, so the result must go through fromUTF8 rather than
    // the plain string constructor, which expects ASCII.
    static const std::array<std::pair<const char*, const char*>, 6> glyphs { {
        { "bandmorv", "\xe2\x88\x9e" },
        { "violinmorv", "Vn" },
        { "saxmorv", "Sx" },
        { "flutemorv", "Fl" },
        { "trumpetmorv", "Tp" },
        { "singmorv", "Vo" },
    } };

    for (const auto& [id, glyph] : glyphs)
        if (appId == id)
            return juce::String::fromUTF8 (glyph);

    return qx::displayNameForApp (appId).substring (0, 1);
}

// The gradient runs from the top left to the bottom right corner, and the glyph is drawn last,
// over the fill. A glyph too wide for the bounds is cut with an ellipsis.
void drawInstrumentTile (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& appId, float cornerRadius, float glyphSize)
{
    const auto& colours = tileColoursFor (appId);

    juce::ColourGradient gradient (juce::Colour (colours.first), bounds.getTopLeft(), juce::Colour (colours.second), bounds.getBottomRight(), false);
    // A third colour of 0 must be skipped: added as a stop, it would be transparent black and fade
    // the middle of the tile.
    if (colours.third != 0)
        gradient.addColour (0.5, juce::Colour (colours.third));

    g.setGradientFill (gradient);
    g.fillRoundedRectangle (bounds, cornerRadius);

    g.setColour (Palette::white);
    g.setFont (getSansFont (glyphSize, bold));
    g.drawText (instrumentTileGlyph (appId), bounds, juce::Justification::centred, true);
}

// The app id counts only when the mode is neither extraction nor arrangement.
juce::String modeIconSvg (qx::Mode mode, const juce::String& appId)
{
    if (mode == qx::extraction)
        return extractionIcon;

    if (mode == qx::arrangement)
        return arrangementIcon;

    static const std::array<std::pair<const char*, const char*>, 10> instrumentIcons { {
        { "pianomorv", pianoIcon },
        { "guitarmorv", guitarIcon },
        { "bassmorv", bassIcon },
        { "drummorv", drumsIcon },
        { "violinmorv", violinIcon },
        { "saxmorv", saxophoneIcon },
        { "singmorv", vocalsIcon },
        { "flutemorv", fluteIcon },
        { "trumpetmorv", trumpetIcon },
        { "organmorv", organIcon },
    } };

    for (const auto& [id, icon] : instrumentIcons)
        if (appId == id)
            return icon;

    // Reached by bandmorv, which has no row above, and by unknown ids. An unknown id therefore
    // gets the band's icon here but the piano's colours on a tile.
    return bandIcon;
}

void drawSvgIcon (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& body, juce::Colour colour, float strokeWidth)
{
    const auto drawable = makeIconDrawable (body, colour, strokeWidth, true);
    if (drawable == nullptr)
        return;

    // The shorter side sets the scale, and the icon's centre (12, 12) lands on the centre of the
    // bounds. For bounds of 48 × 36 at the origin, s is 1.5 and the shift is 24 - 18 = 6 across
    // and 0 down, so the icon covers x 6 to 42.
    const auto s = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 24.0f;
    const auto transform = juce::AffineTransform::scale (s).translated (bounds.getCentreX() - 12.0f * s, bounds.getCentreY() - 12.0f * s);
    // The opacity multiplies with that of single shapes: a colour of alpha 0.5 shows a 0.32 bar at
    // 0.16.
    drawable->draw (g, colour.getFloatAlpha(), transform);
}

void drawSvgIconScaled (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& body, juce::Colour colour, float strokeWidth)
{
    const auto drawable = makeIconDrawable (body, colour, strokeWidth, false);
    if (drawable == nullptr)
        return;

    drawable->drawWithin (g, bounds, juce::RectanglePlacement::centred, colour.getFloatAlpha());
}

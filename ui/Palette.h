/*
 * Holds the shared colours as constants, with no instance needed. Each is a static inline member,
 * so the header can be included in many sources and the program still has one copy. Values are
 * written 0xAARRGGBB; those with an alpha below ff blend with whatever is painted beneath them, so
 * their look depends on the drawing order.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The named colours of every screen. Components take their colours from here by name; a variant
    at another alpha keeps the red, green and blue of its palette colour. */
struct Palette
{
    static inline const juce::Colour background { 0xff0f111b };
    /* Also works as a marker: OrvLookAndFeel draws a button that is off and has exactly this
       colour in the flat style. */
    static inline const juce::Colour surface { 0xff171927 };
    static inline const juce::Colour surfaceHover { 0xff1b1e30 };
    static inline const juce::Colour panel { 0xff191b2b };
    static inline const juce::Colour inset { 0xff12131f };
    static inline const juce::Colour field { 0xff0e0f18 };
    static inline const juce::Colour buttonFill { 0xff474c75 };
    /* Upper end of the filled button's gradient, with buttonFill at the lower end. */
    static inline const juce::Colour buttonFillTop { 0xff5a60a3 };
    /* The red, green and blue of buttonFill at alpha 0x8c, 140 of 255 or about 55 %. A change to
       buttonFill has to be repeated here by hand, as nothing derives one from the other. */
    static inline const juce::Colour buttonShadow { 0x8c474c75 };
    static inline const juce::Colour white { 0xffffffff };
    static inline const juce::Colour textPrimary { 0xffeef0f6 };
    static inline const juce::Colour textSecondary { 0xffc3c7e0 };
    static inline const juce::Colour textBright { 0xffdfe1f0 };
    static inline const juce::Colour textMuted { 0xff7f83a3 };
    static inline const juce::Colour textDim { 0xff8388ad };
    static inline const juce::Colour textSoft { 0xffa7abc4 };
    static inline const juce::Colour textFaint { 0xff9aa0c4 };
    static inline const juce::Colour textHint { 0xff5c6082 };
    static inline const juce::Colour accent { 0xff8187c4 };
    /* accent at about half strength (0x80 is 128 of 255); accentTint below is the same at about 30
       %. */
    static inline const juce::Colour accentSoft { 0x808187c4 };
    static inline const juce::Colour accentTint { 0x4d8187c4 };
    static inline const juce::Colour violet { 0xff7b6cff };
    /* violet at 18 % for the fill and, in selectionBorder, at a third (0x55 is 85 of 255) for the
       outline. */
    static inline const juce::Colour selectionFill { 0x2e7b6cff };
    static inline const juce::Colour selectionBorder { 0x557b6cff };
    static inline const juce::Colour success { 0xff7dd6b0 };
    static inline const juce::Colour warning { 0xffffb04a };
    static inline const juce::Colour danger { 0xffff6b6b };
    static inline const juce::Colour errorText { 0xffe5836b };
    /* White at a low alpha, here 23 of 255 or 9 %, which lightens any dark surface under it
       instead of fixing one grey. */
    static inline const juce::Colour border { 0x17ffffff };
    static inline const juce::Colour outlineStrong { 0x1fffffff };
    static inline const juce::Colour hairline { 0x0fffffff };
    static inline const juce::Colour hairlineFaint { 0x08ffffff };
    static inline const juce::Colour hoverFill { 0x12ffffff };
    static inline const juce::Colour scrim { 0xb8000000 };
    /* The background colour itself at 55 %, so what lies beneath fades towards the background,
       whereas scrim darkens with black. */
    static inline const juce::Colour veil { 0x8c0f111b };
    static inline const juce::Colour dropFill { 0x0f474c75 };
    static inline const juce::Colour dropBorder { 0x668187c4 };
    static inline const juce::Colour scrollThumb { 0xff3a3f63 };
    static inline const juce::Colour windowGlow { 0xff1c1f33 };
    static inline const juce::Colour windowDeep { 0xff0c0d16 };
    static inline const juce::Colour windowEdge { 0xff08090f };

    /** Track, step and gradient colours; entry 2 is violet. */
    static inline const std::array<juce::Colour, 8> trackColours { {
        juce::Colour (0xff3fd0c9),
        juce::Colour (0xff4aa8ff),
        juce::Colour (0xff7b6cff),
        juce::Colour (0xffc86bff),
        juce::Colour (0xffff6bd0),
        juce::Colour (0xffff9a4a),
        juce::Colour (0xffffd24a),
        juce::Colour (0xffc9c3ff),
    } };
};

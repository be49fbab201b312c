#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qx
{

/** A face of the system's fonts that draws the character, for what the brand faces lack (the
    scripts of titles, file names and e-mail addresses, emoji): on Linux the first font of
    fontconfig's fallback order for sans-serif text whose character set has it and that holds an
    outline for it (a colour-bitmap emoji font does not); nullptr when no font has it. Each face
    is made once and shared for the life of the process; any thread. */
juce::Typeface::Ptr fallbackFaceFor (juce::juce_wchar character, bool bold);

/** The outline the typeface draws for the character (its missing-glyph shape when it lacks it). */
juce::Path outlineOfCharacter (juce::Typeface& typeface, juce::juce_wchar character);

} // namespace qx

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qx
{

/** The one way the screens read the system clipboard's text. Message thread. */
juce::String readClipboardText();

/** Replaces the system clipboard (tests give their own text: on a shared X display every
    process reads one clipboard); an empty function puts the system clipboard back. */
using ClipboardReader = std::function<juce::String()>;
void setClipboardReader (ClipboardReader reader);

} // namespace qx

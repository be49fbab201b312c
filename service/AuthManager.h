#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** The signed-in state of one plug-in instance. */
class AuthManager
{
public:
    /** The user text for a sign-in failure code (exact, case-sensitive match). */
    static juce::String loginErrorText (const juce::String& code);
};

} // namespace qx

#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** TokenStore: the bearer token kept in the user's own secret store between runs, one entry per
    application identifier. Windows keeps it as a generic credential of the Credential Manager;
    Linux as one item of the Secret Service (the desktop keyring). It never goes to a plain file.
    Synchronous; every wait on the store is bounded, and a store that cannot be reached fails. */

/** The entry's name: prefix + "/jwt", e.g. "com.orvanel.quorvex/jwt". */
juce::String tokenTargetName (const juce::String& prefix);

/** Writes the token's UTF-8 bytes, replacing any earlier entry; true when the write succeeded. */
bool saveToken (const juce::String& prefix, const juce::String& token);

/** The stored token, or an empty String when there is none or the store cannot be read. */
juce::String loadToken (const juce::String& prefix);

/** Removes the entry; a missing entry is not an error. */
void deleteToken (const juce::String& prefix);

/** The stored bytes as text; empty when they are not UTF-8, which no token of ours can be. */
juce::String tokenFromStoredBytes (const char* bytes, size_t size);

} // namespace qx

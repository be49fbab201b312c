#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qx
{

/** The one way the system opens a web page (sign-in approval, sign-up, terms, maker page,
    update download). Addresses often carry text from the service, so only web addresses are
    opened, and never through a shell command line. */

/** True for an https address with a host, or an http address whose host is loopback; never for
    an address holding white space or control characters. Compared after trimming. */
bool isBrowsableAddress (const juce::String& address);

/** Opens the trimmed address in the user's default browser when isBrowsableAddress accepts it;
    false when it is refused or could not be handed to the browser. Message thread. */
bool openInSystemBrowser (const juce::String& address);

/** Replaces the platform launch (tests record the address instead); an empty function puts the
    system browser back. Only addresses that passed the check reach it. */
using BrowserOpener = std::function<bool (const juce::String& address)>;
void setBrowserOpener (BrowserOpener opener);

/** The platform half: starts the default browser on an address that passed the check. */
bool launchSystemBrowser (const juce::String& address);

} // namespace qx

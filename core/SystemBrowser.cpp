/*
 * Checks an address and hands its trimmed form to the installed opener or, without one, to the
 * platform's launcher. The opener is shared state behind a mutex, so it is copied out before use.
 */
#include "core/SystemBrowser.h"
#include "core/AppSettings.h"
#include "core/AsciiText.h"

#include <mutex>

namespace qx
{

static std::mutex openerLock;
static BrowserOpener installedOpener;

bool isBrowsableAddress (const juce::String& address)
{
    const auto trimmed = trimAsciiWhitespace (address);

    for (auto p = trimmed.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (isAsciiWhitespace (c) || c < 0x20 || c == 0x7f)
            return false;
    }

    const auto schemeEnd = trimmed.indexOf ("://");

    // Addresses without "://", such as a mailto one, end here.
    if (schemeEnd < 0)
        return false;

    const auto scheme = toAsciiLowerCase (trimmed.substring (0, schemeEnd));
    auto authority = trimmed.substring (schemeEnd + 3);

    // A backslash ends the authority too: browsers read "http://a\@127.0.0.1" as host "a".
    if (const auto end = authority.indexOfAnyOf ("/?#\\"); end >= 0)
        authority = authority.substring (0, end);

    const auto host = toAsciiLowerCase (hostOfAuthority (authority));

    if (host.isEmpty())
        return false;

    if (scheme == "https")
        return true;

    // Plain http passes only for a loopback host; other schemes, such as file, are refused.
    return scheme == "http" && isLoopbackHost (host);
}

void setBrowserOpener (BrowserOpener opener)
{
    const std::lock_guard<std::mutex> held (openerLock);
    installedOpener = std::move (opener);
}

bool openInSystemBrowser (const juce::String& address)
{
    if (! isBrowsableAddress (address))
        return false;

    // Trimmed just as the check does it, so the text opened is the text that was checked.
    const auto trimmed = trimAsciiWhitespace (address);

    BrowserOpener opener;
    {
        // The lock covers only the copy: an opener that called setBrowserOpener while it was held
        // would deadlock.
        const std::lock_guard<std::mutex> held (openerLock);
        opener = installedOpener;
    }

    return opener != nullptr ? opener (trimmed) : launchSystemBrowser (trimmed);
}

} // namespace qx

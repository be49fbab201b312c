/*
 * Cuts a link apart from the left, scheme, host, then path and query, and gives up with an empty
 * String at the first part that does not fit. The host must equal a listed one, and it decides
 * where the identifier is sought: first in the path for a short link, otherwise behind a known
 * path prefix or in the query. Each candidate passes through validOrEmpty().
 */
#include "ui/YoutubeLinkParser.h"
#include "core/AsciiText.h"

namespace qx
{

const juce::StringArray& youtubeShortLinkHosts()
{
    // Built once, on the first call, so the returned reference stays good until the program ends.
    static const juce::StringArray hosts { "youtu.be" };
    return hosts;
}

const juce::StringArray& youtubeMainHosts()
{
    static const juce::StringArray hosts { "youtube.com", "www.youtube.com", "m.youtube.com", "music.youtube.com" };
    return hosts;
}

bool isValidYoutubeVideoId (const juce::String& id)
{
    return id.length() == 11 && isAsciiIdentifier (id);
}

static juce::String upTo (const juce::String& text, const char* separator)
{
    return text.upToFirstOccurrenceOf (separator, false, false);
}

static juce::String validOrEmpty (const juce::String& id)
{
    return isValidYoutubeVideoId (id) ? id : juce::String();
}

static juce::String idFromWatchQuery (const juce::String& query)
{
    juce::StringArray parameters;
    parameters.addTokens (query, "&", {});

    // Only the first "v=" counts: a later one never rescues an invalid first one.
    for (const auto& parameter : parameters)
        if (parameter.startsWith ("v="))
            return validOrEmpty (parameter.fromFirstOccurrenceOf ("=", false, false));

    return {};
}

juce::String extractYoutubeVideoId (const juce::String& link)
{
    auto s = trimAsciiWhitespace (link);

    if (s.isEmpty())
        return {};

    // The scheme is optional: text that starts straight with the host goes on unchanged.
    if (const auto schemeEnd = s.indexOf ("://"); schemeEnd >= 0)
    {
        const auto scheme = toAsciiLowerCase (s.substring (0, schemeEnd));

        if (scheme != "http" && scheme != "https")
            return {};

        s = s.substring (schemeEnd + 3);
    }

    auto authority = upTo (upTo (s, "/"), "?");
    // Login data before the last "@" is not part of the host; without an "@" the text stays whole.
    authority = authority.fromLastOccurrenceOf ("@", false, false);
    const auto host = toAsciiLowerCase (upTo (authority, ":"));

    const auto isShortLink = youtubeShortLinkHosts().contains (host);

    if (! isShortLink && ! youtubeMainHosts().contains (host))
        return {};

    const auto slash = s.indexOfChar ('/');
    const auto path = slash >= 0 ? s.substring (slash + 1) : juce::String();
    const auto pathPart = upTo (path, "?");
    const auto query = path.fromFirstOccurrenceOf ("?", false, false);

    if (isShortLink)
        return validOrEmpty (upTo (pathPart, "/"));

    // For "shorts/ID/more" the 7 characters of the prefix go, then everything from the next slash,
    // leaving ID.
    for (auto* prefix : { "shorts/", "embed/", "live/", "v/" })
        if (pathPart.startsWith (prefix))
            return validOrEmpty (upTo (pathPart.substring ((int) strlen (prefix)), "/"));

    if (! pathPart.startsWith ("watch"))
        return {};

    return idFromWatchQuery (query);
}

} // namespace qx

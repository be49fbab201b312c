/*
 * Loads and saves the settings in config.json and decides which service URL may be used. Loading
 * reads the file, turns its JSON into AppSettings, then lets an environment value override the
 * URL; either candidate has to pass isAllowedHubUrl. Saving works on the text instead: the file is
 * read again, one key is set in the parsed object and the whole object is written back. No
 * settings are held in memory between calls, so the file is the only link between a save and the
 * next load.
 */
#include "core/AppSettings.h"
#include "core/AppDataFolder.h"
#include "core/Json.h"
#include "core/RegularFile.h"
#include "core/SafeFileWrite.h"
#include "core/Utf8Text.h"

#include <algorithm>

namespace qx
{

juce::File configFile()
{
    return applicationDataFolder().getChildFile ("Quorvex")
        .getChildFile ("config.json");
}

juce::String defaultHubUrl()
{
    return QX_DEFAULT_HUB_URL;
}

/** The text of config.json; "" when it is missing, not a regular file (a FIFO would block the
    processor's constructor, a device never ends) or too large to be settings. */
static juce::String readSettingsText (const juce::File& file)
{
    const auto in = openRegularFile (file);
    juce::MemoryBlock bytes;

    // The size is checked before anything is read, which bounds the memory used; a read that comes
    // up short counts as no settings, so half a file is never parsed.
    if (in == nullptr || in->getTotalLength() > (juce::int64) maximumJsonBytes
        || in->readIntoMemoryBlock (bytes) != (size_t) in->getTotalLength())
        return {};

    return textFromUtf8 (bytes.getData(), bytes.getSize());
}

AppSettings parseAppSettings (const juce::String& text)
{
    AppSettings settings;
    const auto parsed = parseJson (text);

    if (! isJsonObject (parsed))
        return settings;

    settings.hubUrl = parsed.getProperty ("hubUrl", {}).toString();
    settings.lastInstrumentSlug = parsed.getProperty ("lastInstrumentSlug", {}).toString();
    settings.onboardingSeen = (bool) parsed.getProperty ("onboardingSeen", false);
    settings.termsAccepted = (bool) parsed.getProperty ("termsAccepted", false);
    settings.lastOpenFolder = parsed.getProperty ("lastOpenFolder", {}).toString();
    settings.lastSaveFolder = parsed.getProperty ("lastSaveFolder", {}).toString();
    return settings;
}

AppSettings loadAppSettings()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("QX_HUB_URL", {});
    const auto file = configFile();

    auto settings = parseAppSettings (readSettingsText (file));
    // Replaces the URL in memory only: the save functions start from the file's own text, so an
    // environment value does not end up in config.json.
    settings.hubUrl = pickHubUrl (fromEnvironment, settings.hubUrl);
    return settings;
}

juce::String pickHubUrl (const juce::String& fromEnvironment, const juce::String& fromConfig)
{
    // The check trims before it judges, so the returned text is trimmed too. A refused environment
    // value falls through to the config value, not straight to the default.
    if (isAllowedHubUrl (fromEnvironment))
        return fromEnvironment.trim();

    if (isAllowedHubUrl (fromConfig))
        return fromConfig.trim();

    return defaultHubUrl();
}

// Accepts "0" and "255", refuses "", "00", "01" and "256". The limit of three digits comes first,
// so getIntValue cannot overflow.
static bool isCanonicalByte (const juce::String& part)
{
    if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789"))
        return false;

    if (part.length() > 1 && part[0] == '0')
        return false;

    return part.getIntValue() <= 255;
}

bool isLoopbackHost (const juce::String& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;

    juce::StringArray parts;
    // Empty parts are kept, so "127.0.0.1." gives five parts and is refused, as is the short form
    // "127.1" with two.
    parts.addTokens (host, ".", {});

    if (parts.size() != 4 || parts[0] != "127")
        return false;

    return std::all_of (parts.begin(), parts.end(), isCanonicalByte);
}

juce::String hostOfAuthority (const juce::String& authority)
{
    const auto afterUser = authority.substring (authority.lastIndexOfChar ('@') + 1);

    if (afterUser.startsWithChar ('['))
    {
        const auto close = afterUser.indexOfChar (']');

        if (close < 0 || (close + 1 < afterUser.length() && afterUser[close + 1] != ':'))
            return {};

        return afterUser.substring (0, close + 1);
    }

    return afterUser.upToFirstOccurrenceOf (":", false, false);
}

bool isAllowedHubUrl (const juce::String& url)
{
    const auto trimmed = url.trim();
    const auto schemeEnd = trimmed.indexOf ("://");

    if (schemeEnd < 0)
        return false;

    const auto scheme = trimmed.substring (0, schemeEnd).toLowerCase();
    auto authority = trimmed.substring (schemeEnd + 3);

    // Cut before the host is looked for: in "example.com/@localhost" the "@" belongs to the path,
    // and without the cut the host would come out as localhost.
    if (const auto end = authority.indexOfAnyOf ("/?#"); end >= 0)
        authority = authority.substring (0, end);

    const auto host = hostOfAuthority (authority).toLowerCase();

    if (host.isEmpty())
        return false;

    if (isLoopbackHost (host))
        return scheme == "http" || scheme == "https";

    const juce::String domain (QX_SERVICE_DOMAIN);
    // The added dot makes the suffix match whole labels: were the domain example.com,
    // hub.example.com would pass and notexample.com would not. The host is lower-case by now, so
    // QX_SERVICE_DOMAIN must be too.
    return scheme == "https" && (host == domain || host.endsWith ("." + domain));
}

juce::String environmentName (const AppSettings& settings)
{
    auto host = settings.hubUrl;

    if (const auto schemeEnd = host.indexOf ("://"); schemeEnd >= 0)
        host = host.substring (schemeEnd + 3);

    host = host.upToFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf (":", false, false);

    if (host.contains ("localhost") || host.startsWith ("127."))
        return "local";

    for (auto* marker : { "preprod", "staging", "preview", ".dev" })
        if (host.contains (marker))
            return "preprod";

    // Split at every dot, empty parts included: a bare address of four number groups.
    juce::StringArray parts;
    parts.addTokens (host, ".", {});

    if (parts.size() == 4 && std::all_of (parts.begin(), parts.end(), [] (const juce::String& p) { return p.containsOnly ("0123456789"); }))
        return "preprod";

    return "production";
}

//==============================================================================
static juce::String withKey (const juce::String& json, const juce::Identifier& key, const juce::var& value)
{
    auto parsed = parseJson (json);

    // Text that is no JSON object gives way to an empty object, so the result holds this key
    // alone; otherwise the other keys are carried over, even ones AppSettings does not know.
    if (! isJsonObject (parsed))
        parsed = juce::var (new juce::DynamicObject());

    parsed.getDynamicObject()->setProperty (key, value);
    return juce::JSON::toString (parsed);
}

juce::String withLastInstrumentSlug (const juce::String& json, const juce::String& slug)
{
    return withKey (json, "lastInstrumentSlug", slug);
}

juce::String withTermsAccepted (const juce::String& json)
{
    return withKey (json, "termsAccepted", true);
}

juce::String withOnboardingSeen (const juce::String& json)
{
    return withKey (json, "onboardingSeen", true);
}

juce::String withLastOpenFolder (const juce::String& json, const juce::File& folder)
{
    return withKey (json, "lastOpenFolder", folder.getFullPathName());
}

juce::String withLastSaveFolder (const juce::String& json, const juce::File& folder)
{
    return withKey (json, "lastSaveFolder", folder.getFullPathName());
}

juce::File rememberedFolderOr (const juce::String& remembered, const juce::File& fallback)
{
    // The file is edited by hand at times: only a full path to a folder that still exists counts.
    if (! juce::File::isAbsolutePath (remembered) || remembered.startsWithChar ('~'))
        return fallback;

    const juce::File folder (remembered);
    return folder.isDirectory() ? folder : fallback;
}

// Works from a fresh read, not from a loaded AppSettings, so a key that another instance saved
// since then is kept.
template <typename Transform>
static void saveSetting (Transform&& transform)
{
    const auto file = configFile();
    file.getParentDirectory().createDirectory();

    // The old file stays as it was unless the new text was written in full.
    writeTextFileSafely (file, transform (readSettingsText (file)), "\r\n");
}

void saveLastInstrumentSlug (const juce::String& slug)
{
    saveSetting ([&slug] (const juce::String& json) { return withLastInstrumentSlug (json, slug); });
}

void saveTermsAccepted()
{
    saveSetting ([] (const juce::String& json) { return withTermsAccepted (json); });
}

void saveOnboardingSeen()
{
    saveSetting ([] (const juce::String& json) { return withOnboardingSeen (json); });
}

void saveLastOpenFolder (const juce::File& folder)
{
    saveSetting ([&folder] (const juce::String& json) { return withLastOpenFolder (json, folder); });
}

void saveLastSaveFolder (const juce::File& folder)
{
    saveSetting ([&folder] (const juce::String& json) { return withLastSaveFolder (json, folder); });
}

} // namespace qx

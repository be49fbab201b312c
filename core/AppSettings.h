#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** The per-user settings of config.json, shared by every instance and both deliverables. */
struct AppSettings
{
    juce::String hubUrl;
    bool onboardingSeen = false;
    bool termsAccepted = false;
    juce::String lastInstrumentSlug;

    /** The folders of the last file chosen in an open dialog and in a save dialog, so the next
        dialog starts there; full paths, empty until a first choice. */
    juce::String lastOpenFolder, lastSaveFolder;
};

/** "Quorvex/config.json" in the user's application-data folder. */
juce::File configFile();

/** Reads config.json afresh and chooses the service base URL. */
AppSettings loadAppSettings();

AppSettings parseAppSettings (const juce::String& text);

/** The environment value, else the config value, each only when the allow-list accepts it;
    else the built-in default. */
juce::String pickHubUrl (const juce::String& fromEnvironment, const juce::String& fromConfig);

bool isAllowedHubUrl (const juce::String& url);

/** "localhost", "[::1]" or a canonical dotted-decimal 127.x.y.z address: four parts of 0 to 255
    without leading zeros, since resolvers read "0127" as octal, another host altogether
    (lower-case host, port removed). */
bool isLoopbackHost (const juce::String& host);

/** The host of a URL authority: the part after its last "@", up to the ":" of a port; a
    bracketed IPv6 host keeps its brackets, and one not closed properly gives empty. */
juce::String hostOfAuthority (const juce::String& authority);

/** "local", "preprod" or "production", for the log and the support report. */
juce::String environmentName (const AppSettings& settings);

juce::String defaultHubUrl();

void saveLastInstrumentSlug (const juce::String& slug);
void saveTermsAccepted();
void saveOnboardingSeen();
void saveLastOpenFolder (const juce::File& folder);
void saveLastSaveFolder (const juce::File& folder);

/** The remembered folder when it is still a folder, else fallback. */
juce::File rememberedFolderOr (const juce::String& remembered, const juce::File& fallback);

juce::String withLastInstrumentSlug (const juce::String& json, const juce::String& slug);
juce::String withTermsAccepted (const juce::String& json);
juce::String withOnboardingSeen (const juce::String& json);
juce::String withLastOpenFolder (const juce::String& json, const juce::File& folder);
juce::String withLastSaveFolder (const juce::String& json, const juce::File& folder);

} // namespace qx

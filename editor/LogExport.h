#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace qx
{

/** What the support report tells about a running instance. It has no room for the token, the
    password or the account's e-mail address: none of them belongs in a file users send around. */
struct SupportReportFacts
{
    juce::String generatedAt;
    juce::String pluginVersion;
    juce::String wrapper;
    juce::String host;
    juce::String os;
    double sampleRate = 0.0;
    int blockSize = 0;
    juce::String environment;
    juce::String accountId;
    bool signedIn = false;
    juce::String sessionState;
    juce::String osVersion;
    juce::String kernel;
    juce::String serviceUrl;
    juce::String conversionId; // the current job's, else the last one's
};

/** The plain-text support report, one "key: value" line per fact. Values that come from outside
    (the host, the service, the settings file) are made single-line as log lines are, and the
    service address loses any user name or password written into it. */
juce::String formatSupportReport (const SupportReportFacts& facts);

/** Packs the rotated log, the current log (each when it exists) and the report into a ZIP archive
    that replaces the destination only once it is written in full; on failure the destination is
    left as it was. Once abandon is set it gives up, leaving the destination as it was and no
    temporary file. Any thread. */
bool writeLogArchive (const juce::File& destination, const juce::File& currentLog, const juce::String& report,
                      const std::atomic<bool>* abandon = nullptr);

} // namespace qx

#include "editor/LogExport.h"

#include "core/Log.h"
#include "core/SafeFileWrite.h"

#include <sstream>

namespace qx
{

juce::String formatSupportReport (const SupportReportFacts& facts)
{
    // The stream's default form: 48000, 44100, 0.
    std::ostringstream rate;
    rate << facts.sampleRate;

    juce::String text = juce::String::fromUTF8 ("Orvanel \xe2\x80\x94 support report\n");

    const auto line = [&text] (const char* key, const juce::String& value) { text << key << sanitiseForLog (value) << "\n"; };

    line ("generatedAt: ", facts.generatedAt);
    line ("pluginVersion: ", facts.pluginVersion);
    line ("wrapper: ", facts.wrapper);
    line ("host: ", facts.host);
    line ("os: ", facts.os);
    line ("sampleRate: ", juce::String (rate.str()));
    line ("bufferSize: ", juce::String (facts.blockSize));
    line ("env: ", facts.environment);
    line ("accountId: ", facts.accountId);
    line ("connectionState: ", facts.signedIn ? "signed in" : "signed out");
    line ("sessionState: ", facts.sessionState);
    return text;
}

namespace
{
// Read into memory first, so that a line logged or a rotation during the packing cannot make an
// entry disagree with its own length.
bool addLogEntry (juce::ZipFile::Builder& zip, const juce::File& file, const juce::String& name)
{
    if (! file.existsAsFile())
        return true;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return false;

    zip.addEntry (new juce::MemoryInputStream (std::move (bytes)), 6, name, file.getLastModificationTime());
    return true;
}
} // namespace

bool writeLogArchive (const juce::File& destination, const juce::File& currentLog, const juce::String& report,
                      const std::atomic<bool>* abandon)
{
    const auto abandoned = [abandon] { return abandon != nullptr && abandon->load(); };

    juce::ZipFile::Builder zip;
    const auto rotated = currentLog.getSiblingFile (currentLog.getFileName() + ".1");

    if (! addLogEntry (zip, rotated, "orvanel.log.1") || abandoned() || ! addLogEntry (zip, currentLog, "orvanel.log") || abandoned())
        return false;

    zip.addEntry (new juce::MemoryInputStream (report.toRawUTF8(), report.getNumBytesAsUTF8(), true),
                  6,
                  "report.txt",
                  juce::Time::getCurrentTime());

    juce::MemoryOutputStream archive;

    if (! zip.writeToStream (archive, nullptr) || abandoned())
        return false;

    return writeFileSafely (destination, archive.getData(), archive.getDataSize());
}

} // namespace qx

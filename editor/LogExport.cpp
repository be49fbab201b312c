/*
 * Turns a set of facts into a plain-text report, and packs that report with up to two log files
 * into a ZIP. The archive is built wholly in memory, has its timestamps patched there, and reaches
 * the destination in one writeFileSafely call at the end. Each entry added to the builder must
 * push its time onto the shared times vector in the same order, because restampEntries pairs times
 * with headers by position alone. The abandon flag is polled between these steps, not within them.
 */
#include "editor/LogExport.h"

#include "core/Log.h"
#include "core/SafeFileWrite.h"

#include <sstream>

namespace qx
{

namespace
{
juce::String withoutUserInfo (const juce::String& url)
{
    const auto scheme = url.upToFirstOccurrenceOf ("://", true, false);

    // With no "://" the call above returns the whole string, so there is no authority to cut and
    // the text is returned unchanged.
    if (scheme == url)
        return url;

    const auto rest = url.fromFirstOccurrenceOf ("://", false, false);
    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);
    const auto path = authorityEnd < 0 ? juce::String() : rest.substring (authorityEnd);

    // The last "@" ends the user info, so a password that holds an "@" goes too: "u:p@q@host:80"
    // becomes "host:80". Without one the authority stays whole, and an "@" in the path is
    // untouched because the path was split off first.
    return scheme + authority.fromLastOccurrenceOf ("@", false, false) + path;
}
} // namespace

juce::String formatSupportReport (const SupportReportFacts& facts)
{
    // The stream's default form: 48000, 44100, 0.
    std::ostringstream rate;
    rate << facts.sampleRate;

    juce::String text = juce::String::fromUTF8 ("Orvanel \xe2\x80\x94 support report\n");

    // Every fact goes through this lambda; text appended directly would skip the cleaning, and a
    // line break in it could forge another key.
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
    line ("osVersion: ", facts.osVersion);
    line ("kernel: ", facts.kernel);
    line ("service: ", withoutUserInfo (facts.serviceUrl));
    line ("conversionId: ", facts.conversionId);
    return text;
}

namespace
{
// Read into memory first, so that a line logged or a rotation during the packing cannot make an
// entry disagree with its own length.
bool addLogEntry (juce::ZipFile::Builder& zip, std::vector<juce::Time>& times, const juce::File& file, const juce::String& name)
{
    // A missing log counts as success and pushes no time, which keeps times in step with the
    // entries. A log that exists but cannot be read fails the export.
    if (! file.existsAsFile())
        return true;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return false;

    times.push_back (file.getLastModificationTime());
    zip.addEntry (new juce::MemoryInputStream (std::move (bytes)), 6, name, times.back());
    return true;
}

juce::uint32 readLE32 (const char* p) { return juce::ByteOrder::littleEndianInt (p); }
juce::uint16 readLE16 (const char* p) { return juce::ByteOrder::littleEndianShort (p); }

void writeLE16 (char* p, juce::uint16 value)
{
    p[0] = (char) (value & 0xff);
    p[1] = (char) (value >> 8);
}

void writeDosTime (char* p, juce::Time t)
{
    // Local time in two-second units; the format starts in 1980.
    if (t.getYear() < 1980)
        t = juce::Time (1980, 0, 1, 0, 0, 0, 0, true);

    // 19:32:42 packs as 21 | 32 << 5 | 19 << 11 = 39957; an odd second rounds down.
    writeLE16 (p, (juce::uint16) ((t.getSeconds() / 2) | (t.getMinutes() << 5) | (t.getHours() << 11)));
    // getMonth counts from 0 and the format from 1.
    writeLE16 (p + 2, (juce::uint16) (t.getDayOfMonth() | ((t.getMonth() + 1) << 5) | ((t.getYear() - 1980) << 9)));
}

// JUCE 7's builder writes whole seconds where the format wants two-second units, so 19:32:42
// reads as 19:33:20: every entry's time is written again, in its local header and in the
// central directory. False when the archive is not laid out as the builder writes it.
bool restampEntries (juce::MemoryBlock& archive, const std::vector<juce::Time>& times)
{
    auto* const bytes = static_cast<char*> (archive.getData());
    const auto size = archive.getSize();
    // Sizes of the fixed parts only; names, extra fields and comments follow them and are added
    // from the lengths each header gives.
    constexpr size_t localHeader = 30, directoryHeader = 46, directoryEnd = 22;

    size_t at = 0;

    for (const auto& time : times)
    {
        if (at + localHeader > size || readLE32 (bytes + at) != 0x04034b50)
            return false;

        writeDosTime (bytes + at + 10, time);
        // Steps over header, name, extra field and compressed data: "report.txt" with 200 packed
        // bytes and no extra field takes 30 + 10 + 0 + 200 = 240.
        at += localHeader + readLE16 (bytes + at + 26) + readLE16 (bytes + at + 28) + readLE32 (bytes + at + 18);
    }

    // The end record is looked for in the last 22 bytes, which holds only while the archive has no
    // trailing comment.
    if (size < directoryEnd || readLE32 (bytes + size - directoryEnd) != 0x06054b50)
        return false;

    at = readLE32 (bytes + size - directoryEnd + 16);

    for (const auto& time : times)
    {
        if (at + directoryHeader > size || readLE32 (bytes + at) != 0x02014b50)
            return false;

        writeDosTime (bytes + at + 12, time);
        at += directoryHeader + readLE16 (bytes + at + 28) + readLE16 (bytes + at + 30) + readLE16 (bytes + at + 32);
    }

    return true;
}
} // namespace

bool writeLogArchive (const juce::File& destination, const juce::File& currentLog, const juce::String& report,
                      const std::atomic<bool>* abandon)
{
    const auto abandoned = [abandon] { return abandon != nullptr && abandon->load(); };

    juce::ZipFile::Builder zip;
    std::vector<juce::Time> times;
    const auto rotated = currentLog.getSiblingFile (currentLog.getFileName() + ".1");

    if (! addLogEntry (zip, times, rotated, "orvanel.log.1") || abandoned()
        || ! addLogEntry (zip, times, currentLog, "orvanel.log") || abandoned())
        return false;

    times.push_back (juce::Time::getCurrentTime());
    zip.addEntry (new juce::MemoryInputStream (report.toRawUTF8(), report.getNumBytesAsUTF8(), true), 6, "report.txt", times.back());

    juce::MemoryBlock archive;

    {
        // The scope matters: the stream gives the block its final size when it is destroyed, and
        // restampEntries finds the end record from that size.
        juce::MemoryOutputStream out (archive, false);

        if (! zip.writeToStream (out, nullptr))
            return false;
    }

    if (abandoned() || ! restampEntries (archive, times))
        return false;

    return writeFileSafely (destination, archive.getData(), archive.getSize());
}

} // namespace qx

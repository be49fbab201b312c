#include "ResidentMemory.h"

#include <fstream>
#include <string>

namespace qx::test
{

namespace
{
/** One "VmRSS:" or "VmHWM:" line of /proc/self/status, in bytes; -1 when missing. */
juce::int64 statusBytes (const std::string& key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return juce::String (line.substr (key.size())).trim().getLargeIntValue() * 1024;

    return -1;
}
} // namespace

ResidentPeak::ResidentPeak()
{
    // "5" resets the peak to the present size (Linux 4.0 and later).
    std::ofstream reset ("/proc/self/clear_refs");
    reset << "5";
    reset.close();

    if (reset.good())
        start = statusBytes ("VmRSS:");
}

juce::int64 ResidentPeak::grownBytes() const
{
    const auto peak = statusBytes ("VmHWM:");
    return start < 0 || peak < 0 ? -1 : peak - start;
}

} // namespace qx::test

/*
 * Fills in the distribution from an os-release file and the kernel from uname.
 */
#include "editor/SystemVersion.h"

#include <sys/utsname.h>

namespace qx
{

SystemVersion currentSystemVersion()
{
    SystemVersion version;

    // Where systemd's specification looks, in its order.
    for (const auto* path : { "/etc/os-release", "/usr/lib/os-release" })
    {
        const juce::File file (path);

        // The first file that exists decides, even when it yields no name.
        if (file.existsAsFile())
        {
            version.distribution = distributionFromOsRelease (file.loadFileAsString());
            break;
        }
    }

    utsname names {};

    // Gives the form "Linux release (x86_64)"; if uname fails, the kernel stays empty.
    if (uname (&names) == 0)
        version.kernel = juce::String (names.sysname) + " " + juce::String (names.release) + " (" + juce::String (names.machine) + ")";

    return version;
}

} // namespace qx

/*
 * Takes the edition from JUCE and the kernel from the version numbers ntdll reports.
 */
#include "editor/SystemVersion.h"

#include <windows.h>

namespace qx
{

SystemVersion currentSystemVersion()
{
    SystemVersion version;
    version.distribution = juce::SystemStats::getOperatingSystemName();

    // GetVersionEx answers with the version the manifest claims; ntdll's answer is the real one.
    using RtlGetVersionFn = LONG (WINAPI*) (PRTL_OSVERSIONINFOW);

    // GetModuleHandleW takes no reference on the module, so nothing is freed here. If the module
    // or the function is not found, the kernel stays empty.
    if (auto* ntdll = ::GetModuleHandleW (L"ntdll.dll"))
    {
        if (auto getVersion = reinterpret_cast<RtlGetVersionFn> (::GetProcAddress (ntdll, "RtlGetVersion")))
        {
            RTL_OSVERSIONINFOW info {};
            // RtlGetVersion needs the structure's size set before the call.
            info.dwOSVersionInfoSize = sizeof (info);

            if (getVersion (&info) == 0)
                version.kernel = "Windows NT " + juce::String ((int) info.dwMajorVersion) + "." + juce::String ((int) info.dwMinorVersion)
                                 + "." + juce::String ((int) info.dwBuildNumber);
        }
    }

    return version;
}

} // namespace qx

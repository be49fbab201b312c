#include "core/SystemBrowser.h"

#ifdef _WIN32

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#pragma comment(lib, "shell32.lib")

namespace qx
{

// The shell's "open" verb on an http or https address starts the default browser; no command
// line is built, so the address cannot turn into one.
bool launchSystemBrowser (const juce::String& address)
{
    const auto result = ShellExecuteW (nullptr, L"open", address.toWideCharPointer(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR> (result) > 32;
}

} // namespace qx

#endif

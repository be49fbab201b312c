/*
 * Reads the font resolution from the X display's resource string and turns it into a scale when
 * the framework's primary display reports none above 1.
 */
#include "ui/DesktopScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace qx
{
namespace
{
/** Xft.dpi from the X resources of the display, or 0. */
double xftDpi()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 0.0;

    double dpi = 0.0;
    // The string belongs to the display, so it is parsed before the connection closes.
    if (const char* resources = XResourceManagerString (display))
    {
        for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (resources)))
        {
            const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();
            // A later matching line replaces an earlier one, and text that is no number reads as
            // 0, which ends as scale 1.
            if (name == "Xft.dpi")
                dpi = line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
        }
    }

    XCloseDisplay (display);
    return dpi;
}
} // namespace

int missingDesktopScale()
{
    const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (main == nullptr || main->scale > 1.0)
        return 1;

    return desktopScaleFromFontResolution (xftDpi());
}

} // namespace qx

/*
 * Sends a file drag to the installed dragger or, when that is empty, to the platform's own, and
 * hands onFinished on to whichever runs. The two path helpers at the end only compute a path and a
 * text; neither touches the disk.
 */
#include "ui/seams/ExternalFileDrag.h"

namespace qx
{

static ExternalFileDragger& installedDragger()
{
    static ExternalFileDragger dragger;
    return dragger;
}

void setExternalFileDragger (ExternalFileDragger dragger)
{
    installedDragger() = std::move (dragger);
}

void startExternalFileDrag (const juce::File& file, juce::Component& source, std::function<void()> onFinished)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto& dragger = installedDragger())
    {
        dragger (file, source, std::move (onFinished));
        return;
    }

    startPlatformFileDrag (file, source, std::move (onFinished));
}

juce::File dragCopyFor (const juce::File& file)
{
    return file.getParentDirectory().getChildFile ("dragged").getChildFile (file.getFileName());
}

juce::String fileUriFor (const juce::File& file)
{
    static constexpr char hex[] = "0123456789ABCDEF";

    const auto path = file.getFullPathName().toStdString(); // UTF-8
    std::string uri ("file://");
    uri.reserve (uri.size() + path.size() * 3);

    for (const auto byte : path)
    {
        // A plain char may be signed: a byte of 0x80 or more would then shift to a negative index
        // into hex.
        const auto c = (unsigned char) byte;
        const auto keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                          || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (keep)
        {
            uri += (char) c;
        }
        else
        {
            // A space (0x20) becomes %20; é, two bytes in UTF-8, becomes %C3%A9.
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0x0f];
        }
    }

    return juce::String (uri);
}

} // namespace qx

/*
 * Opens a file chooser through the installed launcher or, when that is empty, through JUCE's own.
 * In the native case the returned handle owns the juce::FileChooser, so the caller must keep it
 * until the answer arrives.
 */
#include "ui/seams/FileChooserLauncher.h"

namespace qx
{

static FileChooserLauncher& installedLauncher()
{
    static FileChooserLauncher launcher;
    return launcher;
}

void setFileChooserLauncher (FileChooserLauncher launcher)
{
    installedLauncher() = std::move (launcher);
}

namespace
{
struct NativeFileChooser final : FileChooserHandle
{
    explicit NativeFileChooser (const FileChooserRequest& request)
        : chooser (request.title, request.initialLocation, request.patterns)
    {
    }

    juce::FileChooser chooser;
};
} // namespace

std::unique_ptr<FileChooserHandle> launchFileChooser (FileChooserRequest request)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto& launcher = installedLauncher())
        return launcher (std::move (request));

    // The request is not moved here: its flags and onResult are still needed for the launch below.
    auto handle = std::make_unique<NativeFileChooser> (request);

    // The framework drops the callback with the chooser, so nothing arrives after its owner let go.
    handle->chooser.launchAsync (request.flags,
                                 [onResult = std::move (request.onResult)] (const juce::FileChooser& fc)
                                 {
                                     // Calling an empty std::function throws, and a request may
                                     // leave onResult unset.
                                     if (onResult)
                                         onResult (fc.getResult());
                                 });
    return handle;
}

} // namespace qx

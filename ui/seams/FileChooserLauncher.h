#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qx
{

/** What a component asks of a file chooser: its title, where it opens, its patterns and its
    mode (juce::FileBrowserComponent flags). onResult runs on the message thread with the chosen
    file, or with an empty file when the user cancelled; it is never called once the chooser
    that launchFileChooser returned has been destroyed. */
struct FileChooserRequest
{
    juce::String title;
    juce::File initialLocation;
    juce::String patterns;
    int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    std::function<void (const juce::File&)> onResult;
};

/** A launched chooser: its owner keeps it while the dialog may answer, and destroying it closes
    the dialog and drops the answer. */
class FileChooserHandle
{
public:
    virtual ~FileChooserHandle() = default;
};

/** The one way the system shows a file chooser (the framework's native one by default). */
std::unique_ptr<FileChooserHandle> launchFileChooser (FileChooserRequest request);

/** Replaces the native chooser (tests record the request and answer it themselves); an empty
    function puts the framework's chooser back. */
using FileChooserLauncher = std::function<std::unique_ptr<FileChooserHandle> (FileChooserRequest)>;
void setFileChooserLauncher (FileChooserLauncher launcher);

} // namespace qx

#pragma once

#include "ui/seams/FileChooserLauncher.h"

#include <functional>
#include <memory>

namespace qx
{

/** A save dialog for files of one extension, with a warning before an existing file is
    overwritten. The owner keeps it; launching again replaces the open dialog, and destroying it
    closes the dialog without an answer. Message thread. */
class SaveFileDialog
{
public:
    /** onChosen gets the chosen file, whose name always ends with the extension (Linux dialogs
        add none); a cancelled dialog calls nothing. The dialog opens in the folder of the last
        file saved (config.json) while it exists, else in initialFile's folder. When the extension
        had to be added and the file so named exists, the dialog opens again on that name, titled
        alreadyExistsTitle, so that its warning applies. */
    void launch (const juce::String& title,
                 const juce::File& initialFile,
                 const juce::String& extension,
                 std::function<void (const juce::File&)> onChosen);

    /** "“take.mid” already exists — save again to replace it". */
    static juce::String alreadyExistsTitle (const juce::File& existing);

private:
    void open (const juce::File& initialFile, const juce::String& dialogTitle);

    juce::String extension;
    std::function<void (const juce::File&)> onChosen;
    std::unique_ptr<FileChooserHandle> handle;
    std::shared_ptr<int> generation = std::make_shared<int> (0);
};

} // namespace qx

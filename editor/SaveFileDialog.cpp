#include "editor/SaveFileDialog.h"

#include "core/AppSettings.h"
#include "editor/formats/Format.h"

namespace qx
{

juce::String SaveFileDialog::alreadyExistsTitle (const juce::File& existing)
{
    return juce::String::fromUTF8 (u8"“") + existing.getFileName() + juce::String::fromUTF8 (u8"” already exists — save again to replace it");
}

void SaveFileDialog::launch (const juce::String& dialogTitle,
                             const juce::File& initialFile,
                             const juce::String& fileExtension,
                             std::function<void (const juce::File&)> callback)
{
    extension = fileExtension;
    onChosen = std::move (callback);

    // Saving several formats of one result should not mean finding the folder each time.
    const auto folder = rememberedFolderOr (loadAppSettings().lastSaveFolder, initialFile.getParentDirectory());
    open (folder.getChildFile (initialFile.getFileName()), dialogTitle);
}

void SaveFileDialog::open (const juce::File& initialFile, const juce::String& dialogTitle)
{
    FileChooserRequest request;
    request.title = dialogTitle;
    request.initialLocation = initialFile;
    request.patterns = "*" + extension;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;

    // Only the answer of the dialog now open counts.
    const auto expected = ++*generation;
    request.onResult = [this, alive = std::weak_ptr<int> (generation), expected] (const juce::File& chosen)
    {
        const auto current = alive.lock();

        if (current == nullptr || *current != expected)
            return;

        if (chosen == juce::File())
            return;

        const auto target = withExtension (chosen, extension);

        if (target != chosen && target.exists())
        {
            // The dialog warned about the name typed, not this one: ask again, saying why.
            juce::MessageManager::callAsync ([this, alive, expected, target]
                                             {
                                                 if (const auto g = alive.lock(); g != nullptr && *g == expected)
                                                     open (target, alreadyExistsTitle (target));
                                             });
            return;
        }

        saveLastSaveFolder (target.getParentDirectory());

        // A copy: the callback may launch the dialog again, which replaces onChosen.
        if (auto callback = onChosen)
            callback (target);
    };

    handle = launchFileChooser (std::move (request));
}

} // namespace qx

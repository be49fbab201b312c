#include "editor/SaveFileDialog.h"

#include "editor/formats/Format.h"

namespace qx
{

void SaveFileDialog::launch (const juce::String& dialogTitle,
                             const juce::File& initialFile,
                             const juce::String& fileExtension,
                             std::function<void (const juce::File&)> callback)
{
    title = dialogTitle;
    extension = fileExtension;
    onChosen = std::move (callback);
    open (initialFile);
}

void SaveFileDialog::open (const juce::File& initialFile)
{
    FileChooserRequest request;
    request.title = title;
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
            juce::MessageManager::callAsync ([this, alive, expected, target]
                                             {
                                                 if (const auto g = alive.lock(); g != nullptr && *g == expected)
                                                     open (target);
                                             });
            return;
        }

        // A copy: the callback may launch the dialog again, which replaces onChosen.
        if (auto callback = onChosen)
            callback (target);
    };

    handle = launchFileChooser (std::move (request));
}

} // namespace qx

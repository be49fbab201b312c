#include "core/TempFolder.h"

namespace qx
{

juce::File privateTempFolder()
{
    return privateTempFolderIn (juce::File::getSpecialLocation (juce::File::tempDirectory));
}

juce::File privateTempFolderIn (const juce::File& base)
{
    // The Windows temporary folder already belongs to the user alone.
    const auto folder = base.getChildFile ("Quorvex");

    if (! folder.createDirectory() || ! folder.isDirectory())
        return {};

    return folder;
}

} // namespace qx

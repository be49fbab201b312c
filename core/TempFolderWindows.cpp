/*
 * Creates a folder under the temporary folder and returns it, or an empty File on failure; the
 * problem text comes from the same attempt, so asking for it also creates the folder.
 */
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

    // createDirectory also succeeds when the folder already exists, so later calls return the same
    // folder.
    if (! folder.createDirectory() || ! folder.isDirectory())
        return {};

    return folder;
}

juce::String privateTempFolderProblem()
{
    return privateTempFolderProblemIn (juce::File::getSpecialLocation (juce::File::tempDirectory));
}

juce::String privateTempFolderProblemIn (const juce::File& base)
{
    if (privateTempFolderIn (base) != juce::File())
        return {};

    return juce::String::fromUTF8 (u8"The temporary folder ") + base.getChildFile ("Quorvex").getFullPathName()
           + juce::String::fromUTF8 (u8" can’t be used — it cannot be created");
}

} // namespace qx

#pragma once

#include <juce_core/juce_core.h>

namespace qx::test
{

/** Every file and folder under a folder as sorted relative paths, to see that nothing was written. */
inline juce::StringArray filesUnder (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getRelativePathFrom (folder));

    names.sort (false);
    return names;
}

} // namespace qx::test

#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** The system's private folder inside the user's temporary folder, where captures and job
    folders live. On a shared temporary folder (/tmp) it is created owner-only and checked to be
    a real folder of this user; when it cannot be made private, an empty File is returned so that
    callers fail instead of writing where another user could read or replace their files. */
juce::File privateTempFolder();

/** The same rule under a given base folder (the temporary folder for privateTempFolder). */
juce::File privateTempFolderIn (const juce::File& base);

/** What is wrong with the private folder, for the user ("The temporary folder … can’t be used —
    other users can open it"); empty when it can be used. Checked before a job uploads anything,
    since its result is written there. */
juce::String privateTempFolderProblem();
juce::String privateTempFolderProblemIn (const juce::File& base);

} // namespace qx

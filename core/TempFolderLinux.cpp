#include "core/TempFolder.h"

#include "core/Log.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace qx
{

juce::File privateTempFolder()
{
    return privateTempFolderIn (juce::File::getSpecialLocation (juce::File::tempDirectory));
}

namespace
{
struct Inspection
{
    juce::File folder; // empty when refused
    const char* reason = nullptr; // for the log
    const char* problem = nullptr; // for the user
};

juce::File folderNameIn (const juce::File& base)
{
    return base.getChildFile ("Quorvex-" + juce::String ((juce::uint64) ::geteuid()));
}

Inspection inspect (const juce::File& base)
{
    // /tmp is shared by every user: the folder name carries the user id, so two users never
    // compete for one name, and whatever already stands there must be ours and closed to others.
    const auto uid = ::geteuid();
    const auto folder = folderNameIn (base);
    const auto path = folder.getFullPathName();

    if (::mkdir (path.toRawUTF8(), S_IRWXU) != 0 && errno != EEXIST)
        return { {}, "cannot create", "it cannot be created" };

    struct stat info {};

    if (::lstat (path.toRawUTF8(), &info) != 0)
        return { {}, "cannot read", "it cannot be read" };

    if (! S_ISDIR (info.st_mode))
        return { {}, "not a folder", "something that is not a folder stands in its place" };

    if (info.st_uid != uid)
        return { {}, "owned by another user", "it belongs to another user" };

    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return { {}, "open to other users", "other users can open it" };

    return { folder, nullptr, nullptr };
}

} // namespace

juce::File privateTempFolderIn (const juce::File& base)
{
    const auto found = inspect (base);

    if (found.reason != nullptr)
        logLine ("app: temporary folder refused (" + juce::String (found.reason) + "): " + sanitiseForLog (folderNameIn (base).getFullPathName()));

    return found.folder;
}

juce::String privateTempFolderProblem()
{
    return privateTempFolderProblemIn (juce::File::getSpecialLocation (juce::File::tempDirectory));
}

juce::String privateTempFolderProblemIn (const juce::File& base)
{
    const auto found = inspect (base);

    if (found.problem == nullptr)
        return {};

    return juce::String::fromUTF8 (u8"The temporary folder ") + folderNameIn (base).getFullPathName()
           + juce::String::fromUTF8 (u8" can’t be used — ") + found.problem;
}

} // namespace qx

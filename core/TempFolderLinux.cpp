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

juce::File privateTempFolderIn (const juce::File& base)
{
    // /tmp is shared by every user: the folder name carries the user id, so two users never
    // compete for one name, and whatever already stands there must be ours and closed to others.
    const auto uid = ::geteuid();
    const auto folder = base.getChildFile ("Quorvex-" + juce::String ((juce::uint64) uid));
    const auto path = folder.getFullPathName();

    const auto refuse = [&path] (const char* reason)
    {
        logLine ("app: temporary folder refused (" + juce::String (reason) + "): " + sanitiseForLog (path));
        return juce::File();
    };

    if (::mkdir (path.toRawUTF8(), S_IRWXU) != 0 && errno != EEXIST)
        return refuse ("cannot create");

    struct stat info {};

    if (::lstat (path.toRawUTF8(), &info) != 0)
        return refuse ("cannot read");

    if (! S_ISDIR (info.st_mode))
        return refuse ("not a folder");

    if (info.st_uid != uid)
        return refuse ("owned by another user");

    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return refuse ("open to other users");

    return folder;
}

} // namespace qx

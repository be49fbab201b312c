#include "support/PrivateHome.h"

#include <cstdlib>
#include <unistd.h>

namespace qx::test
{

juce::File makePrivateHome()
{
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("quorvex-test-home")
                    .getChildFile ("run-" + juce::String (getpid()) + "-" + juce::String::toHexString (juce::Random().nextInt64()));
    home.createDirectory();

    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Not ~/.config, so that a folder that ignores XDG_CONFIG_HOME shows in the tests.
    setenv ("XDG_CONFIG_HOME", home.getChildFile ("xdg-config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName().toRawUTF8(), 1);

    // Captures and job folders go under the temporary folder: keep them private to the run too.
    const auto temp = home.getChildFile ("tmp");
    temp.createDirectory();
    setenv ("TMPDIR", temp.getFullPathName().toRawUTF8(), 1);
    unsetenv ("QX_HUB_URL");
    return home;
}

} // namespace qx::test

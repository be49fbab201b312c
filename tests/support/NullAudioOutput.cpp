/*
 * Points ALSA at a temporary configuration file through an environment variable that holds for the
 * whole process.
 */
#include "support/NullAudioOutput.h"

#include <cstdlib>

namespace qx::test
{

ScopedNullAudioOutput::ScopedNullAudioOutput()
{
    config.getFile().replaceWithText ("pcm.!default {\n    type null\n}\n");
    setenv ("ALSA_CONFIG_PATH", config.getFile().getFullPathName().toRawUTF8(), 1);
}

ScopedNullAudioOutput::~ScopedNullAudioOutput()
{
    // Runs before the config member is destroyed, which deletes the file the variable names.
    unsetenv ("ALSA_CONFIG_PATH");
}

} // namespace qx::test

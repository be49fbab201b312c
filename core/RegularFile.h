#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qx
{

/** Opens a file for reading only when it is a regular file. The check is made on the file
    actually opened, not on its name, and the open never waits: a FIFO would block it until a
    writer comes and a device such as /dev/zero never ends, so neither may stand in for a file
    (JUCE's existsAsFile is true for both). The stream's length is the file's size at opening,
    and it reads no further. Null when the file is missing, unreadable or not a regular file. */
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file);

} // namespace qx

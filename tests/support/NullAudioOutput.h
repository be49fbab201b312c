#pragma once

#include <juce_core/juce_core.h>

namespace qx::test
{

/** A private ALSA configuration whose default output is the null device, while it is alive: it
    takes whatever it is given at once, so a device thread runs far faster than real time. Set it
    up before the first audio device is opened in the process. */
class ScopedNullAudioOutput
{
public:
    ScopedNullAudioOutput();
    ~ScopedNullAudioOutput();

private:
    juce::TemporaryFile config { ".conf" };
};

} // namespace qx::test

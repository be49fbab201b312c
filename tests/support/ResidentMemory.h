#pragma once

#include <juce_core/juce_core.h>

namespace qx::test
{

/** How much more memory the process held at its peak, while this lives, than when it began:
    from the kernel's resident-set counters, whose peak the constructor resets. Counts every
    thread, the pool threads that download among them. */
class ResidentPeak
{
public:
    ResidentPeak();

    /** The peak resident size since construction, less the size at construction; -1 when the
        kernel does not give the counters or refuses the reset. */
    juce::int64 grownBytes() const;

private:
    juce::int64 start = -1;
};

} // namespace qx::test

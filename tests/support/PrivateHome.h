#pragma once

#include <juce_core/juce_core.h>

namespace qx::test
{

/** Points HOME, TMPDIR and the XDG folders of this process at a fresh folder, so settings, logs and
    stored files never touch the developer's own and test processes never see each other's. */
juce::File makePrivateHome();

} // namespace qx::test

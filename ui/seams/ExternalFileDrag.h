#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qx
{

/** The one way the system drags a file out of its window into another program (the host, a
    file manager). The file is offered as a copy; source is the component the drag starts from,
    and onFinished runs on the message thread when the drag has ended. Message thread. */
void startExternalFileDrag (const juce::File& file, juce::Component& source, std::function<void()> onFinished = {});

/** Replaces the platform drag (tests record it); an empty function puts the platform drag back. */
using ExternalFileDragger = std::function<void (const juce::File&, juce::Component& source, std::function<void()> onFinished)>;
void setExternalFileDragger (ExternalFileDragger dragger);

} // namespace qx

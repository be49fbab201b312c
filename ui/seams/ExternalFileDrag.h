#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qx
{

/** The one way the system drags a file out of its window into another program (the host, a
    file manager). The file is offered as a copy; source is the component the drag starts from,
    and onFinished runs on the message thread when the drag has ended. On Linux the drag offers
    dragCopyFor (file), written afresh for each drag, so a target that moves what it receives
    never takes the file itself. Message thread. */
void startExternalFileDrag (const juce::File& file, juce::Component& source, std::function<void()> onFinished = {});

/** Replaces the platform drag (tests record it); an empty function puts the platform drag back. */
using ExternalFileDragger = std::function<void (const juce::File&, juce::Component& source, std::function<void()> onFinished)>;
void setExternalFileDragger (ExternalFileDragger dragger);

/** The platform's own drag, which startExternalFileDrag uses when no dragger is installed
    (ExternalFileDragLinux.cpp, ExternalFileDragWindows.cpp). */
void startPlatformFileDrag (const juce::File& file, juce::Component& source, std::function<void()> onFinished);

/** Where the Linux drag puts the copy of a file it offers: "dragged/<same name>" beside it. */
juce::File dragCopyFor (const juce::File& file);

/** A file's absolute path as a file URI: "file://" and the UTF-8 bytes of the path, each byte
    other than a letter, a digit, "-", ".", "_", "~" or "/" written as "%" and two upper-case hex
    digits, so that every drop target reads back the exact path. */
juce::String fileUriFor (const juce::File& file);

} // namespace qx

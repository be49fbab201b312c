#pragma once

#include "ui/gates/KeyboardCover.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The blocking screen shown when this build is older than the oldest the service supports: an
    opaque cover whose only action downloads the latest version. The editor owns it and gives it
    the whole window. */
class UpdateGateComponent : public juce::Component
{
public:
    UpdateGateComponent();

    std::function<void()> onDownload;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The card for a gate of this size (its top may lie above a low window's top). */
    static juce::Rectangle<int> cardBounds (int width, int height);

private:
    juce::Label title { {}, "Update required" };
    juce::Label message { {}, "This version of the plugin is no longer supported." };
    juce::TextButton downloadButton { "Download the latest version" };
    KeyboardCover keyboardCover { *this, KeyboardCover::Extent::wholeWindow };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateGateComponent)
};

namespace qx
{

/** Opens the download address of the service's version answer in the system browser. The
    address comes from the service: one the browser check refuses is logged and not opened. */
bool openUpdateDownload (const juce::String& address);

} // namespace qx

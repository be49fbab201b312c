#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qx::test
{

/** A hosted plug-in's editor on a real top-level window of the X display, as a Linux host shows
    it: the plug-in's own window is embedded inside the host's. The plug-in's components live in
    its own module, so the test reaches them only as a user does, through the X server's pointer
    and keyboard (xdotool, whose events go in through XTest). Message thread. */
class HostedEditor
{
public:
    explicit HostedEditor (juce::AudioPluginInstance& instance);
    ~HostedEditor();

    juce::AudioProcessorEditor* editor() const { return hostEditor; }

    /** Waits until the plug-in's window is mapped inside the host's, at least this large in
        physical pixels; false when it is not within the time. */
    bool waitForPluginWindow (int minWidth, int minHeight, int timeoutMs = 10000);

    /** The plug-in's window on the screen, in physical pixels. */
    juce::Rectangle<int> pluginWindowArea() const;

    /** A click at a point of the plug-in's window (its physical pixels), with the X pointer. */
    void click (juce::Point<int> pluginPoint);

    /** Types text as key presses, for the window under the pointer. */
    void type (const juce::String& text);

    /** What the plug-in's window shows on the screen, in physical pixels. */
    juce::Image snapshot() const;

    /** Resizes the host's window as a user dragging its edge would; the plug-in's view follows
        within its limits. */
    void resizeHostWindow (int width, int height);

private:
    juce::AudioProcessorEditor* hostEditor = nullptr;
    std::unique_ptr<juce::Component> topLevel;
    unsigned long pluginWindow = 0;
};

/** Whether a program runs to its end with status 0, within a bound. */
bool runTool (const juce::StringArray& command, int timeoutMs = 10000);

} // namespace qx::test

// Linked into the standalone program alone: it reaches into the framework's standalone wrapper,
// which the library that the plug-in shares does not contain.

#include "core/QuorvexProcessor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
/** The wrapper's strip "Audio input is muted to avoid feedback loop / Settings…" means nothing
    to someone transcribing a file: it shows only while the input is used, that is while the
    capture is the chosen source or records. The wrapper shows the strip whenever its mute value
    is set, so the strip is given a value of its own, and the input's real mute (the one the
    Settings dialog changes and the wrapper keeps) another; the input stays muted as before. */
class StandaloneInputNotice final : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    static void start()
    {
        static auto* notice = new StandaloneInputNotice();
        juce::ignoreUnused (notice);
    }

private:
    StandaloneInputNotice()
    {
        // The first look as soon as the window that is being made is done, so the strip hardly shows.
        juce::MessageManager::callAsync ([this] { timerCallback(); });
        startTimer (200);
    }

    // The wrapper tells nothing when its window is made or when its settings change: it is read.
    void timerCallback() override
    {
        auto* holder = juce::StandalonePluginHolder::getInstance();
        auto* processor = holder != nullptr ? dynamic_cast<QuorvexProcessor*> (holder->processor.get()) : nullptr;

        if (processor == nullptr)
            return;

        if (! split)
        {
            split = true;
            strip.referTo (holder->getMuteInputValue());
            inputMuted = (bool) strip.getValue();
            holder->getMuteInputValue().referTo (inputMuted);
        }

        const auto usesInput = processor->options.inputMode == qx::capture
                               || processor->capture.state.load() != qx::CaptureEngine::idle;
        const auto show = usesInput && (bool) inputMuted.getValue();

        if ((bool) strip.getValue() != show)
            strip = show;
    }

    bool split = false;
    juce::Value strip, inputMuted;
};

// Installed before the wrapper makes the processor.
const bool installed = []
{
    QuorvexProcessor::onStandaloneEditorCreated = [] { StandaloneInputNotice::start(); };
    return true;
}();
} // namespace

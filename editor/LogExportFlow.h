#pragma once

#include "editor/SaveFileDialog.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

/** The log export of the account menu: its save dialog, then the logs and a support report
    packed into a ZIP on a worker of its own, and the status line once written. Owned by the
    window. An export asked for is still written when the window closes, but the close waits for
    it at most closeWaitMs in all: then the export is abandoned, never killed, so that it removes
    its own temporary file. Message thread, but for the packing. */
class LogExportFlow
{
public:
    /** Packs and writes the archive; it gives up, leaving nothing behind, once abandon is set. */
    using Writer = std::function<bool (const juce::File& destination, const juce::File& log, const juce::String& report,
                                       const std::atomic<bool>& abandon)>;

    LogExportFlow (std::function<juce::String()> buildReport, std::function<void (const juce::String&)> showStatus);
    ~LogExportFlow();

    /** Opens the save dialog on a file in this folder; the chosen file gets the export. */
    void begin (const juce::File& folder);

    void exportTo (const juce::File& destination);

    /** The packing: the real archive unless a test stands in for it. */
    void setWriter (Writer newWriter) { writer = std::move (newWriter); }

    static constexpr int closeWaitMs = 5000;

private:
    std::function<juce::String()> buildReport;
    std::function<void (const juce::String&)> showStatus;
    Writer writer;
    qx::SaveFileDialog chooser;
    std::shared_ptr<std::atomic<bool>> abandon = std::make_shared<std::atomic<bool>> (false);
    juce::ThreadPool worker { 1 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LogExportFlow)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogExportFlow)
};

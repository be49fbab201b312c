#include "editor/LogExportFlow.h"

#include "core/Log.h"
#include "editor/LogExport.h"

LogExportFlow::LogExportFlow (std::function<juce::String()> report, std::function<void (const juce::String&)> status)
    : buildReport (std::move (report)),
      showStatus (std::move (status)),
      writer ([] (const juce::File& destination, const juce::File& log, const juce::String& text, const std::atomic<bool>& stop)
              { return qx::writeLogArchive (destination, log, text, &stop); })
{
}

LogExportFlow::~LogExportFlow()
{
    // An export asked for is written even when the window closes first: wait for queued jobs
    // too, which removing them would drop, but for a bounded time in all.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) closeWaitMs;

    while (worker.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (2);

    // Then the export gives up on its own; the pool's kill would leave its temporary file behind.
    abandon->store (true);
    worker.removeAllJobs (true, 1000);
}

void LogExportFlow::begin (const juce::File& folder)
{
    juce::WeakReference<LogExportFlow> self (this);

    chooser.launch ("Export logs", folder.getChildFile ("Orvanel-logs.zip"), ".zip",
                    [self] (const juce::File& destination)
                    {
                        if (auto* flow = self.get())
                            flow->exportTo (destination);
                    });
}

void LogExportFlow::exportTo (const juce::File& destination)
{
    const auto report = buildReport();
    const auto log = qx::logFilePath();
    juce::WeakReference<LogExportFlow> self (this);

    // The job has its own copies; a window closed meanwhile still gets its archive, and no status.
    worker.addJob ([report, log, destination, self, write = writer, stop = abandon]
    {
        const auto exported = write (destination, log, report, *stop);
        qx::logLine (exported ? "app: logs exported" : "app: log export failed");

        juce::MessageManager::callAsync ([self, exported]
        {
            if (auto* flow = self.get())
                flow->showStatus (exported ? "Logs exported" : "Log export failed");
        });
    });
}

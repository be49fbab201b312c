#include "editor/QuorvexEditor.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/QuorvexProcessor.h"
#include "editor/LogExport.h"
#include "editor/SystemVersion.h"

// The log export: the logs and a support report, packed into a ZIP on the window's worker.

void QuorvexEditor::beginLogExport()
{
    juce::WeakReference<QuorvexEditor> self (this);

    logExportChooser.launch ("Export logs", defaultSaveFolder().getChildFile ("Orvanel-logs.zip"), ".zip",
                             [self] (const juce::File& destination)
                             {
                                 if (auto* editor = self.get())
                                     editor->exportLogsTo (destination);
                             });
}

void QuorvexEditor::exportLogsTo (const juce::File& destination)
{
    const auto report = buildSupportReport();
    const auto log = qx::logFilePath();
    juce::WeakReference<QuorvexEditor> self (this);

    // The job has its own copies; a window closed meanwhile still gets its archive, and no status.
    workerPool.addJob ([report, log, destination, self]
    {
        const auto exported = qx::writeLogArchive (destination, log, report);
        qx::logLine (exported ? "app: logs exported" : "app: log export failed");

        juce::MessageManager::callAsync ([self, exported]
        {
            if (auto* editor = self.get())
                editor->showTransientStatus (exported ? "Logs exported" : "Log export failed");
        });
    });
}

void QuorvexEditor::finishLogExports()
{
    // An export asked for is written even when the window closes first: wait for queued jobs too,
    // which removing them would drop, for a bounded time.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;

    while (workerPool.getNumJobs() > 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (2);

    workerPool.removeAllJobs (true, 0);
}

juce::String QuorvexEditor::buildSupportReport() const
{
    qx::SupportReportFacts facts;
    facts.generatedAt = juce::Time::getCurrentTime().toISO8601 (true);
    facts.pluginVersion = runningVersion;
    facts.wrapper = juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType);
    facts.host = juce::PluginHostType().getHostDescription();
    facts.os = juce::SystemStats::getOperatingSystemName();
    facts.sampleRate = processor.sampleRate;
    facts.blockSize = processor.blockSize;
    const auto settings = qx::loadAppSettings();
    facts.environment = qx::environmentName (settings);
    facts.accountId = processor.api.getUserId();
    facts.signedIn = processor.auth.isSignedIn;
    facts.sessionState = qx::TranscriptionSession::stateName (processor.session.state);
    const auto system = qx::currentSystemVersion();
    facts.osVersion = system.distribution;
    facts.kernel = system.kernel;
    facts.serviceUrl = settings.hubUrl;
    facts.conversionId = processor.session.conversionId;
    return qx::formatSupportReport (facts);
}

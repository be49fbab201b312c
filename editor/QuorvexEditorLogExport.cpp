#include "editor/QuorvexEditor.h"

#include "core/AppSettings.h"
#include "core/QuorvexProcessor.h"
#include "editor/LogExport.h"

// The support report of the log export; the export itself is the flow's.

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
    facts.environment = qx::environmentName (qx::loadAppSettings());
    facts.accountId = processor.api.getUserId();
    facts.signedIn = processor.auth.isSignedIn;
    facts.sessionState = qx::TranscriptionSession::stateName (processor.session.state);
    return qx::formatSupportReport (facts);
}

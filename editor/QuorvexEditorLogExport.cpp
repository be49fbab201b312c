#include "editor/QuorvexEditor.h"

#include "core/AppSettings.h"
#include "core/QuorvexProcessor.h"
#include "editor/LogExport.h"
#include "editor/SystemVersion.h"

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

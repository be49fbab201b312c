/*
 * Joins the host's audio callbacks to the capture and preview engines and keeps the user's options
 * in the host's project. prepareToPlay settles the playback route before it prepares the preview;
 * processBlock then hands each block to the capture and, in the standalone program only, to the
 * preview. Requests to the service are tracked by tickets in requestWaits, so an answer that comes
 * after a cancel is dropped.
 */
#include "core/QuorvexProcessor.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/Utf8Text.h"
#include "editor/QuorvexEditor.h"
#include "ui/DesktopScale.h"

// auth and session are given pointers to api and appId. The header declares those two first, so
// they are built before their users and destroyed after them; keep that order.
QuorvexProcessor::QuorvexProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      api (qx::loadAppSettings().hubUrl),
      auth (&api, &appId),
      session (&api)
{
    selectRememberedInstrument();
}

QuorvexProcessor::~QuorvexProcessor() = default;

// Takes the app name of the first catalogue row whose slug matches the remembered one. With no
// match, or a row without an app name, options keeps its default.
void QuorvexProcessor::selectRememberedInstrument()
{
    const auto settings = qx::loadAppSettings();

    for (const auto& row : qx::instrumentCatalogue)
    {
        if (settings.lastInstrumentSlug == row.slug)
        {
            if (juce::String (row.appName).isNotEmpty())
                options.appName = row.appName;

            break;
        }
    }
}

const juce::String QuorvexProcessor::getName() const
{
    return "Orvanel Transcription Plugin";
}

void QuorvexProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = maximumBlockSize;
    capture.prepare (newSampleRate, maximumBlockSize);
    // Must come before the test below, since this call sets useOwnOutputDevice.
    configureForWrapper();

    if (playback.useOwnOutputDevice)
        return;

    // A repeated call with the same rate and block size leaves the preview as it is instead of
    // preparing it again.
    if (newSampleRate == playback.sampleRate.load() && maximumBlockSize == playback.getBlockSize())
        return;

    playback.prepare (newSampleRate, maximumBlockSize);
    playback.startSoundFontLoadWhenNeeded (qx::findSoundFontFile());
}

bool QuorvexProcessor::hostIsPlaying()
{
    // JUCE's standalone wrapper installs a play head that never reports playing: the standalone
    // program has no transport, so it always counts as playing.
    if (wrapperType == wrapperType_Standalone)
        return true;

    if (auto* host = getPlayHead())
    {
        // A play head that gives no position counts as stopped, whereas a host without a play head
        // counts as playing.
        const auto position = host->getPosition();
        return position.hasValue() && position->getIsPlaying();
    }

    return true;
}

void QuorvexProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The host's audio passes through untouched; only the standalone program adds the preview.
    capture.process (buffer, hostIsPlaying());

    // Comes after the capture because the preview goes into the same buffer: in the other order
    // the standalone program would record its own playback.
    if (! playback.useOwnOutputDevice)
        playback.process (buffer);
}

void QuorvexProcessor::configureForWrapper()
{
    playback.setUseOwnOutputDevice (wrapperType != wrapperType_Standalone);

    // The standalone program's windows follow the desktop's scale; a plug-in's follow the host's
    // content scale instead.
    if (wrapperType == wrapperType_Standalone)
        if (const auto scale = qx::missingDesktopScale(); scale > 1)
            juce::Desktop::getInstance().setGlobalScaleFactor ((float) scale);

    // The route and the scale above are set on every call; only the log line is held to one.
    if (startupLogged)
        return;

    startupLogged = true;
    const auto settings = qx::loadAppSettings();

    qx::logLine (juce::String ("app: ") + JucePlugin_VersionString
                 + " / " + getWrapperTypeDescription (wrapperType)
                 + " / host " + juce::PluginHostType().getHostDescription()
                 + " / " + juce::SystemStats::getOperatingSystemName()
                 + " / env " + qx::environmentName (settings));
}

juce::AudioProcessorEditor* QuorvexProcessor::createEditor()
{
    configureForWrapper();

    if (wrapperType == wrapperType_Standalone && onStandaloneEditorCreated)
        onStandaloneEditorCreated();

    return new QuorvexEditor (*this);
}

void QuorvexProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto json = options.toJson();
    const auto numBytes = json.getNumBytesAsUTF8();

    if (numBytes == 0)
    {
        destData.reset();
        return;
    }

    // The byte count leaves out the terminating null, so the block holds the text alone and is
    // read back by its size.
    destData.setSize (numBytes);
    destData.copyFrom (json.toRawUTF8(), 0, numBytes);
}

void QuorvexProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto text = (data == nullptr || sizeInBytes <= 0)
                          ? juce::String()
                          : qx::textFromUtf8 (data, (size_t) sizeInBytes);

    // Replaces the options whole, including the instrument the constructor picked, so the
    // project's state wins over the remembered one.
    options = qx::ConversionOptions::fromJson (text);
}

bool QuorvexProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The audio passes through in place, so both sides need the same channels: mono to mono is
    // accepted, mono to stereo and a disabled bus are not.
    const auto in = layouts.getMainInputChannelSet();
    return in == layouts.getMainOutputChannelSet() && in.size() > 0;
}

void QuorvexProcessor::startVersionCheck()
{
    // A failed answer is cached too, but its ok is false, so a later call asks again.
    if (isVersionCheckInFlight() || (cachedAppVersion.has_value() && cachedAppVersion->ok))
        return;

    // A cancel ends the wait; the check is asked again, once the cancel is over.
    versionCheck = requestWaits.begin (this, [this] { startVersionCheck(); });

    // A plain pointer is safe: the client is a member and drops every result once destroyed.
    api.fetchAppVersion ([this, ticket = versionCheck] (qx::AppVersionResult result) {
        // False when a cancel has already ended this wait; the late answer then touches neither
        // the cache nor the callback.
        if (! requestWaits.end (ticket))
            return;

        cachedAppVersion = std::move (result);

        if (onAppVersionResult)
            onAppVersionResult();
    });
}

void QuorvexProcessor::cancelAllRequests()
{
    // The client is cancelled first because endAll runs the resets, and the version check's reset
    // sends a new request that a later cancelAll would cut off.
    api.cancelAll();
    requestWaits.endAll();
}

// The wrappers' entry point.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvexProcessor();
}

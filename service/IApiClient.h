#pragma once

#include "core/ConversionOptions.h"
#include "service/ApiResults.h"

#include <atomic>
#include <functional>
#include <memory>

namespace qx
{

/** A caller's handle on requests it may give up on alone, while the client's other requests go
    on: set once they are cancelled. Made by the caller, shared with its requests. */
using RequestGroup = std::shared_ptr<std::atomic<bool>>;

/** What the session, the auth manager, the processor and the editor call to reach the
    transcription service. Every asynchronous operation returns at once and calls its callback
    on the message thread, at most once; the order of the operations is part of the contract. */
class IApiClient
{
public:
    virtual ~IApiClient() = default;

    virtual void login (const juce::String& email, const juce::String& password, std::function<void (LoginResult)> callback) = 0;
    virtual void createConversion (const juce::String& title, const ConversionOptions& options, std::function<void (CreateResult)> callback) = 0;
    virtual void uploadAudio (const juce::String& conversionId, const juce::File& audioFile, std::function<void (UploadResult)> callback) = 0;
    virtual void triggerTranscription (const juce::String& conversionId, std::function<void (TriggerResult)> callback) = 0;
    virtual void fetchStatus (const juce::String& conversionId, std::function<void (StatusResult)> callback) = 0;
    virtual void downloadMidi (const juce::String& conversionId, const juce::String& appName, std::function<void (DownloadResult)> callback) = 0;
    virtual void downloadArtifact (const juce::String& conversionId, const juce::String& artifact, std::function<void (DownloadResult)> callback) = 0;
    virtual void generateArtifact (const juce::String& conversionId, const juce::String& format, std::function<void (GenerateResult)> callback) = 0;
    virtual void fetchAccountEmail (std::function<void (juce::String)> callback) = 0;
    virtual void fetchYoutubeInfo (const juce::String& videoIdOrLink, std::function<void (YoutubeInfoResult)> callback) = 0;
    virtual void convertYoutubeToMp3 (const juce::String& conversionId, const juce::String& youtubeUrl, std::function<void (YoutubeConvertResult)> callback) = 0;
    virtual void fetchAppVersion (std::function<void (AppVersionResult)> callback) = 0;
    virtual void startDesktopAuth (std::function<void (DesktopAuthStart)> callback) = 0;
    virtual void pollDesktopAuth (const juce::String& requestId, std::function<void (DesktopAuthPoll)> callback) = 0;

    /** Synchronous: the bearer token for every later request; empty on sign-out. */
    virtual void setToken (const juce::String& token) = 0;

    /** Synchronous: aborts every request in flight and drops every queued one; none of them
        calls back. Blocks for a bounded time while running jobs end. */
    virtual void cancelAll() = 0;

    virtual juce::String getUserId() = 0;

    /** The two downloads again, streamed into `target` as the bytes arrive instead of held in
        the record, whose data stays empty. The file is written through a temporary sibling that
        replaces it only once the whole artifact passed its checks; on any failure the sibling,
        and a folder made for it, are removed, and the old file is left as it was. */
    virtual void downloadMidiToFile (const juce::String& conversionId, const juce::String& appName, const juce::File& target, std::function<void (DownloadResult)> callback) = 0;
    virtual void downloadArtifactToFile (const juce::String& conversionId, const juce::String& artifact, const juce::File& target, std::function<void (DownloadResult)> callback) = 0;

    /** Synchronous: every request that `asks` asks for belongs to the group. */
    virtual void askInGroup (const RequestGroup& group, const std::function<void()>& asks) = 0;

    /** Synchronous: ends the group's requests at once, so that none holds a thread any more: those
        in flight stop their transfers, those queued never run, and none of them calls back. */
    virtual void cancelGroup (const RequestGroup& group) = 0;
};

} // namespace qx

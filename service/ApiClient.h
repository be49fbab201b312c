#pragma once

#include "service/HttpTransport.h"
#include "service/IApiClient.h"

#include <atomic>
#include <memory>
#include <optional>
#include <map>
#include <vector>

namespace qx
{

/** The plug-in's only road to the transcription service. Short requests run on a request pool
    and long transfers on a transfer pool, two threads each; results reach their callbacks on the
    message thread only while the client lives. Owned by the processor for its whole life. */
class ApiClient : public IApiClient
{
public:
    /** Waits and time-outs, only ever changed by tests so that long waits stay short. */
    struct Timing
    {
        int timeoutLimitMs = 0; // when positive, no request waits longer than this
        int artifactWaitStepMs = 1500;
        int artifactWaitLimitMs = 12000;
        int sleepSliceMs = 200;
        int cancelWaitMs = 2000;
    };

    struct UserConversionsResult
    {
        bool ok = false;
        int status = 0;
        std::vector<ConversionHistoryItem> items;
    };

    /** The most each kind of answer may hold; past it the transfer stops and the request fails. */
    static constexpr size_t jsonAnswerLimit = 8 * 1024 * 1024;
    static constexpr size_t midiDownloadLimit = 32 * 1024 * 1024;
    static constexpr size_t scoreDownloadLimit = 64 * 1024 * 1024;
    static constexpr size_t uploadAnswerLimit = 64 * 1024;

    explicit ApiClient (const juce::String& baseUrl);
    ApiClient (const juce::String& baseUrl, Timing timing);

    /** With the framework's web stream in place of the platform transport: only the benchmarks
        use it, to compare the two. */
    ApiClient (const juce::String& baseUrl, Timing timing, HttpTransport transport);
    ~ApiClient() override;

    void login (const juce::String& email, const juce::String& password, std::function<void (LoginResult)> callback) override;
    void createConversion (const juce::String& title, const ConversionOptions& options, std::function<void (CreateResult)> callback) override;
    void uploadAudio (const juce::String& conversionId, const juce::File& audioFile, std::function<void (UploadResult)> callback) override;
    void triggerTranscription (const juce::String& conversionId, std::function<void (TriggerResult)> callback) override;
    void fetchStatus (const juce::String& conversionId, std::function<void (StatusResult)> callback) override;
    void downloadMidi (const juce::String& conversionId, const juce::String& appName, std::function<void (DownloadResult)> callback) override;
    void downloadArtifact (const juce::String& conversionId, const juce::String& artifact, std::function<void (DownloadResult)> callback) override;
    void generateArtifact (const juce::String& conversionId, const juce::String& format, std::function<void (GenerateResult)> callback) override;
    void fetchAccountEmail (std::function<void (juce::String)> callback) override;
    void fetchYoutubeInfo (const juce::String& videoIdOrLink, std::function<void (YoutubeInfoResult)> callback) override;
    void convertYoutubeToMp3 (const juce::String& conversionId, const juce::String& youtubeUrl, std::function<void (YoutubeConvertResult)> callback) override;
    void fetchAppVersion (std::function<void (AppVersionResult)> callback) override;
    void startDesktopAuth (std::function<void (DesktopAuthStart)> callback) override;
    void pollDesktopAuth (const juce::String& requestId, std::function<void (DesktopAuthPoll)> callback) override;
    void setToken (const juce::String& token) override;
    void cancelAll() override;
    juce::String getUserId() override;
    void downloadMidiToFile (const juce::String& conversionId, const juce::String& appName, const juce::File& target, std::function<void (DownloadResult)> callback) override;
    void downloadArtifactToFile (const juce::String& conversionId, const juce::String& artifact, const juce::File& target, std::function<void (DownloadResult)> callback) override;
    void askInGroup (const RequestGroup& group, const std::function<void()>& asks) override;
    void cancelGroup (const RequestGroup& group) override;

    void fetchUserConversions (std::function<void (UserConversionsResult)> callback);

    //==============================================================================
    static bool isValidVersionString (const juce::String& version);
    static std::vector<ConversionHistoryItem> parseUserConversions (const juce::String& body);

    /** The short "code" (else "error") of a JSON error answer, at most 40 characters; or empty. */
    static juce::String extractErrorCode (const juce::String& body);

    /** " (" + code + ")" for a short error code, else empty; ends the "api: " failure lines. */
    static juce::String errorCodeSuffix (const juce::String& body);

    /** The "userId" claim of a bearer token, or empty. */
    static juce::String userIdFromJwt (const juce::String& token);

private:
    struct HttpResponse
    {
        int status = 0;
        juce::String body;
        juce::MemoryBlock data;
        bool complete = false; // the whole announced body arrived and the stream ended cleanly
    };

    /** Keeps one request in activeStreams while it connects and reads, so cancelAll can abort it. */
    class ActiveRequestGuard
    {
    public:
        ActiveRequestGuard (ApiClient& owner, HttpExchange& exchange);
        ~ActiveRequestGuard();

    private:
        ApiClient& owner;
        HttpExchange& exchange;

        JUCE_DECLARE_NON_COPYABLE (ActiveRequestGuard)
    };

    void runAsync (std::function<void()> job);
    void runBlocking (std::function<void()> job);

    HttpResponse performRequest (const juce::String& verb,
                                 const juce::String& path,
                                 const juce::String& body,
                                 int timeoutMs,
                                 bool binary,
                                 const juce::String& absoluteUrl,
                                 bool jsonHeaders,
                                 bool log,
                                 size_t maxBytes = jsonAnswerLimit,
                                 std::function<bool (const void*, size_t)> bodySink = {});

    void logRefusal (HttpAnswer::Refusal refusal, size_t maxBytes) const;

    static std::vector<ConversionHistoryItem> historyItemsOf (const juce::var& answer);

    HttpResponse requestArtifactUrl (const juce::String& conversionId, const juce::String& artifact);

    /** The whole download of one artifact, on a pool thread: into memory, or into the file when
        one is given. Nothing when the client is cancelling, so nothing may be delivered. */
    std::optional<DownloadResult> fetchArtifact (const juce::String& conversionId, const juce::String& artifact, const juce::File* target);
    bool sleepUnlessCancelled (int milliseconds) const;
    int limitTimeout (int timeoutMs) const;
    /** On a pool thread: the client is cancelling everything, or the running job's group was cancelled. */
    bool isCancelling() const;

    const juce::String baseUrl;
    const Timing timing;
    const HttpTransport transport;
    juce::CriticalSection tokenLock;
    juce::String token;
    juce::String userId;
    juce::CriticalSection streamLock;
    std::map<HttpExchange*, RequestGroup> activeStreams; // each with the group of its job, if any
    std::atomic<bool> cancelling { false };
    std::shared_ptr<int> liveness;
    std::unique_ptr<juce::ThreadPool> requestPool;
    std::unique_ptr<juce::ThreadPool> transferPool;
    RequestGroup askingGroup; // message thread: the group of the requests being asked for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApiClient)
};

} // namespace qx

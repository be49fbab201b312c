#pragma once

#include "core/ConversionOptions.h"
#include "service/IApiClient.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace qx
{

/** True when a conversion identifier of the service can name a folder of ours: ASCII letters,
    digits, "-" and "_" only, and not empty. The identifier comes from the network, so anything
    else ("..", a separator, a drive letter) could point a write outside the job folders. */
bool isPlainConversionId (const juce::String& conversionId);

/** The job folder of a conversion, inside the private temporary folder; not created here. An
    empty File when the identifier is not plain or the private folder cannot be trusted. */
juce::File jobFolderFor (const juce::String& conversionId);

/** The name of a job's MIDI file in its job folder: the title made legal as a file name, "-",
    the app's slug, then the ending (".mid", "-quantized.mid"). The title loses whole characters
    from its end until the name, and the temporary sibling it is written through, fit in the 255
    bytes of UTF-8 a file name may take (a title of 128 CJK characters or emoji is up to 512
    bytes). The session and the history both name files by it, so each finds the other's files. */
juce::String jobMidiFileName (const juce::String& title, const juce::String& appName, const juce::String& ending);

/** That file in the conversion's job folder; an empty File when there is no trusted folder. */
juce::File jobMidiFile (const juce::String& conversionId, const juce::String& title, const juce::String& appName, const juce::String& ending = ".mid");

/** A job file written whole through a temporary sibling, creating its folder: a failed write never
    leaves a truncated file under the final name. False for an empty File. */
bool writeJobFile (const juce::File& file, const juce::MemoryBlock& bytes);

//==============================================================================
/** Carries one conversion job at a time from the creation of the conversion to the MIDI file in
    its job folder. Owned by the processor for its whole life; the editor starts and cancels jobs
    and reads the result. Everything runs on the message thread, including every answer of the
    client, which is dropped once the session is gone or has moved on to another job or state. */
class TranscriptionSession : private juce::Timer
{
public:
    enum State : int
    {
        idle = 0,
        uploading = 1,
        processing = 2,
        downloading = 3,
        done = 7,
        failed = 8
    };

    /** The status poll, the delay before the one retry of a transient trigger failure and the
        time allowed after each trigger attempt. Only tests change them; the clock stands in for
        the millisecond counter there. */
    struct Timing
    {
        int pollIntervalMs = 4000;
        int retryDelayMs = 1800;
        int timeoutMs = 900000;
        std::function<juce::uint32()> clock;
    };

    explicit TranscriptionSession (IApiClient* client);
    TranscriptionSession (IApiClient* client, Timing timing);
    ~TranscriptionSession() override;

    void start (const juce::File& audio, const juce::String& jobTitle, const ConversionOptions& jobOptions);
    void startFromYouTube (const juce::String& url, const juce::String& jobTitle, const ConversionOptions& jobOptions, double durationSeconds);
    void cancel();
    void pollNow();

    /** After a job that failed only at its download (`downloadFailed`): asks the service for the
        finished conversion and downloads its MIDI again. When the service no longer knows the
        conversion, the job starts over from its audio file or link. Nothing otherwise. */
    void retryDownload();

    /** Hands the quantized MIDI file of the current conversion to the callback: at once when it
        is already in the job folder, else once downloaded (false and an empty file on failure). */
    void fetchQuantizedMidi (std::function<void (bool, juce::File)> callback);
    juce::String getCachedQuantizedMidiPath() const;

    juce::String getResultMidiPath() const;
    juce::String getStatusText() const { return statusText; }

    static const char* stateName (State s);

    /** Whether the millisecond counter has come to the deadline, across the counter's wrap
        (every 49.7 days): deadlines are never more than half the counter's range away. */
    static bool hasReached (juce::uint32 now, juce::uint32 deadline);

    //==============================================================================
    std::function<void (State, juce::String)> onStateChanged;

    IApiClient* const api;
    State state = idle;
    juce::File audioFile;
    juce::String resultMidiPath;
    juce::String youtubeUrl;
    juce::String title;
    juce::String conversionId;
    juce::String statusText;
    ConversionOptions options;
    juce::int32 attempts = 0;
    bool transientRetried = false;
    juce::int32 retryDelayMs = 1800;
    juce::int32 timeoutMs = 900000;
    juce::uint32 deadline = 0;
    bool downloadStarted = false;
    bool sessionExpired = false;
    bool downloadFailed = false; // the service finished the job; its MIDI did not reach the job folder
    juce::int32 generation = 0;

private:
    void timerCallback() override;
    void setState (State s, const juce::String& message);
    bool isBusy() const;
    void beginFileJob();
    void beginYoutubeJob();
    void resetJob();
    bool failsForTempFolder();
    bool acceptCreated (const CreateResult& result);
    void beginTrigger();
    void beginDownload();
    void requestMidi();
    juce::File quantizedMidiFile() const;
    juce::uint32 now() const;

    void fileCreateAnswered (const CreateResult& result);
    void youtubeCreateAnswered (const CreateResult& result);
    void uploadAnswered (const UploadResult& result);
    void youtubeFetchAnswered (const YoutubeConvertResult& result);
    void triggerAnswered (const TriggerResult& result);
    void triggerStatusAnswered (const StatusResult& result);
    void pollAnswered (const StatusResult& result);
    void downloadAnswered (const DownloadResult& result);
    void retryStatusAnswered (const StatusResult& result);
    void failDownload (const juce::String& message);

    /** Wraps a handler so that it runs only while this session lives, the job is the one that
        asked and the state is still the one the request was sent in. */
    template <typename Result>
    std::function<void (Result)> guarded (State expected, void (TranscriptionSession::*handler) (const Result&));

    double knownDurationSeconds = 0.0; // of a YouTube job, for the log of a job started over
    const int pollIntervalMs;
    const std::function<juce::uint32()> clock;

    // One status poll at a time: a hung service must not pile up requests on the client's
    // request pool, where sign-in, history and the next job wait behind them.
    bool pollInFlight = false;
    juce::uint32 pollSentAt = 0;
    static constexpr int pollAnswerDueMs = 20000; // the status request's own time-out is 15 s

    JUCE_DECLARE_WEAK_REFERENCEABLE (TranscriptionSession)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TranscriptionSession)
};

} // namespace qx

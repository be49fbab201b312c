/*
 * Drives one transcription job at a time: create, upload or YouTube fetch, trigger, status polls,
 * then a MIDI file streamed into the job's own folder. The state says which answers still count,
 * and the generation number tells the current job's answers from those of an earlier one; a stale
 * answer is dropped when it arrives. After the trigger, two paths look for the result, the
 * trigger's own status request and the timer's polls, and whichever finds it first begins the
 * download. A failed download keeps the conversion identifier, so that retryDownload can resume
 * there. Client callbacks and timer ticks come on the message thread, hence no locks.
 */
#include "service/TranscriptionSession.h"

#include "core/AsciiText.h"
#include "core/Log.h"
#include "core/SafeFileWrite.h"
#include "core/TempFolder.h"

namespace qx
{

namespace
{
// The texts hold characters such as "…" and "’", and JUCE's plain const char* constructor expects
// ASCII, so the encoding is stated.
juce::String text (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// Used for the log; any value other than solo and extraction reads as arrangement.
juce::String modeName (int mode)
{
    if (mode == Mode::solo)
        return "solo";

    if (mode == Mode::extraction)
        return "extraction";

    return "arrangement";
}

juce::String invalidConversionIdText()
{
    return text (u8"The server gave this job an invalid identifier — please try again");
}

juce::String midiNotSavedText()
{
    return text (u8"Couldn’t save the MIDI file — check the free space of your temporary folder");
}
} // namespace

//==============================================================================
bool isPlainConversionId (const juce::String& conversionId)
{
    return isAsciiIdentifier (conversionId);
}

// Gives an empty File when the identifier is not plain or there is no private folder, and callers
// test for that. The identifier is the server's text and getChildFile follows ".." parts and
// absolute paths, so the check has to come before the path is built.
juce::File jobFolderFor (const juce::String& conversionId)
{
    if (! isPlainConversionId (conversionId))
        return {};

    const auto base = privateTempFolder();

    if (base == juce::File())
        return {};

    return base.getChildFile (conversionId);
}

// Joins title, app slug and ending, shortening only the title so that the tail always survives
// whole. The budget counts UTF-8 bytes, not characters: a tail of 9 bytes leaves 239 - 9 = 230 for
// the title.
juce::String jobMidiFileName (const juce::String& title, const juce::String& appName, const juce::String& ending)
{
    // A name takes 255 bytes. A whole write goes through a hidden sibling named with 14 more (".",
    // "_temp" and eight hex digits), and two spare for the number added when that name is taken.
    constexpr int maxNameBytes = 255 - 16;
    const auto tail = "-" + slugForApp (appName) + ending;
    const auto budget = maxNameBytes - (int) tail.getNumBytesAsUTF8();

    const auto legal = juce::File::createLegalFileName (title);
    auto kept = legal.getCharPointer();
    int bytes = 0;

    // Steps by whole code points, so the cut never falls inside a character. kept moves on only
    // once a character has fitted: with 2 bytes left, a 3-byte "€" is dropped together with
    // everything after it.
    for (auto p = legal.getCharPointer(); ! p.isEmpty();)
    {
        bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (p.getAndAdvance());

        if (bytes > budget)
            break;

        kept = p;
    }

    return juce::String (legal.getCharPointer(), kept) + tail;
}

// An empty folder passes through as an empty File. requestMidi and downloadAnswered both call this
// with the same job fields, and so arrive at the same path without storing it in between.
juce::File jobMidiFile (const juce::String& conversionId, const juce::String& title, const juce::String& appName, const juce::String& ending)
{
    const auto folder = jobFolderFor (conversionId);
    return folder == juce::File() ? juce::File() : folder.getChildFile (jobMidiFileName (title, appName, ending));
}

// The chain stops at the first step that fails, so nothing is written when the folder cannot be
// made. A folder that exists already counts as made.
bool writeJobFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    return file != juce::File()
           && file.getParentDirectory().createDirectory().wasOk()
           && writeFileSafely (file, bytes);
}

//==============================================================================
TranscriptionSession::TranscriptionSession (IApiClient* client)
    : TranscriptionSession (client, Timing {})
{
}

TranscriptionSession::TranscriptionSession (IApiClient* client, Timing timing)
    : api (client)
    , retryDelayMs (timing.retryDelayMs)
    , timeoutMs (timing.timeoutMs)
    , pollIntervalMs (timing.pollIntervalMs)
    , clock (std::move (timing.clock))
{
    jassert (api != nullptr);
}

// Clearing the master reference turns the weak pointers in pending callbacks null, so a late
// answer or a delayed retry finds no session to touch.
TranscriptionSession::~TranscriptionSession()
{
    stopTimer();
    masterReference.clear();
}

const char* TranscriptionSession::stateName (State s)
{
    switch (s)
    {
        case idle: return "idle";
        case uploading: return "uploading";
        case processing: return "processing";
        case downloading: return "downloading";
        case done: return "done";
        case failed: return "failed";
        default: break;
    }

    return "?";
}

// True once now is at or past deadline, provided the two lie less than 2^31 ms (about 24.8 days)
// apart. With now 0x10 and deadline 0xFFFFFFF0 the difference is 0x20, so it is reached; with the
// two swapped it is 0xFFFFFFE0, so it is still ahead.
bool TranscriptionSession::hasReached (juce::uint32 now, juce::uint32 deadline)
{
    // Modular distance: a deadline just past the wrap is still ahead of a counter just before it.
    return now - deadline < 0x80000000u;
}

// cancel() leaves the path of an earlier result in its field; the test for done is what hides it.
juce::String TranscriptionSession::getResultMidiPath() const
{
    return state == done ? resultMidiPath : juce::String();
}

bool TranscriptionSession::isBusy() const
{
    return state == uploading || state == processing || state == downloading;
}

// Takes the clock given in Timing if there is one. The count is 32 bits of milliseconds and wraps
// after about 49.7 days, so compare its values through hasReached, never with a plain "<".
juce::uint32 TranscriptionSession::now() const
{
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounter();
}

// The listener is called last, from inside this call, so it already sees the new state and text,
// and the timer is stopped if the job has ended.
void TranscriptionSession::setState (State s, const juce::String& message)
{
    // The message may carry the server's own words, so it is sanitised before it reaches the log.
    logLine ("session: " + juce::String (stateName (s))
             + (conversionId.isNotEmpty() ? " (conv " + conversionId + ")" : juce::String())
             + text (u8" — ") + sanitiseForLog (message));

    state = s;
    statusText = message;

    if (s == done || s == failed)
        stopTimer();

    if (onStateChanged != nullptr)
        onStateChanged (s, message);
}

// Wraps a handler so that it runs only if the session is alive, no other job or retry has begun
// since the request was made, and the state is still the expected one. For example, a trigger
// answer that arrives after a poll has begun the download finds downloading instead of processing,
// and is ignored.
template <typename Result>
std::function<void (Result)> TranscriptionSession::guarded (State expected, void (TranscriptionSession::*handler) (const Result&))
{
    return [weak = juce::WeakReference<TranscriptionSession> (this), askedIn = generation, expected, handler] (Result result)
    {
        auto* session = weak.get();

        if (session == nullptr || session->generation != askedIn || session->state != expected)
            return;

        (session->*handler) (result);
    };
}

//==============================================================================
void TranscriptionSession::start (const juce::File& audio, const juce::String& jobTitle, const ConversionOptions& jobOptions)
{
    // A start during a running job is ignored, and the caller is not told; a job has to be
    // cancelled before another can replace it.
    if (isBusy())
        return;

    audioFile = audio;
    // An empty address marks a file job: beginTrigger, triggerAnswered and retryStatusAnswered
    // tell the two kinds apart by it.
    youtubeUrl.clear();
    title = jobTitle;
    options = jobOptions;
    beginFileJob();
}

void TranscriptionSession::startFromYouTube (const juce::String& url, const juce::String& jobTitle, const ConversionOptions& jobOptions, double durationSeconds)
{
    if (isBusy())
        return;

    audioFile = juce::File();
    youtubeUrl = url;
    title = jobTitle;
    options = jobOptions;
    options.youtubeUrl = url;
    knownDurationSeconds = juce::jmax (0.0, durationSeconds);
    beginYoutubeJob();
}

// Clears what the previous job left and raises the generation, which makes its pending answers
// stale. Title, options and the audio source are kept on purpose, because retryStatusAnswered
// starts over from them.
void TranscriptionSession::resetJob()
{
    stopTimer();
    attempts = 0;
    transientRetried = false;
    downloadStarted = false;
    sessionExpired = false;
    downloadFailed = false;
    pollInFlight = false;
    // The previous job's identifier would otherwise name this job in the log until the create answer.
    resultMidiPath.clear();
    conversionId.clear();
    ++generation;
}

// Takes everything from fields, since it also runs when a retry finds the conversion gone and
// there are no arguments to pass.
void TranscriptionSession::beginFileJob()
{
    resetJob();
    logLine ("session: start " + slugForApp (options.appName) + " / " + modeName (options.mode) + " (full)");

    if (failsForTempFolder())
        return;

    setState (uploading, text (u8"Starting transcription…"));

    api->createConversion (title, options, guarded (uploading, &TranscriptionSession::fileCreateAnswered));
}

void TranscriptionSession::beginYoutubeJob()
{
    logLine ("youtube: known duration " + juce::String (knownDurationSeconds, 1) + " s");
    resetJob();

    if (failsForTempFolder())
        return;

    setState (uploading, text (u8"Preparing…"));

    api->createConversion (title, options, guarded (uploading, &TranscriptionSession::youtubeCreateAnswered));
}

// True means the job is already in the failed state and the caller must send nothing.
bool TranscriptionSession::failsForTempFolder()
{
    // The result is written there: a folder that cannot take it is found before anything is sent.
    const auto problem = privateTempFolderProblem();

    if (problem.isEmpty())
        return false;

    setState (failed, problem);
    return true;
}

// On false the failed state has been set, so the caller only has to return. On true conversionId
// is a plain name, fit for a folder.
bool TranscriptionSession::acceptCreated (const CreateResult& result)
{
    if (! result.ok)
    {
        // Set ahead of setState, so that it is in place when the listener runs.
        if (result.sessionExpired)
            sessionExpired = true;

        setState (failed, result.error);
        return false;
    }

    // The identifier names the job folder; one that is not a plain name never gets that far.
    if (! isPlainConversionId (result.conversionId))
    {
        conversionId.clear();
        setState (failed, invalidConversionIdText());
        return false;
    }

    conversionId = result.conversionId;
    return true;
}

void TranscriptionSession::fileCreateAnswered (const CreateResult& result)
{
    if (! acceptCreated (result))
        return;

    // Only the text changes; the state stays uploading, which is what the guard on the upload's
    // answer expects.
    setState (uploading, text (u8"Uploading audio…"));
    api->uploadAudio (conversionId, audioFile, guarded (uploading, &TranscriptionSession::uploadAnswered));
}

void TranscriptionSession::youtubeCreateAnswered (const CreateResult& result)
{
    if (acceptCreated (result))
        api->convertYoutubeToMp3 (conversionId, youtubeUrl, guarded (uploading, &TranscriptionSession::youtubeFetchAnswered));
}

void TranscriptionSession::uploadAnswered (const UploadResult& result)
{
    if (result.ok)
        beginTrigger();
    else
        setState (failed, result.error);
}

void TranscriptionSession::youtubeFetchAnswered (const YoutubeConvertResult& result)
{
    if (result.ok)
    {
        beginTrigger();
        return;
    }

    if (result.sessionExpired)
        sessionExpired = true;

    setState (failed, result.text.isNotEmpty() ? result.text : text (u8"Couldn’t fetch this video — try again, or use an audio file"));
}

//==============================================================================
void TranscriptionSession::beginTrigger()
{
    // Counts every trigger, the transient retry included. A reupload answer therefore leads to a
    // new upload only on the first trigger; on the second the job fails, even if the first one was
    // merely transient.
    ++attempts;
    setState (processing, youtubeUrl.isNotEmpty() ? text (u8"Fetching from YouTube and transcribing…") : text (u8"Transcribing…"));

    // Every attempt moves the deadline: the limit counts from the latest one.
    deadline = now() + (juce::uint32) timeoutMs;
    // Polling begins before the trigger is answered, because that request may stay open for a long
    // time or be cut off.
    startTimer (pollIntervalMs);

    api->triggerTranscription (conversionId, guarded (processing, &TranscriptionSession::triggerAnswered));
}

void TranscriptionSession::triggerAnswered (const TriggerResult& result)
{
    switch (result.outcome)
    {
        case TriggerOutcome::ok:
            // An ok is not yet proof of a result. This status request looks for one at once, and
            // if there is none the timer simply goes on polling.
            api->fetchStatus (conversionId, guarded (processing, &TranscriptionSession::triggerStatusAnswered));
            break;

        case TriggerOutcome::reupload:
            // A YouTube job has no file of its own to send again.
            if (youtubeUrl.isNotEmpty())
                setState (failed, text (u8"The server never got the video’s audio — please try again"));
            else if (attempts >= 2)
                setState (failed, text (u8"The server never saw your upload — please try again"));
            else
            {
                // The timer keeps ticking during the second upload, but pollNow does nothing
                // outside processing. The state must change before the request, as uploadAnswered
                // is accepted only while uploading.
                setState (uploading, text (u8"Uploading audio…"));
                api->uploadAudio (conversionId, audioFile, guarded (uploading, &TranscriptionSession::uploadAnswered));
            }
            break;

        case TriggerOutcome::transient:
            // One retry for the whole job: only resetJob clears the flag, so a second transient
            // answer is final.
            if (transientRetried)
            {
                setState (failed, result.message);
                break;
            }

            transientRetried = true;
            logLine ("session: trigger retry after transient (status " + juce::String (result.status) + ")");
            // The delayed call cannot be taken back, so it checks for itself that the job is the
            // same and still processing. Polls go on during the wait and may have begun the
            // download by then.
            juce::Timer::callAfterDelay (retryDelayMs, [weak = juce::WeakReference<TranscriptionSession> (this), askedIn = generation]
                                         {
                                             auto* session = weak.get();

                                             if (session != nullptr && session->generation == askedIn && session->state == processing)
                                                 session->beginTrigger();
                                         });
            break;

        case TriggerOutcome::fatal:
            setState (failed, result.message);
            break;

        case TriggerOutcome::network:
        default:
            // The long-poll was cut: the status poll finishes the job.
            break;
    }
}

void TranscriptionSession::triggerStatusAnswered (const StatusResult& result)
{
    // Only a finished result counts here; anything else is left to the timer's polls.
    if (result.ok && result.keyObject.isNotEmpty())
        beginDownload();
}

void TranscriptionSession::timerCallback()
{
    pollNow();
}

void TranscriptionSession::pollNow()
{
    // The deadline is judged only past this point, so it never ends an upload or a download.
    if (state != processing)
        return;

    if (hasReached (now(), deadline))
    {
        setState (failed, "Timed out waiting for the transcription (15 min)");
        return;
    }

    // A poll that has had more than its request's time-out without an answer was cut off by
    // someone else's cancelAll, which never calls back; only then may another one go out.
    if (pollInFlight && ! hasReached (now(), pollSentAt + (juce::uint32) pollAnswerDueMs))
        return;

    // Were pollAnswerDueMs 30000, a poll sent at 1000 would hold back the ticks before 31000
    // unless its answer came first; the tick at or after 31000 would send another.
    pollInFlight = true;
    pollSentAt = now();
    // Not wrapped by guarded(), because the flag must be cleared even when the state has left
    // processing, as during a second upload; otherwise later polls would wait until this one was
    // overdue. An answer from an older generation leaves the flag alone, since it may now belong
    // to a newer poll.
    api->fetchStatus (conversionId, [weak = juce::WeakReference<TranscriptionSession> (this), askedIn = generation] (StatusResult result)
                      {
                          auto* session = weak.get();

                          if (session == nullptr || session->generation != askedIn)
                              return;

                          session->pollInFlight = false;

                          if (session->state == processing)
                              session->pollAnswered (result);
                      });
}

void TranscriptionSession::pollAnswered (const StatusResult& result)
{
    if (result.sessionExpired)
    {
        sessionExpired = true;
        setState (failed, result.message);
        return;
    }

    if (result.ok && result.status == "failed")
    {
        // The trigger request may still be open, and this ends it along with the client's other
        // requests. It comes before setState so that requests the listener makes in response are
        // not caught by it.
        api->cancelAll();
        setState (failed, "Transcription failed on the server");
        return;
    }

    // Without a key object the conversion is still under way, or the request failed; either way
    // the next tick asks again until the deadline.
    if (result.ok && result.keyObject.isNotEmpty())
        beginDownload();
}

//==============================================================================
void TranscriptionSession::beginDownload()
{
    // The trigger's status request and a poll can both report the result; only the first to get
    // here may start a download.
    if (downloadStarted)
        return;

    downloadStarted = true;
    setState (downloading, text (u8"Downloading MIDI…"));
    requestMidi();
}

// Expects the state to be downloading already, as the guard below drops the answer otherwise.
void TranscriptionSession::requestMidi()
{
    const auto file = jobMidiFile (conversionId, title, options.appName);

    if (file == juce::File())
    {
        failDownload (midiNotSavedText());
        return;
    }

    // Streamed into the job folder as it arrives: a MIDI file never sits whole in memory.
    api->downloadMidiToFile (conversionId, options.appName, file, guarded (downloading, &TranscriptionSession::downloadAnswered));
}

void TranscriptionSession::downloadAnswered (const DownloadResult& result)
{
    if (result.sessionExpired)
    {
        // This does not go through failDownload, so downloadFailed stays false and retryDownload
        // will do nothing.
        sessionExpired = true;
        setState (failed, result.error);
        return;
    }

    // Done means the file is on disk: a write that fails ends the job as a failure.
    if (! result.ok)
    {
        // A file that could not be written gets a text about the user's disk; for other failures
        // the client's own error is shown.
        failDownload (result.unwritable ? midiNotSavedText() : result.error);
        return;
    }

    // Stored before the change to done, so that a listener can fetch the path from inside its
    // callback.
    resultMidiPath = jobMidiFile (conversionId, title, options.appName).getFullPathName();
    setState (done, text (u8"MIDI ready — drag it into your DAW"));
}

void TranscriptionSession::failDownload (const juce::String& message)
{
    // The service's work is done and stays there: a retry fetches it instead of starting again.
    downloadFailed = true;
    // The flag is already set here, so a listener may call retryDownload straight from its
    // callback.
    setState (failed, message);
}

// Resumes at the download, without a new create, upload or trigger, and only if the last failure
// came from failDownload. The status is asked first, because the service may have dropped the
// conversion in the meantime.
void TranscriptionSession::retryDownload()
{
    if (state != failed || ! downloadFailed || conversionId.isEmpty())
        return;

    stopTimer();
    downloadFailed = false;
    sessionExpired = false;
    downloadStarted = true;
    // Makes older answers stale as resetJob would, but keeps the conversion identifier, which the
    // retry needs.
    ++generation;

    logLine ("session: download retry");
    setState (downloading, text (u8"Downloading MIDI…"));
    api->fetchStatus (conversionId, guarded (downloading, &TranscriptionSession::retryStatusAnswered));
}

void TranscriptionSession::retryStatusAnswered (const StatusResult& result)
{
    if (result.sessionExpired)
    {
        sessionExpired = true;
        setState (failed, result.message);
        return;
    }

    if (result.notFound)
    {
        // Only a conversion the service no longer has is sent again, from what the job started with.
        logLine ("session: conversion gone, starting over");

        // Both begin functions call resetJob, so the old identifier is forgotten and the service
        // is asked to create a new conversion with the same title and options.
        if (youtubeUrl.isNotEmpty())
            beginYoutubeJob();
        else if (audioFile.existsAsFile())
            beginFileJob();
        else
            setState (failed, text (u8"The server no longer has this transcription — please load the audio again"));

        return;
    }

    if (result.ok && result.status == "failed")
    {
        // A conversion that failed on the server has nothing to download, so downloadFailed stays
        // false and a further retry is not accepted.
        setState (failed, "Transcription failed on the server");
        return;
    }

    // Anything else is for the download to answer: it fails with its own text if it must.
    requestMidi();
}

//==============================================================================
juce::File TranscriptionSession::quantizedMidiFile() const
{
    // A title with no legal characters would leave a name that starts with the dash of the tail.
    // With the slug "live" the fallback gives "transcription-live-quantized.mid"; the longer
    // ending keeps it apart from the plain MIDI file in the same folder.
    const auto named = juce::File::createLegalFileName (title).isNotEmpty() ? title : juce::String ("transcription");
    return jobMidiFile (conversionId, named, options.appName, "-quantized.mid");
}

// An empty file does not count as cached. Without a usable identifier the File is empty, does not
// exist, and so gives an empty path.
juce::String TranscriptionSession::getCachedQuantizedMidiPath() const
{
    const auto file = quantizedMidiFile();
    return file.existsAsFile() && file.getSize() > 0 ? file.getFullPathName() : juce::String();
}

// The callback runs at most once. It may run before this function returns, when the file is cached
// or cannot be placed, or later with the download's answer; if cancelAll drops the request it does
// not run at all.
void TranscriptionSession::fetchQuantizedMidi (std::function<void (bool, juce::File)> callback)
{
    const auto report = [callback] (bool ok, const juce::File& file)
    {
        if (callback != nullptr)
            callback (ok, file);
    };

    const auto target = quantizedMidiFile();

    if (target.existsAsFile() && target.getSize() > 0)
    {
        report (true, target);
        return;
    }

    // No identifier, or none that can name a folder we trust: nothing to fetch into.
    if (target == juce::File())
    {
        report (false, {});
        return;
    }

    // The state is not checked, only the generation, so this works beside any phase of the same
    // job without changing its state or text.
    api->downloadArtifactToFile (conversionId, "midi", target, [weak = juce::WeakReference<TranscriptionSession> (this), askedIn = generation, target, report] (DownloadResult result)
                                 {
                                     auto* session = weak.get();

                                     // The job moved on while the file arrived: it is not kept for the next one to find.
                                     if (session == nullptr || session->generation != askedIn)
                                     {
                                         if (result.ok)
                                             target.deleteFile();

                                         report (false, {});
                                         return;
                                     }

                                     report (result.ok, result.ok ? target : juce::File());
                                 });
}

//==============================================================================
void TranscriptionSession::cancel()
{
    // Raised first, so that answers already on their way to the message thread are stale whatever
    // the steps below do.
    ++generation;
    stopTimer();
    // A poll dropped by cancelAll never calls back, so nothing else would clear this flag.
    pollInFlight = false;
    setState (idle, "Canceled");
    api->cancelAll();
}

} // namespace qx

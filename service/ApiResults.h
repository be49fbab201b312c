#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

// The plain records that the service client hands to its callbacks, by value, on the message
// thread. Each owns its texts and bytes.

/** "No internet connection — check your network and try again": every result that carries a
    user text uses it for a request that got no answer. The editor recognises a network failure
    by its first words, so it is never reworded. */
juce::String offlineText();

/** "Session expired — please sign in again": the job requests' text for an answer 401. */
juce::String sessionExpiredText();

/** A bearer token that may ride in a request header: non-empty and free of line breaks and
    other control characters, which would end the header and add others of the sender's choice. */
bool isSendableToken (const juce::String& token);

//==============================================================================
struct LoginResult
{
    bool ok = false;
    juce::String token;
    juce::String code;
    juce::String message;
};

struct DesktopAuthStart
{
    bool ok = false;
    juce::String requestId;
    juce::String message;
};

struct DesktopAuthPoll
{
    enum Outcome : int
    {
        pending = 0,
        approved = 1,
        expired = 2
    };

    int outcome = pending;
    juce::String token;
    juce::String message;
};

//==============================================================================
struct CreateResult
{
    bool ok = false;
    juce::String conversionId;
    juce::String error;
    bool sessionExpired = false;
};

struct UploadResult
{
    bool ok = false;
    juce::String key;
    juce::String error;
};

enum class TriggerOutcome : int
{
    ok = 0,
    reupload = 1,
    transient = 2,
    fatal = 3,
    network = 4
};

struct TriggerResult
{
    TriggerOutcome outcome = TriggerOutcome::network;
    juce::String message;
    juce::int32 status = 0;
};

struct StatusResult
{
    bool ok = false;
    juce::String status;
    juce::String keyObject;
    juce::String message;
    bool sessionExpired = false;
    bool notFound = false; // answered 404: the service has no such conversion (any more)
};

struct DownloadResult
{
    bool ok = false;
    juce::MemoryBlock data;
    juce::String error;
    bool sessionExpired = false;
    bool missing = false; // the service has no such artifact (its address was answered 404)
    bool unwritable = false; // of a download into a file: the file could not be written
};

struct GenerateResult
{
    bool ok = false;
    juce::int32 status = 0;
    bool sessionExpired = false;
    juce::String error;
};

/** Whether a generation that did not succeed may still do so when asked again: no answer (the
    service may still be rendering), or an answer that says it is busy or not ready. Any other
    refusal, a server fault (500) among them, fails for good. */
bool generationMayFinishLater (const GenerateResult& result);

//==============================================================================
struct YoutubeInfoResult
{
    bool ok = false;
    bool found = false;
    bool sessionExpired = false;
    juce::int32 status = 0;
    juce::String title;
    juce::int32 duration = 0;
    juce::String error;
};

struct YoutubeConvertResult
{
    bool ok = false;
    bool sessionExpired = false;
    juce::int32 status = 0;
    juce::String jobId;
    juce::String text;
};

//==============================================================================
/** The version check's answer; all texts stay empty when it failed, so the check fails open. */
struct AppVersionResult
{
    bool ok = false;
    juce::String minSupported;
    juce::String latest;
    juce::String downloadUrl;
};

/** One past transcription of the signed-in account. historyMode counts 0 solo,
    1 arrangement, 2 extraction, which is not the numbering of qx::Mode. */
struct ConversionHistoryItem
{
    juce::String id;
    juce::String title;
    juce::String appName;
    bool hasKeyObject = false;
    int historyMode = 0;
    juce::int64 createdAt = 0;
};

/** The title of a history row: "piano - Arrangement". */
juce::String historyTitle (const ConversionHistoryItem& item);

} // namespace qx

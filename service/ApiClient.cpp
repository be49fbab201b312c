/*
 * Runs every request of the conversion service as a job on one of two thread pools and hands each
 * outcome to a callback on the message thread. A job builds its request, sends it through
 * performRequest(), reads the JSON answer into a result struct and passes that to deliver(), which
 * drops it if the client is gone or its group cancelled. The pool threads share the token and user
 * id under tokenLock and the list of running exchanges under streamLock. Cancelling sets a flag
 * before it walks that list, and a request joins the list before it reads the flag, so neither can
 * miss the other. A cancelled job ends without calling back.
 */
#include "service/ApiClient.h"

#include "ui/VersionComparison.h"
#include "ui/YoutubeLinkParser.h"

#include "core/Json.h"
#include "core/Log.h"
#include "core/RegularFile.h"
#include "core/Utf8Text.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qx
{

namespace
{
// The limit of the short requests; the transfers, the long-poll and a few others pass their own.
// Each of them still goes through limitTimeout().
constexpr int defaultTimeoutMs = 15000;

// juce::String takes a plain char pointer as ASCII, so literals holding arrows or accents have to
// come through here to keep their characters.
juce::String fromUtf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String arrow()
{
    return fromUtf8 (u8" → ");
}

/** An answer body as text: UTF-16 when it starts with that byte-order mark (as JUCE reads text),
    otherwise UTF-8 with broken sequences replaced, so no later string operation can read past it. */
juce::String answerText (const juce::MemoryBlock& bytes)
{
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();

    // The size test comes first, so an empty block, whose data pointer may be null, is never read.
    // The bytes FF FE 41 00 and FE FF 00 41 both give "A".
    if (size >= 2 && ((b[0] == 0xff && b[1] == 0xfe) || (b[0] == 0xfe && b[1] == 0xff)))
        return juce::String::createStringFromData (b, (int) size);

    // The mark is skipped so that it does not end up as the first character of the text handed to
    // the JSON parser: EF BB BF 7B 7D is read from offset 3 with length 2 and gives "{}".
    const size_t byteOrderMark = (size >= 3 && b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf) ? 3 : 0;
    return textFromUtf8 (b + byteOrderMark, size - byteOrderMark);
}

juce::var parseAnswer (const juce::String& body)
{
    return parseJson (body);
}

// Answers are read with the shared JSON readers, which the fuzz targets drive too.
juce::var member (const juce::var& object, const char* name)
{
    return jsonMember (object, name);
}

juce::String textOf (const juce::var& object, const char* name)
{
    return jsonText (object, name);
}

// Of the answer's body only its short error code reaches the log, through errorCodeSuffix(); the
// body itself is never written there.
void logApiFailure (const juce::String& what, const juce::String& body)
{
    logLine ("api: " + what + ApiClient::errorCodeSuffix (body));
}

// Status 0 stands for a request without a usable answer, so a text built around the status number
// would tell the user nothing; the offline text replaces it.
juce::String serverMessageOrOffline (int status, const juce::String& text)
{
    return status != 0 ? text : offlineText();
}

/** A value from data put into a URL: letters, digits and , $ _ - . * ! ' ( ) stay, every other
    UTF-8 byte becomes %XX. */
juce::String escapeForUrl (const juce::String& value)
{
    // The false flag picks the character set for paths rather than parameters, and the true one
    // adds the round brackets to it. Separators are escaped, so a value cannot start a new segment
    // or parameter: "a/b&c" becomes "a%2Fb%26c".
    return juce::URL::addEscapeChars (value, false, true);
}

/** A value from data put into a request path as one segment. Beyond the URL escaping, a segment
    made only of dots is escaped too, since "." and ".." would move the request to another path. */
juce::String escapePathSegment (const juce::String& value)
{
    const auto escaped = escapeForUrl (value);

    // The comparison is with exactly these two segments, as no others have a meaning in a path:
    // ".." becomes "%2E%2E", while "..." and "a.b" stay as they are. It runs after the escaping,
    // since escaping the result again would turn its % into %25.
    if (escaped == "." || escaped == "..")
        return escaped.replace (".", "%2E");

    return escaped;
}

juce::String conversionPath (const juce::String& conversionId)
{
    return "/api/conversion/" + escapePathSegment (conversionId);
}

/** The group of the job that this pool thread runs; none outside a job or for an ungrouped one. */
thread_local RequestGroup runningGroup;

// A null group counts as not cancelled, so an ungrouped job is stopped only by cancelAll().
bool isCancelledGroup (const RequestGroup& group)
{
    return group != nullptr && group->load();
}

// Posts the callback to the message thread and returns at once. The group is copied from
// runningGroup here, on the posting thread, because that variable is thread-local and would read
// as the message thread's own one inside the posted call.
template <typename Result>
void deliver (std::weak_ptr<int> alive, std::function<void (Result)> callback, Result result)
{
    // A group cancelled after its result was posted still hears nothing.
    juce::MessageManager::callAsync ([alive = std::move (alive), group = runningGroup, callback = std::move (callback), result = std::move (result)]() mutable
                                     {
                                         // lock() makes only a temporary pointer, so this tests
                                         // whether the client lives and does not keep it alive.
                                         // The test holds for the length of the callback only if
                                         // the client is destroyed on the message thread too.
                                         if (alive.lock() != nullptr && ! isCancelledGroup (group) && callback != nullptr)
                                             callback (std::move (result));
                                     });
}

/** A job of a pool, run as part of its group: not at all once the group is cancelled. */
std::function<void()> inGroup (RequestGroup group, std::function<void()> job)
{
    // An ungrouped job is returned unwrapped and so never touches runningGroup. It relies on the
    // thread's variable being null already, which the reset after each grouped job provides.
    if (group == nullptr)
        return job;

    return [group = std::move (group), job = std::move (job)]
    {
        // Tested when the job starts rather than when it is queued: cancelGroup() leaves waiting
        // jobs in the pool, and this is where they end.
        if (isCancelledGroup (group))
            return;

        runningGroup = group;
        job();
        // Pool threads are reused. Without this reset the next ungrouped job on this thread would
        // count as part of this group and fall silent once the group is cancelled.
        runningGroup = nullptr;
    };
}

// Writes a request body. The var takes its own reference to the object, so the object lives at
// least until the text is made.
juce::String jsonText (juce::DynamicObject::Ptr object)
{
    return juce::JSON::toString (juce::var (object.get()));
}

// The artifacts for which a 404 is read as "not produced yet", so that fetchArtifact() asks again
// for a while; for others a 404 is final at once.
bool isWaitedArtifact (const juce::String& artifact)
{
    return artifact == "separatedMidi" || artifact == "midi" || artifact == "musicxml" || artifact == "midiNonQuantified";
}

// Chooses the size limit of a download and whether isReadableMidi() checks it. "musicxml" is
// waited for but is not in this list, so it is only checked for being complete and longer than
// four bytes.
bool isMidiArtifact (const juce::String& artifact)
{
    return artifact == "midi" || artifact == "midiNonQuantified" || artifact == "separatedMidi";
}

/** A standard MIDI file whose every chunk is whole: a server announcing less than the file gives
    one that begins right and ends early. The rule of JUCE's reader (its header, then as many
    chunks as the header counts tracks, filling the file exactly), walked without reading the file
    into memory or its events into a sequence. */
bool isReadableMidi (juce::InputStream& in)
{
    // The bytes not yet accounted for. A 26-byte file with one 4-byte track goes from 26 to 12
    // after the 14 header bytes, to 4 after the track's own 8, and to 0 at its end. Cut to 25
    // bytes, it has 3 left where the track announces 4, and is refused.
    auto left = in.getTotalLength() - in.getPosition();

    // Called before each read, never after: the stream's integer readers return 0 at the end of
    // the data, which could not be told from a real zero.
    const auto take = [&] (int bytes)
    {
        left -= bytes;
        return left >= 0;
    };

    char magic[4] {};

    if (! take (4) || in.read (magic, 4) != 4 || std::memcmp (magic, "MThd", 4) != 0)
        return false;

    // The cast to unsigned matters: a length with its top bit set would read as negative and pass
    // the comparison. The length is only bounded here and not used to step; the walk goes on with
    // the six bytes that follow it.
    if (! take (4) || (juce::int64) (juce::uint32) in.readIntBigEndian() > left)
        return false;

    if (! take (2))
        return false;

    const auto type = (juce::uint16) in.readShortBigEndian();

    // The format knows the types 0, 1 and 2.
    if (type > 2 || ! take (2))
        return false;

    const auto tracks = (juce::uint16) in.readShortBigEndian();

    // A file of type 0 holds exactly one track, so another count means that the header is not to
    // be believed.
    if ((type == 0 && tracks != 1) || ! take (2))
        return false;

    in.readShortBigEndian(); // the time format

    for (int track = 0; track < tracks; ++track)
    {
        if (! take (8))
            return false;

        // The type is not compared with anything, so a chunk of an unknown kind counts as one of
        // the announced chunks. The read is still needed to bring the stream to the size field.
        in.readIntBigEndian(); // the chunk's type
        const auto size = (juce::int64) (juce::uint32) in.readIntBigEndian();

        // The size is compared with what is left before the jump, because the jump may not fail by
        // itself: a memory stream stops at its end and reports success.
        if (size > left || ! in.setPosition (in.getPosition() + size))
            return false;

        left -= size;
    }

    // Bytes after the last counted chunk refuse the file just as missing ones do. With no tracks
    // counted, which only types 1 and 2 allow, the header alone has to fill the file.
    return left == 0;
}

bool isReadableMidi (const juce::MemoryBlock& bytes)
{
    // The stream reads the block in place instead of copying it, which is fine as the block
    // outlives this call.
    juce::MemoryInputStream in (bytes, false);
    return isReadableMidi (in);
}

/** Where a download into a file goes while it arrives: a hidden temporary sibling of the file,
    in its folder, made when missing. Unless the sibling took the file's place, both are removed
    again, so a failed download leaves nothing behind and the old file as it was. */
class DownloadFile
{
public:
    explicit DownloadFile (const juce::File& file) : target (file), folder (file.getParentDirectory())
    {
        // Leaving early keeps "out" null, which is how each failure here shows: the caller asks
        // isOpen() before it fetches anything. An empty path or an existing folder cannot be
        // replaced by a file.
        if (target == juce::File() || target.isDirectory())
            return;

        // Only a folder this download made is removed with it, never one that was in the way.
        const auto hadFolder = folder.exists();

        // Succeeds as well when the folder is already there, which is why its existence was noted
        // before the call.
        if (! folder.createDirectory().wasOk())
            return;

        madeFolder = ! hadFolder;
        // A sibling lies in the target's own folder, so commit() can move it into place without
        // copying it across volumes.
        temporary = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
        out = std::make_unique<juce::FileOutputStream> (temporary->getFile());

        // A juce::FileOutputStream starts at the end of a file that already exists, so the file is
        // cut to nothing first; otherwise old bytes could stand before the new ones. If that fails
        // the stream is dropped, and isOpen() returns false.
        if (! out->openedOk() || ! out->truncate().wasOk())
            out.reset();
    }

    ~DownloadFile()
    {
        // The order counts: the stream is closed before its file is deleted, since Windows does
        // not delete a file that is open, and the file has to be gone before the folder can be
        // empty.
        out.reset();
        temporary.reset(); // removes the sibling unless it was moved into place

        if (madeFolder && ! committed)
            folder.deleteFile(); // only while empty: another download may have arrived meanwhile
    }

    bool isOpen() const { return out != nullptr; }
    bool hasFailed() const { return failed; }

    bool write (const void* data, size_t size)
    {
        // A failure sticks: after the first one nothing more is written, so a later write that
        // would succeed cannot leave a file with a hole in it. The false result goes back through
        // the sink to the transfer.
        failed = failed || out == nullptr || ! out->write (data, size);
        return ! failed;
    }

    /** Ends the writing; true when every one of these bytes is on the disk. A write cut short by
        a size limit reports no error, so the file's length is checked too. */
    bool finish (juce::int64 expectedSize)
    {
        // The stream is closed below, so this works once; a second call returns false, as does a
        // call on a file that never opened.
        if (out == nullptr)
            return false;

        // The stream buffers, so a full disk may show only when the rest is flushed; the status is
        // therefore read after the flush. The stream is then closed before the length is taken
        // from the file.
        out->flush();
        failed = failed || out->getStatus().failed();
        out.reset();
        failed = failed || temporary->getFile().getSize() != expectedSize;
        return ! failed;
    }

    // Reads the sibling back for a check of its content, after finish() and before commit(). It
    // gives null if there is no sibling or it cannot be opened, so the caller has to test the
    // result.
    std::unique_ptr<juce::InputStream> openWritten() const
    {
        return temporary != nullptr ? temporary->getFile().createInputStream() : nullptr;
    }

    bool commit()
    {
        // Moves the sibling over the target only when the stream has been closed by finish() and
        // nothing has failed. Up to this call the old file is untouched, so checks of the content
        // belong before it.
        committed = temporary != nullptr && out == nullptr && ! failed && temporary->getFile().replaceFileIn (target);
        failed = ! committed;
        return committed;
    }

private:
    const juce::File target, folder;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::FileOutputStream> out;
    // "failed" is set by write(), finish() or commit() and not cleared before a successful commit;
    // "madeFolder" and "committed" tell the destructor whether the folder is to go.
    bool madeFolder = false, failed = false, committed = false;

    JUCE_DECLARE_NON_COPYABLE (DownloadFile)
};

/** A number of seconds from a number or a numeric text, truncated toward zero and kept in range. */
juce::int32 wholeSeconds (const juce::var& value)
{
    return jsonWholeSeconds (value);
}

// For the log only: status 0 means that no usable answer came, so it is written as a word rather
// than as a number.
juce::String statusText (int status)
{
    return status == 0 ? juce::String ("network-error") : juce::String (status);
}
} // namespace

//==============================================================================
ApiClient::ActiveRequestGuard::ActiveRequestGuard (ApiClient& o, HttpExchange& e)
    : owner (o), exchange (e)
{
    // Held around perform(), so that the exchange can be cancelled from another thread for just
    // that time. The group is stored with it for cancelGroup() to find.
    const juce::ScopedLock sl (owner.streamLock);
    owner.activeStreams.emplace (&exchange, runningGroup);

    // A cancel sets its flag before it takes this lock. If it walks the list first, the flag is
    // seen here; if this registration comes first, the walk finds the exchange. In the first case
    // the exchange is cancelled before perform() is reached.
    if (owner.cancelling.load() || isCancelledGroup (runningGroup))
        exchange.cancel();
}

ApiClient::ActiveRequestGuard::~ActiveRequestGuard()
{
    // Taking the lock waits for a cancel that is walking the list. The exchange must be declared
    // before its guard, so that it leaves the list before it is destroyed.
    const juce::ScopedLock sl (owner.streamLock);
    owner.activeStreams.erase (&exchange);
}

//==============================================================================
ApiClient::ApiClient (const juce::String& url)
    : ApiClient (url, Timing {})
{
}

ApiClient::ApiClient (const juce::String& url, Timing t)
    : ApiClient (url, t, HttpTransport::platform)
{
}

// Each pool has two threads. Long transfers have their own, so two uploads or long-polls at once
// cannot hold up status polling or sign-in. Of "liveness" only its existence counts: jobs hold
// weak pointers to it, and its number is never read.
ApiClient::ApiClient (const juce::String& url, Timing t, HttpTransport http)
    : baseUrl (url)
    , timing (t)
    , transport (http)
    , liveness (std::make_shared<int> (0))
    , requestPool (std::make_unique<juce::ThreadPool> (2))
    , transferPool (std::make_unique<juce::ThreadPool> (2))
{
}

ApiClient::~ApiClient()
{
    // Results already posted, or posted later by a job that outlives the wait, find no client.
    liveness.reset();
    // Breaks off the running exchanges first, so that ending the pools below does not have to wait
    // for a server.
    cancelAll();
    // Jobs use the client through a bare "this", so both pools are ended here, while the locks,
    // the token and the list of exchanges still exist.
    transferPool.reset();
    requestPool.reset();
}

void ApiClient::setToken (const juce::String& newToken)
{
    const juce::ScopedLock sl (tokenLock);

    // A token that could end its header line is never sent: the client stays signed out.
    token = isSendableToken (newToken) ? newToken : juce::String();

    // Signed out means neither token nor user id, so requests made afterwards do not carry the
    // former user's id.
    if (token.isEmpty())
    {
        userId.clear();
        return;
    }

    const auto fromToken = userIdFromJwt (newToken);

    // A token from which no id can be read keeps the id already known, such as the one login()
    // took from its answer. Overwriting it with an empty text would lose that id.
    if (fromToken.isNotEmpty())
        userId = fromToken;
}

juce::String ApiClient::getUserId()
{
    const juce::ScopedLock sl (tokenLock);
    return userId;
}

// Stops everything and blocks meanwhile: each of the two pools is waited for, up to cancelWaitMs
// each. Jobs still queued are dropped and running ones return early; in neither case is their
// callback called.
void ApiClient::cancelAll()
{
    // Raised before the list is walked, so a request that registers just after the walk still
    // finds the flag and cancels itself.
    cancelling = true;

    {
        const juce::ScopedLock sl (streamLock);

        // The lock is held during the calls, so no exchange can leave the list and be destroyed
        // while it is being cancelled.
        for (const auto& [exchange, group] : activeStreams)
            exchange->cancel();
    }

    requestPool->removeAllJobs (true, timing.cancelWaitMs);
    transferPool->removeAllJobs (true, timing.cancelWaitMs);

    // Lowered only after both waits, so that jobs ending meanwhile still read it and stay silent.
    // From here on the client can be used again.
    cancelling = false;
}

// For short requests. The group is read now, on the asking thread, and travels with the job; by
// the time the job runs, askingGroup may already be another one.
void ApiClient::runAsync (std::function<void()> job)
{
    requestPool->addJob (inGroup (askingGroup, std::move (job)));
}

// For jobs that may hold their thread for minutes: uploads, downloads, the transcription long-poll
// and the generation of scores.
void ApiClient::runBlocking (std::function<void()> job)
{
    transferPool->addJob (inGroup (askingGroup, std::move (job)));
}

void ApiClient::askInGroup (const RequestGroup& group, const std::function<void()>& asks)
{
    // "asks" runs to its end inside this call, and the requests it makes join the group. The
    // former group is put back afterwards, so calls can be nested. No lock guards askingGroup
    // here, so requests are to be made from one thread.
    const auto outer = std::exchange (askingGroup, group);
    asks();
    askingGroup = outer;
}

void ApiClient::cancelGroup (const RequestGroup& group)
{
    // Null is the group of every ungrouped request, so without this test the comparison below
    // would match all of them.
    if (group == nullptr)
        return;

    // Set first: a request of the group that registers from now on is cancelled as it does.
    group->store (true);

    const juce::ScopedLock sl (streamLock);

    // Breaks off only the exchanges of this group and does not wait. Jobs of the group that are
    // still queued stay in the pool and end at the test in inGroup().
    for (const auto& [exchange, owner] : activeStreams)
        if (owner == group)
            exchange->cancel();
}

bool ApiClient::isCancelling() const
{
    // The second half looks at the group of the calling thread, so the answer is about the job
    // that asks. Jobs test this after each request and leave without delivering.
    return cancelling.load() || isCancelledGroup (runningGroup);
}

int ApiClient::limitTimeout (int timeoutMs) const
{
    // The cap only ever shortens: with a limit of 500, 15000 becomes 500 and 200 stays 200. A
    // limit of zero or less means no cap.
    return timing.timeoutLimitMs > 0 ? std::min (timeoutMs, timing.timeoutLimitMs) : timeoutMs;
}

bool ApiClient::sleepUnlessCancelled (int milliseconds) const
{
    // At least one millisecond, since a slice of zero would never reduce the remaining time and
    // the loop below would not end.
    const auto slice = std::max (1, timing.sleepSliceMs);

    // Sleeps in slices so that a cancel is noticed within about one slice: 1000 ms in slices of
    // 300 sleeps 300, 300, 300 and 100. The test after the loop covers a cancel during the last
    // slice.
    for (auto remaining = milliseconds; remaining > 0; remaining -= slice)
    {
        if (isCancelling())
            return false;

        juce::Thread::sleep (std::min (slice, remaining));
    }

    return ! isCancelling();
}

//==============================================================================
ApiClient::HttpResponse ApiClient::performRequest (const juce::String& verb,
                                                   const juce::String& path,
                                                   const juce::String& body,
                                                   int timeoutMs,
                                                   bool binary,
                                                   const juce::String& absoluteUrl,
                                                   bool jsonHeaders,
                                                   bool log,
                                                   size_t maxBytes,
                                                   std::function<bool (const void*, size_t)> bodySink)
{
    // The address goes out as built: a signed address must reach its server byte for byte, and
    // the request operations have escaped every value they put into a path already.
    HttpRequest request;
    // Blocks the calling pool thread until the answer is there, the time is up or the exchange is
    // cancelled. Failure is told only through the response: status 0 for no usable answer,
    // otherwise the server's status.
    request.verb = verb;
    // An absolute address replaces base and path altogether; it is used for the signed addresses
    // that the service hands out.
    request.url = absoluteUrl.isNotEmpty() ? absoluteUrl : baseUrl + path;
    request.timeoutMs = limitTimeout (timeoutMs);
    request.maxBodyBytes = maxBytes;
    request.bodySink = std::move (bodySink);

    // An empty text leaves the request without a body. The size counts UTF-8 bytes, not
    // characters: an "é" counts as two.
    if (body.isNotEmpty())
        request.body = juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8());

    // Signed addresses are asked for without these headers, so the user's token is not sent to the
    // storage server behind them.
    if (jsonHeaders)
    {
        request.headers.add ("Content-Type: application/json");

        // Held only while the header is built and released at the end of this block; held during
        // the request, it would make setToken() and getUserId() wait for the network.
        const juce::ScopedLock sl (tokenLock);

        if (token.isNotEmpty())
            request.headers.add ("Authorization: Bearer " + token);
    }

    const auto exchange = makeHttpExchange (std::move (request), transport);
    HttpResponse response;

    {
        // The inner block ends the registration before the exchange, declared outside it, is
        // destroyed.
        const ActiveRequestGuard guard (*this, *exchange);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto answer = exchange->perform();

        response.status = answer.status;
        response.complete = answer.complete;

        if (response.status != 0)
        {
            if (binary)
            {
                // Binary data is passed on even when cut short, together with "complete"; the
                // caller has to test that flag, as fetchArtifact() does.
                response.data = std::move (answer.body);
            }
            else if (answer.complete)
            {
                response.body = answerText (answer.body);
            }
            else
            {
                // Half an answer is no answer: its text could read as a whole JSON document.
                response.status = 0;
            }
        }

        // A request that was broken off on purpose would show here as a network error, so it is
        // not logged.
        if (log && ! isCancelling())
        {
            // The query is left out, as it can hold ids: "/api/user-find-one?id=7" is logged as
            // "/api/user-find-one". A signed address is not shown at all, since whoever has it can
            // use it.
            const auto shownPath = absoluteUrl.isNotEmpty() ? juce::String ("<external>")
                                 : path.isEmpty()           ? juce::String ("/")
                                                            : path.upToFirstOccurrenceOf ("?", false, false);
            const auto elapsed = (juce::int64) (juce::Time::getMillisecondCounterHiRes() - start);

            logLine ("http: " + verb + " " + shownPath + arrow() + statusText (response.status)
                     + " (" + juce::String (elapsed) + "ms)");
        }

        // Even for a request that repeats unlogged: an answer refused is never a quiet one.
        if (! isCancelling())
            logRefusal (answer.refusal, maxBytes);
    }

    return response;
}

// Names the two refusals that would otherwise look like an ordinary network failure in the log;
// other values write nothing.
void ApiClient::logRefusal (HttpAnswer::Refusal refusal, size_t maxBytes) const
{
    if (refusal == HttpAnswer::Refusal::tooLarge)
        logLine ("http: answer refused (larger than " + juce::String ((juce::int64) maxBytes) + " bytes)");
    else if (refusal == HttpAnswer::Refusal::redirect)
        logLine ("http: redirect to another server refused");
}

//==============================================================================
juce::String ApiClient::extractErrorCode (const juce::String& body)
{
    // Looks for "code" and then for "error": {"error":"RATE_LIMIT"} gives "RATE_LIMIT". A body
    // that is not JSON, such as a proxy's HTML page, gives an empty text.
    const auto answer = parseAnswer (body);
    auto code = textOf (answer, "code");

    if (code.isEmpty())
        code = textOf (answer, "error");

    // A code is short, so longer text is taken for a sentence and dropped: 40 characters pass, 41
    // do not. A "code" that is too long does not fall back to "error".
    return code.length() <= 40 ? code : juce::String();
}

juce::String ApiClient::errorCodeSuffix (const juce::String& body)
{
    const auto code = extractErrorCode (body);
    return code.isNotEmpty() ? " (" + sanitiseForLog (code) + ")" : juce::String();
}

juce::String ApiClient::userIdFromJwt (const juce::String& jwt)
{
    // A JWT is three parts joined by dots, and the second one holds the JSON with the claims.
    // Wherever a step fails the result is empty, which setToken() takes as "no id in this token".
    juce::StringArray parts;
    parts.addTokens (jwt, ".", {});

    if (parts.size() < 2)
        return {};

    // JWTs use the URL form of Base64, with - and _ in place of + and /, which the decoder does
    // not know.
    auto payload = parts[1].replaceCharacter ('-', '+').replaceCharacter ('_', '/');

    // JWTs also leave out the padding, while the decoder expects groups of four: a part of 18
    // characters gets two "=".
    while (payload.length() % 4 != 0)
        payload << "=";

    juce::MemoryOutputStream decoded;

    if (! juce::Base64::convertFromBase64 (decoded, payload))
        return {};

    return textOf (parseAnswer (textFromUtf8 (decoded.getData(), decoded.getDataSize())), "userId");
}

//==============================================================================
void ApiClient::createConversion (const juce::String& title, const ConversionOptions& options, std::function<void (CreateResult)> callback)
{
    // Taken on the calling thread while the client surely lives. The job carries only this weak
    // pointer, so it can neither keep the client alive nor has to read the member when it
    // delivers.
    std::weak_ptr<int> alive = liveness;

    runAsync ([this, alive, title, options, callback = std::move (callback)]
              {
                  juce::DynamicObject::Ptr body (new juce::DynamicObject());
                  body->setProperty ("app_name", options.appName);
                  body->setProperty ("title", title);

                  if (options.youtubeUrl.isNotEmpty())
                      body->setProperty ("youtubeUrl", options.youtubeUrl);

                  // historyItemsOf() reads this flag and "isArranged" back to tell the mode of an
                  // old conversion.
                  if (options.mode == Mode::extraction)
                      body->setProperty ("isInstrumentsExtracted", true);

                  if (options.appName == "guitarmorv")
                      body->setProperty ("guitarType", options.guitarType);

                  const auto created = performRequest ("POST", "/api/conversion-app-create", jsonText (body), defaultTimeoutMs, false, {}, true, true);

                  // Leaving here means that the callback is never called, so a caller must not
                  // count on hearing back after a cancel.
                  if (isCancelling())
                      return;

                  const auto answer = parseAnswer (created.body);
                  CreateResult result;
                  result.sessionExpired = created.status == 401;

                  if (created.status == 200)
                      result.conversionId = textOf (member (answer, "conversion"), "id");

                  // The id decides, not the status: a 200 without an id is a failure too, and
                  // unless the server sent a message its text then names status 200.
                  result.ok = result.conversionId.isNotEmpty();

                  if (! result.ok)
                  {
                      const auto message = textOf (answer, "message");

                      // The client's own texts for an ended session and for no network come before
                      // the server's message; the generic text with the status is the last resort.
                      result.error = created.status == 401 ? sessionExpiredText()
                                   : created.status == 0   ? offlineText()
                                   : message.isNotEmpty()  ? message
                                                           : fromUtf8 (u8"Server error (") + juce::String (created.status) + fromUtf8 (u8") — please try again");
                      logApiFailure ("create failed", created.body);
                      deliver (alive, callback, std::move (result));
                      return;
                  }

                  // The other modes are done after one request. An arrangement needs a second one,
                  // which can only be sent now because it names the id just created.
                  if (options.mode != Mode::arrangement)
                  {
                      deliver (alive, callback, std::move (result));
                      return;
                  }

                  if (isCancelling())
                      return;

                  juce::DynamicObject::Ptr update (new juce::DynamicObject());
                  update->setProperty ("id", result.conversionId);
                  update->setProperty ("isArranged", true);
                  update->setProperty ("arrangedDifficulty", options.arrangedDifficulty);

                  const auto updated = performRequest ("PUT", "/api/conversion-update", jsonText (update), defaultTimeoutMs, false, {}, true, true);

                  if (isCancelling())
                      return;

                  if (updated.status != 200)
                  {
                      logApiFailure ("arrangement setup failed", updated.body);
                      // The conversion exists by now, so its id stays in the result although ok
                      // turns false.
                      result.ok = false;
                      result.sessionExpired = updated.status == 401;
                      result.error = updated.status == 401 ? sessionExpiredText()
                                                           : serverMessageOrOffline (updated.status, "Arrangement setup failed (" + juce::String (updated.status) + ")");
                  }

                  deliver (alive, callback, std::move (result));
              });
}

void ApiClient::uploadAudio (const juce::String& conversionId, const juce::File& audioFile, std::function<void (UploadResult)> callback)
{
    std::weak_ptr<int> alive = liveness;
    // Only the path is taken here; the file is opened on the pool thread, so a slow disk does not
    // hold up the caller.
    const auto fullPath = audioFile.getFullPathName();

    runBlocking ([this, alive, conversionId, fullPath, callback = std::move (callback)]
                 {
                     // The extension comes after the last separator, so a dotted folder never leaks into the name.
                     const auto dot = fullPath.lastIndexOfChar ('.');
                     // With "/music/take.wav" the extension is ".wav"; with "/music/v1.2/take" the
                     // last dot lies before the last separator and there is none. Without dot or
                     // separator both searches give -1, which again means no extension.
                     const auto extension = dot > fullPath.lastIndexOfChar (juce::File::getSeparatorChar()) ? fullPath.substring (dot)
                                                                                                           : juce::String();

                     const auto prepared = performRequest ("GET",
                                                           "/api/upload-signed-url?where=audio&fileName=" + escapeForUrl (conversionId + extension),
                                                           {},
                                                           defaultTimeoutMs,
                                                           false,
                                                           {},
                                                           true,
                                                           true);

                     if (isCancelling())
                         return;

                     const auto answer = parseAnswer (prepared.body);
                     const auto signedUrl = textOf (answer, "signedUrl");

                     UploadResult result;
                     // Set before the tests below, so the key is in the result even if the upload
                     // then fails.
                     result.key = textOf (answer, "key");

                     if (prepared.status != 200 || signedUrl.isEmpty())
                     {
                         logApiFailure ("upload prepare failed", prepared.body);
                         result.error = serverMessageOrOffline (prepared.status, "Upload failed (" + juce::String (prepared.status) + ")");
                         deliver (alive, callback, std::move (result));
                         return;
                     }

                     // Only a regular file, opened without waiting, and sent as it is read: a FIFO
                     // would hold this thread for good, a device would never end, and a large file
                     // never sits whole in memory.
                     const std::shared_ptr<juce::InputStream> audio = fullPath.isNotEmpty() && juce::File::isAbsolutePath (fullPath)
                                                                          ? openRegularFile (juce::File (fullPath))
                                                                          : nullptr;

                     // An empty or relative path also ends up here, without a juce::File being
                     // made of it, since that class expects absolute paths.
                     if (audio == nullptr)
                     {
                         logLine ("api: upload aborted (could not read the audio file)");
                         result.error = "Could not read the audio file";
                         deliver (alive, callback, std::move (result));
                         return;
                     }

                     // The PUT carries none of the client's headers: the signature covers the request as sent.
                     HttpRequest put;
                     put.verb = "PUT";
                     put.url = signedUrl;
                     put.bodyStream = audio;
                     // The length is fixed before sending and announced to the server, as the body
                     // is a stream rather than a block in memory.
                     put.bodyLength = audio->getTotalLength();
                     put.timeoutMs = limitTimeout (60000);
                     put.maxBodyBytes = uploadAnswerLimit;
                     // Copied now because "put" is moved into the exchange on the next line, while
                     // the log line below still needs the number.
                     const auto sentBytes = put.bodyLength;
                     const auto exchange = makeHttpExchange (std::move (put), transport);

                     int status = 0;
                     bool complete = false;
                     auto refusal = HttpAnswer::Refusal::none;
                     double elapsed = 0;

                     {
                         // The exchange is run here rather than in performRequest(), which sends
                         // its body from a text. It has to be registered the same way, or a cancel
                         // could not reach a long upload.
                         const ActiveRequestGuard guard (*this, *exchange);
                         const auto start = juce::Time::getMillisecondCounterHiRes();
                         const auto reply = exchange->perform();
                         status = reply.status;
                         complete = reply.complete;
                         refusal = reply.refusal;
                         elapsed = juce::Time::getMillisecondCounterHiRes() - start;
                     }

                     if (isCancelling())
                         return;

                     logLine ("http: PUT <external>" + arrow() + statusText (status) + " ("
                              + juce::String (sentBytes / 1024) + " KB, "
                              + juce::String ((juce::int64) elapsed) + "ms)");
                     logRefusal (refusal, uploadAnswerLimit);

                     // A 200 whose answer broke off does not count as an upload; the error text
                     // then reads "Upload failed (200)".
                     result.ok = status == 200 && complete;

                     if (! result.ok)
                         result.error = serverMessageOrOffline (status, "Upload failed (" + juce::String (status) + ")");

                     deliver (alive, callback, std::move (result));
                 });
}

void ApiClient::triggerTranscription (const juce::String& conversionId, std::function<void (TriggerResult)> callback)
{
    std::weak_ptr<int> alive = liveness;

    runBlocking ([this, alive, conversionId, callback = std::move (callback)]
                 {
                     juce::DynamicObject::Ptr body (new juce::DynamicObject());
                     body->setProperty ("conversionId", conversionId);

                     // The service answers only when the transcription has ended: a long-poll of up to 13 minutes.
                     const auto answer = performRequest ("POST", "/api/modal/audio-conversion", jsonText (body), 780000, false, {}, true, true);

                     if (isCancelling())
                         return;

                     TriggerResult result;
                     result.status = answer.status;
                     result.message = textOf (parseAnswer (answer.body), "message");

                     const auto failedText = fromUtf8 (u8"The transcription service failed — please try again");

                     // The outcome tells the caller what to do next, so the statuses are grouped
                     // by that. Only the four server errors listed count as passing; others, such
                     // as 401, 404 or 501, fall to "fatal".
                     switch (answer.status)
                     {
                         case 200:
                             result.outcome = TriggerOutcome::ok;
                             break;
                         case 202:
                             result.outcome = TriggerOutcome::reupload;
                             break;
                         case 500:
                         case 502:
                         case 503:
                         case 504:
                             result.outcome = TriggerOutcome::transient;
                             result.message = failedText;
                             break;
                         // No answer came, which says nothing about the transcription itself: it
                         // may still be running on the server. This is therefore kept apart from
                         // the failures, and the message points to polling.
                         case 0:
                             result.outcome = TriggerOutcome::network;
                             result.message = "reseau/timeout long-poll -- recovery via polling";
                             break;
                         default:
                             result.outcome = TriggerOutcome::fatal;
                             result.message = failedText;
                             break;
                     }

                     // Everything but a 200 is logged this way, so a 202 that asks for a new
                     // upload appears as a failure in the log too.
                     if (result.outcome != TriggerOutcome::ok)
                         logApiFailure ("trigger failed", answer.body);

                     deliver (alive, callback, std::move (result));
                 });
}

void ApiClient::fetchStatus (const juce::String& conversionId, std::function<void (StatusResult)> callback)
{
    std::weak_ptr<int> alive = liveness;

    runAsync ([this, alive, conversionId, callback = std::move (callback)]
              {
                  // Polled every 4 s, so the request line is not logged.
                  const auto answer = performRequest ("GET", conversionPath (conversionId), {}, defaultTimeoutMs, false, {}, true, false);

                  if (isCancelling())
                      return;

                  const auto json = parseAnswer (answer.body);
                  const auto conversion = member (json, "conversion");

                  StatusResult result;
                  // Only the request itself: ok means that the service answered, not that the
                  // conversion has finished. How far that is stands in "status".
                  result.ok = answer.status == 200;
                  result.status = textOf (conversion, "status");
                  result.keyObject = textOf (conversion, "keyObject");
                  result.message = textOf (json, "message");
                  result.sessionExpired = answer.status == 401;
                  result.notFound = answer.status == 404;

                  if (answer.status == 401)
                      result.message = sessionExpiredText();
                  else if (! result.ok && answer.status == 0)
                      result.message = offlineText();

                  // Since the request line is not logged for this call, this is the trace that a
                  // failed poll leaves in the log.
                  if (! result.ok)
                      logApiFailure ("status failed", answer.body);

                  deliver (alive, callback, std::move (result));
              });
}

void ApiClient::downloadMidi (const juce::String& conversionId, const juce::String& appName, std::function<void (DownloadResult)> callback)
{
    downloadArtifact (conversionId, appName == "pianomorv" ? "separatedMidi" : "midiNonQuantified", std::move (callback));
}

ApiClient::HttpResponse ApiClient::requestArtifactUrl (const juce::String& conversionId, const juce::String& artifact)
{
    // The answer is a small JSON with a signed address, not the artifact; fetchArtifact()
    // downloads from that address in a second request.
    return performRequest ("GET",
                           conversionPath (conversionId) + "/dl-signed-url?fileName=" + escapeForUrl (conversionId) + "&where=" + artifact,
                           {},
                           defaultTimeoutMs,
                           false,
                           {},
                           true,
                           true);
}

void ApiClient::downloadArtifact (const juce::String& conversionId, const juce::String& artifact, std::function<void (DownloadResult)> callback)
{
    std::weak_ptr<int> alive = liveness;

    runBlocking ([this, alive, conversionId, artifact, callback = std::move (callback)]
                 {
                     // An empty optional means cancelled, and then nothing is delivered. Without a
                     // target the file's bytes come back in result.data.
                     if (auto result = fetchArtifact (conversionId, artifact, nullptr))
                         deliver (alive, callback, std::move (*result));
                 });
}

void ApiClient::downloadMidiToFile (const juce::String& conversionId, const juce::String& appName, const juce::File& target, std::function<void (DownloadResult)> callback)
{
    downloadArtifactToFile (conversionId, appName == "pianomorv" ? "separatedMidi" : "midiNonQuantified", target, std::move (callback));
}

void ApiClient::downloadArtifactToFile (const juce::String& conversionId, const juce::String& artifact, const juce::File& target, std::function<void (DownloadResult)> callback)
{
    std::weak_ptr<int> alive = liveness;

    runBlocking ([this, alive, conversionId, artifact, target, callback = std::move (callback)]
                 {
                     // The pointer is to the job's own copy of the target, which lives as long as
                     // the job runs.
                     if (auto result = fetchArtifact (conversionId, artifact, &target))
                         deliver (alive, callback, std::move (*result));
                 });
}

std::optional<DownloadResult> ApiClient::fetchArtifact (const juce::String& conversionId, const juce::String& artifact, const juce::File* target)
{
    // Works in three steps: ask for the signed address, waiting if the artifact is not there yet;
    // download from it; check the data and, with a target, move it into place. It returns empty
    // only when cancelled; every failure is a filled-in result.
    auto current = requestArtifactUrl (conversionId, artifact);

    if (isCancelling())
        return {};

    // An artifact that the service has not produced yet is asked for again, for a bounded time.
    if (current.status == 404 && isWaitedArtifact (artifact))
    {
        logLine ("api: " + artifact + fromUtf8 (u8" pas encore prêt, attente…"));
        int waited = 0;

        for (;;)
        {
            // Any status but 404 ends the wait, including 401 and 0; the tests after the loop sort
            // those out.
            if (current.status != 404)
            {
                logLine ("api: " + artifact + fromUtf8 (u8" prêt (attente ") + juce::String (waited) + "ms)");
                break;
            }

            // Only the sleeps are counted, not the time of the requests. With a limit of 10000 and
            // a step of 4000 the artifact is asked for again at 4000, 8000 and 12000, so the wait
            // can pass the limit by less than one step.
            if (waited >= timing.artifactWaitLimitMs)
            {
                if (artifact == "separatedMidi")
                {
                    logLine (fromUtf8 (u8"api: separatedMidi absent après attente, fallback midiNonQuantified"));
                    // The substitute is asked for once and not waited for. "artifact" keeps its
                    // old name afterwards, which does no harm as both are MIDI and share the limit
                    // and the check.
                    current = requestArtifactUrl (conversionId, "midiNonQuantified");
                }
                else
                {
                    logLine ("api: " + artifact + fromUtf8 (u8" absent après attente bornée"));
                }

                break;
            }

            if (! sleepUnlessCancelled (timing.artifactWaitStepMs))
                return {};

            current = requestArtifactUrl (conversionId, artifact);
            waited += timing.artifactWaitStepMs;

            if (isCancelling())
                return {};
        }
    }

    // Also catches a cancel during the substitute request, after which the loop is left without a
    // test of its own.
    if (isCancelling())
        return {};

    DownloadResult result;

    if (current.status == 401)
    {
        logLine ("api: download unauthorized");
        result.error = sessionExpiredText();
        result.sessionExpired = true;
        return result;
    }

    const auto signedUrl = textOf (parseAnswer (current.body), "signedUrl");

    if (current.status != 200 || signedUrl.isEmpty())
    {
        logApiFailure ("download prepare failed", current.body);
        result.error = serverMessageOrOffline (current.status, "Invalid download (status " + juce::String (current.status) + ")");
        // Only a 404 says that the artifact does not exist; with no network or a server error that
        // stays unknown.
        result.missing = current.status == 404;
        return result;
    }

    const auto midi = isMidiArtifact (artifact);
    const auto limit = midi ? midiDownloadLimit : scoreDownloadLimit;
    std::unique_ptr<DownloadFile> file;
    std::function<bool (const void*, size_t)> sink;
    juce::int64 size = 0;

    if (target != nullptr)
    {
        file = std::make_unique<DownloadFile> (*target);

        // Nowhere to put it: nothing is fetched.
        if (! file->isOpen())
        {
            logLine ("api: download transfer failed (not written)");
            result.unwritable = true;
            return result;
        }

        // Captures two local variables by reference, which is allowed because performRequest()
        // returns only when the transfer is over. "size" counts the bytes that arrived, also those
        // whose write failed.
        sink = [&file, &size] (const void* data, size_t bytes)
        {
            size += (juce::int64) bytes;
            return file->write (data, bytes);
        };
    }

    auto download = performRequest ("GET", {}, {}, 60000, true, signedUrl, false, true, limit, std::move (sink));

    if (isCancelling())
        return {};

    // Without a file there was no sink to count the bytes, so the size comes from the block in
    // memory.
    if (file == nullptr)
        size = (juce::int64) download.data.getSize();

    // A body cut short of its announced length, or ended by an error, is never a file; nor is a
    // MIDI file that the player could not read.
    const auto received = download.status == 200 && download.complete && size > 4;
    // Tells a disk failure from a transfer failure. Without a file it is true. After a failed
    // write it is false. After a bad transfer, such as a 403, it stays true without calling
    // finish(), so that the server is named as the cause. Otherwise finish() decides.
    const auto written = file == nullptr || (! file->hasFailed() && (! received || file->finish (size)));
    auto readable = received && written;

    if (readable && midi)
    {
        if (file == nullptr)
        {
            readable = isReadableMidi (download.data);
        }
        else
        {
            // The stream lives only in this block, so it is closed before commit(): Windows does
            // not move a file that is open.
            const auto in = file->openWritten();
            readable = in != nullptr && isReadableMidi (*in);
        }
    }

    // The file takes the target's place only after every check has passed. Otherwise the
    // DownloadFile's destructor removes the sibling on return, and the old file stays.
    result.ok = readable && (file == nullptr || file->commit());
    result.data = std::move (download.data);
    // Set when writing failed, or when sound data could not be moved into place.
    result.unwritable = ! written || (readable && ! result.ok);

    if (result.ok)
    {
        logLine ("api: download ok (" + juce::String (size) + " bytes)");
    }
    else
    {
        // The disk is tested first, because a write that fails can also end the transfer and make
        // it look incomplete.
        const auto reason = result.unwritable          ? juce::String (" (not written)")
                          : download.status != 200    ? juce::String()
                          : ! download.complete       ? juce::String (" (incomplete)")
                                                      : juce::String (" (bad-payload)");
        logLine ("api: download transfer failed" + reason);

        // A disk failure leaves the error text empty; the caller recognises it by "unwritable".
        if (! result.unwritable)
            result.error = serverMessageOrOffline (download.status, "Invalid download (status " + juce::String (download.status) + ")");
    }

    return result;
}

void ApiClient::generateArtifact (const juce::String& conversionId, const juce::String& format, std::function<void (GenerateResult)> callback)
{
    std::weak_ptr<int> alive = liveness;

    // The service may take up to two minutes to answer, so this runs on the pool for transfers and
    // leaves the short requests alone.
    runBlocking ([this, alive, conversionId, format, callback = std::move (callback)]
                 {
                     juce::DynamicObject::Ptr body (new juce::DynamicObject());
                     body->setProperty ("format", format);

                     const auto answer = performRequest ("POST", conversionPath (conversionId) + "/generate", jsonText (body), 120000, false, {}, true, true);

                     if (isCancelling())
                         return;

                     GenerateResult result;
                     result.status = answer.status;
                     result.ok = answer.status == 200;
                     result.sessionExpired = answer.status == 401;

                     if (! result.ok)
                         result.error = answer.status == 401 ? sessionExpiredText() : serverMessageOrOffline (answer.status, "Generation failed");

                     if (result.ok)
                         logLine ("api: generate " + format + " ok");
                     else
                         logApiFailure ("generate " + format + " failed", answer.body);

                     deliver (alive, callback, std::move (result));
                 });
}

//==============================================================================
void ApiClient::login (const juce::String& email, const juce::String& password, std::function<void (LoginResult)> callback)
{
    std::weak_ptr<int> alive = liveness;

    runAsync ([this, alive, email, password, callback = std::move (callback)]
              {
                  juce::DynamicObject::Ptr body (new juce::DynamicObject());
                  body->setProperty ("email", email);
                  body->setProperty ("password", password);
                  // The sign-in reads the token from the answer's JSON further down, so it asks
                  // the service to put it there.
                  body->setProperty ("exposeToken", true);

                  const auto answer = performRequest ("POST", "/api/user-login", jsonText (body), defaultTimeoutMs, false, {}, true, true);

                  if (isCancelling())
                      return;

                  const auto json = parseAnswer (answer.body);
                  LoginResult result;
                  result.message = textOf (json, "message");
                  result.code = textOf (json, "code");

                  // Made up here, as without an answer there is no code; it lets the caller tell
                  // this case by code like the others.
                  if (answer.status == 0)
                      result.code = "NO_NETWORK";

                  if (answer.status == 200)
                  {
                      result.token = textOf (json, "token");
                      // A 200 alone is not a sign-in: the token also has to be fit for a header
                      // line, by the same test that setToken() applies.
                      result.ok = isSendableToken (result.token);

                      if (result.ok)
                      {
                          const juce::ScopedLock sl (tokenLock);
                          // Only the id is stored here. The token goes to the callback, and
                          // requests carry it only after setToken() has been called.
                          userId = textOf (member (json, "user"), "id");
                      }
                      else if (result.token.isEmpty())
                      {
                          result.message = fromUtf8 (u8"200 but no token — exposeToken not deployed?");
                      }
                      else
                      {
                          // Removed so that no receiver can store a token that setToken() would
                          // turn down.
                          result.token.clear();
                          result.message = "200 with a token that cannot be sent";
                      }
                  }

                  if (! result.ok)
                      logLine ("api: sign-in failed" + (result.code.isNotEmpty() ? " (" + sanitiseForLog (result.code) + ")" : juce::String()));

                  deliver (alive, callback, std::move (result));
              });
}

void ApiClient::startDesktopAuth (std::function<void (DesktopAuthStart)> callback)
{
    std::weak_ptr<int> alive = liveness;

    runAsync ([this, alive, callback = std::move (callback)]
              {
                  const auto answer = performRequest ("POST", "/api/desktop-auth/start", {}, defaultTimeoutMs, false, {}, true, true);

                  if (isCancelling())
                      return;

                  const auto json = parseAnswer (answer.body);
                  DesktopAuthStart result;
                  result.message = textOf (json, "message");

                  if (answer.status == 200)
                  {
                      result.requestId = textOf (json, "requestId");
                      // The id is what pollDesktopAuth() needs, so an answer without one counts as
                      // a failure even with status 200.
                      result.ok = result.requestId.isNotEmpty();

                      if (! result.ok)
                          result.message = "desktop-auth/start: missing requestId in response";
                  }
                  else if (answer.status == 0)
                  {
                      result.message = offlineText();
                  }
                  else if (result.message.isEmpty())
                  {
                      result.message = "desktop-auth/start failed (" + juce::String (answer.status) + ")";
                  }

                  deliver (alive, callback, std::move (result));
              });
}

void ApiClient::pollDesktopAuth (const juce::String& requestId, std::function<void (DesktopAuthPoll)> callback)
{
    std::weak_ptr<int> alive = liveness;

    runAsync ([this, alive, requestId, callback = std::move (callback)]
              {
                  juce::DynamicObject::Ptr body (new juce::DynamicObject());
                  body->setProperty ("requestId", requestId);

                  // Polled every 2 s while the browser sign-in runs, so the request line is not logged.
                  const auto answer = performRequest ("POST", "/api/desktop-auth/poll", jsonText (body), defaultTimeoutMs, false, {}, true, false);

                  if (isCancelling())
                      return;

                  const auto json = parseAnswer (answer.body);
                  DesktopAuthPoll result;

                  if (answer.status == 200)
                  {
                      result.token = textOf (json, "token");
                      // A 200 is the final answer, so one without a usable token is reported as
                      // expired rather than as still waiting.
                      result.outcome = isSendableToken (result.token) ? DesktopAuthPoll::approved : DesktopAuthPoll::expired;

                      if (result.token.isEmpty())
                      {
                          result.message = "desktop-auth/poll: 200 without token";
                      }
                      else if (result.outcome == DesktopAuthPoll::expired)
                      {
                          result.token.clear();
                          result.message = "desktop-auth/poll: 200 with a token that cannot be sent";
                      }
                  }
                  else if (answer.status == 404)
                  {
                      result.outcome = DesktopAuthPoll::expired;
                      result.message = textOf (json, "message");
                  }

                  deliver (alive, callback, std::move (result));
              });
}

void ApiClient::fetchAccountEmail (std::function<void (juce::String)> callback)
{
    std::weak_ptr<int> alive = liveness;
    const auto id = getUserId();

    if (id.isEmpty())
    {
        // Answered without a request, but still through the message queue, so the callback never
        // runs inside this call. An empty address is the sign for "not known" in every failing
        // case.
        deliver (alive, std::move (callback), juce::String());
        return;
    }

    runAsync ([this, alive, id, callback = std::move (callback)]
              {
                  const auto answer = performRequest ("GET", "/api/user-find-one?id=" + escapeForUrl (id), {}, defaultTimeoutMs, false, {}, true, true);

                  if (isCancelling())
                      return;

                  juce::String email;

                  if (answer.status == 200)
                  {
                      const auto value = member (member (parseAnswer (answer.body), "user"), "email");

                      // Taken only from a real string, so that a null or a number in the answer
                      // does not become an address.
                      if (value.isString())
                          email = value.toString();
                  }
                  else
                  {
                      logApiFailure ("account email lookup failed", answer.body);
                  }

                  deliver (alive, callback, std::move (email));
              });
}

//==============================================================================
bool ApiClient::isValidVersionString (const juce::String& version)
{
    const auto text = stripVersionPrefix (version);

    if (text.isEmpty())
        return false;

    juce::StringArray parts;
    parts.addTokens (text, ".", {});

    // Each part has to be digits only: "1.10.3" passes, while "1..3" fails by its empty part and
    // "1.2-beta" by its letters.
    for (const auto& part : parts)
        if (part.isEmpty() || ! part.containsOnly ("0123456789"))
            return false;

    return true;
}

void ApiClient::fetchAppVersion (std::function<void (AppVersionResult)> callback)
{
    std::weak_ptr<int> alive = liveness;

    runAsync ([this, alive, callback = std::move (callback)]
              {
                  const auto answer = performRequest ("GET", "/api/desktop/app-version?platform=windows", {}, 10000, false, {}, true, true);

                  if (isCancelling())
                      return;

                  AppVersionResult result;

                  if (answer.status == 200)
                  {
                      const auto json = parseAnswer (answer.body);
                      result.minSupported = textOf (json, "minSupported");
                      result.latest = textOf (json, "latest");
                      result.downloadUrl = textOf (json, "downloadUrl");
                      // All three are needed: two versions that can be compared and an address to
                      // offer. One missing makes the whole answer unusable.
                      result.ok = isValidVersionString (result.minSupported) && isValidVersionString (result.latest) && result.downloadUrl.isNotEmpty();
                  }

                  if (result.ok)
                  {
                      logLine ("api: version check ok (minSupported " + sanitiseForLog (result.minSupported) + ", latest " + sanitiseForLog (result.latest) + ")");
                  }
                  else
                  {
                      // Fails open: without a usable answer no gate or banner is shown.
                      logLine ("api: version check failed or invalid (status " + juce::String (answer.status) + ") -- fail open");
                      // Also clears fields that were read from a half-valid answer, so that nobody
                      // acts on one of them.
                      result = {};
                  }

                  deliver (alive, callback, std::move (result));
              });
}

std::vector<ConversionHistoryItem> ApiClient::parseUserConversions (const juce::String& body)
{
    // An unreadable body gives an empty list here; fetchUserConversions() tests the JSON first and
    // reports that case as a failure.
    return historyItemsOf (parseAnswer (body));
}

std::vector<ConversionHistoryItem> ApiClient::historyItemsOf (const juce::var& answer)
{
    std::vector<ConversionHistoryItem> items;
    const auto list = member (answer, "conversions");

    if (! list.isArray())
        return items;

    const auto truthOf = [] (const juce::var& value)
    {
        // The type is tested before the conversion, because an object would count as true just for
        // being there. Among strings, "true" and "1" are true, "false" and "0" are not.
        return (value.isBool() || value.isInt() || value.isInt64() || value.isDouble() || value.isString()) && (bool) value;
    };

    for (const auto& element : *list.getArray())
    {
        if (! isJsonObject (element))
            continue;

        ConversionHistoryItem item;
        item.id = textOf (element, "id");

        // The id may come under either name, and "id" goes first.
        if (item.id.isEmpty())
            item.id = textOf (element, "_id");

        item.title = textOf (element, "title");
        item.appName = textOf (element, "app_name");
        item.hasKeyObject = textOf (element, "keyObject").isNotEmpty();
        // Extraction goes before arrangement if an entry has both flags; an entry with neither is
        // 0.
        item.historyMode = truthOf (member (element, "isInstrumentsExtracted")) ? 2
                         : truthOf (member (element, "isArranged"))             ? 1
                                                                                : 0;

        const auto createdAt = textOf (element, "createdAt");
        // An entry without a date gets 0 and so sorts behind every entry dated after 1970.
        item.createdAt = createdAt.isNotEmpty() ? juce::Time::fromISO8601 (createdAt).toMilliseconds() : 0;

        // Without an id an entry could not be opened or downloaded, so it is left out.
        if (item.id.isNotEmpty())
            items.push_back (std::move (item));
    }

    // Newest first: the times 0, 300, 100 end up as 300, 100, 0. The sort is stable so that
    // entries with equal times, among them all those without a date, keep the server's order.
    std::stable_sort (items.begin(), items.end(), [] (const auto& a, const auto& b)
                      { return a.createdAt > b.createdAt; });
    return items;
}

void ApiClient::fetchUserConversions (std::function<void (UserConversionsResult)> callback)
{
    std::weak_ptr<int> alive = liveness;
    const auto id = getUserId();

    runAsync ([this, alive, id, callback = std::move (callback)]
              {
                  const auto answer = performRequest ("GET", "/api/user-conversions?userId=" + escapeForUrl (id), {}, defaultTimeoutMs, false, {}, true, true);

                  if (isCancelling())
                      return;

                  UserConversionsResult result;
                  result.status = answer.status;
                  result.ok = answer.status == 200;

                  // A body that does not read as JSON (a NUL escape, cut or too large) is a list that
                  // could not be read, never an empty one.
                  const auto json = result.ok ? parseAnswer (answer.body) : juce::var();
                  // A 200 is not enough; the answer has to be a JSON object, or the user would see
                  // an empty history in place of an error.
                  result.ok = result.ok && isJsonObject (json);

                  if (result.ok)
                  {
                      result.items = historyItemsOf (json);
                      logLine ("api: history ok (" + juce::String ((int) result.items.size()) + " items)");
                  }
                  else if (answer.status == 200)
                  {
                      logLine ("api: history failed (unreadable answer)");
                  }
                  else
                  {
                      logApiFailure ("history failed", answer.body);
                  }

                  deliver (alive, callback, std::move (result));
              });
}

//==============================================================================
/** The YouTube requests test liveness on the pool thread, before posting; the posted call tests
    it once more, so that a result never reaches a receiver destroyed along with the client. */
template <typename Result>
static void deliverYoutube (const std::weak_ptr<int>& alive, std::function<void (Result)> callback, Result result)
{
    if (alive.lock() == nullptr)
        return;

    deliver (alive, std::move (callback), std::move (result));
}

void ApiClient::fetchYoutubeInfo (const juce::String& videoIdOrLink, std::function<void (YoutubeInfoResult)> callback)
{
    std::weak_ptr<int> alive = liveness;
    const auto trimmed = videoIdOrLink.trim();
    // Takes a bare video id as it is and otherwise looks for one in the text as a link; the
    // trimming allows for pasted blanks.
    const auto videoId = isValidYoutubeVideoId (trimmed) ? trimmed : extractYoutubeVideoId (trimmed);

    runAsync ([this, alive, videoId, callback = std::move (callback)]
              {
                  const auto answer = performRequest ("GET", "/api/youtube-video-info?videoId=" + escapeForUrl (videoId), {}, defaultTimeoutMs, false, {}, true, true);

                  if (isCancelling())
                      return;

                  YoutubeInfoResult result;
                  result.status = answer.status;
                  result.sessionExpired = answer.status == 401;

                  if (answer.status == 200)
                  {
                      const auto json = parseAnswer (answer.body);
                      const auto info = member (json, "videoInfo");
                      const auto found = member (json, "found");
                      // Says only that the service answered; whether the video exists is in
                      // "found", so a caller has to look at both.
                      result.ok = true;
                      result.found = (found.isBool() || found.isInt() || found.isInt64() || found.isDouble()) && (bool) found;
                      result.title = textOf (info, "title").trim();
                      result.duration = wholeSeconds (member (info, "duration"));
                  }
                  else
                  {
                      // Passes on the raw body rather than a field of it; an empty body, as after
                      // a network failure, gets a fixed text.
                      result.error = answer.body.isNotEmpty() ? answer.body : juce::String ("network error");
                  }

                  deliverYoutube (alive, callback, std::move (result));
              });
}

void ApiClient::convertYoutubeToMp3 (const juce::String& conversionId, const juce::String& youtubeUrl, std::function<void (YoutubeConvertResult)> callback)
{
    std::weak_ptr<int> alive = liveness;

    runAsync ([this, alive, conversionId, youtubeUrl, callback = std::move (callback)]
              {
                  juce::DynamicObject::Ptr body (new juce::DynamicObject());
                  body->setProperty ("ytUrl", youtubeUrl);
                  body->setProperty ("fileName", conversionId + ".mp3");
                  body->setProperty ("conversionId", conversionId);

                  const auto answer = performRequest ("POST", "/api/convert-yt-to-mp3", jsonText (body), 20000, false, {}, true, true);

                  if (isCancelling())
                      return;

                  const auto json = parseAnswer (answer.body);
                  YoutubeConvertResult result;
                  result.status = answer.status;
                  // A 202 counts as success too, as the service may take the job and finish it
                  // later; "status" keeps the two apart for the caller.
                  result.ok = answer.status == 200 || answer.status == 202;
                  result.sessionExpired = answer.status == 401;
                  result.jobId = textOf (json, "jobId");
                  result.text = textOf (json, "text");

                  deliverYoutube (alive, callback, std::move (result));
              });
}

} // namespace qx

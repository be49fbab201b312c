#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
class Server;
}

namespace qx::test
{

/** A stand-in for the transcription service on 127.0.0.1: it answers the service's methods,
    paths and properties with a small in-memory account and job store, records every request it
    receives, and lets a test script the next answers of any path. Not a transcription engine:
    its results are MIDI files it writes itself. Used in-process by the tests and by fake-hub. */
class FakeHub
{
public:
    /** One scripted answer. */
    struct Answer
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;
        bool hold = false; // answer only once released (or when the hub stops)
        bool dropAfterHeaders = false; // send the status line and headers, then close the connection
        size_t announcedLength = 0; // when longer than the body: announce it, send the body, then close
        int bytesPerSecond = 0; // when positive: send the body at this steady rate
        bool endless = false; // send the body, then filler without end (chunked), until the client hangs up
        size_t oversizedBytes = 0; // when positive: announce and send this many bytes, the body first, then filler
        std::string location {}; // when set: a Location header, for a redirecting status
        std::vector<std::pair<std::string, std::string>> headers {}; // more header lines, named as they stand
    };

    /** What the hub received, as it arrived. */
    struct Received
    {
        std::string method;
        std::string path; // decoded, without the query
        std::string target; // the request target exactly as sent
        std::multimap<std::string, std::string> query;
        std::multimap<std::string, std::string> headers; // names in lower case
        std::string body;

        std::string header (const std::string& name) const;
        std::string param (const std::string& name) const;
        bool hasHeader (const std::string& name) const;
        bool hasParam (const std::string& name) const;
        juce::var json() const;
    };

    struct Options
    {
        int port = 0; // 0: any free port
        int transcriptionDelayMs = 0; // how long the trigger's long-poll is held before it answers
        std::string host = "127.0.0.1"; // another loopback address gives a second, distinct server
    };

    FakeHub();
    explicit FakeHub (Options options);
    ~FakeHub();

    juce::String baseUrl() const;
    int port() const { return boundPort; }

    /** The demo account, documented in the README. */
    static constexpr const char* demoEmail = "demo@orvanel.example";
    static constexpr const char* demoPassword = "demo-password";
    static constexpr const char* demoUserId = "demo-user-1";

    /** A bearer token the hub accepts: a JWT whose payload carries the user id. */
    static juce::String makeToken (const juce::String& userId);
    juce::String demoToken() const { return makeToken (demoUserId); }

    //==============================================================================
    /** Queues an answer for the next request with this method and path (decoded, no query). */
    void enqueue (const std::string& method, const std::string& path, Answer answer);
    void enqueue (const std::string& method, const std::string& path, int status, const std::string& body = {});

    /** Answers every request with this method and path so, until cleared. */
    void setFixed (const std::string& method, const std::string& path, Answer answer);
    void clearScript();

    /** Lets every held request answer. */
    void releaseHeld();
    int heldCount() const;

    /** Bytes of endless and oversized bodies that the clients took before hanging up. */
    size_t streamedBytes() const { return streamed.load(); }

    /** How far streamedBytes() can run past what a client read: what the two kernels' socket
        buffers can hold once it stops reading (the receiving one grows to tcp_rmem's largest),
        and what one read step of the client's HTTP library takes in. */
    static size_t bytesInFlightAtMost();

    std::vector<Received> received() const;
    std::vector<Received> receivedFor (const std::string& method, const std::string& path) const;
    size_t receivedCount() const;

    //==============================================================================
    /** The job store, for tests that need a finished conversion without running the trigger. */
    juce::String addConversion (const juce::String& appName);
    void setArtifact (const juce::String& conversionId, const juce::String& key, const juce::MemoryBlock& bytes);
    juce::MemoryBlock uploadedAudio (const juce::String& conversionId) const;

    /** Two finished jobs of the demo account, so the history has something to show. */
    void seedDemoHistory();

    /** A signed address on this hub for the given path: its query carries a signature over the
        exact bytes of the target, so any re-encoding on the way makes the hub refuse it. */
    juce::String signUrl (const std::string& path) const;

    /** A small standard MIDI file: a phrase of quarter notes for the instrument. */
    static juce::MemoryBlock makeMidiFile (const juce::String& appName, bool quantized);

    /** A MIDI answer of this many bytes in all: a header and one track, whose events are the
        filler of an oversized answer, so the hub never holds the file. */
    static Answer largeMidiAnswer (size_t totalBytes);

private:
    struct Conversion
    {
        juce::String id;
        juce::String appName;
        juce::String title;
        juce::String youtubeUrl;
        bool extracted = false;
        bool arranged = false;
        juce::String difficulty;
        juce::String status { "created" };
        juce::String createdAt;
        juce::MemoryBlock audio;
        bool hasAudio = false;
        std::map<juce::String, juce::MemoryBlock> artifacts;
    };

    struct Reply
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };

    void handle (const void* request, void* response, const void* contentReader);
    Reply answerByDefault (const Received& request);
    Reply answerSigned (const Received& request);
    bool isAuthorised (const Received& request) const;
    bool waitUnlessStopping (int milliseconds);
    void holdUntilReleased();
    void transcribe (Conversion& conversion);

    static Reply json (int status, const juce::var& value);
    static Reply error (int status, const juce::String& code, const juce::String& message);

    const Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int boundPort = 0;

    mutable std::mutex lock;
    std::condition_variable changed;
    bool stopping = false;
    int held = 0;
    int releaseGeneration = 0;
    std::vector<Received> log;
    std::map<std::string, std::deque<Answer>> queued;
    std::map<std::string, Answer> fixed;
    std::map<juce::String, Conversion> conversions;
    std::map<juce::String, juce::String> desktopRequests; // request id -> token once approved
    int nextId = 1;
    std::atomic<size_t> streamed { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FakeHub)
};

} // namespace qx::test

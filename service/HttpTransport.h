#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace qx
{

/** One HTTP request as the service client builds it. */
struct HttpRequest
{
    juce::String verb { "GET" };
    juce::String url; // sent exactly as given: never parsed or re-encoded
    juce::StringArray headers; // "Name: value" lines without their line ends
    juce::MemoryBlock body; // sent when not empty; a request other than GET without one announces Content-Length: 0

    /** A body read from this stream as it is sent, in place of body: bodyLength bytes from its
        current position. The stream must not block (an upload reads a regular file). */
    std::shared_ptr<juce::InputStream> bodyStream;
    juce::int64 bodyLength = 0;

    int timeoutMs = 15000; // the whole exchange, from connecting to the last byte of the answer

    /** The most the answer body may hold: past it the transfer stops and the request fails, so an
        endless or oversized answer never takes more memory than this. */
    size_t maxBodyBytes = 1024 * 1024;

    /** When set, the answer body goes here as it arrives, in place of the answer's body, so a
        download never sits whole in memory; maxBodyBytes still counts every byte. False from it
        (a full disk) stops the transfer. Called on the thread that performs the request. */
    std::function<bool (const void* data, size_t size)> bodySink;
};

/** What came back. */
struct HttpAnswer
{
    int status = 0; // 0: no answer (refused, no network, timed out, cancelled, too large or redirected away)
    juce::MemoryBlock body; // empty when the request had a body sink
    bool complete = false; // the whole announced body arrived and the stream ended without error

    /** Why there is no answer, when it is one the log should name. */
    enum class Refusal
    {
        none,
        tooLarge, // the body passed maxBodyBytes
        redirect  // a redirect to another scheme, host or port
    };

    Refusal refusal = Refusal::none;
};

/** True when a redirect from one address to another may be followed: the same scheme, host and
    port, so no request, its body or its headers ever leave the server they were meant for. */
bool isSameOrigin (const juce::String& from, const juce::String& to);

/** One request in flight. perform() runs it once on the calling thread; cancel() may come from
    any thread, before or during perform(), which then returns at once with status 0. */
class HttpExchange
{
public:
    virtual ~HttpExchange() = default;

    virtual HttpAnswer perform() = 0;
    virtual void cancel() = 0;
};

/** Which HTTP client carries the requests: the platform's own (libcurl driven by us on Linux,
    the framework's stream on Windows), or the framework's web stream everywhere, which the
    benchmarks keep for comparison. */
enum class HttpTransport
{
    platform,
    frameworkStream
};

std::unique_ptr<HttpExchange> makeHttpExchange (HttpRequest request, HttpTransport transport = HttpTransport::platform);

/** The framework's web stream, with the same total time-out and completeness rules. */
std::unique_ptr<HttpExchange> makeFrameworkHttpExchange (HttpRequest request);

/** The platform half. */
std::unique_ptr<HttpExchange> makePlatformHttpExchange (HttpRequest request);

} // namespace qx

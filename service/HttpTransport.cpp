#include "service/HttpTransport.h"

#include <atomic>
#include <mutex>

namespace qx
{

namespace
{
/** The framework's web stream. Its own time-out bounds only connecting and a minimum speed, so
    the body is read in slices against the request's deadline. */
class FrameworkExchange final : public HttpExchange
{
public:
    explicit FrameworkExchange (HttpRequest r) : request (std::move (r)) {}

    HttpAnswer perform() override
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + request.timeoutMs;
        const auto hasBody = request.body.getSize() > 0;

        auto url = juce::URL::createWithoutParsing (request.url);

        if (hasBody)
            url = url.withPOSTData (request.body);

        // Only the benchmarks send a streamed body this way: it is read whole first.
        if (request.bodyStream != nullptr)
        {
            juce::MemoryBlock streamed;
            request.bodyStream->readIntoMemoryBlock (streamed, (juce::pointer_sized_int) request.bodyLength);
            url = url.withPOSTData (streamed);
        }

        juce::WebInputStream stream (url, false);

        // The framework follows any redirect anywhere: none is followed here, and one is refused.
        stream.withCustomRequestCommand (request.verb).withConnectionTimeout (request.timeoutMs).withNumRedirectsToFollow (0);

        auto headers = request.headers.joinIntoString ("\r\n");

       #if ! JUCE_WINDOWS
        // Without body data curl sends no length at all; WinINet writes it from the send buffers.
        if (! hasBody && request.verb != "GET" && request.verb != "HEAD")
            headers << (headers.isEmpty() ? "" : "\r\n") << "Content-Length: 0";
       #endif

        if (headers.isNotEmpty())
            stream.withExtraHeaders (headers + "\r\n");

        {
            const std::lock_guard<std::mutex> held (lock);
            active = &stream;

            if (cancelled)
                stream.cancel();
        }

        HttpAnswer answer;

        if (stream.connect (nullptr) && ! cancelled)
        {
            answer.status = stream.getStatusCode();

            if (answer.status >= 300 && answer.status < 400 && stream.getResponseHeaders().containsKey ("Location"))
                answer = { 0, {}, false, HttpAnswer::Refusal::redirect };
            else if (answer.status != 0)
                readBody (stream, deadline, answer);
        }

        {
            const std::lock_guard<std::mutex> held (lock);
            active = nullptr;
        }

        if (cancelled)
            return {};

        return answer;
    }

    void cancel() override
    {
        const std::lock_guard<std::mutex> held (lock);
        cancelled = true;

        if (active != nullptr)
            active->cancel();
    }

private:
    void readBody (juce::WebInputStream& stream, double deadline, HttpAnswer& answer)
    {
        // Small slices: the stream blocks until a slice is full, and the deadline is checked between them.
        constexpr int sliceSize = 1024;
        juce::MemoryOutputStream out;
        size_t bodyBytes = 0;
        char slice[sliceSize];

        while (! stream.isExhausted())
        {
            if (cancelled || juce::Time::getMillisecondCounterHiRes() >= deadline)
            {
                answer = {};
                return;
            }

            const auto got = stream.read (slice, sliceSize);

            if (got <= 0)
                break;

            if (bodyBytes + (size_t) got > request.maxBodyBytes || (request.bodySink == nullptr && ! out.write (slice, (size_t) got)))
            {
                answer = { 0, {}, false, HttpAnswer::Refusal::tooLarge };
                return;
            }

            bodyBytes += (size_t) got;

            // A body with a hole is no body: the status stays, the answer is incomplete.
            if (request.bodySink != nullptr && ! request.bodySink (slice, (size_t) got))
            {
                answer.complete = false;
                return;
            }
        }

        const auto announced = stream.getTotalLength();
        answer.complete = ! stream.isError() && (announced < 0 || announced == (juce::int64) bodyBytes);
        answer.body = out.getMemoryBlock();
    }

    const HttpRequest request;
    std::mutex lock;
    juce::WebInputStream* active = nullptr;
    std::atomic<bool> cancelled { false };
};
} // namespace

bool isSameOrigin (const juce::String& from, const juce::String& to)
{
    struct Origin
    {
        juce::String scheme, host;
        int port = 0;
    };

    const auto originOf = [] (const juce::String& url) -> Origin
    {
        if (! url.contains ("://"))
            return {};

        const auto scheme = url.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
        auto authority = url.fromFirstOccurrenceOf ("://", false, false);

        for (const auto* end : { "/", "?", "#" })
            authority = authority.upToFirstOccurrenceOf (end, false, false);

        authority = authority.fromLastOccurrenceOf ("@", false, false);

        // A bracketed IPv6 host keeps its colons; the port comes after the bracket.
        const auto hostEnd = authority.startsWithChar ('[') ? authority.indexOfChar (']') + 1 : authority.indexOfChar (':');
        const auto host = (hostEnd > 0 ? authority.substring (0, hostEnd) : authority).toLowerCase();
        const auto portText = hostEnd > 0 ? authority.substring (hostEnd).trimCharactersAtStart (":") : juce::String();
        // Only a port a connection can have, read once it is one: the framework's reader wraps a
        // longer number round (":4294975376" would read as 8080).
        const auto significant = portText.trimCharactersAtStart ("0");
        if (portText.isNotEmpty() && (! portText.containsOnly ("0123456789") || significant.length() > 5 || significant.getIntValue() > 65535))
            return {};

        const auto port = portText.isNotEmpty() ? significant.getIntValue() : scheme == "https" ? 443 : scheme == "http" ? 80 : 0;

        return { scheme, host, port };
    };

    const auto a = originOf (from);
    const auto b = originOf (to);
    return a.scheme.isNotEmpty() && a.host.isNotEmpty() && a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

std::unique_ptr<HttpExchange> makeFrameworkHttpExchange (HttpRequest request)
{
    return std::make_unique<FrameworkExchange> (std::move (request));
}

std::unique_ptr<HttpExchange> makeHttpExchange (HttpRequest request, HttpTransport transport)
{
    if (transport == HttpTransport::frameworkStream)
        return makeFrameworkHttpExchange (std::move (request));

    return makePlatformHttpExchange (std::move (request));
}

} // namespace qx

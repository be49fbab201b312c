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

        juce::WebInputStream stream (url, false);
        stream.withCustomRequestCommand (request.verb).withConnectionTimeout (request.timeoutMs);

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

            if (answer.status != 0)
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

            out.write (slice, (size_t) got);
        }

        const auto announced = stream.getTotalLength();
        answer.complete = ! stream.isError() && (announced < 0 || announced == (juce::int64) out.getDataSize());
        answer.body = out.getMemoryBlock();
    }

    const HttpRequest request;
    std::mutex lock;
    juce::WebInputStream* active = nullptr;
    std::atomic<bool> cancelled { false };
};
} // namespace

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

#include "service/HttpTransport.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace qx
{

namespace
{
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

/** libcurl driven directly: one easy handle per request, in a multi handle of its own so that
    cancel() can wake the wait at once. curl bounds the whole exchange by the request's time-out,
    whatever the speed of the answer, and reports a body shorter than announced. */
class CurlExchange final : public HttpExchange
{
public:
    explicit CurlExchange (HttpRequest r) : request (std::move (r)) {}

    HttpAnswer perform() override
    {
        initialiseCurlOnce();

        auto* easy = curl_easy_init();
        auto* multi = curl_multi_init();
        curl_slist* headers = nullptr;
        HttpAnswer answer;

        if (easy != nullptr && multi != nullptr)
        {
            headers = configure (easy);

            {
                const std::lock_guard<std::mutex> held (lock);
                waking = multi;
            }

            if (curl_multi_add_handle (multi, easy) == CURLM_OK)
            {
                const auto result = run (multi);

                long status = 0;
                curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status);

                // A time-out or a cancel is no answer, whatever had arrived by then.
                if (! cancelled && result != CURLE_OPERATION_TIMEDOUT && result != CURLE_ABORTED_BY_CALLBACK)
                {
                    answer.status = (int) status;
                    answer.complete = result == CURLE_OK;
                    answer.body = received.getMemoryBlock();
                }

                curl_multi_remove_handle (multi, easy);
            }

            {
                const std::lock_guard<std::mutex> held (lock);
                waking = nullptr;
            }
        }

        if (multi != nullptr)
            curl_multi_cleanup (multi);

        if (easy != nullptr)
            curl_easy_cleanup (easy);

        curl_slist_free_all (headers);
        return answer;
    }

    void cancel() override
    {
        const std::lock_guard<std::mutex> held (lock);
        cancelled = true;

        if (waking != nullptr)
            curl_multi_wakeup (waking);
    }

private:
    curl_slist* configure (CURL* easy)
    {
        const auto timeout = (long) juce::jmax (1, request.timeoutMs);

        curl_easy_setopt (easy, CURLOPT_URL, request.url.toRawUTF8());
        curl_easy_setopt (easy, CURLOPT_PATH_AS_IS, 1L); // a signed address goes out byte for byte
        curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt (easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt (easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent().toRawUTF8()); // curl copies option texts
        curl_easy_setopt (easy, CURLOPT_TIMEOUT_MS, timeout);
        curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
        curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, &CurlExchange::write);
        curl_easy_setopt (easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt (easy, CURLOPT_XFERINFOFUNCTION, &CurlExchange::progress);
        curl_easy_setopt (easy, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt (easy, CURLOPT_NOPROGRESS, 0L);

        // Every verb but GET goes out with its body, an empty one announced as Content-Length: 0.
        if (request.verb != "GET" || request.body.getSize() > 0)
        {
            curl_easy_setopt (easy, CURLOPT_POST, 1L);
            curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) request.body.getSize());
            curl_easy_setopt (easy, CURLOPT_POSTFIELDS, request.body.getSize() > 0 ? static_cast<const char*> (request.body.getData()) : "");
        }

        if (request.verb != "GET" && request.verb != "POST")
            curl_easy_setopt (easy, CURLOPT_CUSTOMREQUEST, request.verb.toRawUTF8());
        else if (request.verb == "GET" && request.body.getSize() > 0)
            curl_easy_setopt (easy, CURLOPT_CUSTOMREQUEST, "GET");

        curl_slist* list = nullptr;

        for (const auto& line : request.headers)
            list = curl_slist_append (list, line.toRawUTF8());

        // No wait for a "100 Continue" that some servers never send.
        list = curl_slist_append (list, "Expect:");
        curl_easy_setopt (easy, CURLOPT_HTTPHEADER, list);
        return list;
    }

    CURLcode run (CURLM* multi)
    {
        int running = 1;

        while (! cancelled)
        {
            if (curl_multi_perform (multi, &running) != CURLM_OK)
                return CURLE_FAILED_INIT;

            if (running == 0)
                break;

            // curl's own timers (the time-out among them) shorten this wait; cancel() ends it.
            if (curl_multi_poll (multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
                return CURLE_FAILED_INIT;
        }

        if (cancelled)
            return CURLE_ABORTED_BY_CALLBACK;

        int left = 0;

        while (auto* message = curl_multi_info_read (multi, &left))
            if (message->msg == CURLMSG_DONE)
                return message->data.result;

        return CURLE_FAILED_INIT;
    }

    static size_t write (char* data, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<CurlExchange*> (user);

        if (self.cancelled)
            return 0;

        self.received.write (data, size * count);
        return size * count;
    }

    static int progress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<CurlExchange*> (user)->cancelled ? 1 : 0;
    }

    static juce::String userAgent()
    {
        // What the framework's stream has always sent, so the service sees the same client.
        return juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    }

    const HttpRequest request;
    juce::MemoryOutputStream received;
    std::mutex lock;
    CURLM* waking = nullptr;
    std::atomic<bool> cancelled { false };
};
} // namespace

std::unique_ptr<HttpExchange> makePlatformHttpExchange (HttpRequest request)
{
    return std::make_unique<CurlExchange> (std::move (request));
}

} // namespace qx

#include "service/HttpTransport.h"

#include "core/Utf8Text.h"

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
        deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (1, request.timeoutMs);
        currentUrl = request.url;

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

                if (result == CURLE_FILESIZE_EXCEEDED)
                    refusal = HttpAnswer::Refusal::tooLarge;

                // Whatever curl did, the answer must have come from the server it was asked of.
                char* effective = nullptr;

                if (refusal == HttpAnswer::Refusal::none && curl_easy_getinfo (easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK
                    && effective != nullptr && ! isSameOrigin (request.url, juce::String::fromUTF8 (effective)))
                    refusal = HttpAnswer::Refusal::redirect;

                // A time-out, a cancel or a refused answer is no answer, whatever had arrived by then.
                if (refusal != HttpAnswer::Refusal::none)
                {
                    answer.refusal = refusal;
                }
                else if (! cancelled && ! timedOut && result != CURLE_OPERATION_TIMEDOUT && result != CURLE_ABORTED_BY_CALLBACK)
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
        // Redirects are followed only on the same server: the header callback refuses any other
        // before curl goes there, and a redirect never changes the scheme.
        curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, request.url.startsWithIgnoreCase ("https:") ? "https" : "http");
        curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt (easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, &CurlExchange::header);
        curl_easy_setopt (easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt (easy, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) request.maxBodyBytes);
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

        if (request.bodyStream != nullptr)
        {
            // Sent as it is read, so a large file never sits whole in memory; the same headers as
            // a body given whole (curl's form content type and the length).
            curl_easy_setopt (easy, CURLOPT_POST, 1L);
            curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) request.bodyLength);
            curl_easy_setopt (easy, CURLOPT_READFUNCTION, &CurlExchange::read);
            curl_easy_setopt (easy, CURLOPT_READDATA, this);
            curl_easy_setopt (easy, CURLOPT_SEEKFUNCTION, &CurlExchange::seek);
            curl_easy_setopt (easy, CURLOPT_SEEKDATA, this);
            bodyStart = request.bodyStream->getPosition();
        }
        // Every verb but GET goes out with its body, an empty one announced as Content-Length: 0.
        else if (request.verb != "GET" || request.body.getSize() > 0)
        {
            curl_easy_setopt (easy, CURLOPT_POST, 1L);
            curl_easy_setopt (easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) request.body.getSize());
            curl_easy_setopt (easy, CURLOPT_POSTFIELDS, request.body.getSize() > 0 ? static_cast<const char*> (request.body.getData()) : "");
        }

        if (request.verb != "GET" && request.verb != "POST")
            curl_easy_setopt (easy, CURLOPT_CUSTOMREQUEST, request.verb.toRawUTF8());
        else if (request.verb == "GET" && (request.body.getSize() > 0 || request.bodyStream != nullptr))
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
            if (pastDeadline())
                return CURLE_OPERATION_TIMEDOUT;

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

    bool pastDeadline()
    {
        // curl's own time-out is the first bound; this one holds even while a fast body keeps
        // every transfer call busy.
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            timedOut = true;

        return timedOut;
    }

    static size_t write (char* data, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<CurlExchange*> (user);
        const auto bytes = size * count;

        if (self.cancelled || self.pastDeadline())
            return 0;

        if (bytes > self.request.maxBodyBytes - juce::jmin (self.request.maxBodyBytes, self.bodyBytes))
        {
            self.refusal = HttpAnswer::Refusal::tooLarge;
            return 0;
        }

        self.bodyBytes += bytes;

        // Anything but every byte stops the transfer: a body with a hole is no body.
        if (self.request.bodySink != nullptr)
            return self.request.bodySink (data, bytes) ? bytes : 0;

        return self.received.write (data, bytes) ? bytes : 0;
    }

    /** The code of a status line ("HTTP/1.1 302 Found"), or -1 for any other line: a header
        the server names "HTTP/1.1" is no status, and its value is no code. */
    static int statusLineCode (const juce::String& line)
    {
        const auto version = line.upToFirstOccurrenceOf (" ", false, false);
        const auto rest = line.fromFirstOccurrenceOf (" ", false, false);

        if (! version.startsWith ("HTTP/") || version.containsChar (':') || rest.length() < 3
            || ! rest.substring (0, 3).containsOnly ("0123456789") || (rest.length() > 3 && rest[3] != ' '))
            return -1;

        return rest.substring (0, 3).getIntValue();
    }

    static size_t header (char* data, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<CurlExchange*> (user);
        const auto bytes = size * count;
        const auto line = textFromUtf8 (data, bytes).trimEnd(); // the server's bytes: broken UTF-8 stays harmless

        if (const auto code = statusLineCode (line); code >= 0)
        {
            self.lineStatus = code;
        }
        else if (self.lineStatus >= 300 && self.lineStatus < 400 && line.startsWithIgnoreCase ("location:"))
        {
            const auto target = self.resolve (line.fromFirstOccurrenceOf (":", false, false).trim());

            if (target.isEmpty() || ! isSameOrigin (self.request.url, target))
            {
                self.refusal = HttpAnswer::Refusal::redirect;
                return 0;
            }

            self.currentUrl = target;
        }

        return bytes;
    }

    /** A Location value made absolute against the address it answered; empty when unreadable. */
    juce::String resolve (const juce::String& location) const
    {
        auto* url = curl_url();
        juce::String resolved;
        char* text = nullptr;

        if (url != nullptr && curl_url_set (url, CURLUPART_URL, currentUrl.toRawUTF8(), 0) == CURLUE_OK
            && curl_url_set (url, CURLUPART_URL, location.toRawUTF8(), 0) == CURLUE_OK
            && curl_url_get (url, CURLUPART_URL, &text, 0) == CURLUE_OK)
            resolved = juce::String::fromUTF8 (text);

        curl_free (text);
        curl_url_cleanup (url);
        return resolved;
    }

    static size_t read (char* buffer, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<CurlExchange*> (user);
        auto& stream = *self.request.bodyStream;
        const auto left = self.bodyStart + self.request.bodyLength - stream.getPosition();
        const auto wanted = (int) juce::jmin ((juce::int64) (size * count), left, (juce::int64) (1 << 20));

        if (self.cancelled || self.pastDeadline())
            return CURL_READFUNC_ABORT;

        if (wanted <= 0)
            return 0;

        // A file that shrinks under the upload would send less than announced.
        const auto got = stream.read (buffer, wanted);
        return got > 0 ? (size_t) got : CURL_READFUNC_ABORT;
    }

    static int seek (void* user, curl_off_t offset, int origin)
    {
        auto& self = *static_cast<CurlExchange*> (user);

        if (origin != SEEK_SET)
            return CURL_SEEKFUNC_CANTSEEK;

        return self.request.bodyStream->setPosition (self.bodyStart + (juce::int64) offset) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
    }

    static int progress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto& self = *static_cast<CurlExchange*> (user);
        return self.cancelled || self.pastDeadline() ? 1 : 0;
    }

    static juce::String userAgent()
    {
        // What the framework's stream has always sent, so the service sees the same client.
        return juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    }

    const HttpRequest request;
    juce::MemoryOutputStream received;
    size_t bodyBytes = 0; // every byte of the body so far, kept or handed to the sink
    double deadline = 0;
    bool timedOut = false;
    HttpAnswer::Refusal refusal = HttpAnswer::Refusal::none;
    int lineStatus = 0; // of the answer whose headers are arriving
    juce::String currentUrl; // the address that answer comes from
    juce::int64 bodyStart = 0;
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

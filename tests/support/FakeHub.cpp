#include "support/FakeHub.h"

#include "core/ConversionOptions.h"
#include "core/Json.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <optional>

namespace qx::test
{

namespace
{
std::string toStd (const juce::String& s)
{
    return s.toStdString();
}

juce::String fromStd (const std::string& s)
{
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

std::string lower (std::string s)
{
    for (auto& c : s)
        c = (char) std::tolower ((unsigned char) c);

    return s;
}

std::string routeKey (const std::string& method, const std::string& path)
{
    return method + " " + path;
}

std::string fnv1a (const std::string& text)
{
    juce::uint64 hash = 14695981039346656037ull;

    for (const auto c : text)
    {
        hash ^= (juce::uint8) c;
        hash *= 1099511628211ull;
    }

    return toStd (juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 16));
}

juce::String base64Url (const juce::String& text)
{
    return juce::Base64::toBase64 (text).replaceCharacter ('+', '-').replaceCharacter ('/', '_').trimCharactersAtEnd ("=");
}

juce::var object()
{
    return juce::var (new juce::DynamicObject());
}

bool isVideoId (const juce::String& id)
{
    return id.length() == 11 && id.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
}
} // namespace

//==============================================================================
std::string FakeHub::Received::header (const std::string& name) const
{
    const auto it = headers.find (lower (name));
    return it != headers.end() ? it->second : std::string();
}

bool FakeHub::Received::hasHeader (const std::string& name) const
{
    return headers.count (lower (name)) > 0;
}

std::string FakeHub::Received::param (const std::string& name) const
{
    const auto it = query.find (name);
    return it != query.end() ? it->second : std::string();
}

bool FakeHub::Received::hasParam (const std::string& name) const
{
    return query.count (name) > 0;
}

juce::var FakeHub::Received::json() const
{
    return juce::JSON::parse (fromStd (body));
}

//==============================================================================
FakeHub::FakeHub()
    : FakeHub (Options {})
{
}

FakeHub::FakeHub (Options o)
    : options (o), server (std::make_unique<httplib::Server>())
{
    auto handler = [this] (const httplib::Request& request, httplib::Response& response)
    { handle (&request, &response, nullptr); };

    // Requests that may carry a body read it themselves: a request without Content-Length has
    // none, where cpp-httplib would otherwise wait for the connection to close.
    auto reading = [this] (const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader)
    { handle (&request, &response, &reader); };

    server->Get (".*", handler);
    server->Post (".*", reading);
    server->Put (".*", reading);
    server->Patch (".*", reading);
    server->Delete (".*", reading);
    server->set_keep_alive_max_count (1);

    boundPort = options.port > 0 ? (server->bind_to_port (options.host, options.port) ? options.port : 0)
                                 : server->bind_to_any_port (options.host);
    jassert (boundPort > 0);

    if (boundPort > 0)
    {
        thread = std::thread ([this] { server->listen_after_bind(); });

        // A stop before the server runs does nothing, and the destructor's join would wait for ever.
        for (int i = 0; i < 2000 && ! server->is_running(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

FakeHub::~FakeHub()
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        stopping = true;
    }

    changed.notify_all();
    server->stop();

    if (thread.joinable())
        thread.join();
}

juce::String FakeHub::baseUrl() const
{
    return "http://" + juce::String (options.host) + ":" + juce::String (boundPort);
}

juce::String FakeHub::makeToken (const juce::String& userId)
{
    auto payload = object();
    payload.getDynamicObject()->setProperty ("userId", userId);
    payload.getDynamicObject()->setProperty ("iss", "fake-hub");

    return base64Url (R"({"alg":"none","typ":"JWT"})") + "." + base64Url (juce::JSON::toString (payload, true)) + ".stand-in";
}

//==============================================================================
void FakeHub::enqueue (const std::string& method, const std::string& path, Answer answer)
{
    const std::lock_guard<std::mutex> sl (lock);
    queued[routeKey (method, path)].push_back (std::move (answer));
}

void FakeHub::enqueue (const std::string& method, const std::string& path, int status, const std::string& body)
{
    Answer answer;
    answer.status = status;
    answer.body = body;
    enqueue (method, path, std::move (answer));
}

void FakeHub::setFixed (const std::string& method, const std::string& path, Answer answer)
{
    const std::lock_guard<std::mutex> sl (lock);
    fixed[routeKey (method, path)] = std::move (answer);
}

void FakeHub::clearScript()
{
    const std::lock_guard<std::mutex> sl (lock);
    queued.clear();
    fixed.clear();
}

void FakeHub::releaseHeld()
{
    {
        const std::lock_guard<std::mutex> sl (lock);
        ++releaseGeneration;
    }

    changed.notify_all();
}

int FakeHub::heldCount() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return held;
}

std::vector<FakeHub::Received> FakeHub::received() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return log;
}

std::vector<FakeHub::Received> FakeHub::receivedFor (const std::string& method, const std::string& path) const
{
    const std::lock_guard<std::mutex> sl (lock);
    std::vector<Received> result;

    for (const auto& r : log)
        if (r.method == method && r.path == path)
            result.push_back (r);

    return result;
}

size_t FakeHub::receivedCount() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return log.size();
}

//==============================================================================
juce::String FakeHub::addConversion (const juce::String& appName)
{
    const std::lock_guard<std::mutex> sl (lock);
    Conversion c;
    c.id = "conv-" + juce::String (nextId++);
    c.appName = appName;
    c.title = "Stand-in conversion";
    c.createdAt = juce::Time::getCurrentTime().toISO8601 (true);
    const auto id = c.id;
    conversions[id] = std::move (c);
    return id;
}

void FakeHub::setArtifact (const juce::String& conversionId, const juce::String& key, const juce::MemoryBlock& bytes)
{
    const std::lock_guard<std::mutex> sl (lock);
    auto& c = conversions[conversionId];
    c.id = conversionId;
    c.artifacts[key] = juce::MemoryBlock (bytes);
}

void FakeHub::seedDemoHistory()
{
    const std::lock_guard<std::mutex> sl (lock);
    const auto now = juce::Time::getCurrentTime();

    for (const auto* app : { "pianomorv", "guitarmorv" })
    {
        Conversion c;
        c.id = "conv-" + juce::String (nextId++);
        c.appName = app;
        c.title = juce::String ("Demo ") + app;
        c.arranged = c.appName == "pianomorv";
        c.createdAt = (now - juce::RelativeTime::days (nextId)).toISO8601 (true);
        transcribe (c);
        const auto id = c.id;
        conversions[id] = std::move (c);
    }
}

juce::MemoryBlock FakeHub::uploadedAudio (const juce::String& conversionId) const
{
    const std::lock_guard<std::mutex> sl (lock);
    const auto it = conversions.find (conversionId);
    return it != conversions.end() ? it->second.audio : juce::MemoryBlock();
}

juce::String FakeHub::signUrl (const std::string& path) const
{
    // "%2f" and "+" are exactly what a URL parser would rewrite; the signature covers them.
    const auto expires = std::to_string (juce::Time::currentTimeMillis() / 1000 + 900);
    const auto unsignedTarget = path + "?X-Credential=stand-in%2fhub+key&X-Expires=" + expires;
    return baseUrl() + fromStd (unsignedTarget + "&X-Signature=" + fnv1a (unsignedTarget));
}

size_t FakeHub::bytesInFlightAtMost()
{
    const auto largestOf = [] (const char* setting, size_t fallback)
    {
        // "min default max"
        std::ifstream in (setting);
        size_t least = 0, usual = 0, most = 0;
        return (in >> least >> usual >> most) && most > 0 ? most : fallback;
    };

    constexpr size_t mebibyte = 1024 * 1024;
    return largestOf ("/proc/sys/net/ipv4/tcp_rmem", 6 * mebibyte) + largestOf ("/proc/sys/net/ipv4/tcp_wmem", 4 * mebibyte) + 4 * mebibyte;
}

FakeHub::Answer FakeHub::largeMidiAnswer (size_t totalBytes)
{
    const auto track = (juce::uint32) (totalBytes - 22);
    const char head[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, (char) 0xe0, 'M', 'T', 'r', 'k',
                          (char) (track >> 24), (char) (track >> 16), (char) (track >> 8), (char) track };
    Answer answer;
    answer.body = std::string (head, sizeof (head));
    answer.contentType = "audio/midi";
    answer.oversizedBytes = totalBytes;
    return answer;
}

juce::MemoryBlock FakeHub::makeMidiFile (const juce::String& appName, bool quantized)
{
    const int ticks = 480;
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    track.addEvent (juce::MidiMessage::textMetaEvent (3, appName.isEmpty() ? "stand-in" : appName), 0);

    const auto program = gmProgramForApp (appName);

    if (program >= 0)
        track.addEvent (juce::MidiMessage::programChange (1, program), 0);

    const int phrase[] = { 60, 64, 67, 72, 67, 64, 62, 65, 69, 67, 65, 62, 60 };
    int index = 0;

    for (const auto note : phrase)
    {
        // The raw variant plays a little off the grid, as a performance would.
        const auto offset = quantized ? 0 : ((index * 37) % 23) - 11;
        const auto start = index * ticks + offset + 11;
        const auto length = quantized ? ticks - 20 : ticks - 40 + (index % 3) * 9;
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (90 + (index % 4) * 8)), start);
        track.addEvent (juce::MidiMessage::noteOff (1, note), start + length);
        ++index;
    }

    track.updateMatchedPairs();
    track.sort();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticks);
    file.addTrack (track);

    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

//==============================================================================
FakeHub::Reply FakeHub::json (int status, const juce::var& value)
{
    return { status, toStd (juce::JSON::toString (value, true)), "application/json" };
}

FakeHub::Reply FakeHub::error (int status, const juce::String& code, const juce::String& message)
{
    auto body = object();
    body.getDynamicObject()->setProperty ("code", code);
    body.getDynamicObject()->setProperty ("message", message);
    return json (status, body);
}

bool FakeHub::waitUnlessStopping (int milliseconds)
{
    std::unique_lock<std::mutex> sl (lock);
    return ! changed.wait_for (sl, std::chrono::milliseconds (milliseconds), [this] { return stopping; });
}

void FakeHub::holdUntilReleased()
{
    std::unique_lock<std::mutex> sl (lock);
    const auto generation = releaseGeneration;
    ++held;
    changed.wait (sl, [this, generation] { return stopping || releaseGeneration != generation; });
    --held;
}

void FakeHub::handle (const void* requestPointer, void* responsePointer, const void* readerPointer)
{
    const auto& request = *static_cast<const httplib::Request*> (requestPointer);
    auto& response = *static_cast<httplib::Response*> (responsePointer);

    Received r;
    r.method = request.method;
    r.path = request.path;
    r.target = request.target;
    r.body = request.body;

    if (readerPointer != nullptr && (request.has_header ("Content-Length") || request.has_header ("Transfer-Encoding")))
    {
        const auto& reader = *static_cast<const httplib::ContentReader*> (readerPointer);
        reader ([&r] (const char* data, size_t length)
                {
                    r.body.append (data, length);
                    return true;
                });
    }

    for (const auto& [name, value] : request.params)
        r.query.emplace (name, value);

    for (const auto& [name, value] : request.headers)
        r.headers.emplace (lower (name), value);

    std::optional<Answer> scripted;

    {
        const std::lock_guard<std::mutex> sl (lock);
        log.push_back (r);

        const auto key = routeKey (r.method, r.path);

        if (auto q = queued.find (key); q != queued.end() && ! q->second.empty())
        {
            scripted = q->second.front();
            q->second.pop_front();
        }
        else if (auto f = fixed.find (key); f != fixed.end())
        {
            scripted = f->second;
        }
    }

    if (! scripted.has_value())
    {
        const auto reply = r.path.rfind ("/signed/", 0) == 0 ? answerSigned (r) : answerByDefault (r);
        response.status = reply.status;
        response.set_content (reply.body, reply.contentType.c_str());
        return;
    }

    if (scripted->delayMs > 0 && ! waitUnlessStopping (scripted->delayMs))
        return;

    if (scripted->hold)
        holdUntilReleased();

    response.status = scripted->status;

    if (! scripted->location.empty())
        response.set_header ("Location", scripted->location);

    for (const auto& [name, value] : scripted->headers)
        response.set_header (name, value);

    if (scripted->endless || scripted->oversizedBytes > 0)
    {
        // Filler after the body, a slice at a time, counted as the client takes it.
        const auto body = std::make_shared<std::string> (scripted->body);
        const auto filler = std::make_shared<std::string> (64 * 1024, ' ');
        const auto provide = [this, body, filler] (size_t offset, size_t wanted, httplib::DataSink& sink)
        {
            const auto& source = offset < body->size() ? *body : *filler;
            const auto from = offset < body->size() ? offset : 0;
            const auto length = std::min (source.size() - from, wanted);

            if (! sink.write (source.data() + from, length))
                return false;

            streamed += length;
            return true;
        };

        if (scripted->endless)
            response.set_chunked_content_provider (scripted->contentType.c_str(), [provide] (size_t offset, httplib::DataSink& sink)
                                                   { return provide (offset, std::numeric_limits<size_t>::max(), sink); });
        else
            response.set_content_provider (std::max (scripted->oversizedBytes, scripted->body.size()), scripted->contentType.c_str(), provide);

        return;
    }

    if (scripted->dropAfterHeaders)
    {
        response.set_content_provider (scripted->body.size() + 64, scripted->contentType.c_str(), [] (size_t, size_t, httplib::DataSink&)
                                       { return false; });
        return;
    }

    if (scripted->announcedLength > scripted->body.size() || scripted->bytesPerSecond > 0)
    {
        // The provider runs after this returns, so it keeps its own copy of the body.
        const auto body = std::make_shared<std::string> (scripted->body);
        const auto rate = scripted->bytesPerSecond;
        const auto length = std::max (scripted->announcedLength, body->size());

        response.set_content_provider (length, scripted->contentType.c_str(), [this, body, rate] (size_t offset, size_t, httplib::DataSink& sink)
                                       {
                                           // Past the body: the announced rest never comes, the connection closes.
                                           if (offset >= body->size())
                                               return false;

                                           if (rate <= 0)
                                               return sink.write (body->data() + offset, body->size() - offset);

                                           // A steady trickle: a twentieth of the rate every 50 ms.
                                           const auto slice = std::min (body->size() - offset, (size_t) std::max (1, rate / 20));

                                           if (! waitUnlessStopping (50))
                                               return false;

                                           return sink.write (body->data() + offset, slice);
                                       });
        return;
    }

    response.set_content (scripted->body, scripted->contentType.c_str());
}

bool FakeHub::isAuthorised (const Received& r) const
{
    return r.header ("Authorization") == "Bearer " + toStd (makeToken (demoUserId));
}

FakeHub::Reply FakeHub::answerSigned (const Received& r)
{
    const auto signatureAt = r.target.rfind ("&X-Signature=");

    if (signatureAt == std::string::npos || r.target.substr (signatureAt + 13) != fnv1a (r.target.substr (0, signatureAt)))
        return { 403, "<Error><Code>SignatureDoesNotMatch</Code></Error>", "application/xml" };

    if (r.hasHeader ("Authorization"))
        return { 400, "<Error><Code>InvalidArgument</Code><Message>Only one auth mechanism allowed</Message></Error>", "application/xml" };

    const auto parts = juce::StringArray::fromTokens (fromStd (r.path), "/", {});
    const std::lock_guard<std::mutex> sl (lock);

    // /signed/upload/<file name>
    if (r.method == "PUT" && parts.size() == 4 && parts[2] == "upload")
    {
        const auto id = parts[3].containsChar ('.') ? parts[3].upToLastOccurrenceOf (".", false, false) : parts[3];
        auto& c = conversions[id];
        c.id = id;
        c.audio = juce::MemoryBlock (r.body.data(), r.body.size());
        c.hasAudio = true;
        return { 200, {}, "text/plain" };
    }

    // /signed/download/<id>/<key>
    if (r.method == "GET" && parts.size() == 5 && parts[2] == "download")
    {
        const auto c = conversions.find (parts[3]);

        if (c != conversions.end())
            if (const auto a = c->second.artifacts.find (parts[4]); a != c->second.artifacts.end())
                return { 200, std::string ((const char*) a->second.getData(), a->second.getSize()), "application/octet-stream" };

        return { 404, "<Error><Code>NoSuchKey</Code></Error>", "application/xml" };
    }

    return { 405, {}, "text/plain" };
}

void FakeHub::transcribe (Conversion& c)
{
    // Stand-in results: MIDI the hub writes itself, whatever the audio was.
    c.artifacts["midi"] = makeMidiFile (c.appName, true);
    c.artifacts["midiNonQuantified"] = makeMidiFile (c.appName, false);

    if (c.appName == "pianomorv")
        c.artifacts["separatedMidi"] = makeMidiFile (c.appName, false);

    const juce::String xml ("<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list/></score-partwise>");
    c.artifacts["musicxml"] = juce::MemoryBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    c.status = "completed";
}

FakeHub::Reply FakeHub::answerByDefault (const Received& r)
{
    const auto body = r.json();
    const auto path = fromStd (r.path);
    const auto needsAccount = ! (path == "/api/user-login" || path.startsWith ("/api/desktop-auth/") || path == "/api/desktop/app-version");

    if (! path.startsWith ("/api/"))
        return { 404, "Not found", "text/plain" };

    if (needsAccount && ! isAuthorised (r))
        return error (401, "UNAUTHORIZED", "Missing or invalid token");

    //==========================================================================
    if (r.method == "POST" && path == "/api/user-login")
    {
        const auto email = body.getProperty ("email", {}).toString();
        const auto password = body.getProperty ("password", {}).toString();

        if (email != demoEmail)
            return error (404, "USER_NOT_FOUND", "No user with this email");

        if (password != demoPassword)
            return error (401, "WRONG_PASSWORD", "Wrong password");

        auto user = object();
        user.getDynamicObject()->setProperty ("id", demoUserId);
        user.getDynamicObject()->setProperty ("email", demoEmail);

        auto answer = object();
        answer.getDynamicObject()->setProperty ("message", "Signed in");
        answer.getDynamicObject()->setProperty ("user", user);

        if ((bool) body.getProperty ("exposeToken", false))
            answer.getDynamicObject()->setProperty ("token", makeToken (demoUserId));

        return json (200, answer);
    }

    if (r.method == "POST" && path == "/api/desktop-auth/start")
    {
        const std::lock_guard<std::mutex> sl (lock);
        const auto id = juce::Uuid().toString();
        desktopRequests[id] = {};

        auto answer = object();
        answer.getDynamicObject()->setProperty ("requestId", id);
        answer.getDynamicObject()->setProperty ("message", "Approve the sign-in in your browser");
        return json (200, answer);
    }

    if (r.method == "POST" && path == "/api/desktop-auth/poll")
    {
        const std::lock_guard<std::mutex> sl (lock);
        const auto it = desktopRequests.find (body.getProperty ("requestId", {}).toString());

        if (it == desktopRequests.end())
            return error (404, "REQUEST_NOT_FOUND", "This sign-in request has expired");

        if (it->second.isEmpty())
            return json (202, object());

        auto answer = object();
        answer.getDynamicObject()->setProperty ("token", it->second);
        desktopRequests.erase (it);
        return json (200, answer);
    }

    if (path == "/api/desktop-auth/page")
    {
        const std::lock_guard<std::mutex> sl (lock);
        const auto rid = fromStd (r.param ("rid"));
        const auto it = desktopRequests.find (rid);

        if (it == desktopRequests.end())
            return { 404, "<html><body><p>This sign-in request has expired.</p></body></html>", "text/html" };

        if (r.method == "POST")
        {
            it->second = makeToken (demoUserId);
            return { 200, "<html><body><p>Signed in as the demo account. You can go back to the plug-in.</p></body></html>", "text/html" };
        }

        return { 200,
                 toStd ("<html><body><h1>Stand-in service</h1><p>Sign the plug-in in as " + juce::String (demoEmail) + "?</p>"
                        + "<form method=\"post\" action=\"/api/desktop-auth/page?rid=" + juce::URL::addEscapeChars (rid, true) + "\">"
                        + "<button type=\"submit\">Approve</button></form></body></html>"),
                 "text/html" };
    }

    if (r.method == "GET" && path == "/api/user-find-one")
    {
        if (r.param ("id") != demoUserId)
            return error (404, "USER_NOT_FOUND", "No such user");

        auto user = object();
        user.getDynamicObject()->setProperty ("id", demoUserId);
        user.getDynamicObject()->setProperty ("email", demoEmail);
        auto answer = object();
        answer.getDynamicObject()->setProperty ("user", user);
        return json (200, answer);
    }

    if (r.method == "GET" && path == "/api/desktop/app-version")
    {
        auto answer = object();
        answer.getDynamicObject()->setProperty ("minSupported", "0.20.0");
        answer.getDynamicObject()->setProperty ("latest", "0.26.2");
        answer.getDynamicObject()->setProperty ("downloadUrl", baseUrl() + "/download/latest");
        return json (200, answer);
    }

    if (r.method == "GET" && path == "/api/user-conversions")
    {
        const std::lock_guard<std::mutex> sl (lock);
        juce::Array<juce::var> items;

        for (const auto& [id, c] : conversions)
        {
            auto item = object();
            auto* o = item.getDynamicObject();
            o->setProperty ("_id", c.id);
            o->setProperty ("title", c.title);
            o->setProperty ("app_name", c.appName);
            o->setProperty ("keyObject", c.status == "completed" ? juce::var ("results/" + c.id + "/midi.mid") : juce::var());
            o->setProperty ("isInstrumentsExtracted", c.extracted);
            o->setProperty ("isArranged", c.arranged);
            o->setProperty ("createdAt", c.createdAt);
            items.add (item);
        }

        auto answer = object();
        answer.getDynamicObject()->setProperty ("conversions", items);
        return json (200, answer);
    }

    if (r.method == "GET" && path == "/api/youtube-video-info")
    {
        const auto id = fromStd (r.param ("videoId"));
        auto answer = object();
        answer.getDynamicObject()->setProperty ("found", isVideoId (id));

        if (isVideoId (id))
        {
            auto info = object();
            info.getDynamicObject()->setProperty ("title", "Stand-in video " + id);
            info.getDynamicObject()->setProperty ("duration", 212);
            answer.getDynamicObject()->setProperty ("videoInfo", info);
        }

        return json (200, answer);
    }

    if (r.method == "POST" && path == "/api/convert-yt-to-mp3")
    {
        const std::lock_guard<std::mutex> sl (lock);
        const auto id = body.getProperty ("conversionId", {}).toString();
        const auto c = conversions.find (id);

        if (c == conversions.end())
        {
            auto answer = object();
            answer.getDynamicObject()->setProperty ("text", "Unknown conversion");
            return json (404, answer);
        }

        c->second.hasAudio = true;
        auto answer = object();
        answer.getDynamicObject()->setProperty ("jobId", "yt-" + id);
        answer.getDynamicObject()->setProperty ("text", "Fetching the audio");
        return json (202, answer);
    }

    //==========================================================================
    if (r.method == "POST" && path == "/api/conversion-app-create")
    {
        if (! isJsonObject (body))
            return error (400, "BAD_REQUEST", "Expected a JSON object");

        const std::lock_guard<std::mutex> sl (lock);
        Conversion c;
        c.id = "conv-" + juce::String (nextId++);
        c.appName = body.getProperty ("app_name", {}).toString();
        c.title = body.getProperty ("title", {}).toString();
        c.youtubeUrl = body.getProperty ("youtubeUrl", {}).toString();
        c.extracted = (bool) body.getProperty ("isInstrumentsExtracted", false);
        c.createdAt = juce::Time::getCurrentTime().toISO8601 (true);
        auto conversion = object();
        conversion.getDynamicObject()->setProperty ("id", c.id);
        conversion.getDynamicObject()->setProperty ("status", c.status);

        // Moved, never copied: JUCE's MemoryBlock copy-assignment hands memcpy a null pointer when empty.
        const auto id = c.id;
        conversions[id] = std::move (c);
        auto answer = object();
        answer.getDynamicObject()->setProperty ("conversion", conversion);
        return json (200, answer);
    }

    if (r.method == "PUT" && path == "/api/conversion-update")
    {
        const std::lock_guard<std::mutex> sl (lock);
        const auto c = conversions.find (body.getProperty ("id", {}).toString());

        if (c == conversions.end())
            return error (404, "NOT_FOUND", "Conversion not found");

        c->second.arranged = (bool) body.getProperty ("isArranged", false);
        c->second.difficulty = body.getProperty ("arrangedDifficulty", {}).toString();
        return json (200, object());
    }

    if (r.method == "GET" && path == "/api/upload-signed-url")
    {
        const auto fileName = r.param ("fileName");

        if (r.param ("where") != "audio" || fileName.empty())
            return error (400, "BAD_REQUEST", "where and fileName are required");

        auto answer = object();
        answer.getDynamicObject()->setProperty ("signedUrl", signUrl ("/signed/upload/" + toStd (juce::URL::addEscapeChars (fromStd (fileName), false))));
        answer.getDynamicObject()->setProperty ("key", "audio/" + fromStd (fileName));
        return json (200, answer);
    }

    if (r.method == "POST" && path == "/api/modal/audio-conversion")
    {
        const auto id = body.getProperty ("conversionId", {}).toString();

        {
            const std::lock_guard<std::mutex> sl (lock);
            const auto c = conversions.find (id);

            if (c == conversions.end())
                return error (404, "NOT_FOUND", "Conversion not found");

            if (! c->second.hasAudio)
            {
                auto answer = object();
                answer.getDynamicObject()->setProperty ("message", "No audio for this conversion yet");
                return json (202, answer);
            }

            c->second.status = "processing";
        }

        // The long-poll: the answer comes when the job has ended.
        if (options.transcriptionDelayMs > 0 && ! waitUnlessStopping (options.transcriptionDelayMs))
            return error (503, "SHUTTING_DOWN", "The stand-in service is stopping");

        const std::lock_guard<std::mutex> sl (lock);
        transcribe (conversions[id]);
        auto answer = object();
        answer.getDynamicObject()->setProperty ("message", "Transcription complete");
        return json (200, answer);
    }

    if (path.startsWith ("/api/conversion/"))
    {
        const auto parts = juce::StringArray::fromTokens (path.fromFirstOccurrenceOf ("/api/conversion/", false, false), "/", {});
        const std::lock_guard<std::mutex> sl (lock);
        const auto c = parts.isEmpty() ? conversions.end() : conversions.find (parts[0]);

        if (c == conversions.end())
            return error (404, "NOT_FOUND", "Conversion not found");

        if (r.method == "GET" && parts.size() == 1)
        {
            auto conversion = object();
            conversion.getDynamicObject()->setProperty ("id", c->second.id);
            conversion.getDynamicObject()->setProperty ("status", c->second.status);
            conversion.getDynamicObject()->setProperty ("keyObject", c->second.status == "completed" ? juce::var ("results/" + c->second.id + "/midi.mid") : juce::var());
            auto answer = object();
            answer.getDynamicObject()->setProperty ("conversion", conversion);
            return json (200, answer);
        }

        if (r.method == "GET" && parts.size() == 2 && parts[1] == "dl-signed-url")
        {
            const auto key = fromStd (r.param ("where"));

            if (c->second.artifacts.count (key) == 0)
                return error (404, "NOT_READY", "This file does not exist yet");

            auto answer = object();
            answer.getDynamicObject()->setProperty ("signedUrl", signUrl (toStd ("/signed/download/" + c->second.id + "/" + key)));
            return json (200, answer);
        }

        if (r.method == "POST" && parts.size() == 2 && parts[1] == "generate")
        {
            const auto format = body.getProperty ("format", {}).toString();

            if (format != "pdf" && format != "gp5")
                return error (400, "BAD_FORMAT", "Unknown format");

            // A stand-in rendering: a file of the right kind, not a real score.
            // Guitar Pro opens with its version text, after the byte that gives its length.
            const juce::String text (format == "pdf" ? "%PDF-1.4\n% stand-in score\n%%EOF\n" : "\x18" "FICHIER GUITAR PRO v5.00 stand-in");
            c->second.artifacts[format] = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
            return json (200, object());
        }
    }

    return error (404, "NOT_FOUND", "No such endpoint");
}

} // namespace qx::test

#include <benchmark/benchmark.h>

#include "service/ApiClient.h"
#include "support/FakeHub.h"

#include <httplib.h>

#include <juce_events/juce_events.h>

#include <optional>
#include <thread>

namespace juce
{
// JUCE's own dispatcher of one message, which its modal loops use on this platform.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using qx::test::FakeHub;

/** Runs the message loop without sleeping until the result has been delivered, so that the
    figure is the client's and not the waiting loop's. */
template <typename Result, typename Call>
bool roundTrip (Call&& call)
{
    std::optional<Result> result;
    call ([&result] (Result r) { result = std::move (r); });

    const auto end = juce::Time::getMillisecondCounter() + 10000;

    while (! result.has_value())
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        if (juce::Time::getMillisecondCounter() > end)
            return false;

        std::this_thread::yield();
    }

    return true;
}

qx::HttpTransport transportOf (const benchmark::State& state)
{
    return state.range (0) == 0 ? qx::HttpTransport::platform : qx::HttpTransport::frameworkStream;
}

const char* nameOf (qx::HttpTransport transport)
{
    return transport == qx::HttpTransport::platform ? "our transport" : "framework stream";
}

/** One small GET of the client (the version check), from the call to the delivered result. */
void versionCheckRoundTrip (benchmark::State& state)
{
    FakeHub hub;
    qx::ApiClient client (hub.baseUrl(), {}, transportOf (state));

    for (auto _ : state)
        if (! roundTrip<qx::AppVersionResult> ([&] (auto cb) { client.fetchAppVersion (cb); }))
            state.SkipWithError ("no answer");

    state.SetLabel (nameOf (transportOf (state)));
}

/** One POST with a JSON body and its answer (the password sign-in). */
void signInRoundTrip (benchmark::State& state)
{
    FakeHub hub;
    qx::ApiClient client (hub.baseUrl(), {}, transportOf (state));

    for (auto _ : state)
        if (! roundTrip<qx::LoginResult> ([&] (auto cb) { client.login (FakeHub::demoEmail, FakeHub::demoPassword, cb); }))
            state.SkipWithError ("no answer");

    state.SetLabel (nameOf (transportOf (state)));
}

/** The same GET from a bare HTTP client on a new connection each time: what the stand-in and
    loopback cost by themselves, to subtract from the client's figures. */
void versionCheckWithoutTheClient (benchmark::State& state)
{
    FakeHub hub;

    for (auto _ : state)
    {
        httplib::Client http ("127.0.0.1", hub.port());
        const auto reply = http.Get ("/api/desktop/app-version?platform=windows");

        if (! reply || reply->status != 200)
            state.SkipWithError ("no answer");
    }
}
} // namespace

BENCHMARK (versionCheckRoundTrip)->Arg (0)->Arg (1)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (signInRoundTrip)->Arg (0)->Arg (1)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (versionCheckWithoutTheClient)->UseRealTime()->Unit (benchmark::kMillisecond);

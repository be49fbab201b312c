#pragma once

#include "service/ApiClient.h"
#include "support/FakeHub.h"
#include "support/LogCapture.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <optional>

namespace qx::test
{

/** Waits that keep the client's long waits short in tests; the defaults stay as shipped. */
inline ApiClient::Timing fastTiming()
{
    ApiClient::Timing timing;
    timing.artifactWaitStepMs = 40;
    timing.artifactWaitLimitMs = 320;
    timing.sleepSliceMs = 10;
    return timing;
}

inline std::string str (const juce::String& s)
{
    return s.toStdString();
}

inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

/** A closed loopback port: every request to it is refused. */
juce::String unreachableBaseUrl();

/** A stand-in service, the log from the test's start on, and a client pointed at the service. */
struct ApiClientTest : ::testing::Test
{
    FakeHub hub;
    LogCapture log;
    std::unique_ptr<ApiClient> client = std::make_unique<ApiClient> (hub.baseUrl(), fastTiming());

    void signIn() { client->setToken (hub.demoToken()); }

    /** Calls an operation with a callback that keeps its result, and runs the message loop until
        the result arrives or the time is up. */
    template <typename Result, typename Call>
    static std::optional<Result> await (Call&& call, int timeoutMs = 5000)
    {
        auto box = std::make_shared<std::optional<Result>>();
        call ([box] (Result result) { *box = std::move (result); });
        runMessageLoopUntil ([&] { return box->has_value(); }, timeoutMs);
        return *box;
    }

    /** The requests of one method and path that reached the service. */
    std::vector<FakeHub::Received> sent (const std::string& method, const std::string& path) const
    {
        return hub.receivedFor (method, path);
    }
};

} // namespace qx::test

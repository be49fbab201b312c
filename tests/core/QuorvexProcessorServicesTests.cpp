#include "core/AppSettings.h"
#include "core/QuorvexProcessor.h"
#include "support/FakeHub.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using qx::test::FakeHub;

/** A processor whose service client talks to a stand-in service. */
struct ProcessorServicesTest : ::testing::Test
{
    FakeHub hub;

    // Runs before the test body, so a processor built there finds the address already set. The hub
    // is a member and outlives the processors, which are locals of the tests.
    void SetUp() override { setenv ("QX_HUB_URL", hub.baseUrl().toRawUTF8(), 1); }
    void TearDown() override { unsetenv ("QX_HUB_URL"); }

    size_t versionRequests() const { return hub.receivedFor ("GET", "/api/desktop/app-version").size(); }
};
} // namespace

TEST_F (ProcessorServicesTest, TheClientUsesTheChosenServiceAddress)
{
    QuorvexProcessor processor;
    EXPECT_EQ (processor.appId, "com.orvanel.quorvex");
    EXPECT_FALSE (processor.auth.isSignedIn);

    int answers = 0;
    processor.onAppVersionResult = [&] { ++answers; };
    processor.startVersionCheck();
    // No answer is queued here, so the test asks only that one callback comes and that its request
    // reached this hub; it does not look at the result.
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return answers == 1; }));
    EXPECT_EQ (versionRequests(), 1u);
}

TEST_F (ProcessorServicesTest, VersionChecksBeforeTheAnswerSendOneRequestAndASuccessIsKept)
{
    hub.enqueue ("GET", "/api/desktop/app-version", FakeHub::Answer { 200, R"({"minSupported":"0.20.0","latest":"0.27.0","downloadUrl":"https://orvanel.example/dl"})", "application/json", 200 });

    QuorvexProcessor processor;
    int answers = 0;
    processor.onAppVersionResult = [&] { ++answers; };

    processor.startVersionCheck();
    // The second call joins the check already in flight: two calls give one request and one
    // callback.
    processor.startVersionCheck();
    EXPECT_TRUE (processor.isVersionCheckInFlight());
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return answers == 1; }));

    EXPECT_EQ (versionRequests(), 1u);
    ASSERT_TRUE (processor.cachedAppVersion.has_value());
    EXPECT_TRUE (processor.cachedAppVersion->ok);
    EXPECT_EQ (processor.cachedAppVersion->latest, "0.27.0");
    EXPECT_FALSE (processor.isVersionCheckInFlight());

    // With a good result kept, a further call neither sends a request nor calls back, so both
    // counts are still 1 after the loop has run on.
    processor.startVersionCheck();
    qx::test::runMessageLoopFor (200);
    EXPECT_EQ (versionRequests(), 1u);
    EXPECT_EQ (answers, 1);
}

TEST_F (ProcessorServicesTest, AFailedVersionCheckIsStoredAndAskedAgain)
{
    hub.enqueue ("GET", "/api/desktop/app-version", 500, "{}");

    QuorvexProcessor processor;
    int answers = 0;
    processor.onAppVersionResult = [&] { ++answers; };

    processor.startVersionCheck();
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return answers == 1; }));
    ASSERT_TRUE (processor.cachedAppVersion.has_value());
    EXPECT_FALSE (processor.cachedAppVersion->ok);

    // A stored failure does not block the next check as a stored success does: this call sends a
    // second request and brings a second callback.
    processor.startVersionCheck();
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return answers == 2; }));
    EXPECT_EQ (versionRequests(), 2u);
}

TEST_F (ProcessorServicesTest, AVersionCheckCutOffByACancelIsAskedAgain)
{
    const std::string newer = R"({"minSupported":"0.20.0","latest":"0.27.0","downloadUrl":"https://orvanel.example/dl"})";
    // The first answer is held back by the hub until releaseHeld, the second goes out normally.
    // Answers are used in the order they were queued.
    hub.enqueue ("GET", "/api/desktop/app-version", FakeHub::Answer { 200, newer, "application/json", 0, true });
    hub.enqueue ("GET", "/api/desktop/app-version", 200, newer);

    QuorvexProcessor processor;
    int answers = 0;
    processor.onAppVersionResult = [&] { ++answers; };

    processor.startVersionCheck();
    // Waiting until the hub holds the request makes sure the cancel hits one that was really sent,
    // not one still to start.
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));

    // A sign-in cancels every request, the check among them.
    processor.cancelAllRequests();
    hub.releaseHeld();

    // The test calls startVersionCheck only once, so the second request is the processor's own
    // doing after the cancel. The cancelled one adds no callback, which keeps answers at 1 with
    // two requests.
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return answers == 1; }));
    EXPECT_EQ (versionRequests(), 2u);
    ASSERT_TRUE (processor.cachedAppVersion.has_value());
    EXPECT_EQ (processor.cachedAppVersion->latest, "0.27.0");
    EXPECT_FALSE (processor.isVersionCheckInFlight());
}

TEST_F (ProcessorServicesTest, DestroyedWithAnAnswerOnItsWay)
{
    hub.enqueue ("GET", "/api/desktop/app-version", FakeHub::Answer { 200, "{}", "application/json", 300 });
    // Declared outside the inner block because the callback refers to it: a callback that came
    // after the processor's end would still find a live counter and show up as 1.
    int answers = 0;

    {
        QuorvexProcessor processor;
        processor.onAppVersionResult = [&] { ++answers; };
        processor.startVersionCheck();
    }

    qx::test::runMessageLoopFor (500);
    EXPECT_EQ (answers, 0);
}

TEST_F (ProcessorServicesTest, AJobRunsOnTheProcessorsClientAndDiesWithIt)
{
    // The processor's session runs a job through the processor's own client; destroyed in the
    // middle of it, nothing calls back afterwards.
    juce::TemporaryFile audio (".wav");
    {
        juce::MemoryBlock bytes (4096);
        audio.getFile().replaceWithData (bytes.getData(), bytes.getSize());
    }

    int changes = 0;
    {
        QuorvexProcessor processor;
        processor.api.setToken (hub.demoToken());
        processor.session.onStateChanged = [&] (qx::TranscriptionSession::State, juce::String) { ++changes; };
        processor.session.start (audio.getFile(), "take", processor.options);
        // Leaving idle proves that the job has begun, so the end of this block destroys the
        // processor after the start and not before it.
        ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return processor.session.state != qx::TranscriptionSession::idle; }));
    }

    // Taken after the destructor has run, so changes reported during the destruction are allowed
    // and only later ones fail the test.
    const auto changesAtDestruction = changes;
    qx::test::runMessageLoopFor (300);
    EXPECT_EQ (changes, changesAtDestruction);
}

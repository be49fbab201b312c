#include "support/ApiClientFixture.h"

#include <gmock/gmock.h>

using qx::test::ApiClientTest;
using qx::test::FakeHub;
using qx::test::str;
using qx::test::utf8;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

namespace
{

juce::String serverError (int status)
{
    return "Server error (" + juce::String (status) + utf8 (u8") — please try again");
}

qx::ConversionOptions optionsFor (const juce::String& appName, qx::Mode mode, const juce::String& youtubeUrl = {})
{
    qx::ConversionOptions options;
    options.appName = appName;
    options.mode = mode;
    options.arrangedDifficulty = "intermediate";
    options.guitarType = "electric";
    options.youtubeUrl = youtubeUrl;
    return options;
}

/** A body the JSON parser would recurse into until the thread's stack ran out. */
std::string deeplyNested()
{
    return std::string (200000, '[') + std::string (200000, ']');
}

struct JobRequestsTest : ApiClientTest
{
    JobRequestsTest() { signIn(); }

    qx::CreateResult create (const qx::ConversionOptions& options)
    {
        // A generous bound: the huge-body case is slow to read under the sanitizers.
        const auto result = await<qx::CreateResult> ([&] (auto cb) { client->createConversion ("My take", options, cb); }, 20000);
        EXPECT_TRUE (result.has_value());
        return result.value_or (qx::CreateResult {});
    }

    qx::DownloadResult download (const juce::String& id, const juce::String& artifact)
    {
        const auto result = await<qx::DownloadResult> ([&] (auto cb) { client->downloadArtifact (id, artifact, cb); });
        EXPECT_TRUE (result.has_value());
        return result.value_or (qx::DownloadResult {});
    }

    juce::File writeTempFile (const juce::String& relativePath, const juce::String& content)
    {
        const auto file = folder.getFile().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    juce::TemporaryFile folder;

    ~JobRequestsTest() override { folder.getFile().deleteRecursively(); }
};
} // namespace

//==============================================================================
TEST_F (JobRequestsTest, CreateSendsTheKeysOfItsModeAndInstrument)
{
    struct Case
    {
        const char* appName;
        qx::Mode mode;
        const char* youtubeUrl;
        bool extracted, guitarType, update;
    };

    const Case cases[] = {
        { "bandmorv", qx::Mode::solo, "", false, false, false },
        { "pianomorv", qx::Mode::extraction, "", true, false, false },
        { "guitarmorv", qx::Mode::arrangement, "", false, true, true },
        { "bassmorv", qx::Mode::solo, "https://youtu.be/abcdefghijk", false, false, false },
        { "Guitarmorv", qx::Mode::solo, "", false, false, false },
    };

    for (const auto& c : cases)
    {
        hub.clearScript();
        const auto before = sent ("POST", "/api/conversion-app-create").size();
        const auto updatesBefore = sent ("PUT", "/api/conversion-update").size();

        const auto result = create (optionsFor (c.appName, c.mode, c.youtubeUrl));
        EXPECT_TRUE (result.ok) << c.appName << " " << result.error;
        EXPECT_TRUE (result.conversionId.startsWith ("conv-"));

        const auto creates = sent ("POST", "/api/conversion-app-create");
        ASSERT_EQ (creates.size(), before + 1);
        const auto body = creates.back().json();
        auto* object = body.getDynamicObject();
        ASSERT_NE (object, nullptr);

        juce::StringArray keys;

        for (const auto& p : object->getProperties())
            keys.add (p.name.toString());

        juce::StringArray expected { "app_name", "title" };

        if (*c.youtubeUrl != 0)
            expected.add ("youtubeUrl");

        if (c.extracted)
            expected.add ("isInstrumentsExtracted");

        if (c.guitarType)
            expected.add ("guitarType");

        EXPECT_EQ (keys, expected) << c.appName;
        EXPECT_EQ (body["app_name"].toString(), c.appName);
        EXPECT_EQ (body["title"].toString(), "My take");

        if (c.extracted)
        {
            EXPECT_TRUE (body["isInstrumentsExtracted"].isBool() && (bool) body["isInstrumentsExtracted"]);
        }

        if (c.guitarType)
        {
            EXPECT_EQ (body["guitarType"].toString(), "electric");
        }

        const auto updates = sent ("PUT", "/api/conversion-update");
        ASSERT_EQ (updates.size(), updatesBefore + (c.update ? 1 : 0)) << c.appName;

        if (c.update)
        {
            const auto update = updates.back().json();
            EXPECT_EQ (update["id"].toString(), result.conversionId);
            EXPECT_TRUE ((bool) update["isArranged"]);
            EXPECT_EQ (update["arrangedDifficulty"].toString(), "intermediate");
            EXPECT_EQ (update.getDynamicObject()->getProperties().getName (0).toString(), "id");
        }
    }
}

TEST_F (JobRequestsTest, CreateTurnsEveryFailedAnswerIntoAFailure)
{
    struct Case
    {
        const char* what;
        int status;
        std::string body;
        juce::String error;
        bool sessionExpired;
        juce::String logLine;
    };

    const Case cases[] = {
        { "401", 401, R"({"code":"TOKEN_EXPIRED","message":"jwt expired"})", qx::sessionExpiredText(), true, "api: create failed (TOKEN_EXPIRED)" },
        { "403 with message", 403, R"({"message":"Monthly quota reached"})", "Monthly quota reached", false, "api: create failed" },
        { "403 empty message", 403, R"({"message":""})", serverError (403), false, "api: create failed" },
        { "200 not JSON", 200, "<html>ok</html>", serverError (200), false, "api: create failed" },
        { "200 without id", 200, R"({"conversion":{}})", serverError (200), false, "api: create failed" },
        { "200 with message, no id", 200, R"({"message":"Try later"})", "Try later", false, "api: create failed" },
        { "200 conversion not an object", 200, R"({"conversion":"conv-1"})", serverError (200), false, "api: create failed" },
        { "200 an array", 200, R"([{"conversion":{"id":"x"}}])", serverError (200), false, "api: create failed" },
        { "200 empty", 200, "", serverError (200), false, "api: create failed" },
        { "200 nested too deeply", 200, deeplyNested(), serverError (200), false, "api: create failed" },
        { "200 nested too deeply behind a single quote", 200, "['\"'," + std::string (300000, '['), serverError (200), false, "api: create failed" },
        { "500 huge body", 500, std::string (3 * 1024 * 1024, 'x'), serverError (500), false, "api: create failed" },
        { "502 with a long code", 502, R"({"code":")" + std::string (41, 'C') + R"("})", serverError (502), false, "api: create failed" },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("POST", "/api/conversion-app-create", c.status, c.body);
        const qx::test::LogCapture caseLog;
        const auto result = create (optionsFor ("bandmorv", qx::Mode::solo));

        EXPECT_FALSE (result.ok) << c.what;
        EXPECT_EQ (result.conversionId, "") << c.what;
        EXPECT_EQ (result.error, c.error) << c.what;
        EXPECT_EQ (result.sessionExpired, c.sessionExpired) << c.what;
        EXPECT_EQ (caseLog.linesStartingWith ("api: "), juce::StringArray (c.logLine)) << c.what;
    }
}

TEST_F (JobRequestsTest, CreateReadsANumericIdAsText)
{
    hub.enqueue ("POST", "/api/conversion-app-create", 200, R"({"conversion":{"id":4711}})");
    const auto result = create (optionsFor ("bandmorv", qx::Mode::solo));
    EXPECT_TRUE (result.ok);
    EXPECT_EQ (result.conversionId, "4711");
}

TEST_F (JobRequestsTest, ArrangementSetupFailureKeepsTheCreatedId)
{
    struct Case
    {
        int status;
        juce::String error;
        bool sessionExpired;
    };

    const Case cases[] = {
        { 401, qx::sessionExpiredText(), true },
        { 500, "Arrangement setup failed (500)", false },
        { 404, "Arrangement setup failed (404)", false },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("PUT", "/api/conversion-update", c.status, R"({"code":"NOPE"})");
        const qx::test::LogCapture caseLog;
        const auto result = create (optionsFor ("pianomorv", qx::Mode::arrangement));

        EXPECT_FALSE (result.ok);
        EXPECT_TRUE (result.conversionId.startsWith ("conv-"));
        EXPECT_EQ (result.error, c.error);
        EXPECT_EQ (result.sessionExpired, c.sessionExpired);
        EXPECT_EQ (caseLog.linesStartingWith ("api: "), juce::StringArray ("api: arrangement setup failed (NOPE)"));
    }
}

//==============================================================================
TEST_F (JobRequestsTest, UploadSendsTheFileToItsSignedAddress)
{
    const auto id = hub.addConversion ("bandmorv");
    const auto file = writeTempFile ("take.wav", juce::String::repeatedString ("0123456789", 300));

    const auto result = await<qx::UploadResult> ([&] (auto cb) { client->uploadAudio (id, file, cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_TRUE (result->ok) << result->error;
    EXPECT_EQ (result->key, "audio/" + id + ".wav");

    juce::MemoryBlock expected;
    file.loadFileAsData (expected);
    EXPECT_EQ (hub.uploadedAudio (id), expected);

    const auto put = sent ("PUT", str ("/signed/upload/" + id + ".wav"));
    ASSERT_EQ (put.size(), 1u);
    EXPECT_FALSE (put[0].hasHeader ("Authorization"));
    EXPECT_NE (put[0].header ("Content-Type"), "application/json");
    EXPECT_THAT (str (log.linesStartingWith ("http: PUT").joinIntoString ("")), MatchesRegex (R"(http: PUT <external> → 200 \(2 KB, [0-9]+ms\))"));
}

TEST_F (JobRequestsTest, UploadNamesTheFileAfterTheConversion)
{
    struct Case
    {
        const char* what;
        juce::String conversionId;
        juce::String relativePath;
        std::string fileName; // as the service reads it
        std::string onTheWire; // the escaped form in the request target
    };

    const Case cases[] = {
        { "extension kept with its case", "c1", "song.MP3", "c1.MP3", "fileName=c1.MP3" },
        { "dotted folder, no extension", "c2", "my.takes/noextension", "c2", "fileName=c2" },
        { "last dot only", "c3", "a.b.flac", "c3.flac", "fileName=c3.flac" },
        { "space escaped", "c 4", "x.wav", "c 4.wav", "fileName=c%204.wav" },
        { "non-ASCII as UTF-8 bytes", utf8 (u8"ç5"), "x.wav", u8"ç5.wav", "fileName=%C3%A75.wav" },
        { "query characters cannot escape the value", "c6&where=video", "x.wav", "c6&where=video.wav", "fileName=c6%26where%3Dvideo.wav" },
    };

    for (const auto& c : cases)
    {
        const auto file = writeTempFile (c.relativePath, "RIFF....WAVE");
        const auto before = sent ("GET", "/api/upload-signed-url").size();

        const auto result = await<qx::UploadResult> ([&] (auto cb) { client->uploadAudio (c.conversionId, file, cb); });
        ASSERT_TRUE (result.has_value()) << c.what;
        EXPECT_TRUE (result->ok) << c.what << ": " << result->error;

        const auto requests = sent ("GET", "/api/upload-signed-url");
        ASSERT_EQ (requests.size(), before + 1) << c.what;
        EXPECT_EQ (requests.back().param ("fileName"), c.fileName) << c.what;
        EXPECT_EQ (requests.back().param ("where"), "audio") << c.what;
        EXPECT_EQ (requests.back().query.count ("where"), 1u) << c.what;
        EXPECT_THAT (requests.back().target, HasSubstr (c.onTheWire)) << c.what;
    }
}

TEST_F (JobRequestsTest, UploadFailsWithoutSendingWhenItCannot)
{
    const auto readable = writeTempFile ("take.wav", "RIFF....WAVE");

    struct Case
    {
        const char* what;
        int status; // of the signed-URL request; 0: leave the stand-in's own answer
        std::string body;
        juce::File file;
        juce::String error;
        juce::String logLine;
    };

    const Case cases[] = {
        { "prepare 500", 500, R"({"code":"S3_DOWN"})", readable, "Upload failed (500)", "api: upload prepare failed (S3_DOWN)" },
        { "prepare 401 is no session expiry", 401, "{}", readable, "Upload failed (401)", "api: upload prepare failed" },
        { "200 without signedUrl", 200, R"({"key":"audio/k"})", readable, "Upload failed (200)", "api: upload prepare failed" },
        { "200 not JSON", 200, "signed!", readable, "Upload failed (200)", "api: upload prepare failed" },
        { "missing file", 0, {}, folder.getFile().getChildFile ("nope.wav"), "Could not read the audio file", "api: upload aborted (could not read the audio file)" },
        { "a folder", 0, {}, folder.getFile(), "Could not read the audio file", "api: upload aborted (could not read the audio file)" },
        { "no file at all", 0, {}, juce::File(), "Could not read the audio file", "api: upload aborted (could not read the audio file)" },
    };

    for (const auto& c : cases)
    {
        if (c.status != 0)
            hub.enqueue ("GET", "/api/upload-signed-url", c.status, c.body);

        const auto putsBefore = hub.received().size();
        const qx::test::LogCapture caseLog;
        const auto result = await<qx::UploadResult> ([&] (auto cb) { client->uploadAudio ("c1", c.file, cb); });

        ASSERT_TRUE (result.has_value()) << c.what;
        EXPECT_FALSE (result->ok) << c.what;
        EXPECT_EQ (result->error, c.error) << c.what;
        EXPECT_EQ (caseLog.linesStartingWith ("api: "), juce::StringArray (c.logLine)) << c.what;
        EXPECT_EQ (hub.received().size(), putsBefore + 1) << c.what << ": only the signed-URL request";
    }

    // The key of the answer is delivered also with the failure.
    hub.enqueue ("GET", "/api/upload-signed-url", 200, R"({"key":"audio/k"})");
    const auto keyed = await<qx::UploadResult> ([&] (auto cb) { client->uploadAudio ("c1", readable, cb); });
    ASSERT_TRUE (keyed.has_value());
    EXPECT_EQ (keyed->key, "audio/k");
}

TEST_F (JobRequestsTest, UploadReportsTheSignedAddressAnswer)
{
    const auto file = writeTempFile ("take.wav", "RIFF....WAVE");

    struct Case
    {
        const char* what;
        juce::String signedUrl;
        juce::String error;
        const char* logPattern;
    };

    const Case cases[] = {
        { "signature broken", hub.baseUrl() + "/signed/upload/c1.wav?X-Signature=0", "Upload failed (403)", R"(http: PUT <external> → 403 \(0 KB, [0-9]+ms\))" },
        { "nobody listening", qx::test::unreachableBaseUrl() + "/signed/upload/c1.wav", qx::offlineText(), R"(http: PUT <external> → network-error \(0 KB, [0-9]+ms\))" },
    };

    for (const auto& c : cases)
    {
        auto answer = juce::var (new juce::DynamicObject());
        answer.getDynamicObject()->setProperty ("signedUrl", c.signedUrl);
        hub.enqueue ("GET", "/api/upload-signed-url", 200, str (juce::JSON::toString (answer)));

        const qx::test::LogCapture caseLog;
        const auto result = await<qx::UploadResult> ([&] (auto cb) { client->uploadAudio ("c1", file, cb); });
        ASSERT_TRUE (result.has_value()) << c.what;
        EXPECT_FALSE (result->ok) << c.what;
        EXPECT_EQ (result->error, c.error) << c.what;
        EXPECT_THAT (str (caseLog.linesStartingWith ("http: PUT").joinIntoString ("|")), MatchesRegex (c.logPattern)) << c.what;
    }
}

TEST_F (JobRequestsTest, CancelAllAbortsAnUploadInFlight)
{
    const auto id = hub.addConversion ("bandmorv");
    const auto file = writeTempFile ("take.wav", "RIFF....WAVE");

    FakeHub::Answer held;
    held.hold = true;
    hub.enqueue ("PUT", str ("/signed/upload/" + id + ".wav"), held);

    bool called = false;
    client->uploadAudio (id, file, [&] (qx::UploadResult) { called = true; });
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return hub.heldCount() == 1; }));

    client->cancelAll();
    hub.releaseHeld();
    qx::test::runMessageLoopFor (100);

    EXPECT_FALSE (called);
    EXPECT_TRUE (log.linesStartingWith ("http: PUT").isEmpty());
}

//==============================================================================
TEST_F (JobRequestsTest, TriggerSortsEveryAnswerIntoAnOutcome)
{
    const auto failed = utf8 (u8"The transcription service failed — please try again");

    struct Case
    {
        int status;
        std::string body;
        qx::TriggerOutcome outcome;
        juce::String message;
        bool logged;
    };

    const Case cases[] = {
        { 200, R"({"message":"done"})", qx::TriggerOutcome::ok, "done", false },
        { 200, "not json", qx::TriggerOutcome::ok, "", false },
        { 202, R"({"message":"no audio"})", qx::TriggerOutcome::reupload, "no audio", true },
        { 202, "", qx::TriggerOutcome::reupload, "", true },
        { 500, R"({"message":"boom"})", qx::TriggerOutcome::transient, failed, true },
        { 502, "", qx::TriggerOutcome::transient, failed, true },
        { 503, "", qx::TriggerOutcome::transient, failed, true },
        { 504, "", qx::TriggerOutcome::transient, failed, true },
        { 501, "", qx::TriggerOutcome::fatal, failed, true },
        { 401, R"({"message":"expired"})", qx::TriggerOutcome::fatal, failed, true },
        { 404, "", qx::TriggerOutcome::fatal, failed, true },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("POST", "/api/modal/audio-conversion", c.status, c.body);
        const qx::test::LogCapture caseLog;
        const auto result = await<qx::TriggerResult> ([&] (auto cb) { client->triggerTranscription ("c1", cb); });

        ASSERT_TRUE (result.has_value()) << c.status;
        EXPECT_EQ (result->outcome, c.outcome) << c.status;
        EXPECT_EQ (result->status, c.status);
        EXPECT_EQ (result->message, c.message) << c.status;
        EXPECT_EQ (caseLog.linesStartingWith ("api: "), c.logged ? juce::StringArray ("api: trigger failed") : juce::StringArray()) << c.status;
    }

    const auto sentBody = sent ("POST", "/api/modal/audio-conversion").back().json();
    EXPECT_EQ (sentBody["conversionId"].toString(), "c1");
}

TEST_F (JobRequestsTest, TriggerCutOffGivesTheNetworkOutcome)
{
    auto timing = qx::test::fastTiming();
    timing.timeoutLimitMs = 1000;
    client = std::make_unique<qx::ApiClient> (hub.baseUrl(), timing);

    FakeHub::Answer never;
    never.hold = true;
    hub.enqueue ("POST", "/api/modal/audio-conversion", never);

    const auto result = await<qx::TriggerResult> ([&] (auto cb) { client->triggerTranscription ("c1", cb); }, 10000);
    hub.releaseHeld();

    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (result->outcome, qx::TriggerOutcome::network);
    EXPECT_EQ (result->status, 0);
    EXPECT_EQ (result->message, "reseau/timeout long-poll -- recovery via polling");
    EXPECT_TRUE (log.contains ("api: trigger failed"));
}

TEST_F (JobRequestsTest, TriggerAfterUploadEndsWithAResult)
{
    const auto created = create (optionsFor ("pianomorv", qx::Mode::solo));
    ASSERT_TRUE (created.ok);

    const auto early = await<qx::TriggerResult> ([&] (auto cb) { client->triggerTranscription (created.conversionId, cb); });
    ASSERT_TRUE (early.has_value());
    EXPECT_EQ (early->outcome, qx::TriggerOutcome::reupload);

    const auto file = writeTempFile ("take.wav", "RIFF....WAVE");
    const auto upload = await<qx::UploadResult> ([&] (auto cb) { client->uploadAudio (created.conversionId, file, cb); });
    ASSERT_TRUE (upload.has_value() && upload->ok);

    const auto trigger = await<qx::TriggerResult> ([&] (auto cb) { client->triggerTranscription (created.conversionId, cb); });
    ASSERT_TRUE (trigger.has_value());
    EXPECT_EQ (trigger->outcome, qx::TriggerOutcome::ok);

    const auto status = await<qx::StatusResult> ([&] (auto cb) { client->fetchStatus (created.conversionId, cb); });
    ASSERT_TRUE (status.has_value());
    EXPECT_EQ (status->status, "completed");
    EXPECT_TRUE (status->keyObject.isNotEmpty());

    const auto midi = await<qx::DownloadResult> ([&] (auto cb) { client->downloadMidi (created.conversionId, "pianomorv", cb); });
    ASSERT_TRUE (midi.has_value());
    EXPECT_TRUE (midi->ok) << midi->error;
    EXPECT_EQ (juce::String ((const char*) midi->data.getData(), 4), "MThd");
}

//==============================================================================
TEST_F (JobRequestsTest, StatusReadsTheConversionOrExplainsTheFailure)
{
    struct Case
    {
        const char* what;
        int status;
        std::string body;
        bool ok;
        juce::String state, keyObject, message;
        bool sessionExpired;
        bool logged;
    };

    const Case cases[] = {
        { "finished", 200, R"({"conversion":{"status":"completed","keyObject":"r/1.mid"}})", true, "completed", "r/1.mid", "", false, false },
        { "null key", 200, R"({"conversion":{"status":"processing","keyObject":null}})", true, "processing", "", "", false, false },
        { "no conversion", 200, R"({"message":"hm"})", true, "", "", "hm", false, false },
        { "numbers as text", 200, R"({"conversion":{"status":3,"keyObject":12.5}})", true, "3", "12.5", "", false, false },
        { "key of the wrong type", 200, R"({"conversion":{"status":"x","keyObject":{"a":1}}})", true, "x", "", "", false, false },
        { "not JSON", 200, "<html>", true, "", "", "", false, false },
        { "401", 401, R"({"message":"jwt expired"})", false, "", "", qx::sessionExpiredText(), true, true },
        { "404 with message", 404, R"({"message":"Conversion not found"})", false, "", "", "Conversion not found", false, true },
        { "500 empty", 500, "", false, "", "", "", false, true },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("GET", "/api/conversion/c1", c.status, c.body);
        const qx::test::LogCapture caseLog;
        const auto result = await<qx::StatusResult> ([&] (auto cb) { client->fetchStatus ("c1", cb); });

        ASSERT_TRUE (result.has_value()) << c.what;
        EXPECT_EQ (result->ok, c.ok) << c.what;
        EXPECT_EQ (result->status, c.state) << c.what;
        EXPECT_EQ (result->keyObject, c.keyObject) << c.what;
        EXPECT_EQ (result->message, c.message) << c.what;
        EXPECT_EQ (result->sessionExpired, c.sessionExpired) << c.what;
        EXPECT_EQ (caseLog.linesStartingWith ("api: "), c.logged ? juce::StringArray ("api: status failed") : juce::StringArray()) << c.what;
        EXPECT_TRUE (caseLog.linesStartingWith ("http: ").isEmpty()) << c.what << ": the poll is not logged";
    }
}

TEST (ApiClientNetwork, StatusWithoutAnswerGivesTheOfflineTextAndNoRequestLine)
{
    qx::test::LogCapture log;
    qx::ApiClient client (qx::test::unreachableBaseUrl());

    const auto result = ApiClientTest::await<qx::StatusResult> ([&] (auto cb) { client.fetchStatus ("c1", cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_FALSE (result->ok);
    EXPECT_EQ (result->message, qx::offlineText());
    EXPECT_EQ (log.lines(), juce::StringArray ("api: status failed"));
}

TEST_F (JobRequestsTest, ConversionIdsStayOneSegmentOfThePath)
{
    struct Case
    {
        juce::String id;
        std::string statusTarget;
    };

    const Case cases[] = {
        { "..", "/api/conversion/%2E%2E" },
        { ".", "/api/conversion/%2E" },
        { "../../user-login", "/api/conversion/..%2F..%2Fuser-login" },
        { "a?b#c", "/api/conversion/a%3Fb%23c" },
        { "x y", "/api/conversion/x%20y" },
    };

    for (const auto& c : cases)
    {
        const auto before = hub.received().size();
        const auto result = await<qx::StatusResult> ([&] (auto cb) { client->fetchStatus (c.id, cb); });
        ASSERT_TRUE (result.has_value());

        const auto all = hub.received();
        ASSERT_EQ (all.size(), before + 1);
        EXPECT_EQ (all.back().target, c.statusTarget) << c.id;

        const auto generated = await<qx::GenerateResult> ([&] (auto cb) { client->generateArtifact (c.id, "pdf", cb); });
        ASSERT_TRUE (generated.has_value());
        EXPECT_EQ (hub.received().back().target, c.statusTarget + "/generate") << c.id;

        download (c.id, "pdf");
        EXPECT_THAT (hub.received().back().target, ::testing::StartsWith (c.statusTarget + "/dl-signed-url?")) << c.id;
    }
}

//==============================================================================
TEST_F (JobRequestsTest, DownloadAsksForASignedAddressAndFetchesIt)
{
    const auto id = hub.addConversion ("bandmorv");
    const auto midi = FakeHub::makeMidiFile ("bandmorv", false);
    hub.setArtifact (id, "midiNonQuantified", midi);

    const auto result = download (id, "midiNonQuantified");
    EXPECT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.data, midi);

    const auto prepare = sent ("GET", str ("/api/conversion/" + id + "/dl-signed-url"));
    ASSERT_EQ (prepare.size(), 1u);
    EXPECT_EQ (prepare[0].param ("fileName"), str (id));
    EXPECT_EQ (prepare[0].param ("where"), "midiNonQuantified");

    const auto lines = log.lines();
    ASSERT_EQ (lines.size(), 3) << lines.joinIntoString ("\n");
    EXPECT_THAT (str (lines[0]), MatchesRegex (R"(http: GET /api/conversion/conv-[0-9]+/dl-signed-url → 200 \([0-9]+ms\))"));
    EXPECT_THAT (str (lines[1]), MatchesRegex (R"(http: GET <external> → 200 \([0-9]+ms\))"));
    EXPECT_EQ (lines[2], "api: download ok (" + juce::String ((int) midi.getSize()) + " bytes)");
}

TEST_F (JobRequestsTest, DownloadMidiPicksTheRawArtifactOfTheInstrument)
{
    const std::pair<juce::String, std::string> cases[] = {
        { "pianomorv", "separatedMidi" },
        { "guitarmorv", "midiNonQuantified" },
        { "", "midiNonQuantified" },
        { "Pianomorv", "midiNonQuantified" },
    };

    for (const auto& [appName, artifact] : cases)
    {
        hub.enqueue ("GET", "/api/conversion/c1/dl-signed-url", 403, "{}");
        const auto result = await<qx::DownloadResult> ([&] (auto cb) { client->downloadMidi ("c1", appName, cb); });
        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (sent ("GET", "/api/conversion/c1/dl-signed-url").back().param ("where"), artifact) << appName;
    }
}

TEST_F (JobRequestsTest, DownloadWaitsABoundedTimeForAMissingArtifact)
{
    struct Case
    {
        const char* what;
        juce::String artifact;
        int missing; // answers 404 before the artifact appears; -1: never appears
        size_t requests; // signed-URL requests made in all
        juce::StringArray logLines; // the "api:" lines
        bool ok;
    };

    const auto waiting = [] (const char* key) { return "api: " + juce::String (key) + utf8 (u8" pas encore prêt, attente…"); };

    const Case cases[] = {
        { "pdf is not waited for", "pdf", -1, 1, { "api: download prepare failed (NOT_READY)" }, false },
        { "gp5 is not waited for", "gp5", -1, 1, { "api: download prepare failed (NOT_READY)" }, false },
        { "midi never appears", "midi", -1, 9, { waiting ("midi"), utf8 (u8"api: midi absent après attente bornée"), "api: download prepare failed (NOT_READY)" }, false },
        { "musicxml at the second repeat", "musicxml", 2, 3, { waiting ("musicxml"), utf8 (u8"api: musicxml prêt (attente 80ms)"), "api: download ok (8 bytes)" }, true },
        { "midiNonQuantified at the eighth repeat", "midiNonQuantified", 8, 9, { waiting ("midiNonQuantified"), utf8 (u8"api: midiNonQuantified prêt (attente 320ms)") }, true },
    };

    for (const auto& c : cases)
    {
        const auto id = hub.addConversion ("bandmorv");
        const auto path = str ("/api/conversion/" + id + "/dl-signed-url");
        const auto count = c.missing < 0 ? 20 : c.missing;

        for (int i = 0; i < count; ++i)
            hub.enqueue ("GET", path, 404, R"({"code":"NOT_READY"})");

        hub.setArtifact (id, c.artifact, c.artifact == "musicxml" ? juce::MemoryBlock ("<score/>", 8) : FakeHub::makeMidiFile ("bandmorv", true));

        const qx::test::LogCapture caseLog;
        const auto result = download (id, c.artifact);

        EXPECT_EQ (result.ok, c.ok) << c.what << ": " << result.error;

        if (! c.ok)
        {
            EXPECT_EQ (result.error, "Invalid download (status 404)") << c.what;
        }

        EXPECT_EQ (sent ("GET", path).size(), c.requests) << c.what;

        auto apiLines = caseLog.linesStartingWith ("api: ");

        if (c.ok && c.logLines.size() == 2)
            apiLines.removeRange (2, 1); // the "download ok" line, checked elsewhere

        EXPECT_EQ (apiLines, c.logLines) << c.what << "\n" << apiLines.joinIntoString ("\n");
        EXPECT_EQ (caseLog.linesStartingWith ("http: GET /api/conversion/").size(), (int) c.requests) << c.what << ": every repeat logs its line";
        hub.clearScript();
    }
}

TEST_F (JobRequestsTest, MissingSeparatedMidiFallsBackToTheRawMidi)
{
    const auto id = hub.addConversion ("pianomorv");
    const auto path = str ("/api/conversion/" + id + "/dl-signed-url");
    const auto raw = FakeHub::makeMidiFile ("pianomorv", false);
    hub.setArtifact (id, "midiNonQuantified", raw); // separatedMidi never comes

    const auto result = download (id, "separatedMidi");
    EXPECT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.data, raw);

    const auto requests = sent ("GET", path);
    ASSERT_EQ (requests.size(), 10u);

    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ (requests[i].param ("where"), "separatedMidi");

    EXPECT_EQ (requests[9].param ("where"), "midiNonQuantified");
    EXPECT_TRUE (log.contains (utf8 (u8"api: separatedMidi absent après attente, fallback midiNonQuantified")));
}

TEST_F (JobRequestsTest, DownloadChecksWhatArrives)
{
    struct Case
    {
        const char* what;
        juce::String artifact;
        int signedUrlStatus;
        int downloadStatus;
        std::string bytes;
        bool ok;
        juce::String error;
        bool sessionExpired;
        juce::String logLine;
    };

    const Case cases[] = {
        { "MIDI without header", "midi", 200, 200, "RIFFxxxxxxxx", false, "Invalid download (status 200)", false, "api: download transfer failed (bad-payload)" },
        { "MIDI of four bytes", "midi", 200, 200, "MThd", false, "Invalid download (status 200)", false, "api: download transfer failed (bad-payload)" },
        { "musicxml of any content", "musicxml", 200, 200, "hello", true, "", false, "api: download ok (5 bytes)" },
        { "pdf of four bytes", "pdf", 200, 200, "%PDF", false, "Invalid download (status 200)", false, "api: download transfer failed (bad-payload)" },
        { "download answered 403", "pdf", 200, 403, "<Error/>", false, "Invalid download (status 403)", false, "api: download transfer failed" },
        { "download answered 401", "midi", 200, 401, "<Error/>", false, "Invalid download (status 401)", false, "api: download transfer failed" },
        { "signed URL answered 401", "midi", 401, 0, "", false, qx::sessionExpiredText(), true, "api: download unauthorized" },
        { "signed URL answered 500", "gp5", 500, 0, "", false, "Invalid download (status 500)", false, "api: download prepare failed (E500)" },
        { "signed URL without address", "gp5", 200, 0, "", false, "Invalid download (status 200)", false, "api: download prepare failed" },
    };

    for (const auto& c : cases)
    {
        const auto id = hub.addConversion ("bandmorv");
        const auto signedPath = "/signed/download/" + str (id) + "/" + str (c.artifact);

        if (c.signedUrlStatus != 200)
        {
            hub.enqueue ("GET", str ("/api/conversion/" + id + "/dl-signed-url"), c.signedUrlStatus, R"({"code":"E500"})");
        }
        else if (c.downloadStatus == 0)
        {
            hub.enqueue ("GET", str ("/api/conversion/" + id + "/dl-signed-url"), 200, R"({"signedUrl":""})");
        }
        else
        {
            hub.setArtifact (id, c.artifact, juce::MemoryBlock (c.bytes.data(), c.bytes.size()));

            if (c.downloadStatus != 200)
                hub.enqueue ("GET", signedPath, c.downloadStatus, c.bytes);
        }

        const qx::test::LogCapture caseLog;
        const auto result = download (id, c.artifact);

        EXPECT_EQ (result.ok, c.ok) << c.what;
        EXPECT_EQ (result.error, c.error) << c.what;
        EXPECT_EQ (result.sessionExpired, c.sessionExpired) << c.what;
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) result.data.getData(), (int) result.data.getSize()), juce::String (c.bytes)) << c.what << ": bytes kept as received";
        EXPECT_EQ (caseLog.linesStartingWith ("api: "), juce::StringArray (c.logLine)) << c.what;
    }
}

TEST_F (JobRequestsTest, DownloadWithoutAnswerGivesTheOfflineText)
{
    auto answer = juce::var (new juce::DynamicObject());
    answer.getDynamicObject()->setProperty ("signedUrl", qx::test::unreachableBaseUrl() + "/signed/x");
    hub.enqueue ("GET", "/api/conversion/c1/dl-signed-url", 200, str (juce::JSON::toString (answer)));

    const auto result = download ("c1", "midi");
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, qx::offlineText());
    EXPECT_TRUE (log.contains ("api: download transfer failed"));
    EXPECT_THAT (str (log.linesStartingWith ("http: GET <external>").joinIntoString ("")), MatchesRegex (R"(http: GET <external> → network-error \([0-9]+ms\))"));
}

TEST_F (JobRequestsTest, DownloadThatDropsMidwayFails)
{
    const auto id = hub.addConversion ("bandmorv");
    hub.setArtifact (id, "midi", FakeHub::makeMidiFile ("bandmorv", true));

    FakeHub::Answer dropped;
    dropped.dropAfterHeaders = true;
    dropped.body = "MThd";
    hub.enqueue ("GET", "/signed/download/" + str (id) + "/midi", dropped);

    const auto result = download (id, "midi");
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.error.startsWith ("Invalid download")) << result.error;
}

TEST_F (JobRequestsTest, DownloadCutShortOfItsAnnouncedLengthFails)
{
    const auto id = hub.addConversion ("bandmorv");
    hub.setArtifact (id, "midi", FakeHub::makeMidiFile ("bandmorv", true));

    // A MIDI header and then nothing of the 50,000 bytes announced.
    FakeHub::Answer cut;
    cut.body = "MThd" + std::string (96, '\0');
    cut.contentType = "application/octet-stream";
    cut.announcedLength = 50000;
    hub.enqueue ("GET", "/signed/download/" + str (id) + "/midi", cut);

    const auto result = download (id, "midi");
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Invalid download (status 200)");
    EXPECT_EQ (log.linesStartingWith ("api: "), juce::StringArray ("api: download transfer failed (incomplete)"));
}

TEST_F (JobRequestsTest, CancellingDuringTheWaitEndsTheDownloadSilently)
{
    auto timing = qx::test::fastTiming();
    timing.artifactWaitStepMs = 1500; // the shipped step, in 200 ms slices
    timing.sleepSliceMs = 200;
    client = std::make_unique<qx::ApiClient> (hub.baseUrl(), timing);
    signIn();

    hub.setFixed ("GET", "/api/conversion/c1/dl-signed-url", FakeHub::Answer { 404, "{}" });

    bool called = false;
    client->downloadArtifact ("c1", "midi", [&] (qx::DownloadResult) { called = true; });
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return log.contains (utf8 (u8"api: midi pas encore prêt, attente…")); }));

    const auto start = juce::Time::getMillisecondCounter();
    client->cancelAll();
    // Waiting out the step would take 1,500 ms; a slice is 200, and a loaded machine adds to it.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u) << "within a slice, not the whole step";

    qx::test::runMessageLoopFor (100);
    EXPECT_FALSE (called);
    EXPECT_EQ (sent ("GET", "/api/conversion/c1/dl-signed-url").size(), 1u);
}

//==============================================================================
TEST_F (JobRequestsTest, GenerateReportsItsAnswer)
{
    struct Case
    {
        int status;
        bool ok;
        bool sessionExpired;
        juce::String error;
        juce::String logLine;
    };

    const Case cases[] = {
        { 200, true, false, "", "api: generate gp5 ok" },
        { 401, false, true, qx::sessionExpiredText(), "api: generate gp5 failed (RENDER)" },
        { 500, false, false, "Generation failed", "api: generate gp5 failed (RENDER)" },
        { 404, false, false, "Generation failed", "api: generate gp5 failed (RENDER)" },
    };

    for (const auto& c : cases)
    {
        hub.enqueue ("POST", "/api/conversion/c1/generate", c.status, R"({"code":"RENDER"})");
        const qx::test::LogCapture caseLog;
        const auto result = await<qx::GenerateResult> ([&] (auto cb) { client->generateArtifact ("c1", "gp5", cb); });

        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (result->ok, c.ok) << c.status;
        EXPECT_EQ (result->status, c.status);
        EXPECT_EQ (result->sessionExpired, c.sessionExpired) << c.status;
        EXPECT_EQ (result->error, c.error) << c.status;
        EXPECT_EQ (caseLog.linesStartingWith ("api: "), juce::StringArray (c.logLine)) << c.status;
    }

    EXPECT_EQ (sent ("POST", "/api/conversion/c1/generate").back().json()["format"].toString(), "gp5");
}

TEST (ApiClientNetwork, GenerateWithoutAnswerGivesTheOfflineText)
{
    qx::ApiClient client (qx::test::unreachableBaseUrl());
    const auto result = ApiClientTest::await<qx::GenerateResult> ([&] (auto cb) { client.generateArtifact ("c1", "pdf", cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_FALSE (result->ok);
    EXPECT_EQ (result->status, 0);
    EXPECT_EQ (result->error, qx::offlineText());
}

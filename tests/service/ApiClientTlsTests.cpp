/*
 * Checks that the API client refuses an HTTPS server whose certificate is self-signed, and does so
 * before an HTTP request reaches the handler. The helper creates a key and certificate, serves one
 * canned version answer from a background thread on a free port, and counts the requests it
 * handles. The test first fetches from it with verification switched off, which shows that the
 * later failure is not caused by a dead server.
 */
#include "support/ApiClientFixture.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <gmock/gmock.h>
#include <thread>

namespace
{
/** An HTTPS service on 127.0.0.1 whose certificate signs itself: no authority vouches for it. */
class SelfSignedService
{
public:
    SelfSignedService()
    {
        key = EVP_EC_gen ("P-256");
        cert = X509_new();
        // The version field counts from zero, so 2 means X.509 v3, the version that permits the
        // extension added below.
        X509_set_version (cert, 2);
        ASN1_INTEGER_set (X509_get_serialNumber (cert), 1);
        X509_gmtime_adj (X509_getm_notBefore (cert), 0);
        X509_gmtime_adj (X509_getm_notAfter (cert), 3600);
        X509_set_pubkey (cert, key);

        auto* name = X509_get_subject_name (cert);
        X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> ("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name, as a self-signed certificate requires.
        X509_set_issuer_name (cert, name);

        X509V3_CTX context;
        X509V3_set_ctx_nodb (&context);
        X509V3_set_ctx (&context, cert, cert, nullptr, nullptr, 0);
        // The address is listed as a subject alternative name so that a refusal cannot be put down
        // to a host mismatch.
        auto* alternative = X509V3_EXT_conf_nid (nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext (cert, alternative, -1);
        X509_EXTENSION_free (alternative);
        // Signing comes last because the signature covers the fields and extension set above.
        X509_sign (cert, key, EVP_sha256());

        server = std::make_unique<httplib::SSLServer> (cert, key);
        server->Get (".*", [this] (const httplib::Request&, httplib::Response& response) {
            ++requests;
            response.set_content (R"({"minSupported":"0.1.0","latest":"0.1.0","downloadUrl":"https://x"})", "application/json");
        });

        // Binding here, not in the thread, makes the port known when the constructor returns.
        port = server->bind_to_any_port ("127.0.0.1");
        thread = std::thread ([this] { server->listen_after_bind(); });
    }

    ~SelfSignedService()
    {
        server->stop();
        thread.join();
        X509_free (cert);
        EVP_PKEY_free (key);
    }

    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    // Atomic because the handler increments it on a server thread while the test reads it.
    std::atomic<int> requests { 0 };
};
} // namespace

TEST (ApiClientTls, SendsNothingToAServiceWhoseCertificateNobodyVouchesFor)
{
    SelfSignedService service;
    ASSERT_TRUE (service.server->is_valid());
    ASSERT_GT (service.port, 0);

    // The same service is reachable over TLS by a client that does not check certificates.
    {
        httplib::SSLClient unchecked ("127.0.0.1", service.port);
        unchecked.enable_server_certificate_verification (false);
        const auto reply = unchecked.Get ("/probe");
        ASSERT_TRUE (reply);
        ASSERT_EQ (reply->status, 200);
    }

    const qx::test::LogCapture log;
    qx::ApiClient client ("https://127.0.0.1:" + juce::String (service.port), qx::test::fastTiming());

    const auto result = qx::test::ApiClientTest::await<qx::AppVersionResult> ([&] (auto cb) { client.fetchAppVersion (cb); });
    ASSERT_TRUE (result.has_value());
    EXPECT_FALSE (result->ok);
    EXPECT_EQ (service.requests.load(), 1) << "only the unchecked probe got through";
    // MatchesRegex has to match the whole text, so a second "http: " line, joined on with "|",
    // would fail the check.
    EXPECT_THAT (log.linesStartingWith ("http: ").joinIntoString ("|").toStdString(),
                 ::testing::MatchesRegex (R"(http: GET /api/desktop/app-version → network-error \([0-9]+ms\))"));
}

#include "FuzzInput.h"

#include "core/Json.h"
#include "core/Log.h"
#include "service/ApiClient.h"

// Every answer body the client reads: the JSON entry point, then the members each request reads
// with the client's own readers, the error code, the history list and the token payload.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace qx;
    const auto body = fuzz::textOf (data, size);
    const auto json = parseJson (body);

    // Login, desktop sign-in, account, create, status, download preparation, version,
    // YouTube look-up and conversion: each reads these members of its answer.
    for (const auto* name : { "message", "code", "error", "token", "requestId", "signedUrl", "key",
                              "minSupported", "latest", "downloadUrl", "jobId", "text", "found" })
        sanitiseForLog (jsonText (json, name));

    jsonText (jsonMember (json, "user"), "id");
    jsonMember (jsonMember (json, "user"), "email").isString();

    const auto conversion = jsonMember (json, "conversion");
    jsonText (conversion, "id");
    jsonText (conversion, "status");
    jsonText (conversion, "keyObject");

    const auto info = jsonMember (json, "videoInfo");
    jsonText (info, "title").trim();
    jsonWholeSeconds (jsonMember (info, "duration"));

    ApiClient::isValidVersionString (jsonText (json, "latest"));

    const auto code = ApiClient::extractErrorCode (body);
    fuzz::require (code.length() <= 40);
    ApiClient::errorCodeSuffix (body);

    for (const auto& item : ApiClient::parseUserConversions (body))
        fuzz::require (item.id.isNotEmpty());

    // The same bytes as a whole token, and as the payload part of one.
    ApiClient::userIdFromJwt (body);
    juce::MemoryOutputStream payload;
    juce::Base64::convertToBase64 (payload, data, size);
    ApiClient::userIdFromJwt ("h." + payload.toString().replaceCharacter ('+', '-').replaceCharacter ('/', '_').trimCharactersAtEnd ("=") + ".s");
    return 0;
}

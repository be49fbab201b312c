#include "FuzzInput.h"

#include "service/HttpTransport.h"
#include "ui/VersionComparison.h"
#include "ui/YoutubeLinkParser.h"

// The YouTube link parser, the version comparison and the redirect's origin check: a found
// identifier is always a valid one, and the comparison is an order (two versions, or two
// addresses, are the input's two lines).
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace qx;
    const auto text = fuzz::textOf (data, size);

    const auto id = extractYoutubeVideoId (text);
    fuzz::require (id.isEmpty() || isValidYoutubeVideoId (id));

    const auto a = text.upToFirstOccurrenceOf ("\n", false, false);
    const auto b = text.fromFirstOccurrenceOf ("\n", false, false);
    const auto ab = compareVersions (a, b);
    fuzz::require (ab >= -1 && ab <= 1);
    fuzz::require (compareVersions (b, a) == -ab);
    fuzz::require (compareVersions (a, a) == 0);
    stripVersionPrefix (text);

    // Whether a redirect stays on the server it was asked of does not depend on the order.
    fuzz::require (isSameOrigin (a, b) == isSameOrigin (b, a));
    return 0;
}

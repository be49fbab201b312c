#include "FuzzInput.h"

#include "core/AppSettings.h"
#include "core/ConversionOptions.h"

// The two texts the plug-in reads back from disk: its state blob in the host's project and
// config.json. Neither may crash, and what is written back must read back the same.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace qx;
    const auto text = fuzz::textOf (data, size);

    // The state blob.
    const auto options = ConversionOptions::fromJson (text);
    const auto again = ConversionOptions::fromJson (options.toJson());
    fuzz::require (again.toJson() == options.toJson());

    // config.json and the savers' transformations.
    const auto settings = parseAppSettings (text);
    pickHubUrl (settings.hubUrl, text);
    isAllowedHubUrl (text);
    environmentName (settings);

    const auto saved = withLastInstrumentSlug (withOnboardingSeen (withTermsAccepted (text)), settings.lastInstrumentSlug);
    const auto reread = parseAppSettings (saved);
    fuzz::require (reread.termsAccepted && reread.onboardingSeen);
    fuzz::require (reread.lastInstrumentSlug == settings.lastInstrumentSlug);
    return 0;
}

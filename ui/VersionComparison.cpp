#include "ui/VersionComparison.h"
#include "core/AsciiText.h"

#include <limits>

namespace qx
{

juce::String stripVersionPrefix (const juce::String& version)
{
    const auto trimmed = trimAsciiWhitespace (version);

    if (trimmed.startsWithChar ('v') || trimmed.startsWithChar ('V'))
        return trimmed.substring (1);

    return trimmed;
}

// The leading number of one part, read as atoi reads it (white space, an optional sign, digits
// up to the first other character), except that a version text from the network beyond 64 bits
// saturates instead of overflowing.
static juce::int64 versionPartNumber (const juce::String& part)
{
    auto p = part.getCharPointer();

    while (isAsciiWhitespace (*p))
        ++p;

    const auto negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    // Accumulated towards the sign so that the most negative value is reachable too.
    constexpr auto maximum = std::numeric_limits<juce::int64>::max();
    constexpr auto minimum = std::numeric_limits<juce::int64>::min();
    juce::int64 value = 0;

    for (; isAsciiDigit (*p); ++p)
    {
        const auto digit = (juce::int64) (*p - '0');

        if (negative)
        {
            if (value < (minimum + digit) / 10)
                return minimum;

            value = value * 10 - digit;
        }
        else
        {
            if (value > (maximum - digit) / 10)
                return maximum;

            value = value * 10 + digit;
        }
    }

    return value;
}

static juce::StringArray splitVersionParts (const juce::String& version)
{
    juce::StringArray parts;

    if (version.isEmpty())
        return parts;

    auto rest = version;

    for (;;)
    {
        const auto dot = rest.indexOfChar ('.');

        if (dot < 0)
        {
            parts.add (rest);
            return parts;
        }

        parts.add (rest.substring (0, dot));
        rest = rest.substring (dot + 1);
    }
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto partsA = splitVersionParts (stripVersionPrefix (a));
    const auto partsB = splitVersionParts (stripVersionPrefix (b));
    const auto count = juce::jmax (partsA.size(), partsB.size());

    for (int i = 0; i < count; ++i)
    {
        const auto numberA = i < partsA.size() ? versionPartNumber (partsA[i]) : 0;
        const auto numberB = i < partsB.size() ? versionPartNumber (partsB[i]) : 0;

        if (numberA != numberB)
            return numberA < numberB ? -1 : 1;
    }

    return 0;
}

} // namespace qx

#include <gtest/gtest.h>

#include "ui/VersionComparison.h"

namespace
{
struct ComparisonCase
{
    juce::String a;
    juce::String b;
    int expected;
};

// Each case both ways round: swapping the sides must flip the answer.
template <size_t size>
void expectComparisons (const ComparisonCase (&cases)[size])
{
    for (const auto& c : cases)
    {
        EXPECT_EQ (qx::compareVersions (c.a, c.b), c.expected) << "\"" << c.a << "\" vs \"" << c.b << "\"";
        EXPECT_EQ (qx::compareVersions (c.b, c.a), -c.expected) << "\"" << c.b << "\" vs \"" << c.a << "\"";
    }
}
} // namespace

TEST (VersionComparison, ComparesDottedVersionsPartByPart)
{
    const ComparisonCase cases[] {
        { "0.26.2", "0.26.2", 0 },
        { "0.26.2", "0.27", -1 },
        { "0.26.2", "0.26.1.9", 1 },
        { "0.26.2", "V0.26.2 ", 0 },
        { "0.26.2", "", 1 },
        { "", "0", 0 },
        { "", "", 0 },
        { "v1.2", "1.2.0", 0 },
        { "1.10", "1.9", 1 },
        { "1.9", "1.10", -1 },
        { "2.0-beta", "2.0", 0 },
        { "1.3a", "1.3", 0 },
        { "1.a", "1.0", 0 },
        { "1..2", "1.0.2", 0 },
        { "1.2.", "1.2", 0 },
        { ".1", "0.1", 0 },
        { "01.002", "1.2", 0 },
        { "1. 2", "1.2", 0 },
        { " v 1", "1", 0 },
        { "vv1", "0", 0 },
        { "vv1", "1", -1 },
        { "-1", "0", -1 },
        { "+2", "2", 0 },
        { "- 2", "0", 0 },
        { "0.26.2", "1", -1 },
        { "10", "9.99.99", 1 },
        { "\t0.27\n", "0.26.2", 1 },
    };

    expectComparisons (cases);
}

TEST (VersionComparison, ReadsNumbersBeyondIntRangeWithoutOverflow)
{
    // The service's text goes straight into these numbers; huge parts must neither wrap nor be
    // undefined (the sanitizer build checks the latter).
    const ComparisonCase cases[] {
        { "2147483648", "2147483647", 1 },
        { "1.4294967296", "1.0", 1 },
        { "-2147483649", "-2147483648", -1 },
        { "99999999999999999999", "9223372036854775806", 1 },
        { "99999999999999999999", "99999999999999999998", 0 },
        { "-99999999999999999999", "-9223372036854775807", -1 },
        { "1." + juce::String::repeatedString ("9", 400), "1.0", 1 },
        { "1.-" + juce::String::repeatedString ("9", 400), "1.0", -1 },
    };

    expectComparisons (cases);
}

TEST (VersionComparison, StripsWhiteSpaceAndOneLeadingV)
{
    const std::pair<juce::String, juce::String> cases[] {
        { "  v1.0  ", "1.0" },
        { "vv1.0", "v1.0" },
        { "1.0", "1.0" },
        { "V2", "2" },
        { "\t1.0\r\n", "1.0" },
        { "x1", "x1" },
        { "v", "" },
        { "", "" },
        { "1.0v", "1.0v" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (qx::stripVersionPrefix (text), expected) << text;
}

#include <gtest/gtest.h>

#include "core/Json.h"

namespace
{
juce::String repeated (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}

juce::String nested (int depth)
{
    return repeated ("[", depth) + "1" + repeated ("]", depth);
}
} // namespace

TEST (Json, RefusesTextsThatWouldRecurseTooDeeplyWhateverHidesTheBrackets)
{
    const auto deep = repeated ("[", 300000);

    struct Case
    {
        const char* what;
        juce::String text;
    };

    const Case cases[] = {
        { "100 KB of opening brackets", repeated ("[", 100 * 1024) },
        { "a single-quoted string holding a double quote", "['\"'," + deep },
        { "a double-quoted string holding a single quote", "[\"'\"," + deep },
        { "an escaped quote inside a single-quoted string", "['\\'\"'," + deep },
        { "a minus taking a quote as its digit", "[[-\"],[" + deep },
        { "a minus and white space before a quote", "[[- \t\"],[" + deep },
        { "closing brackets beyond the top level", "[" + repeated ("]", 1000) + deep },
        { "objects nested too deeply", repeated ("{\"a\":", 300000) },
        { "one level beyond the limit", nested (qx::maximumJsonDepth + 1) },
        { "too large, even flat", "[" + repeated (" ", (int) qx::maximumJsonBytes) + "]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (qx::parseJson (c.text).isVoid());
    }
}

TEST (Json, ReadsEverythingElseAsJucesParserDoes)
{
    const juce::String texts[] = {
        nested (qx::maximumJsonDepth),
        R"({"a":"[[[[{{{{","b":['x"[[[[',"\"[[["],"c":-1.5e3,"d":[true,false,null]})",
        "[\"\\\\\",'\\\\',[[1]]]",
        R"({"n":-2,"list":[{"id":1},{"id":2}]})",
        repeated ("[1,", 200) + "1" + repeated ("]", 200),
        "[" + repeated ("[[]],", 10000) + "[]]",
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.substring (0, 80));
        const auto expected = juce::JSON::parse (text);
        ASSERT_FALSE (expected.isVoid());
        EXPECT_EQ (juce::JSON::toString (qx::parseJson (text), true), juce::JSON::toString (expected, true));
    }

    EXPECT_TRUE (qx::parseJson ("").isVoid());
    EXPECT_TRUE (qx::parseJson ("not json").isVoid());
}

/*
 * Checks a JSON reader that refuses risky texts before JUCE's recursive parser could exhaust the
 * stack on them, and a decoder that turns any bytes into valid UTF-8. Refusal has one form, a void
 * result, which broken JSON gives as well. Texts within the limits must read just as JUCE reads
 * them, except that escaped surrogates are joined or replaced. Both halves share one rule: what
 * cannot be a character becomes U+FFFD.
 */
#include <gtest/gtest.h>

#include "core/Json.h"
#include "core/Utf8Text.h"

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

    // The quote cases try to make a scanner lose track of where a string ends. In `['"',` the
    // double quote is plain content, as JUCE also reads single-quoted strings; a scanner that took
    // it for an opening quote would skip the 300000 brackets that follow and see a depth of 1. The
    // last text is only one level deep but two bytes over the limit, so nothing except its size
    // can refuse it.
    const Case cases[] = {
        { "100 KB of opening brackets", repeated ("[", 100 * 1024) },
        { "a single-quoted string holding a double quote", "['\"'," + deep },
        { "a double-quoted string holding a single quote", "[\"'\"," + deep },
        { "an escaped quote inside a single-quoted string", "['\\'\"'," + deep },
        { "a minus taking a quote as its digit", "[[-\"],[" + deep },
        { "a minus and white space before a quote", "[[- \t\"],[" + deep },
        { "an integer too long to sum in 64 bits", "[1234567890123456789]" },
        { "a negative one", "{\"a\":-9999999999999999999.5}" },
        { "a minus before anything but a digit", "[-x]" },
        { "an exponent too long to sum in an int", "[2250e3333333333]" },
        { "a negative one after a fraction", "{\"a\":1.5E-0012345678901}" },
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
    // The first text sits exactly on the depth limit, one level below the refused one. The list of
    // 10000 `[[]]` items has far more brackets but is never deeper than 3, so depth must be
    // tracked and not brackets counted. Eighteen digits are read here, where nineteen were
    // refused.
    const juce::String texts[] = {
        nested (qx::maximumJsonDepth),
        R"({"a":"[[[[{{{{","b":['x"[[[[',"\"[[["],"c":-1.5e3,"d":[true,false,null]})",
        "[\"\\\\\",'\\\\',[[1]]]",
        R"({"n":-2,"list":[{"id":1},{"id":2}]})",
        repeated ("[1,", 200) + "1" + repeated ("]", 200),
        "[" + repeated ("[[]],", 10000) + "[]]",
        "[123456789012345678,-123456789012345678,0.12345678901234567890123,1e-12345,\"12345678901234567890\"]",
        "[1e+000000000000999999999,123456789012345678e-999999999,-1E0]",
    };

    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.substring (0, 80));
        const auto expected = juce::JSON::parse (text);
        // Without this, two void results would compare equal and the row would prove nothing.
        ASSERT_FALSE (expected.isVoid());
        EXPECT_EQ (juce::JSON::toString (qx::parseJson (text), true), juce::JSON::toString (expected, true));
    }

    EXPECT_TRUE (qx::parseJson ("").isVoid());
    EXPECT_TRUE (qx::parseJson ("not json").isVoid());
}

TEST (Json, ReadsAnEscapedSurrogatePairAsOneCharacter)
{
    const auto keys = juce::String::charToString ((juce::juce_wchar) 0x1f3b9);
    const auto replacement = juce::String::charToString ((juce::juce_wchar) 0xfffd);

    // The pair d83c, dfb9 gives 0x10000 + 0x3c * 0x400 + 0x3b9 = 0x1f3b9. A half without its
    // partner becomes one replacement and must not swallow what follows, be it "x" or another
    // escape; halves in the wrong order give two.
    const std::pair<const char*, juce::String> cases[] = {
        { R"(["\ud83c\udfb9"])", keys },
        { R"(["\uD83C\uDFB9 keys"])", keys + " keys" },
        { R"(['\ud83c\udfb9'])", keys },
        { R"(["\ud83c"])", replacement },
        { R"(["\udfb9\ud83c"])", replacement + replacement },
        { R"(["\ud83cx"])", replacement + "x" },
        { R"(["\ud83c\u0041"])", replacement + "A" },
        { R"(["\\ud83c\\udfb9"])", "\\ud83c\\udfb9" }, // escaped backslashes: no escapes at all
        { R"(["\u00e9\n"])", juce::String::charToString ((juce::juce_wchar) 0xe9) + "\n" },
    };

    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE (text);
        const auto parsed = qx::parseJson (text);
        ASSERT_TRUE (parsed.isArray());
        EXPECT_EQ (parsed[0].toString(), expected);
        EXPECT_TRUE (qx::isValidUtf8 (parsed[0].toString()));
    }

    // Outside strings an escape is no escape: the text stays as JUCE's parser would refuse it.
    EXPECT_TRUE (qx::parseJson (R"([\ud83c])").isVoid());
}

TEST (Utf8Text, KeepsWellFormedTextAndReplacesEveryBrokenSequence)
{
    const juce::String replacement (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));

    struct Case
    {
        const char* what;
        std::string bytes;
        juce::String expected;
    };

    // Each byte that fits no valid sequence is replaced on its own, so the three bytes of an
    // encoded surrogate give three replacements. A lead byte does not take the "b" after it along;
    // that literal is split because `\xe2b` would be read as one hex escape. The last case passes
    // its length of 7, as the string would otherwise end at the zero before the decoder saw it.
    const Case cases[] = {
        { "plain text", "hubUrl", "hubUrl" },
        { "well-formed multi-byte characters", "\xc3\xa9\xe2\x86\x92\xf0\x9f\x94\x8a", juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xe2\x86\x92\xf0\x9f\x94\x8a")) },
        { "a sequence cut off at the end", "ab\xf0\x9f", "ab" + replacement + replacement },
        { "a lead byte without its continuation", "a\xe2" "b", "a" + replacement + "b" },
        { "a stray continuation byte", "\x80x", replacement + "x" },
        { "an over-long form", "\xc0\xaf", replacement + replacement },
        { "a surrogate", "\xed\xa0\x80", replacement + replacement + replacement },
        { "beyond the last character", "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement },
        { "a five-byte lead", "\xf8\x88\x80\x80\x80", juce::String::repeatedString (replacement, 5) },
        { "a zero byte ends the text", std::string ("ok\0tail", 7), "ok" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto text = qx::textFromUtf8 (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text, c.expected);
        EXPECT_TRUE (qx::isValidUtf8 (text));
    }
}

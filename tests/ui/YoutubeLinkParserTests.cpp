#include <gtest/gtest.h>

#include "ui/YoutubeLinkParser.h"

#include <clocale>

namespace
{
const juce::String id ("dQw4w9WgXcQ");

struct LinkCase
{
    juce::String link;
    juce::String expected;
};

const LinkCase linkCases[] {
    // Hosts
    { "https://www.youtube.com/watch?v=" + id, id },
    { "https://youtube.com/watch?v=" + id, id },
    { "https://m.youtube.com/watch?v=" + id, id },
    { "https://music.youtube.com/watch?v=" + id + "&list=RDAMVM", id },
    { "https://youtu.be/" + id, id },
    { "https://gaming.youtube.com/watch?v=" + id, {} },
    { "https://youtube.com.evil.example/watch?v=" + id, {} },
    { "https://evil.example/watch?v=" + id, {} },
    { "https://evil.example/youtu.be/" + id, {} },
    { "https://notyoutu.be/" + id, {} },

    // Schemes
    { "http://www.youtube.com/watch?v=" + id, id },
    { "HTTPS://www.youtube.com/watch?v=" + id, id },
    { "HtTp://youtu.be/" + id, id },
    { "www.youtube.com/watch?v=" + id, id },
    { "youtu.be/" + id, id },
    { "ftp://www.youtube.com/watch?v=" + id, {} },
    { "javascript://youtu.be/" + id, {} },
    { "://youtu.be/" + id, {} },

    // Case rules: scheme and host fold, path and query do not, the identifier keeps its case
    { "https://WWW.YouTube.COM/watch?v=" + id, id },
    { "https://YOUTU.BE/" + id, id },
    { "https://MUSIC.YOUTUBE.COM/watch?v=" + id, id },
    { "https://www.youtube.com/WATCH?v=" + id, {} },
    { "https://www.youtube.com/Shorts/" + id, {} },
    { "https://www.youtube.com/watch?V=" + id, {} },
    { "https://youtu.be/" + id.toLowerCase(), id.toLowerCase() },

    // User information and ports
    { "https://www.youtube.com:443/watch?v=" + id, id },
    { "https://user:secret@www.youtube.com/watch?v=" + id, id },
    { "https://a@b@youtube.com:8080/watch?v=" + id, id },
    { "http://youtu.be:80/" + id, id },
    { "https://www.youtube.com@evil.example/watch?v=" + id, {} },
    { "https://www.youtube.com:443@evil.example/" + id, {} },

    // Short links
    { "https://youtu.be/" + id + "?t=42", id },
    { "https://youtu.be/" + id + "?si=abc&t=1", id },
    { "https://youtu.be/" + id + "/extra", id },
    { "https://youtu.be/" + id + "#t=42", {} },
    { "https://youtu.be/", {} },
    { "https://youtu.be", {} },
    { "https://youtu.be/?v=" + id, {} },
    { "https://youtu.be/watch?v=" + id, {} },

    // Shorts, embed, live and v paths
    { "https://www.youtube.com/shorts/" + id, id },
    { "https://www.youtube.com/shorts/" + id + "/more", id },
    { "https://youtube.com/shorts/" + id + "?feature=share", id },
    { "https://www.youtube.com/embed/" + id, id },
    { "https://www.youtube.com/embed/" + id + "?si=x&start=3", id },
    { "https://www.youtube.com/live/" + id, id },
    { "https://www.youtube.com/v/" + id, id },
    { "https://www.youtube.com/shorts/", {} },
    { "https://www.youtube.com/shorts/tooShort?v=" + id, {} },
    { "https://www.youtube.com/embed/" + id + "#x", {} },

    // Watch pages and their v parameters
    { "https://www.youtube.com/watch?feature=share&v=" + id, id },
    { "https://www.youtube.com/watch?vv=x&v=" + id, id },
    { "https://www.youtube.com/watch?v=" + id + "&v=AAAAAAAAAAA", id },
    { "https://www.youtube.com/watch?v=bad&v=" + id, {} },
    { "https://www.youtube.com/watch?v=&v=" + id, {} },
    { "https://www.youtube.com/watch?list=x", {} },
    { "https://www.youtube.com/watch", {} },
    { "https://www.youtube.com/watch/?v=" + id, id },
    { "https://www.youtube.com/watchlater?v=" + id, id },
    { "https://www.youtube.com/?v=" + id, {} },
    { "https://www.youtube.com?v=" + id, {} },
    { "https://www.youtube.com/results?v=" + id, {} },

    // Fragments stay part of the text they follow
    { "https://www.youtube.com/watch?v=" + id + "#t=10", {} },
    { "https://www.youtube.com/watch?v=" + id + "&t=10#comments", id },

    // White space, empty texts and malformed identifiers
    { "  https://youtu.be/" + id + " \n", id },
    { "\thttps://www.youtube.com/watch?v=" + id + "\r\n", id },
    { "", {} },
    { "   ", {} },
    { "https://", {} },
    { "https://youtu.be/" + id.dropLastCharacters (1), {} },
    { "https://youtu.be/" + id + "Q", {} },
    { "https://youtu.be/dQw4w9.gXcQ", {} },
    { "https://www.youtube.com/watch?v=dQw4w9 gXcQ", {} },
    { "https://youtu.be/dQw4w9WgXc" + juce::String::charToString ((juce::juce_wchar) 0xe9), {} },
};

void expectEveryLinkCase()
{
    for (const auto& c : linkCases)
        EXPECT_EQ (qx::extractYoutubeVideoId (c.link), c.expected) << c.link;
}

// Sets the process locale for one test and puts the previous one back.
class ScopedLocale
{
public:
    explicit ScopedLocale (const char* name) : previous (std::setlocale (LC_ALL, nullptr))
    {
        active = std::setlocale (LC_ALL, name) != nullptr;
    }

    ~ScopedLocale() { std::setlocale (LC_ALL, previous.c_str()); }

    bool active = false;

private:
    std::string previous;
};
} // namespace

TEST (YoutubeLinkParser, ExtractsTheIdentifierFromEachKindOfLink)
{
    expectEveryLinkCase();
}

TEST (YoutubeLinkParser, GivesTheSameResultsWhateverTheProcessLocale)
{
    // In a UTF-8 locale the C library calls "é" a letter and U+2003 a space; links must not care.
    const ScopedLocale locale ("C.UTF-8");

    if (! locale.active)
        GTEST_SKIP() << "no C.UTF-8 locale on this machine";

    expectEveryLinkCase();

    const auto emSpace = juce::String::charToString ((juce::juce_wchar) 0x2003);
    EXPECT_EQ (qx::extractYoutubeVideoId (emSpace + "https://youtu.be/" + id), juce::String());
}

TEST (YoutubeLinkParser, AcceptsOnlyElevenAsciiIdentifierCharacters)
{
    const std::pair<juce::String, bool> cases[] {
        { id, true },
        { "-_-_-_-_-_-", true },
        { "01234567890", true },
        { "ABCDEFGHIJK", true },
        { "", false },
        { "dQw4w9WgXc", false },
        { "dQw4w9WgXcQQ", false },
        { "dQw4w9.gXcQ", false },
        { "dQw4w9 gXcQ", false },
        { "dQw4w9+gXcQ", false },
        { "dQw4w9WgXc" + juce::String::charToString ((juce::juce_wchar) 0xe9), false },
        { "dQw4w9WgXc" + juce::String::charToString ((juce::juce_wchar) 0x0661), false },
    };

    for (const auto& [text, valid] : cases)
        EXPECT_EQ (qx::isValidYoutubeVideoId (text), valid) << text;
}

TEST (YoutubeLinkParser, ListsOneShortLinkHostAndFourMainHostsInLowerCase)
{
    EXPECT_EQ (qx::youtubeShortLinkHosts(), juce::StringArray ({ "youtu.be" }));
    EXPECT_EQ (qx::youtubeMainHosts().size(), 4);

    for (const auto& host : qx::youtubeMainHosts())
        EXPECT_EQ (host, host.toLowerCase());
}

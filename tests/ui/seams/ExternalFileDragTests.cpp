/*
 * Checks that a file path becomes a file URI with its special characters escaped byte by byte, and
 * that a drop target's reading of that URI gives back the same path.
 */
#include <gtest/gtest.h>

#include "support/UiHarness.h"
#include "ui/seams/ExternalFileDrag.h"

TEST (ExternalFileDrag, FileUriEscapesEveryByteOutsideTheUnreservedSet)
{
    struct Case
    {
        const char* path;
        const char* uri;
    };

    // Slashes stay as they are, while a percent sign becomes %25 so that it cannot be read as an
    // escape. Escapes are per UTF-8 byte: é is one character but gives %C3%A9.
    const Case cases[] = {
        { "/tmp/plain-name_1.2~x.mid", "file:///tmp/plain-name_1.2~x.mid" },
        { "/tmp/My Song (live)-piano.mid", "file:///tmp/My%20Song%20%28live%29-piano.mid" },
        { "/tmp/100% sure.mid", "file:///tmp/100%25%20sure.mid" },
        { "/tmp/a+b#c?d&e'f.mid", "file:///tmp/a%2Bb%23c%3Fd%26e%27f.mid" },
        { "/tmp/Café ♪.mid", "file:///tmp/Caf%C3%A9%20%E2%99%AA.mid" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (qx::fileUriFor (juce::File (juce::String::fromUTF8 (c.path))), c.uri) << c.path;
}

TEST (ExternalFileDrag, FileUriDecodesToTheExactPathAsJuceDropTargetsReadIt)
{
    for (const auto* name : { "My Song (live)-piano.mid", "100% sure.mid", "a+b#c?d&e'f.mid", "Café ♪.mid" })
    {
        const auto file = juce::File ("/tmp/drag").getChildFile (juce::String::fromUTF8 (name));
        EXPECT_EQ (qx::test::filesFromUriList (qx::fileUriFor (file)), juce::StringArray (file.getFullPathName())) << name;
    }
}

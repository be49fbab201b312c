/*
 * Checks how the account button derives its one-character initial from an email and how it draws
 * and reports clicks. The first test repeats one table of addresses under two process locales,
 * because the C library's case conversion depends on the locale while the initial must not.
 */
#include <gtest/gtest.h>

#include "editor/account/AccountAvatarButton.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"

#include <clocale>

using namespace qx::test;

namespace
{
// Marks the bytes as UTF-8; JUCE's plain constructor from char pointers expects ASCII.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

/** Sets the process locale for one scope, as a host may. */
struct ScopedLocale
{
    // Passing a null name asks for the current locale without changing it. When the named locale
    // is not installed, setlocale returns null and leaves the old one in force, so active is
    // false.
    explicit ScopedLocale (const char* name) : previous (std::setlocale (LC_ALL, nullptr)), active (std::setlocale (LC_ALL, name) != nullptr) {}
    ~ScopedLocale() { std::setlocale (LC_ALL, previous.c_str()); }

    // Declared before active, so it is initialised first and holds the old locale. It is a copy
    // because a later setlocale call may overwrite the returned text.
    std::string previous;
    bool active;
};
} // namespace

TEST (AccountAvatarButton, TheInitialIsTheSameInEveryLocale)
{
    // The split literal in the ñ row is needed: without the gap the a of andu would be read as
    // another hex digit of the escape.
    const std::pair<juce::String, juce::String> cases[] {
        { "", "?" },
        { "zoe@example.com", "Z" },
        { "Zoe@example.com", "Z" },
        { utf8 ("\xc3\xa9mile@example.com"), utf8 ("\xc3\x89") },          // é → É
        { utf8 ("\xc3\xb1" "andu@example.com"), utf8 ("\xc3\x91") },       // ñ → Ñ
        { utf8 ("\xc3\xbf" "x@example.com"), utf8 ("\xc5\xb8") },          // ÿ → Ÿ
        { utf8 ("\xc5\x82ukasz@example.com"), utf8 ("\xc5\x81") },         // ł → Ł
        { utf8 ("\xd1\x8f@example.com"), utf8 ("\xd0\xaf") },              // я → Я
        { utf8 ("\xce\xb1@example.com"), utf8 ("\xce\x91") },              // α → Α
        { utf8 ("\xc3\x9f@example.com"), utf8 ("\xc3\x9f") },              // ß has no one-character capital
        { "1st@example.com", "1" },
        { utf8 ("\xf0\x9f\x8e\xb5@example.com"), utf8 ("\xf0\x9f\x8e\xb5") }, // a whole character, not a byte
    };

    for (const auto* locale : { "C", "C.UTF-8" })
    {
        const ScopedLocale scoped (locale);
        // C.UTF-8 does not exist on every system.
        if (! scoped.active)
            continue;

        SCOPED_TRACE (locale);
        for (const auto& [email, initial] : cases)
        {
            SCOPED_TRACE (email);
            EXPECT_EQ (AccountAvatarButton::initialOf (email), initial);
        }
    }
}

TEST (AccountAvatarButton, StartsWithAQuestionMarkAndDrawsItsInitial)
{
    AccountAvatarButton avatar;
    EXPECT_EQ (avatar.getName(), "Account");
    EXPECT_EQ (avatar.getButtonText(), "?");

    UiWindow window (56, 34);
    window.root().addAndMakeVisible (avatar);
    avatar.setBounds (0, 0, 56, 34);
    // Counts nearly white, nearly colourless pixels in a 27 by 27 square around the letter, so
    // coloured pixels do not count as ink.
    const auto countWhite = [&]
    { return countPixels (window.snapshot().getClippedImage ({ 4, 4, 27, 27 }), [] (juce::Colour c) { return c.getBrightness() > 0.9f && c.getSaturation() < 0.1f; }); };

    const auto question = countWhite();
    avatar.setButtonText (AccountAvatarButton::initialOf ("mia@example.com"));
    EXPECT_GT (question, 0);
    EXPECT_GT (countWhite(), question); // an M has more ink than a ?

    int clicks = 0;
    avatar.onClick = [&] { ++clicks; };
    window.click (avatar);
    EXPECT_EQ (clicks, 1);
}

/*
 * Checks the text shown for each sign-in error code. The match is exact: a lower-case spelling, an
 * empty code and a code without a text of its own, such as RATE_LIMITED, end in the general
 * connection message.
 */
#include "service/AuthManager.h"
#include "service/ApiResults.h"

#include <gtest/gtest.h>

TEST (AuthManager, NamesEachSignInFailureForTheUser)
{
    const auto connection = juce::String::fromUTF8 (u8"Connection error — please try again");

    const std::pair<const char*, juce::String> cases[] = {
        { "WRONG_PASSWORD", "Incorrect email or password" },
        { "USER_NOT_FOUND", "No account found with this email" },
        { "SOCIAL_LOGIN_REQUIRED", juce::String::fromUTF8 (u8"This account uses Google sign-in — use “Sign in with browser” above") },
        { "NO_NETWORK", qx::offlineText() },
        { "wrong_password", connection },
        { "", connection },
        { "RATE_LIMITED", connection },
    };

    for (const auto& [code, text] : cases)
        EXPECT_EQ (qx::AuthManager::loginErrorText (code), text) << code;
}

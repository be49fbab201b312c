#include "service/AuthManager.h"

#include "service/ApiResults.h"

namespace qx
{

juce::String AuthManager::loginErrorText (const juce::String& code)
{
    if (code == "WRONG_PASSWORD")
        return "Incorrect email or password";

    if (code == "USER_NOT_FOUND")
        return "No account found with this email";

    if (code == "SOCIAL_LOGIN_REQUIRED")
        return juce::String::fromUTF8 (u8"This account uses Google sign-in — use “Sign in with browser” above");

    if (code == "NO_NETWORK")
        return offlineText();

    return juce::String::fromUTF8 (u8"Connection error — please try again");
}

} // namespace qx

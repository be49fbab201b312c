#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The account button at the right of the header: the account's initial in a small gradient
    circle, with a chevron. Its button text is the initial; the editor sets it and opens the
    account menu on a click. */
class AccountAvatarButton : public juce::Button
{
public:
    AccountAvatarButton();

    /** The first character of an e-mail address in upper case, "?" for an empty one. The case
        mapping is Unicode's own, so the initial is the same whatever locale the host has set. */
    static juce::String initialOf (const juce::String& email);

    /** Upper case of one character by Unicode's simple mapping, in every locale alike. */
    static juce::juce_wchar toUpperCase (juce::juce_wchar character);

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountAvatarButton)
};

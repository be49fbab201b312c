#pragma once

#include "ui/gates/GateCard.h"
#include "ui/gates/KeyboardCover.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The rights confirmation before the first transcription: a card over the dimmed window with a
    box to tick, a link to the terms page, "Disagree" and "Agree" (which works only once the box
    is ticked). The editor owns it, gives it the whole window and shows it with show(). */
class TermsGateComponent : public juce::Component
{
public:
    TermsGateComponent();

    std::function<void()> onAgree, onDisagree, onOpenTerms;

    /** Every showing starts with the box unticked and "Agree" disabled. */
    void show();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The box that confirms the rights; toggles on a left release inside it. */
    class CheckBox : public juce::Component
    {
    public:
        CheckBox();

        std::function<void (bool)> onToggle;
        bool ticked = false;

        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override; // Space or Return ticks and unticks

    private:
        void toggle();
    };

    /** "Read the Terms & Conditions", underlined. */
    class TermsLink : public juce::Component
    {
    public:
        TermsLink();

        std::function<void()> onClick;

        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override; // Space or Return opens the page
    };

    /** The card and its inner area for a gate of this size. */
    static GateCardGeometry cardGeometry (int width, int height);

private:
    CheckBox checkBox;
    TermsLink link;
    juce::TextButton disagreeButton { "Disagree" }, agreeButton { "Agree" };
    KeyboardCover keyboardCover { *this, KeyboardCover::Extent::wholeWindow };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TermsGateComponent)
};

namespace qx
{

/** The terms-and-conditions page on the maker's site. */
juce::String termsPageUrl();

/** Opens the terms page in the system browser; a failure is logged. */
bool openTermsPage();

} // namespace qx

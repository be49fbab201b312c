#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The heading text of a result: what was transcribed, by the job's app identifier. */
juce::String resultHeadingFor (const juce::String& appName);

/** The heading above the result's piano roll, with a green check mark. Owned by the editor,
    which sets the text; it takes no clicks. */
class ResultTitleRowComponent : public juce::Component
{
public:
    ResultTitleRowComponent();
    ~ResultTitleRowComponent() override;

    void paint (juce::Graphics&) override;

    // Written by the editor, which repaints after a change.
    juce::String text;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResultTitleRowComponent)
};

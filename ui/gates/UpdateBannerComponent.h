#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The thin notice shown when a newer version exists: a download link and a dismiss cross. The
    editor owns it and places it as a strip at the top of the content column. */
class UpdateBannerComponent : public juce::Component
{
public:
    UpdateBannerComponent();

    std::function<void()> onDownload, onDismiss;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The download link: violet text, lighter under the mouse. */
    class LinkButton : public juce::TextButton
    {
    public:
        LinkButton();
        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    };

    /** The dismiss cross; its text ("Dismiss") is not drawn. */
    class CloseButton : public juce::TextButton
    {
    public:
        CloseButton();
        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    };

private:
    LinkButton link;
    CloseButton dismissButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateBannerComponent)
};

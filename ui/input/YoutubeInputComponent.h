#pragma once

#include "ui/TextFieldComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The input card of the YouTube mode: a field for a link with Paste and Fetch, a local check of
    the link, and a message line under the card. A link that names a video goes to the owner
    through onSubmit; the owner asks the service and answers through setBusy and setMessage.
    Owned by the editor. */
class YoutubeInputComponent : public juce::Component
{
public:
    YoutubeInputComponent();
    ~YoutubeInputComponent() override;

    /** The video identifier, then the trimmed link. */
    std::function<void (const juce::String& videoId, const juce::String& link)> onSubmit;

    /** Back to the first look: an empty field, no message, not busy. */
    void reset();

    /** A message under the card; it stays until the link's text changes. */
    void setMessage (const juce::String& text, bool isError);

    /** While busy the field, Paste and Fetch are disabled and Fetch reads "Fetching…". */
    void setBusy (bool isBusy);

    const juce::String& getMessage() const { return message; }
    bool isMessageAnError() const { return messageIsError; }
    bool isBusy() const { return busy; }

    void paint (juce::Graphics&) override;
    void resized() override;

    TextFieldComponent linkField;
    juce::TextButton pasteButton { "Paste" }, fetchButton { "Fetch" };

private:
    void submit();
    void paste();
    void linkTextChanged();
    void updateFetchButton();
    void showMessage (const juce::String& text, bool isError);
    void updateBox();

    juce::String message;
    bool messageIsError = false;
    bool busy = false;
    float iconTop = 26.0f;

    // The text the message was set for. The field reports changes a message-loop turn late, so
    // a change it reports for this very text (a Paste, then the check it ran) is not the user
    // editing the link and leaves the message in place.
    juce::String textOfMessage;

    juce::Path dashedBox;
    juce::Rectangle<float> boxBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (YoutubeInputComponent)
};

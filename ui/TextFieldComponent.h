#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A one-line text field whose framework editor exists only while the field is shown: it and
    every component above it visible. Each of the framework's text editors listens to the whole
    desktop's mouse from its construction, and while anything does, the framework asks the window
    system where the pointer is 10 times a second, and 50 once the pointer moves outside the window
    (a round trip to the X server each), whatever the window shows. So a screen without a field
    costs nothing, and the field's text waits here while it is away.

    The field sets up each editor it makes with the function it was given (font, colours,
    indents), then gives it back its text; focus given to the field goes to its editor. Owned by
    the screen it sits on, as a member. Message thread. */
class TextFieldComponent : public juce::Component,
                           private juce::ComponentListener,
                           private juce::AsyncUpdater
{
public:
    using SetUp = std::function<void (juce::TextEditor&)>;

    explicit TextFieldComponent (SetUp setUp, const juce::String& name = {}, juce::juce_wchar passwordCharacter = 0);
    ~TextFieldComponent() override;

    juce::String getText() const;
    bool isEmpty() const { return getText().isEmpty(); }

    /** As the framework's editor: the change message, when asked for, comes later on the message
        thread, whether the editor is there or not. */
    void setText (const juce::String& newText, bool sendTextChangeMessage = true);
    void selectAll();

    /** The editor while the field is shown, else null. */
    juce::TextEditor* getEditor() const noexcept { return editor.get(); }

    std::function<void()> onTextChange, onReturnKey, onEscapeKey;

    //==============================================================================
    void resized() override;
    void visibilityChanged() override { follow(); }
    void parentHierarchyChanged() override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void handleCommandMessage (int commandId) override;
    void handleAsyncUpdate() override;

    void componentVisibilityChanged (juce::Component&) override { follow(); }
    void componentBeingDeleted (juce::Component&) override;

    bool isShownInTree() const;
    void listenToParents();
    void stopListeningToParents();
    void follow();

    const SetUp setUp;
    const juce::juce_wchar passwordCharacter;
    std::unique_ptr<juce::TextEditor> editor;
    juce::String keptText; // the text while there is no editor
    juce::Array<juce::Component*> parents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFieldComponent)
};

/*
 * Every change of visibility or parent ends in follow(), which makes the editor at once when the
 * field comes into view but leaves its removal to an async update. The text has one home at a
 * time, the editor while it exists and keptText otherwise, and is handed over at each change.
 */
#include "ui/TextFieldComponent.h"

namespace
{
constexpr int textChangeMessageId = 0x7e57c4a1;
}

TextFieldComponent::TextFieldComponent (SetUp s, const juce::String& name, juce::juce_wchar passwordChar)
    : juce::Component (name), setUp (std::move (s)), passwordCharacter (passwordChar)
{
    // The field itself takes no clicks but its children do, so the mouse reaches the editor
    // directly.
    setInterceptsMouseClicks (false, true);
    follow();
}

TextFieldComponent::~TextFieldComponent()
{
    cancelPendingUpdate();
    // The parents can outlive the field and would otherwise go on calling a deleted listener.
    stopListeningToParents();
    editor.reset();
}

juce::String TextFieldComponent::getText() const
{
    return editor != nullptr ? editor->getText() : keptText;
}

void TextFieldComponent::setText (const juce::String& newText, bool sendTextChangeMessage)
{
    if (editor != nullptr)
    {
        editor->setText (newText, sendTextChangeMessage);
        return;
    }

    if (keptText == newText)
        return;

    keptText = newText;

    if (sendTextChangeMessage)
        postCommandMessage (textChangeMessageId);
}

void TextFieldComponent::selectAll()
{
    if (editor != nullptr)
        editor->selectAll();
}

void TextFieldComponent::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void TextFieldComponent::parentHierarchyChanged()
{
    listenToParents();
    follow();
}

std::unique_ptr<juce::AccessibilityHandler> TextFieldComponent::createAccessibilityHandler()
{
    // Only the editor inside is the field to a screen reader.
    return createIgnoredAccessibilityHandler (*this);
}

void TextFieldComponent::handleCommandMessage (int commandId)
{
    if (commandId == textChangeMessageId && onTextChange != nullptr)
        onTextChange();
}

void TextFieldComponent::handleAsyncUpdate()
{
    // Later than the hiding itself, which can come from inside one of the editor's own callbacks
    // (Return ending a rename).
    if (editor == nullptr || isShownInTree())
        return;

    // The text must be read before the reset, as the editor holds the only current copy.
    keptText = editor->getText();
    editor.reset();
}

void TextFieldComponent::componentBeingDeleted (juce::Component& c)
{
    // Only the pointer is dropped, so that stopListeningToParents() never touches a deleted
    // component.
    parents.removeAllInstancesOf (&c);
}

bool TextFieldComponent::isShownInTree() const
{
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return true;
}

void TextFieldComponent::listenToParents()
{
    // The old chain goes first: after a move, a former parent would otherwise still call follow().
    stopListeningToParents();

    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        p->addComponentListener (this);
        parents.add (p);
    }
}

void TextFieldComponent::stopListeningToParents()
{
    for (auto* p : parents)
        p->removeComponentListener (this);

    parents.clear();
}

void TextFieldComponent::follow()
{
    if (! isShownInTree())
    {
        if (editor != nullptr)
            triggerAsyncUpdate();

        return;
    }

    if (editor != nullptr)
        return;

    editor = std::make_unique<juce::TextEditor> (getName(), passwordCharacter);

    // Set-up comes before the text, because a font set on a TextEditor applies only to text
    // inserted later.
    if (setUp != nullptr)
        setUp (*editor);

    // No change message: giving the text back is not an edit.
    editor->setText (keptText, false);
    // These read the public callbacks when called, so the owner may assign or replace them after
    // the editor exists.
    editor->onTextChange = [this] { if (onTextChange != nullptr) onTextChange(); };
    editor->onReturnKey = [this] { if (onReturnKey != nullptr) onReturnKey(); };
    editor->onEscapeKey = [this] { if (onEscapeKey != nullptr) onEscapeKey(); };
    editor->setBounds (getLocalBounds());
    addAndMakeVisible (*editor);
}

#pragma once

#include "core/AppSettings.h"
#include "ui/gates/KeyboardCover.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The account drop-down: a panel under the avatar button that names the signed-in account and
    offers My transcriptions, Quick tour, Export logs…, the version line and Log out. It fills the
    editor's overlay layer so that a press anywhere off the panel closes it and reaches nothing
    else; only the panel is drawn. Each item hides the menu, then calls its callback. */
class AccountMenuComponent : public juce::Component
{
public:
    AccountMenuComponent();
    ~AccountMenuComponent() override;

    std::function<void()> onMyTranscriptions, onQuickTour, onExportLogs, onLogOut;

    /** The component the panel hangs under (the avatar button); not owned. */
    void setAnchor (juce::Component* anchorComponent);

    /** The account e-mail of the header line; lays the menu out again and repaints. */
    void setEmail (const juce::String& address);
    const juce::String& getEmail() const { return email; }

    /** The number of past transcriptions on My transcriptions, or -1 for none. */
    void setTranscriptionCount (int count);

    /** The text of the (always disabled) version item. */
    void setVersionText (const juce::String& text);

    /** "Version 0.26.2", with " · Local build" and the like outside the production service. */
    static juce::String versionText (const qx::AppSettings& settings);

    static constexpr int panelWidth = 230, headerHeight = 54, panelHeight = headerHeight + 184;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void parentSizeChanged() override;

    /** The visible card; presses on it stay on it. */
    class Panel : public juce::Component
    {
    public:
        Panel() = default;
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override {}
    };

    /** One row of the menu: an optional icon, the text and an optional count pill. */
    class ItemButton : public juce::Button
    {
    public:
        enum class Icon
        {
            none,
            note,
            compass,
            download,
            exit
        };

        ItemButton (const juce::String& itemText, Icon itemIcon);

        Icon icon;
        int count = -1;

        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    };

private:
    juce::Component::SafePointer<juce::Component> anchor;
    juce::String email;
    Panel panel;
    ItemButton myTranscriptions, quickTour, exportLogs, version, logOut;
    juce::Path panelOutline;
    KeyboardCover keyboardCover { *this, KeyboardCover::Extent::wholeWindow };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountMenuComponent)
};

/*
 * Drives an instrument picker through real clicks and keys in a window and checks the list it
 * opens: where the panel goes, how it scrolls, how it closes and what it reports. The list lives
 * in an overlay that the picker adds to a separate host component, or to its topmost ancestor when
 * no host is set. Picker and host can therefore be destroyed in either order, and the last tests
 * cover both. onChange is expected just when the user picks a different row.
 */
#include <gtest/gtest.h>

#include "support/MessageLoop.h"
#include "support/UiHarness.h"
#include "ui/options/InstrumentPickerComponent.h"

using namespace qx::test;

namespace
{
constexpr int organ = 10;

/** A 560 × 540 window: a button that stands for whatever lies beneath the list, a card holding
    the picker, and on top the layer the list opens in (which lets clicks through when empty). */
struct PickerScene
{
    // Children are added back to front: beneath, card, host. Card and host ignore clicks on
    // themselves but let their children take them, so a click can reach beneath while the list is
    // closed. The selection is set before onChange is installed, so changes starts from zero
    // whatever index is passed.
    explicit PickerScene (int pickerY, int selected = 0)
    {
        window.root().addAndMakeVisible (beneath);
        beneath.setBounds (20, 20, 200, 40);
        beneath.onClick = [this] { ++beneathClicks; };

        window.root().addAndMakeVisible (card);
        card.setBounds (0, 0, 560, 540);
        card.setInterceptsMouseClicks (false, true);
        card.addAndMakeVisible (*picker);
        picker->setBounds (20, pickerY, 300, 52);
        picker->setSelectedIndex (selected);
        picker->onChange = [this] { ++changes; };

        window.root().addAndMakeVisible (*host);
        host->setBounds (0, 0, 560, 540);
        host->setInterceptsMouseClicks (false, true);
        picker->setOverlayHost (host.get());
        window.pump();
    }

    void open()
    {
        window.click (*picker);
        ASSERT_TRUE (picker->isOverlayOpen());
    }

    // The picker is asked afresh on each call, since the overlay goes when the list closes. The
    // helpers below dereference the result, so they need an open list.
    juce::Component* overlay() const { return picker->getOverlay(); }
    juce::Viewport* viewport() const { return findChild<juce::Viewport> (*overlay()); }

    /** The list's panel, in the host's coordinates. */
    juce::Rectangle<int> panelBounds() const
    {
        auto* panel = viewport()->getParentComponent();
        return host->getLocalArea (panel->getParentComponent(), panel->getBounds());
    }

    juce::Button* row (const juce::String& name) const { return findButton (*overlay(), name); }

    UiWindow window { 560, 540 };
    juce::TextButton beneath { "Beneath" };
    juce::Component card;
    // Picker and host are held by pointer so that a test can destroy either one early. Otherwise
    // members are destroyed in reverse order, which takes the host away before the picker, even
    // with the list open.
    std::unique_ptr<InstrumentPickerComponent> picker = std::make_unique<InstrumentPickerComponent>();
    std::unique_ptr<juce::Component> host = std::make_unique<juce::Component>();
    int beneathClicks = 0, changes = 0;
};
} // namespace

TEST (InstrumentPickerComponent, ListKeepsItsMarginsAndScrollsTheLastInstrumentIntoView)
{
    struct Case
    {
        int pickerY;
        juce::Rectangle<int> panel;
    };

    // The picker is 52 px high. At 100 the panel starts at 100 + 52 + 6 = 158. At 400 it starts at
    // 458 and may reach 540 - 8 = 532, which leaves 74. At 480 it would start at 538, already past
    // 532, so it takes the minimum of 60 and starts at 532 - 60 = 472.
    const Case cases[] = {
        { 100, { 20, 158, 300, 330 } }, // room enough: 6 px under the picker, 330 high
        { 400, { 20, 458, 300, 74 } }, // near the bottom: shortened, 8 px above the window's edge
        { 480, { 20, 472, 300, 60 } }, // lower still: never below 60 px, moved up over the picker
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pickerY);
        PickerScene scene (c.pickerY, organ);
        scene.open();

        EXPECT_EQ (scene.overlay()->getParentComponent(), scene.host.get());
        EXPECT_EQ (scene.overlay()->getBounds(), scene.host->getLocalBounds());
        EXPECT_EQ (scene.panelBounds(), c.panel);
        EXPECT_LE (scene.panelBounds().getBottom(), 540 - 8);

        auto* viewport = scene.viewport();
        EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (6, 6, 288, c.panel.getHeight() - 12));
        // Eleven rows of 48 px and ten gaps of 2 px: 528 + 20 = 548.
        EXPECT_EQ (viewport->getViewedComponent()->getHeight(), 548);

        // The organ row is wholly inside the visible part of the list, and can be clicked.
        auto* organRow = scene.row ("Organ");
        ASSERT_NE (organRow, nullptr);
        // The organ row covers 500 to 548 in the list. In the 60 px panel the visible part is just
        // 48 px high, so the list has to be scrolled to exactly 500.
        EXPECT_TRUE (viewport->getViewArea().contains (organRow->getBounds())) << viewport->getViewArea().toString();
        EXPECT_EQ (scene.window.componentAt (scene.window.centreOf (*organRow)), organRow);
    }
}

TEST (InstrumentPickerComponent, RowsLeaveRoomForTheScrollBar)
{
    PickerScene scene (100);
    scene.open();

    auto* viewport = scene.viewport();
    // 288 is the panel's 300 less 6 px on each side.
    const auto rowWidth = 288 - viewport->getScrollBarThickness();
    for (const auto* name : { "Full band (multi-instrument)", "Piano", "Organ" })
        EXPECT_EQ (scene.row (name)->getWidth(), rowWidth) << name;
    EXPECT_EQ (scene.row ("Piano")->getBounds(), juce::Rectangle<int> (0, 50, rowWidth, 48));
}

TEST (InstrumentPickerComponent, EachWayOfClosingTheListLeavesItClosedAndCallsNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (PickerScene&)> close;
    };

    // In the third case the press lands where the picker lies, but the overlay covers the whole
    // host and takes it. If the picker received the press as well, it could toggle the list open
    // again.
    const Case cases[] = {
        { "Escape", [] (PickerScene& s) { s.window.key (juce::KeyPress::escapeKey); } },
        { "a click outside the panel", [] (PickerScene& s) { s.window.click (s.window.centreOf (s.beneath)); } },
        { "a click on the closed picker's place", [] (PickerScene& s) { s.window.click (*s.picker); } },
        { "disabling the picker", [] (PickerScene& s) { s.picker->setEnabled (false); } },
        { "disabling its card", [] (PickerScene& s) { s.card.setEnabled (false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // With the picker at 300 the panel starts at 358, so both the beneath button, at 20 to 60,
        // and the picker itself lie outside it.
        PickerScene scene (300, 3);
        scene.open();

        c.close (scene);
        scene.window.pump();

        EXPECT_FALSE (scene.picker->isOverlayOpen());
        EXPECT_EQ (scene.host->getNumChildComponents(), 0);
        EXPECT_EQ (scene.beneathClicks, 0); // the press that closes the list reaches nothing beneath
        EXPECT_EQ (scene.changes, 0);
        EXPECT_EQ (scene.picker->getSelectedIndex(), 3);
    }
}

TEST (InstrumentPickerComponent, OpenListTakesTheKeyboardSoNothingBeneathReactsToKeys)
{
    PickerScene scene (300);
    scene.window.focus (scene.beneath);
    ASSERT_TRUE (scene.beneath.hasKeyboardFocus (false));

    scene.open();
    EXPECT_TRUE (scene.overlay()->hasKeyboardFocus (true));

    // Return triggers a focused JUCE button and tab moves the focus on, so either would show up
    // below if the keyboard had stayed with beneath.
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::spaceKey, juce::KeyPress::tabKey })
        scene.window.key (key);

    EXPECT_EQ (scene.beneathClicks, 0);
    EXPECT_TRUE (scene.overlay()->hasKeyboardFocus (true));
    EXPECT_TRUE (scene.picker->isOverlayOpen());

    // Closing gives the keyboard back to the picker.
    scene.window.key (juce::KeyPress::escapeKey);
    EXPECT_TRUE (scene.picker->hasKeyboardFocus (false));
}

TEST (InstrumentPickerComponent, PickingAnotherRowSelectsItThenCallsOnChangeOnce)
{
    PickerScene scene (100);
    int selectedWhenCalled = -1;
    // This replaces the scene's own handler, so it has to count too. It notes the index at the
    // moment of the call: 1 proves that the selection was stored before onChange ran, while -1
    // would mean no call at all.
    scene.picker->onChange = [&] { ++scene.changes; selectedWhenCalled = scene.picker->getSelectedIndex(); };

    scene.open();
    scene.window.click (*scene.row ("Piano"));

    EXPECT_EQ (scene.changes, 1);
    EXPECT_EQ (selectedWhenCalled, 1);
    EXPECT_EQ (scene.picker->getSelectedAppName(), "pianomorv");
    EXPECT_FALSE (scene.picker->isOverlayOpen());
}

TEST (InstrumentPickerComponent, PickingTheSelectedRowClosesTheListAndCallsNothing)
{
    PickerScene scene (100, 2);
    scene.open();
    scene.window.click (*scene.row ("Guitar"));

    EXPECT_EQ (scene.changes, 0);
    EXPECT_EQ (scene.picker->getSelectedIndex(), 2);
    EXPECT_FALSE (scene.picker->isOverlayOpen());
}

TEST (InstrumentPickerComponent, SettingTheSelectionClampsItAndCallsNothing)
{
    InstrumentPickerComponent picker;
    int changes = 0;
    picker.onChange = [&] { ++changes; };

    picker.setSelectedIndex (-3);
    EXPECT_EQ (picker.getSelectedAppName(), "bandmorv");
    picker.setSelectedIndex (42);
    EXPECT_EQ (picker.getSelectedAppName(), "organmorv");
    EXPECT_EQ (changes, 0);
}

TEST (InstrumentPickerComponent, ListNeverOpensInsideTheButtonWithoutAUsableHost)
{
    struct Case
    {
        const char* name;
        std::function<void (PickerScene&)> arrange;
    };

    // In the first case the host is still set and showing, so a usable host alone is not enough:
    // the picker must have a parent too.
    const Case cases[] = {
        { "the picker has no parent", [] (PickerScene& s) { s.card.removeChildComponent (s.picker.get()); } },
        { "the host is the picker itself", [] (PickerScene& s) { s.picker->setOverlayHost (s.picker.get()); } },
        { "the host is not showing", [] (PickerScene& s) { s.host->setVisible (false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PickerScene scene (100);
        c.arrange (scene);

        // Called directly, since a picker taken out of the window can't be clicked.
        scene.picker->toggleOverlay();

        EXPECT_FALSE (scene.picker->isOverlayOpen());
        EXPECT_EQ (scene.picker->getNumChildComponents(), 0);
        EXPECT_EQ (scene.host->getNumChildComponents(), 0);
    }
}

TEST (InstrumentPickerComponent, WithoutAHostTheListCoversTheTopmostAncestor)
{
    PickerScene scene (100);
    scene.picker->setOverlayHost (nullptr);
    scene.open();

    EXPECT_EQ (scene.overlay()->getParentComponent(), &scene.window.root());
    EXPECT_EQ (scene.overlay()->getBounds(), scene.window.root().getLocalBounds());
}

TEST (InstrumentPickerComponent, DestroyingThePickerWhileOpenLeavesNothingInTheHost)
{
    PickerScene scene (100);
    scene.open();

    scene.picker.reset();
    scene.window.pump();

    EXPECT_EQ (scene.host->getNumChildComponents(), 0);
    // The point lies where the panel was, between 158 and 488, so a leftover overlay would receive
    // this click.
    scene.window.click ({ 150, 200 }); // the window still works
    scene.window.key (juce::KeyPress::escapeKey);
}

TEST (InstrumentPickerComponent, DestroyingTheHostFirstLeavesThePickerUsable)
{
    PickerScene scene (100);
    scene.open();

    // The overlay is a child of the host at this point, so the picker has to notice the loss and
    // not go on using the old host.
    scene.host.reset();
    scene.window.pump();
    EXPECT_FALSE (scene.picker->isOverlayOpen());

    // With its host gone the picker falls back to the topmost ancestor, and cleans up after itself.
    scene.open();
    EXPECT_EQ (scene.overlay()->getParentComponent(), &scene.window.root());
    // The picker is a child of card, not of the root, so destroying it should take just the
    // overlay off this count.
    const auto childrenWhileOpen = scene.window.root().getNumChildComponents();

    scene.picker.reset();
    scene.window.pump();
    EXPECT_EQ (scene.window.root().getNumChildComponents(), childrenWhileOpen - 1);
}

/*
 * Drives JUCE components in a real X window for tests and records what they ask of the outside.
 * UiWindow turns window coordinates into screen ones and hands them to one shared pointer, which
 * sends them through XTest and waits for the framework to catch up; keys and drops go straight to
 * the window's peer. After input it pumps the message loop, so that queued reactions can run
 * before a test looks. The recorders and the manual clock install a replacement hook when built
 * and take it out when destroyed.
 */
#include "support/UiHarness.h"

#include "core/SystemBrowser.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/Windows.h"
#include "ui/BrandFonts.h"

#include "support/XTestPointer.h"

namespace qx::test
{

//==============================================================================
// The mouse is the X server's own: XTest moves its pointer and presses its buttons, so the window
// gets the events a user's hand would make, and everything the framework asks of the pointer
// (XQueryPointer behind isMouseOver, which Button state changes read) agrees with them.
namespace
{
// What was last sent and what was last heard are kept apart: set() compares the first to see
// whether an event is due at all, and the second to see whether it has come. One pointer serves
// every UiWindow, as they share one screen.
class RealPointer final : public juce::MouseListener
{
public:
    // Lives until the process ends: the desktop it listens to goes with the framework.
    static RealPointer& get()
    {
        static auto* pointer = new RealPointer();
        return *pointer;
    }

    /** Puts the pointer at a screen point with these buttons held, and waits (bounded) until the
        framework has handled what that made. */
    void set (juce::Point<int> screen, juce::ModifierKeys buttons, bool insideWindow)
    {
        jassert (xtest::isAvailable());
        const auto wanted = buttons.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers;
        const auto changes = screen != lastSentPosition || wanted != lastSentButtons;
        lastSentPosition = screen;
        lastSentButtons = wanted;

        const Listening listening (*this);
        // Read before sending, so that an event already heard cannot pass for the new one.
        const auto before = eventCount;
        // Moves first, then changes buttons: a press lands on the new point, and a release there
        // comes after a drag to it.
        xtest::movePointer (screen.x, screen.y);
        xtest::setButton (1, buttons.isLeftButtonDown());
        xtest::setButton (2, buttons.isMiddleButtonDown());
        xtest::setButton (3, buttons.isRightButtonDown());
        xtest::sync();

        // Sending the same point and buttons again makes no event, so the wait below would run to
        // its limit.
        if (! changes)
            return;

        runMessageLoopUntil ([&]
                             {
                                 const auto have = juce::ModifierKeys::currentModifiers.getRawFlags()
                                                   & juce::ModifierKeys::allMouseButtonModifiers;
                                 if (have != wanted)
                                     return false;

                                 // The position alone would not do: a press in place repeats the
                                 // point heard before, so a new event is required too.
                                 if (eventCount != before && lastScreenPosition == screen)
                                     return true;

                                 // Outside the window with no button held, nothing of ours hears it.
                                 return ! insideWindow && wanted == 0
                                        && juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == nullptr;
                             },
                             1000);
    }

    /** Puts the pointer in the screen's corner, away from every window, with no button held:
        each new window starts with the pointer outside it, whatever the test before it left. */
    void park()
    {
        const Listening listening (*this);
        // Releases before moving, or a button left down would drag something to the corner.
        xtest::releaseButtons();
        xtest::movePointer (0, 0);
        xtest::sync();
        lastSentPosition = { 0, 0 };
        lastSentButtons = 0;
        runMessageLoopUntil ([]
                             {
                                 return ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
                                        && juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == nullptr;
                             },
                             1000);
    }

    /** One wheel notch per step, up for positive steps. */
    void wheel (int steps)
    {
        // Waits for each notch before sending the next, so that steps are handled one at a time; 0
        // steps send nothing.
        for (int i = 0; i < std::abs (steps); ++i)
        {
            const Listening listening (*this);
            const auto before = wheelCount;
            xtest::wheelNotch (steps > 0);
            xtest::sync();
            runMessageLoopUntil ([&] { return wheelCount != before; }, 1000);
        }
    }

    void mouseMove (const juce::MouseEvent& e) override { seen (e); }
    void mouseDrag (const juce::MouseEvent& e) override { seen (e); }
    void mouseDown (const juce::MouseEvent& e) override { seen (e); }
    void mouseUp (const juce::MouseEvent& e) override { seen (e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override
    {
        seen (e);
        ++wheelCount;
    }

private:
    RealPointer() = default;

    /** Hears the whole desktop only while it waits for what it sent: a listener there keeps the
        framework asking the X server where the pointer is, up to 50 times a second, which is
        no part of the program under test. */
    struct Listening
    {
        explicit Listening (RealPointer& p) : pointer (p) { juce::Desktop::getInstance().addGlobalMouseListener (&pointer); }
        ~Listening() { juce::Desktop::getInstance().removeGlobalMouseListener (&pointer); }
        RealPointer& pointer;
    };

    void seen (const juce::MouseEvent& e)
    {
        // Screen coordinates, as set() compares them; the event's own position is relative to the
        // component that got it.
        lastScreenPosition = e.getScreenPosition();
        ++eventCount;
    }

    juce::Point<int> lastScreenPosition, lastSentPosition { -1, -1 };
    int lastSentButtons = 0, eventCount = 0, wheelCount = 0;
};
} // namespace

//==============================================================================
UiWindow::UiWindow (int width, int height)
{
    tolerateBareXDisplay();

    RealPointer::get().park();

    rootComponent.setLookAndFeel (&lookAndFeel);
    rootComponent.setOpaque (true);
    // Side by side, so the pointer reaches the window a test means when it has two.
    static int nextLeft = 40;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto screenWidth = display != nullptr ? display->totalArea.getWidth() : 1280;
    // On a screen 1280 wide, windows of 400 go to 40 and 460; a third at 880 would end at 1280,
    // past the limit of 1260, so it starts over at 40.
    if (nextLeft + width > screenWidth - 20)
        nextLeft = 40;
    rootComponent.setBounds (nextLeft, 40, width, height);
    nextLeft += width + 20;
    rootComponent.addToDesktop (0);
    rootComponent.setVisible (true);

    // Keyboard focus needs the window mapped and focused on the X server, which comes a moment
    // after it is shown; a bounded wait, as nothing here has a window manager to do it.
    runMessageLoopUntil ([this]
                         {
                             if (auto* p = rootComponent.getPeer())
                             {
                                 if (p->isFocused())
                                     return true;
                                 // Asked again on every pass, since a request made before the
                                 // window is mapped is lost; the next pass checks whether it
                                 // worked.
                                 p->grabFocus();
                             }
                             return false;
                         },
                         3000);
}

// The window only borrows the component, which must live until the window is destroyed, because
// the destructor still asks for its parent.
UiWindow::UiWindow (juce::Component& c, int width, int height)
    : UiWindow (width, height)
{
    content = &c;
    rootComponent.addAndMakeVisible (c);
    c.setBounds (0, 0, width, height);
    pump();
}

UiWindow::~UiWindow()
{
    // A button left down would carry over to the next window; the release is sent while this one
    // is still on the desktop to hear it.
    if (held.isAnyMouseButtonDown())
        release ({ -10, -10 });

    if (content != nullptr && content->getParentComponent() == &rootComponent)
        rootComponent.removeChildComponent (content);

    rootComponent.removeFromDesktop();
    // JUCE asserts when a LookAndFeel is deleted while a component still uses it.
    rootComponent.setLookAndFeel (nullptr);
    pump();
}

juce::ComponentPeer& UiWindow::peer()
{
    auto* p = rootComponent.getPeer();
    jassert (p != nullptr);
    return *p;
}

// The result is in window coordinates, through any depth of parents: a 100 by 40 component at (30,
// 20) in the window has its centre at (80, 40).
juce::Point<int> UiWindow::centreOf (const juce::Component& c) const
{
    return pointIn (c, c.getLocalBounds().getCentre());
}

juce::Point<int> UiWindow::pointIn (const juce::Component& c, juce::Point<int> local) const
{
    return rootComponent.getLocalPoint (&c, local);
}

// The point is in window coordinates and may lie outside; contains() then tells set() that perhaps
// no event will come.
void UiWindow::mouse (juce::Point<int> p, juce::ModifierKeys buttons)
{
    auto& pointer = RealPointer::get();
    pointer.set (rootComponent.localPointToGlobal (p), buttons, rootComponent.getLocalBounds().contains (p));
    pump();
}

void UiWindow::move (juce::Point<int> p)
{
    mouse (p, {});
}

void UiWindow::press (juce::Point<int> p, juce::ModifierKeys buttons)
{
    // The pointer arrives before it presses, as a real one does.
    mouse (p, {});
    // Kept for dragTo(), which without a press before it is a plain move, and for the destructor.
    held = buttons;
    mouse (p, buttons);
}

void UiWindow::dragTo (juce::Point<int> p)
{
    mouse (p, held);
}

void UiWindow::release (juce::Point<int> p)
{
    held = {};
    mouse (p, {});
}

void UiWindow::click (juce::Point<int> p, juce::ModifierKeys buttons)
{
    press (p, buttons);
    release (p);
}

void UiWindow::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    press (from);
    // Multiplies before dividing, so the last step lands exactly on the end: 0 to 100 in 3 steps
    // gives 33, 66 and 100, where dividing first would end at 99. With 0 steps the release alone
    // makes the jump.
    for (int i = 1; i <= steps; ++i)
        dragTo (from + (to - from) * i / steps);
    release (to);
}

void UiWindow::wheel (juce::Point<int> p, float deltaY)
{
    // The X server's wheel moves in notches, which the framework reads as 50/256 each.
    mouse (p, {});
    const auto steps = juce::roundToInt (deltaY / (50.0f / 256.0f));
    // A delta of 1.0 is 5.12 notches and sends 5; 0.05 rounds to 0 but still sends one notch up.
    RealPointer::get().wheel (steps != 0 ? steps : (deltaY > 0 ? 1 : -1));
    pump();
}

bool UiWindow::key (const juce::KeyPress& k)
{
    // Set by hand because the key does not pass through the X server: code that reads the global
    // modifiers then agrees with the key press.
    juce::ModifierKeys::currentModifiers = k.getModifiers();
    const auto used = peer().handleKeyPress (k);
    juce::ModifierKeys::currentModifiers = {};
    pump();
    return used;
}

void UiWindow::type (const juce::String& text)
{
    // No shift is set even for capitals: the character itself carries the case.
    for (auto c : text)
        key (juce::KeyPress ((int) c, {}, c));
}

void UiWindow::focus (juce::Component& c)
{
    c.grabKeyboardFocus();
    pump();
}

bool UiWindow::drop (const juce::ComponentPeer::DragInfo& info)
{
    // The move comes first, so the target sees the drag hover before the drop.
    peer().handleDragMove (info);
    pump();
    // JUCE delivers the drop in an asynchronous message, so the target gets its data in the pump
    // that follows; the result says just whether a target took it.
    const auto taken = peer().handleDragDrop (info);
    pump();
    return taken;
}

bool UiWindow::dropFiles (const juce::StringArray& paths, juce::Point<int> p)
{
    juce::ComponentPeer::DragInfo info;
    info.files = paths;
    info.position = p;
    return drop (info);
}

bool UiWindow::dropUriList (const juce::String& uriList, juce::Point<int> p)
{
    return dropFiles (filesFromUriList (uriList), p);
}

bool UiWindow::dropText (const juce::String& text, juce::Point<int> p)
{
    juce::ComponentPeer::DragInfo info;
    info.text = text;
    info.position = p;
    return drop (info);
}

void UiWindow::pump()
{
    runMessageLoopUntil ([] { return true; }, 0);
}

juce::Image UiWindow::snapshot (float scale)
{
    // Lets pending updates run, or the picture could show the state before them.
    pump();
    return rootComponent.createComponentSnapshot (rootComponent.getLocalBounds(), true, scale);
}

juce::Component* UiWindow::componentAt (juce::Point<int> p)
{
    return rootComponent.getComponentAt (p);
}

//==============================================================================
bool RepaintRecorder::invalidateAll()
{
    asked.add (owner.getLocalBounds());
    return true;
}

bool RepaintRecorder::invalidate (const juce::Rectangle<int>& area)
{
    asked.add (area);
    return true;
}

// Repaints only what was asked for since the last call, as a screen would: a part that changed
// without asking keeps its old pixels in the image, which exposes the missing repaint.
void RepaintRecorder::update (juce::Image& screen, float scale)
{
    if (! asked.isEmpty())
    {
        juce::Graphics g (screen);
        // Scaled before clipping, because the recorded areas are in the owner's coordinates.
        g.addTransform (juce::AffineTransform::scale (scale));
        g.reduceClipRegion (asked);
        g.fillAll (Palette::background);
        owner.paintEntireComponent (g, true);
    }

    asked.clear();
}

//==============================================================================
juce::StringArray filesFromUriList (const juce::String& uriList)
{
    juce::StringArray lines;
    lines.addLines (uriList);

    juce::StringArray files;
    // removeEscapeChars reads a plus as a space, so a real one is escaped first: a+b%20c.wav
    // becomes "a+b c.wav".
    for (const auto& line : lines)
        files.add (juce::URL::removeEscapeChars (line.replace ("+", "%2B").replace ("file://", {}, true)));

    files.trim();
    files.removeEmptyStrings();
    return files;
}

static void collectTexts (const juce::Component& c, juce::StringArray& out)
{
    for (auto* child : c.getChildren())
    {
        // Skips everything inside a hidden child as well. The root itself is neither tested nor
        // listed.
        if (! child->isVisible())
            continue;

        juce::String text;
        if (auto* label = dynamic_cast<juce::Label*> (child))
            text = label->getText();
        else if (auto* button = dynamic_cast<juce::Button*> (child))
            text = button->getButtonText();
        else if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            text = field->getText();

        if (text.isNotEmpty())
            out.add (text);

        collectTexts (*child, out);
    }
}

juce::StringArray visibleTexts (const juce::Component& root)
{
    juce::StringArray texts;
    collectTexts (root, texts);
    return texts;
}

juce::Button* findButton (const juce::Component& root, const juce::String& text)
{
    // isVisible() is the button's own flag and says nothing of its parents; isVisibleInTree()
    // checks those.
    return findChild<juce::Button> (root, [&] (juce::Button& b) { return b.isVisible() && b.getButtonText() == text; });
}

juce::Label* findLabel (const juce::Component& root, const juce::String& text)
{
    return findChild<juce::Label> (root, [&] (juce::Label& l) { return l.isVisible() && l.getText() == text; });
}

// Unlike JUCE's isShowing(), this needs no window on the desktop, so it also works for a component
// on its own.
bool isVisibleInTree (const juce::Component& c)
{
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return true;
}

//==============================================================================
ScreenSheet::ScreenSheet (juce::String sheetName, int rowWidth)
    : name (std::move (sheetName)), maxRowWidth (rowWidth)
{
}

void ScreenSheet::add (const juce::String& caption, const juce::Image& image)
{
    cells.push_back ({ caption, image });
}

void ScreenSheet::add (const juce::String& caption, juce::Component& component)
{
    static OrvLookAndFeel sheetLookAndFeel;

    // A component on its own has the framework's default look; give it the brand one to render.
    const auto borrowed = component.getParentComponent() == nullptr
                          && dynamic_cast<OrvLookAndFeel*> (&component.getLookAndFeel()) == nullptr;
    // A component with a parent takes its look from there, so it is left alone.
    if (borrowed)
        component.setLookAndFeel (&sheetLookAndFeel);

    add (caption, component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f));

    if (borrowed)
        component.setLookAndFeel (nullptr);
}

juce::File ScreenSheet::write() const
{
    constexpr int pad = 16, captionHeight = 20;

    // Rows: cells left to right, a new row when the next would pass the width.
    struct Placed
    {
        const Cell* cell;
        int x, y;
    };
    std::vector<Placed> placed;
    int x = pad, y = pad, rowHeight = 0, width = 0;

    for (const auto& cell : cells)
    {
        const auto w = cell.image.getWidth(), h = cell.image.getHeight() + captionHeight;
        // With a limit of 500, images 200 wide go to 16 and 232; a third at 448 would reach 664,
        // so it starts a new row. The x > pad test lets an image wider than the limit open a row
        // without leaving a gap above it.
        if (x > pad && x + w + pad > maxRowWidth)
        {
            x = pad;
            y += rowHeight + pad;
            rowHeight = 0;
        }
        placed.push_back ({ &cell, x, y });
        x += w + pad;
        width = juce::jmax (width, x);
        rowHeight = juce::jmax (rowHeight, h);
    }

    // With no cells the width is still 0; the minimum then gives a valid image of 32 by 32.
    juce::Image sheet (juce::Image::ARGB, juce::jmax (width, 2 * pad), y + rowHeight + pad, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff26262e));
    g.setFont (getSansFont (12.0f, medium));

    for (const auto& p : placed)
    {
        g.setColour (juce::Colour (0xffd8d8e0));
        g.drawText (p.cell->caption, p.x, p.y, juce::jmax (p.cell->image.getWidth(), 120), captionHeight - 4,
                    juce::Justification::centredLeft, true);
        g.drawImageAt (p.cell->image, p.x, p.y + captionHeight);
        g.setColour (juce::Colour (0xff50505c));
        g.drawRect (p.x - 1, p.y + captionHeight - 1, p.cell->image.getWidth() + 2, p.cell->image.getHeight() + 2);
    }

    return writeTestOutputPng (sheet, "screens-" + name + ".png");
}

//==============================================================================
FileChooserRecorder::FileChooserRecorder()
{
    // The code that asked for the chooser owns this handle; destroying it clears the flag shared
    // with the request, and answer() then does nothing.
    struct Recorded final : FileChooserHandle
    {
        explicit Recorded (std::shared_ptr<bool> a) : alive (std::move (a)) {}
        ~Recorded() override { *alive = false; }
        std::shared_ptr<bool> alive;
    };

    setFileChooserLauncher ([this] (FileChooserRequest r) -> std::unique_ptr<FileChooserHandle>
                            {
                                auto alive = std::make_shared<bool> (true);
                                requests.push_back ({ { r.title, r.initialLocation, r.patterns, r.flags },
                                                      std::move (r.onResult),
                                                      alive });
                                return std::make_unique<Recorded> (alive);
                            });
}

FileChooserRecorder::~FileChooserRecorder()
{
    // The launcher captured this recorder, so it must be taken out before the recorder is gone.
    setFileChooserLauncher ({});
}

void FileChooserRecorder::answer (int index, const juce::File& file)
{
    auto& pending = requests.at ((size_t) index);
    if (*pending.alive && pending.onResult)
        pending.onResult (file);
}

ExternalDragRecorder::ExternalDragRecorder()
{
    setExternalFileDragger ([this] (const juce::File& file, juce::Component& source, std::function<void()> onFinished)
                            { drags.push_back ({ file, &source, std::move (onFinished) }); });
}

ExternalDragRecorder::~ExternalDragRecorder()
{
    setExternalFileDragger ({});
}

void ExternalDragRecorder::finish (int index)
{
    // The drag stays unfinished until the test calls this, so the state during a drag can be
    // checked first.
    if (auto& done = drags.at ((size_t) index).onFinished)
        done();
}

ManualUiClock::ManualUiClock (double startMs)
    : now (startMs)
{
    // Reads the member on each call, so time stands still until its value is changed.
    setUiClock ([this] { return now; });
}

ManualUiClock::~ManualUiClock()
{
    setUiClock ({});
}

//==============================================================================
BrowserRecorder::BrowserRecorder (bool browserStarts)
{
    // The address is kept whatever the answer; with browserStarts false the caller is told that no
    // browser opened.
    qx::setBrowserOpener ([this, browserStarts] (const juce::String& address)
                          {
                              opened.add (address);
                              return browserStarts;
                          });
}

BrowserRecorder::~BrowserRecorder()
{
    qx::setBrowserOpener ({});
}

} // namespace qx::test

// The framework's X types (its window system, display and atoms) are needed here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/seams/ExternalFileDrag.h"

#include "core/SafeFileWrite.h"
#include "ui/DragHandCursor.h"

#include <X11/Xlibint.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace qx
{

namespace
{
/*  JUCE 7's X11 drag source has three faults that this file works around:
    - it counts a drop as possible only when the target answers XdndActionCopy or
      XdndActionPrivate, while every window it makes offers Move first in its XdndActionList; a
      Qt 5 target reads that list and answers XdndActionMove, and the drop ends in XdndLeave;
    - each drag adds its type to the window's list again, so the XdndTypeList and XdndEnter of
      the n-th drag from one window offer "text/uri-list" n times;
    - that drag state lives with the window the drag started from, the editor's: after a drop
      whose target never sent XdndFinished it goes on dragging, sends XDND messages from the
      editor's window to whatever is under the pointer whenever it moves over the editor, and
      refuses every later drag.
    So each drag runs from a small window of its own, made for it and removed once the drag has
    ended, which offers Copy alone; and a target's Move is read as a Copy of a copy of the file
    made for the drag, so whatever the target moves is never the job's own file. */

std::atomic<unsigned long> moveReadAsCopyFor { 0 }; // the drag window whose Move answers count as Copy
Atom xdndStatus = 0, xdndActionMove = 0, xdndActionCopy = 0;
Bool (*previousWireToEvent) (Display*, XEvent*, xEvent*) = nullptr;

// Runs inside Xlib's event reading with the display locked: it may call no Xlib function.
Bool readMoveStatusAsCopy (Display* display, XEvent* event, xEvent* wire)
{
    const auto result = previousWireToEvent (display, event, wire);

    if (event->type == ClientMessage && event->xclient.message_type == xdndStatus && event->xclient.format == 32
        && event->xclient.window == moveReadAsCopyFor.load() && (Atom) event->xclient.data.l[4] == xdndActionMove)
        event->xclient.data.l[4] = (long) xdndActionCopy;

    return result;
}

void hookStatusAnswers (Display* display)
{
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    xdndStatus = XInternAtom (display, "XdndStatus", False);
    xdndActionMove = XInternAtom (display, "XdndActionMove", False);
    xdndActionCopy = XInternAtom (display, "XdndActionCopy", False);

    // Once per connection: a host may start the framework, and so its connection, anew.
    if (const auto previous = XESetWireToEvent (display, ClientMessage, readMoveStatusAsCopy); previous != readMoveStatusAsCopy)
        previousWireToEvent = previous;
}

/** The window one drag runs from: one pixel, far off the screen, never focused. */
struct DragSourceWindow final : juce::Component
{
    DragSourceWindow()
    {
        setOpaque (true);
        // Within the 16-bit coordinates of X at any desktop scale up to 4.
        setBounds (-8000, -8000, 1, 1);
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        setVisible (true);
    }

    void paint (juce::Graphics&) override {}

    ::Window handle() const
    {
        auto* peer = getPeer();
        return peer != nullptr ? (::Window) peer->getNativeHandle() : 0;
    }
};

/** The drag windows, each kept until its drag has ended: a target reads the source window of a
    drop until it says it has finished, and one that never does keeps its window for good rather
    than meet a window that has gone. Removed with the framework's windows at shutdown. */
class DragSourceWindows final : private juce::DeletedAtShutdown
{
public:
    static DragSourceWindows& get()
    {
        // Made again when a host starts the framework anew after shutting it down.
        if (instance == nullptr)
            instance = new DragSourceWindows();

        return *instance;
    }

    ~DragSourceWindows() override { instance = nullptr; }

    DragSourceWindow& startNew()
    {
        windows.push_back (std::make_unique<DragSourceWindow>());
        return *windows.back();
    }

    void ended (DragSourceWindow* window)
    {
        // Not from inside the framework's drag code that calls back: it belongs to the window.
        juce::MessageManager::callAsync ([window]
                                         {
                                             if (instance == nullptr)
                                                 return;

                                             auto& kept = instance->windows;
                                             kept.erase (std::remove_if (kept.begin(), kept.end(), [window] (const auto& w) { return w.get() == window; }),
                                                         kept.end());
                                         });
    }

private:
    DragSourceWindows() = default;

    static inline DragSourceWindows* instance = nullptr;
    std::vector<std::unique_ptr<DragSourceWindow>> windows;
};

void offerCopyOnly (Display* display, ::Window window)
{
    const Atom copy = xdndActionCopy;
    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    XChangeProperty (display, window, XInternAtom (display, "XdndActionList", False), XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&copy), 1);
}

void grabFromTheDragWindowAlone (Display* display, ::Window window)
{
    // The framework's grab reports the pointer to its other windows while it is over them, so a
    // release over the editor would never reach the drag window and its grab would stay.
    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto scale = juce::jmax (1.0, primary != nullptr ? primary->scale : 1.0);
    const auto size = juce::roundToInt (16.0 * scale);
    auto* windowSystem = juce::XWindowSystem::getInstance();
    const auto cursor = windowSystem->createCustomMouseCursorInfo (dragHandCursorImage().rescaled (size, size),
                                                                   { juce::roundToInt (8.0 * scale), juce::roundToInt (7.0 * scale) });

    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XGrabPointer (display, window, False, (unsigned int) (Button1MotionMask | ButtonReleaseMask), GrabModeAsync,
                      GrabModeAsync, 0, cursor, CurrentTime);
        XFlush (display);
    }

    // The grab keeps the cursor for as long as it lasts.
    if (cursor != 0)
        windowSystem->deleteMouseCursor (cursor);
}
} // namespace

void startPlatformFileDrag (const juce::File& file, juce::Component&, std::function<void()> onFinished)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    hookStatusAnswers (display);

    // Without its copy the file itself is offered, and a target's Move is refused as before.
    juce::MemoryBlock bytes;
    const auto copy = dragCopyFor (file);
    const auto copied = file.loadFileAsData (bytes) && copy.getParentDirectory().createDirectory()
                        && writeFileSafely (copy, bytes);

    auto& windows = DragSourceWindows::get();
    auto& window = windows.startNew();
    const auto handle = window.handle();
    offerCopyOnly (display, handle);

    const auto onEnded = [w = &window, handle, onFinished = std::move (onFinished)]
    {
        auto expected = (unsigned long) handle;
        moveReadAsCopyFor.compare_exchange_strong (expected, 0);
        DragSourceWindows::get().ended (w);

        if (onFinished)
            onFinished();
    };

    // JUCE's X11 drag writes "file://" in front of a plain path without escaping it, so a name
    // with a space, "%", a parenthesis or a non-ASCII letter reaches the drop target broken; a
    // text that already is a URI it offers as it stands. The drag itself runs on through the
    // window's X events after this returns.
    if (! juce::DragAndDropContainer::performExternalDragDropOfFiles ({ fileUriFor (copied ? copy : file) }, false, &window, onEnded))
    {
        windows.ended (&window);
        return;
    }

    if (copied)
        moveReadAsCopyFor = handle;

    grabFromTheDragWindowAlone (display, handle);
}

} // namespace qx

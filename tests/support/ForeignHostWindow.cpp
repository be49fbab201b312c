/*
 * Opens a plain X window on a connection of its own, embeds a component's peer in it and plays the
 * host's part in focus changes and clicks. Construction waits for the host window, embeds the
 * content, then waits for the peer to become viewable. From then on the host's events are handled
 * by a callback in the message loop, and also directly after calls that may have queued some.
 * Pointer and key input goes through the X server, so it reaches the component by the same path as
 * a user's. The content is held by reference and must outlive the window.
 */
#include "support/ForeignHostWindow.h"

#include "support/MessageLoop.h"
#include "support/XTestPointer.h"

#if defined(__linux__)
 #include <X11/Xlib.h>
#endif

namespace qx::test
{

#if defined(__linux__)
static Display* asDisplay (void* d) { return static_cast<Display*> (d); }

ForeignHostWindow::ForeignHostWindow (juce::Rectangle<int> screenArea, juce::Component& c, Focus h)
    : area (screenArea), content (c), habit (h)
{
    // Without an X server the object keeps a null display and no window, and isReady() stays
    // false.
    auto* d = XOpenDisplay (nullptr);
    display = d;
    if (d == nullptr)
        return;

    XSetWindowAttributes attributes {};
    attributes.background_pixel = 0x202020;
    attributes.event_mask = FocusChangeMask | StructureNotifyMask;
    window = XCreateWindow (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned) area.getWidth(),
                            (unsigned) area.getHeight(), 0, CopyFromParent, InputOutput, nullptr /* the parent's visual */,
                            CWBackPixel | CWEventMask, &attributes);
    XMapRaised (d, window);

    XEvent event;
    // Blocks until the server has mapped the window; X refuses the input focus to a window that is
    // not viewable.
    do
        XWindowEvent (d, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);

    // The host's event loop runs within the test's message loop, as a second program's would beside it.
    juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (d), [this] (int) { handleEvents(); });

    content.addToDesktop (0, reinterpret_cast<void*> (window));
    content.setVisible (true);

    // IsViewable also requires the ancestors to be mapped, so this covers both windows. After five
    // seconds without success, ready stays false.
    ready = runMessageLoopUntil ([this, d]
                                 {
                                     auto* peer = content.getPeer();
                                     XWindowAttributes a {};
                                     return peer != nullptr
                                            && XGetWindowAttributes (d, (Window) peer->getNativeHandle(), &a) != 0
                                            && a.map_state == IsViewable;
                                 },
                                 5000);
}

ForeignHostWindow::~ForeignHostWindow()
{
    // A test may end in the middle of a click, and a button left down would carry over to the next
    // one.
    xtest::releaseButtons();
    xtest::sync();

    // The peer leaves while its parent window still exists, unless destroyWindow() has already
    // taken that away.
    if (content.isOnDesktop())
        content.removeFromDesktop();

    if (auto* d = asDisplay (display))
    {
        // The descriptor comes from the open connection, so the callback goes before
        // XCloseDisplay.
        juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (d));
        if (window != 0)
            XDestroyWindow (d, window);
        XCloseDisplay (d);
    }

    runMessageLoopFor (10);
}

void ForeignHostWindow::takeFocus()
{
    auto* d = asDisplay (display);
    XSetInputFocus (d, window, RevertToParent, CurrentTime);
    XSync (d, False);
    // XSync may have read events into Xlib's own queue, where the descriptor no longer announces
    // them, so they are drained here.
    handleEvents();
}

void ForeignHostWindow::destroyWindow()
{
    auto* d = asDisplay (display);
    XDestroyWindow (d, window);
    XSync (d, False);
    // Zero tells the destructor that there is no window left to destroy; the connection stays open
    // until then.
    window = 0;
    ready = false;
}

bool ForeignHostWindow::hostHasFocus() const
{
    auto* d = asDisplay (display);
    Window focused = 0;
    int revert = 0;
    XGetInputFocus (d, &focused, &revert);
    // With the focus in the plug-in's window, X reports that inner window, so this gives false.
    return focused == window;
}

void ForeignHostWindow::handleEvents()
{
    auto* d = asDisplay (display);

    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);

        // The focus went into the plug-in's window: an embedder that forwards keys keeps it itself.
        if (habit == Focus::keepsIt && event.type == FocusOut && event.xfocus.window == window && event.xfocus.detail == NotifyInferior)
        {
            // NotifyInferior means the focus moved to a window inside this one, so focus lost to
            // an unrelated window is left alone. Taking it back sends this window a FocusIn, not
            // another FocusOut, so the exchange does not repeat.
            XSetInputFocus (d, window, RevertToParent, CurrentTime);
            XFlush (d);
        }
    }
}

void ForeignHostWindow::pointerTo (const juce::Component& target)
{
    // The plug-in's window fills the host's from its top-left corner; the framework does not know
    // where an embedded window lies on the screen, so the host says.
    const auto screen = area.getPosition() + content.getLocalArea (&target, target.getLocalBounds()).getCentre();
    // With the host at (100, 50) and the target's centre at (20, 30) in the content, the pointer
    // goes to (120, 80).
    xtest::movePointer (screen.x, screen.y);
    xtest::sync();
    // The framework learns of the move only through its own events; a click must not start before
    // it sees the pointer over the target.
    runMessageLoopUntil ([&target] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == &target; },
                         2000);
}

void ForeignHostWindow::click (const juce::Component& target)
{
    pointerTo (target);

    // Both before the plug-in's event loop runs again, as a window manager's grab of the click makes them.
    if (habit == Focus::movesToHostOnClick)
    {
        auto* d = asDisplay (display);
        XSetInputFocus (d, window, RevertToParent, CurrentTime);
        XSync (d, False);
    }

    xtest::setButton (1, true);
    xtest::sync();
    // Press and release are awaited separately, so that the framework has seen the button down
    // before it goes up.
    runMessageLoopUntil ([] { return juce::ModifierKeys::currentModifiers.isLeftButtonDown(); }, 2000);
    xtest::setButton (1, false);
    xtest::sync();
    runMessageLoopUntil ([] { return ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); }, 2000);
    handleEvents();
}

// Nothing here runs the message loop, so a test must run it before it looks for the text in the
// plug-in.
void ForeignHostWindow::type (const juce::String& text)
{
    xtest::typeText (text.toRawUTF8());
    xtest::sync();
    handleEvents();
}
#else
// On other platforms nothing is opened: ready stays false and the remaining calls do nothing.
ForeignHostWindow::ForeignHostWindow (juce::Rectangle<int> a, juce::Component& c, Focus h) : area (a), content (c), habit (h) {}
ForeignHostWindow::~ForeignHostWindow() = default;
void ForeignHostWindow::takeFocus() {}
void ForeignHostWindow::destroyWindow() {}
bool ForeignHostWindow::hostHasFocus() const { return false; }
void ForeignHostWindow::handleEvents() {}
void ForeignHostWindow::pointerTo (const juce::Component&) {}
void ForeignHostWindow::click (const juce::Component&) {}
void ForeignHostWindow::type (const juce::String&) {}
#endif

} // namespace qx::test

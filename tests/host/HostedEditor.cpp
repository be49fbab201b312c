#include "host/HostedEditor.h"

#include "support/MessageLoop.h"
#include "support/XWindowImage.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qx::test
{
namespace
{
Display* display()
{
    // The test's own connection, kept apart from the host's and the plug-in's.
    static Display* d = []
    {
        // No window manager here: the framework asks for atoms nobody created, and Xlib's
        // default error handler would end the process.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        return XOpenDisplay (nullptr);
    }();
    return d;
}

/** The largest viewable window below a window, and its size. */
Window largestViewableDescendant (Window parent, int& bestArea)
{
    Window root = 0, parentOut = 0, best = 0;
    Window* children = nullptr;
    unsigned count = 0;

    if (XQueryTree (display(), parent, &root, &parentOut, &children, &count) == 0)
        return 0;

    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display(), children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        if (const auto area = attributes.width * attributes.height; area > bestArea)
        {
            bestArea = area;
            best = children[i];
        }

        // The deepest of equal windows: the plug-in's own lies inside the host's embedding one.
        int below = bestArea - 1;
        if (const auto deeper = largestViewableDescendant (children[i], below); deeper != 0 && below >= bestArea)
        {
            bestArea = below;
            best = deeper;
        }
    }

    if (children != nullptr)
        XFree (children);

    return best;
}

void pumpFor (int ms)
{
    runMessageLoopFor (ms);
}
} // namespace

bool runTool (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess tool;
    if (! tool.start (command, 0))
        return false;

    if (! tool.waitForProcessToFinish (timeoutMs))
    {
        tool.kill();
        return false;
    }
    return tool.getExitCode() == 0;
}

HostedEditor::HostedEditor (juce::AudioPluginInstance& instance)
{
    display();
    hostEditor = instance.createEditorIfNeeded();

    if (hostEditor == nullptr)
        return;

    // The host's window: a plain top-level component holding the plug-in's view.
    topLevel = std::make_unique<juce::Component>();
    topLevel->addAndMakeVisible (hostEditor);
    topLevel->setBounds (40, 40, hostEditor->getWidth(), hostEditor->getHeight());
    topLevel->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    topLevel->setVisible (true);
}

HostedEditor::~HostedEditor()
{
    if (hostEditor != nullptr)
    {
        if (topLevel != nullptr)
            topLevel->removeChildComponent (hostEditor);
        delete hostEditor;
    }

    topLevel.reset();
    pumpFor (50);
}

bool HostedEditor::waitForPluginWindow (int minWidth, int minHeight, int timeoutMs)
{
    if (topLevel == nullptr || topLevel->getPeer() == nullptr)
        return false;

    const auto hostWindow = (Window) topLevel->getPeer()->getNativeHandle();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < end)
    {
        // The host follows the plug-in's size, then the plug-in window is mapped inside it.
        if (hostEditor->getWidth() != topLevel->getWidth() || hostEditor->getHeight() != topLevel->getHeight())
            topLevel->setSize (hostEditor->getWidth(), hostEditor->getHeight());

        XSync (display(), False);
        int area = 0;
        if (const auto found = largestViewableDescendant (hostWindow, area); found != 0)
        {
            XWindowAttributes attributes {};
            XGetWindowAttributes (display(), found, &attributes);
            if (attributes.width >= minWidth && attributes.height >= minHeight)
            {
                pluginWindow = found;
                // A moment for the plug-in's first paint and layout to land.
                pumpFor (100);
                return true;
            }
        }

        runMessageLoopFor (10);
    }
    return false;
}

juce::Rectangle<int> HostedEditor::pluginWindowArea() const
{
    if (pluginWindow == 0)
        return {};

    XWindowAttributes attributes {};
    XGetWindowAttributes (display(), (Window) pluginWindow, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display(), (Window) pluginWindow, DefaultRootWindow (display()), 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

void HostedEditor::click (juce::Point<int> p)
{
    const auto at = pluginWindowArea().getPosition() + p;
    // Each step's events reach the plug-in through the host's run loop, pumped meanwhile.
    runTool ({ "xdotool", "mousemove", juce::String (at.x), juce::String (at.y) });
    pumpFor (30);
    runTool ({ "xdotool", "click", "1" });
    pumpFor (30);
}

juce::Image HostedEditor::snapshot() const
{
    const auto area = pluginWindowArea();
    if (area.isEmpty())
        return {};

    return xWindowImage (display(), (unsigned long) pluginWindow, area.withZeroOrigin());
}

void HostedEditor::resizeHostWindow (int width, int height)
{
    if (topLevel == nullptr || hostEditor == nullptr)
        return;

    hostEditor->setSize (width, height);
    topLevel->setSize (hostEditor->getWidth(), hostEditor->getHeight());
    pumpFor (50);
}

void HostedEditor::type (const juce::String& text)
{
    runTool ({ "xdotool", "type", "--delay", "5", text });
    pumpFor (50);
}

} // namespace qx::test

// The framework's X types (its window system and display lock) are needed here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/seams/WindowScroll.h"

#include <cmath>
#include <typeinfo>

namespace qx
{

namespace
{
/** Whether a component draws anything over an area of its parent. A bare juce::Component, as a
    layer that only holds others, draws nothing of its own: only its children count. */
bool drawsOver (const juce::Component& c, juce::Rectangle<int> areaInParent)
{
    if (! c.isVisible())
        return false;

    if (c.isTransformed())
        return true;

    if (! c.getBoundsInParent().intersects (areaInParent))
        return false;

    if (typeid (c) != typeid (juce::Component))
        return true;

    const auto inside = areaInParent - c.getPosition();
    for (auto* child : c.getChildren())
        if (drawsOver (*child, inside))
            return true;

    return false;
}

/** Whether anything of the window but the component and its ancestors is drawn over the area. */
bool coveredWithin (const juce::Component& component, juce::Rectangle<int> area)
{
    for (auto* child : component.getChildren())
        if (drawsOver (*child, area))
            return true;

    const auto* below = &component;

    for (auto* parent = component.getParentComponent(); parent != nullptr; below = parent, parent = parent->getParentComponent())
    {
        const auto inParent = parent->getLocalArea (&component, area);

        for (int i = parent->getIndexOfChildComponent (below) + 1; i < parent->getNumChildComponents(); ++i)
            if (drawsOver (*parent->getChildComponent (i), inParent))
                return true;
    }

    return false;
}

struct Exposures
{
    ::Window window;
    juce::RectangleList<int> notMoved, awaiting; // device pixels of the window
};

// Takes the move's own exposures (its answer for what could not be copied) off the queue; looks
// at the window's exposures that the framework has still to handle, and leaves them.
Bool takeMoveExposures (::Display*, XEvent* event, XPointer argument)
{
    auto& found = *reinterpret_cast<Exposures*> (argument);

    if (event->type == GraphicsExpose && event->xgraphicsexpose.drawable == found.window)
    {
        const auto& e = event->xgraphicsexpose;
        found.notMoved.add ({ e.x, e.y, e.width, e.height });
        return True;
    }

    if (event->type == NoExpose && event->xnoexpose.drawable == found.window)
        return True;

    if (event->type == Expose && event->xexpose.window == found.window)
    {
        const auto& e = event->xexpose;
        found.awaiting.add ({ e.x, e.y, e.width, e.height });
    }

    return False;
}
} // namespace

WindowScroll scrollWindowArea (juce::Component& component, const juce::RectangleList<int>& area, int deviceDx, float deviceScale,
                               const std::function<void()>& repaintNewlyShown)
{
    const auto bounds = area.getBounds();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    auto* peer = component.getPeer();

    if (display == nullptr || peer == nullptr || deviceDx == 0 || bounds.isEmpty())
        return WindowScroll::unavailable;

    const auto scale = (int) std::lround (deviceScale);
    if (scale < 1 || (float) scale != deviceScale)
        return WindowScroll::unavailable;

    auto& top = peer->getComponent();
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (c->isTransformed())
            return WindowScroll::unavailable;

    // The scale the window itself is drawn at, which a paint into an image elsewhere need not share.
    const auto windowScale = peer->getPlatformScaleFactor() * (double) peer->getBounds().getWidth() / (double) juce::jmax (1, top.getWidth());
    if (std::abs (windowScale - (double) scale) > 1.0e-3)
        return WindowScroll::unavailable;

    for (const auto& r : area)
        if (std::abs (deviceDx) >= r.getWidth() * scale)
            return WindowScroll::unavailable;

    if (coveredWithin (component, bounds))
        return WindowScroll::unavailable;

    const auto window = (::Window) peer->getNativeHandle();

    // The framework draws into an image the server reads later: until it has, nothing moves.
    windowSystem->processPendingPaintsForWindow (window);
    if (windowSystem->getNumPaintsPendingForWindow (window) > 0)
        return WindowScroll::notNow;

    // Whatever waits to be drawn must be on the window before its pixels move.
    peer->performAnyPendingRepaintsNow();

    Exposures exposures { window, {}, {} };
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;

        XGCValues values {};
        values.graphics_exposures = True;
        auto* gc = XCreateGC (display, window, GCGraphicsExposures, &values);

        for (const auto& r : area)
        {
            const auto device = top.getLocalArea (&component, r) * scale;
            const auto width = device.getWidth() - std::abs (deviceDx);
            const auto from = deviceDx < 0 ? device.getX() - deviceDx : device.getX();
            XCopyArea (display, window, window, gc, from, device.getY(), (unsigned int) width, (unsigned int) device.getHeight(),
                       from + deviceDx, device.getY());
        }
        XFreeGC (display, gc);

        // The server's word on what it could not copy comes before the answer to this.
        XSync (display, False);

        XEvent event;
        while (XCheckIfEvent (display, &event, takeMoveExposures, reinterpret_cast<XPointer> (&exposures)))
        {
        }
    }

    // The server has read the image drawn before the move by now.
    windowSystem->processPendingPaintsForWindow (window);

    repaintNewlyShown();

    const auto inComponent = [&] (juce::Rectangle<int> r)
    {
        const auto local = (r.toFloat() / (float) scale).getSmallestIntegerContainer().expanded (1);
        return component.getLocalArea (&top, local).getIntersection (bounds);
    };

    for (const auto& r : exposures.notMoved)
        component.repaint (inComponent (r));

    // An exposure not yet handled is drawn where it is; what lay there has moved.
    for (const auto& r : exposures.awaiting)
        component.repaint (inComponent (r.translated (deviceDx, 0)));

    peer->performAnyPendingRepaintsNow();
    return WindowScroll::moved;
}

} // namespace qx

// The framework's X types (its window system and display lock) are needed here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/seams/WindowScroll.h"

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <utility>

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

/** The window a component is drawn on, where its pixels can be moved or put: the window system
    is there, the scale is whole and the window's own, nothing is transformed and no other part of
    the window lies over the area. */
struct Target
{
    ::Display* display = nullptr;
    juce::XWindowSystem* windowSystem = nullptr;
    juce::ComponentPeer* peer = nullptr;
    ::Window window = 0;
    int scale = 1;
};

std::optional<Target> targetFor (juce::Component& component, juce::Rectangle<int> bounds, float deviceScale)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    auto* peer = component.getPeer();

    if (display == nullptr || peer == nullptr || bounds.isEmpty())
        return {};

    const auto scale = (int) std::lround (deviceScale);
    if (scale < 1 || (float) scale != deviceScale)
        return {};

    auto& top = peer->getComponent();
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (c->isTransformed())
            return {};

    // The scale the window itself is drawn at, which a paint into an image elsewhere need not share.
    const auto windowScale = peer->getPlatformScaleFactor() * (double) peer->getBounds().getWidth() / (double) juce::jmax (1, top.getWidth());
    if (std::abs (windowScale - (double) scale) > 1.0e-3)
        return {};

    if (coveredWithin (component, bounds))
        return {};

    return Target { display, windowSystem, peer, (::Window) peer->getNativeHandle(), scale };
}

/** The depth of a window whose pixels are 32-bit words of 8-bit red, green and blue, as an ARGB
    image's; 0 for any other window. */
int argbWordDepth (::Display* display, ::Window window)
{
    // The framework makes all of a program's windows alike; one answer serves each window.
    static ::Window asked = 0;
    static int answer = 0;
    if (window == asked)
        return answer;

    XWindowAttributes attributes {};
    answer = 0;
    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.visual != nullptr
        && (attributes.depth == 24 || attributes.depth == 32))
    {
        const auto* visual = attributes.visual;
        int formats = 0;
        auto* list = XListPixmapFormats (display, &formats);
        for (int i = 0; i < formats; ++i)
            if (list[i].depth == attributes.depth && list[i].bits_per_pixel == 32
                && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff)
                answer = attributes.depth;
        if (list != nullptr)
            XFree (list);
    }

    asked = window;
    return answer;
}
} // namespace

WindowScroll scrollWindowArea (juce::Component& component, const juce::RectangleList<int>& area, int deviceDx, float deviceScale,
                               const std::function<void()>& repaintNewlyShown)
{
    const auto bounds = area.getBounds();
    const auto target = deviceDx != 0 ? targetFor (component, bounds, deviceScale) : std::nullopt;
    if (! target.has_value())
        return WindowScroll::unavailable;

    auto* display = target->display;
    auto* windowSystem = target->windowSystem;
    auto* peer = target->peer;
    auto& top = peer->getComponent();
    const auto scale = target->scale;
    const auto window = target->window;

    for (const auto& r : area)
        if (std::abs (deviceDx) >= r.getWidth() * scale)
            return WindowScroll::unavailable;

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
    }

    // Pixels put in place of repaints follow the move to the server in the same write: each
    // write wakes the server.
    repaintNewlyShown();

    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;

        // The server's word on what it could not copy comes before the answer to this.
        XSync (display, False);

        XEvent event;
        while (XCheckIfEvent (display, &event, takeMoveExposures, reinterpret_cast<XPointer> (&exposures)))
        {
        }
    }

    // The server has read the image drawn before the move by now.
    windowSystem->processPendingPaintsForWindow (window);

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

/** Shared memory segments the server reads pixels from, used in turn: a segment is written again
    only once the server has handled the request that read it. Where the server shares no
    memory, the pixels go through the connection from memory of this program's own. */
struct WindowPixels::Memory
{
    struct Segment
    {
        XShmSegmentInfo info {};
        XImage* image = nullptr;
        unsigned long readBy = 0; // the request that reads it
    };

    /** A put begun and not yet sent. */
    struct Pending
    {
        ::Window window = 0;
        juce::Point<int> at;
        int width = 0, height = 0;
        Segment* segment = nullptr; // or the pixels are in `own`
    };

    ::Display* display = nullptr;
    int depth = 0;
    bool shared = false;
    std::array<Segment, 2> segments;
    size_t next = 0;
    juce::HeapBlock<juce::uint32> own;
    size_t ownSize = 0;
    std::optional<Pending> pending;

    ~Memory()
    {
        if (juce::XWindowSystem::getInstanceWithoutCreating() == nullptr)
            return; // the connection has gone, and the server's hold on the segments with it

        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        for (auto& s : segments)
            release (s);
    }

    void release (Segment& s)
    {
        if (s.image == nullptr)
            return;

        auto* x11 = juce::X11Symbols::getInstance();
        x11->xShmDetach (display, &s.info);
        XFlush (display);
        shmdt (s.info.shmaddr);
        s.image->data = nullptr;
        XDestroyImage (s.image);
        s = {};
    }

    /** A segment of at least width × height pixels that the server no longer reads. */
    Segment* segmentFor (int width, int height)
    {
        auto& s = segments[next];
        next = (next + 1) % segments.size();

        if (s.image != nullptr && (s.image->width < width || s.image->height < height))
            release (s);

        if (s.image == nullptr)
        {
            auto* x11 = juce::X11Symbols::getInstance();
            auto* visual = DefaultVisual (display, DefaultScreen (display));
            s.image = x11->xShmCreateImage (display, visual, (unsigned int) depth, ZPixmap, nullptr, &s.info,
                                            (unsigned int) juce::jmax (width, 64), (unsigned int) juce::jmax (height, 64));
            if (s.image == nullptr || s.image->bits_per_pixel != 32)
            {
                if (s.image != nullptr)
                    XDestroyImage (s.image);
                s = {};
                return nullptr;
            }

            s.info.shmid = shmget (IPC_PRIVATE, (size_t) (s.image->bytes_per_line * s.image->height), IPC_CREAT | 0600);
            s.info.shmaddr = s.info.shmid >= 0 ? (char*) shmat (s.info.shmid, nullptr, 0) : (char*) -1;
            s.info.readOnly = True;
            if (s.info.shmaddr == (char*) -1 || x11->xShmAttach (display, &s.info) == 0)
            {
                if (s.info.shmid >= 0)
                    shmctl (s.info.shmid, IPC_RMID, nullptr);
                if (s.info.shmaddr != (char*) -1)
                    shmdt (s.info.shmaddr);
                XDestroyImage (s.image);
                s = {};
                return nullptr;
            }

            // Once the server holds it, the segment goes when both let go of it.
            s.image->data = s.info.shmaddr;
            XSync (display, False);
            shmctl (s.info.shmid, IPC_RMID, nullptr);
        }
        else if (LastKnownRequestProcessed (display) < s.readBy)
        {
            XSync (display, False);
        }

        return &s;
    }
};

WindowPixels::WindowPixels() = default;
WindowPixels::~WindowPixels() = default;

std::optional<WindowPixels::Canvas> WindowPixels::begin (juce::Component& component, juce::Rectangle<int> deviceArea, float deviceScale)
{
    if (memory != nullptr)
        memory->pending.reset();

    if (deviceArea.isEmpty())
        return {};

    const auto local = (deviceArea.toFloat() / deviceScale).getSmallestIntegerContainer();
    const auto target = targetFor (component, local, deviceScale);
    if (! target.has_value())
        return {};

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* display = target->display;
    const auto depth = argbWordDepth (display, target->window);
    if (depth == 0)
        return {};

    // An ARGB pixel is a native 32-bit word 0xAARRGGBB; the server ignores the top byte of a
    // 24-bit window and an opaque pixel is the same premultiplied on a 32-bit one.
    if (memory == nullptr || memory->display != display || memory->depth != depth)
    {
        memory = std::make_unique<Memory>();
        memory->display = display;
        memory->depth = depth;
        memory->shared = target->windowSystem->canUseARGBImages(); // the framework's word that the server shares memory
    }

    Memory::Pending put;
    put.window = target->window;
    put.at = target->peer->getComponent().getLocalPoint (&component, juce::Point<int>()) * target->scale + deviceArea.getPosition();
    put.width = deviceArea.getWidth();
    put.height = deviceArea.getHeight();
    put.segment = memory->shared ? memory->segmentFor (put.width, put.height) : nullptr;

    Canvas canvas;
    if (put.segment != nullptr)
    {
        canvas.pixels = reinterpret_cast<juce::uint32*> (put.segment->image->data);
        canvas.stride = put.segment->image->bytes_per_line / 4;
    }
    else
    {
        const auto size = (size_t) put.width * (size_t) put.height;
        if (memory->ownSize < size)
        {
            memory->own.malloc (size);
            memory->ownSize = size;
        }
        canvas.pixels = memory->own.get();
        canvas.stride = put.width;
    }

    memory->pending = put;
    return canvas;
}

void WindowPixels::commit()
{
    if (memory == nullptr || ! memory->pending.has_value())
        return;

    const auto put = *memory->pending;
    memory->pending.reset();

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* display = memory->display;
    auto* gc = XCreateGC (display, put.window, 0, nullptr);

    if (put.segment != nullptr)
    {
        put.segment->readBy = NextRequest (display);
        juce::X11Symbols::getInstance()->xShmPutImage (display, put.window, gc, put.segment->image, 0, 0, put.at.x, put.at.y,
                                                       (unsigned int) put.width, (unsigned int) put.height, False);
    }
    else
    {
        XImage picture {};
        picture.width = put.width;
        picture.height = put.height;
        picture.format = ZPixmap;
        picture.data = reinterpret_cast<char*> (memory->own.get());
        picture.byte_order = juce::ByteOrder::isBigEndian() ? MSBFirst : LSBFirst;
        picture.bitmap_unit = 32;
        picture.bitmap_bit_order = picture.byte_order;
        picture.bitmap_pad = 32;
        picture.depth = memory->depth;
        picture.bytes_per_line = put.width * 4;
        picture.bits_per_pixel = 32;
        picture.red_mask = 0xff0000;
        picture.green_mask = 0xff00;
        picture.blue_mask = 0xff;
        if (XInitImage (&picture) != 0)
            XPutImage (display, put.window, gc, &picture, 0, 0, put.at.x, put.at.y, (unsigned int) put.width, (unsigned int) put.height);
    }

    XFreeGC (display, gc);
    unsent = true;
}

void WindowPixels::flush()
{
    if (! std::exchange (unsent, false))
        return;

    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        XFlush (windowSystem->getDisplay());
    }
}

} // namespace qx

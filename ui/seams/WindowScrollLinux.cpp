// The framework's X types (its window system and display lock) are needed here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/seams/WindowScroll.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

// For the hook on how Xlib reads events.
#include <X11/Xlibint.h>
#undef min
#undef max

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

/** What this program knows of whether anything lies over a window. While nothing does and
    nothing has changed, a move can go without asking the server what it could not copy: each
    question is a round trip, and each wakes the program once a frame. The server reports a
    change of what covers the window (VisibilityNotify) and an exposure; either ends what is
    known, and if a move went unasked since the last question, what it moved is repainted. */
struct Sight
{
    ::Window window = 0;
    bool clear = false; // nothing lies over the window, as last found
    unsigned changes = 0;

    // The last move that went unasked since the last question.
    juce::Component::SafePointer<juce::Component> unasked;
    juce::Rectangle<int> unaskedArea;

    // The moves' graphics context, made once for the window: one a move was a request and an
    // allocation at every frame.
    GC copying = nullptr;
    bool copyingExposes = false;
};

std::vector<Sight>& sights()
{
    static std::vector<Sight> all;
    return all;
}

Sight* sightOf (::Window window)
{
    for (auto& s : sights())
        if (s.window == window)
            return &s;
    return nullptr;
}

using WireToEvent = Bool (*) (::Display*, XEvent*, xEvent*);
std::array<WireToEvent, LASTEvent> former {}; // Xlib's readers of the kinds hooked

void changed (::Window window)
{
    auto* s = sightOf (window);
    if (s == nullptr)
        return;

    s->clear = false;
    ++s->changes;

    // What the move copied may not have been there: drawn again once this event is handled.
    if (auto* moved = s->unasked.getComponent())
    {
        s->unasked = nullptr;
        juce::MessageManager::callAsync ([c = juce::Component::SafePointer<juce::Component> (moved), area = s->unaskedArea]
        {
            if (c != nullptr)
                c->repaint (area);
        });
    }
}

// Called by Xlib, display locked, as it reads each VisibilityNotify and Expose event; the
// framework then gets the event as before.
Bool onCoverChange (::Display* display, XEvent* event, xEvent* wire)
{
    const auto kept = former[(size_t) (wire->u.u.type & 0x7f)] (display, event, wire);
    if (event->type == VisibilityNotify || event->type == Expose)
        changed (event->xany.window);
    return kept;
}

/** The window's record, watched from the first move on: the server is asked to report what
    covers it. Display locked. */
Sight& watch (::Display* display, ::Window window)
{
    static ::Display* hooked = nullptr;
    if (display == hooked)
        if (auto* s = sightOf (window))
            return *s;

    // A connection without the hooks is a new one, whose window ids mean other windows.
    const auto visibility = XESetWireToEvent (display, VisibilityNotify, onCoverChange);
    const auto expose = XESetWireToEvent (display, Expose, onCoverChange);
    if (visibility != onCoverChange || expose != onCoverChange || display != hooked)
    {
        // A former connection's contexts went with it: freeing them here could reach memory that
        // connection let go, which this one may use.
        former[VisibilityNotify] = visibility;
        former[Expose] = expose;
        hooked = display;
        sights().clear();
    }

    // Window ids are not given out again while the connection lasts; a record is kept for each
    // window moved, the oldest let go after a few.
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) != 0)
        XSelectInput (display, window, attributes.your_event_mask | VisibilityChangeMask);

    if (sights().size() >= 16)
    {
        if (auto* gc = sights().front().copying)
            XFreeGC (display, gc);
        sights().erase (sights().begin());
    }
    auto& sight = sights().emplace_back();
    sight.window = window;
    return sight;
}

/** A window's parent, root and children, the children from the bottom of the stack to its top. */
struct Tree
{
    ::Window root = 0, parent = 0;
    std::vector<::Window> children;
};

std::optional<Tree> treeOf (::Display* display, ::Window window)
{
    Tree tree;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree (display, window, &tree.root, &tree.parent, &children, &count) == 0)
        return {};

    tree.children.assign (children, children + count);
    if (children != nullptr)
        XFree (children);
    return tree;
}

/** Whether no other window lies over any of this one, none of its own lies inside it and no
    ancestor cuts it off: the state the server reports changes of. Display locked. */
bool nothingOver (::Display* display, ::Window window)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;

    const auto overlaps = [display] (::Window w, juce::Rectangle<int> area)
    {
        XWindowAttributes a {};
        if (XGetWindowAttributes (display, w, &a) == 0)
            return true;
        const auto extent = juce::Rectangle<int> (a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
        return a.map_state == IsViewable && a.c_class == InputOutput && extent.intersects (area);
    };

    // Its own windows inside it clip what is drawn on it.
    auto tree = treeOf (display, window);
    if (! tree.has_value())
        return false;
    for (const auto child : tree->children)
        if (overlaps (child, { 0, 0, attributes.width, attributes.height }))
            return false;

    // Then, up to the screen, each ancestor's bounds and the siblings stacked above.
    auto area = juce::Rectangle<int> (attributes.x + attributes.border_width, attributes.y + attributes.border_width, attributes.width,
                                      attributes.height);
    for (auto w = window; tree->parent != 0;)
    {
        XWindowAttributes outer {};
        if (XGetWindowAttributes (display, tree->parent, &outer) == 0 || ! juce::Rectangle<int> (0, 0, outer.width, outer.height).contains (area))
            return false;

        const auto up = treeOf (display, tree->parent);
        if (! up.has_value())
            return false;

        const auto& siblings = up->children;
        const auto self = std::find (siblings.begin(), siblings.end(), w);
        if (self == siblings.end())
            return false;
        for (auto above = self + 1; above != siblings.end(); ++above)
            if (overlaps (*above, area))
                return false;

        if (tree->parent == tree->root)
            break;

        area = area.translated (outer.x + outer.border_width, outer.y + outer.border_width);
        w = tree->parent;
        tree = up;
    }

    return true;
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
    bool asking = true;
    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;

        // Where nothing lies over the window and nothing changed, the server is not asked what
        // it could not copy.
        auto& sight = watch (display, window);
        asking = ! sight.clear;

        XGCValues values {};
        values.graphics_exposures = asking ? True : False;
        if (sight.copying == nullptr)
            sight.copying = XCreateGC (display, window, GCGraphicsExposures, &values);
        else if (sight.copyingExposes != asking)
            XChangeGC (display, sight.copying, GCGraphicsExposures, &values);
        sight.copyingExposes = asking;

        for (const auto& r : area)
        {
            const auto device = top.getLocalArea (&component, r) * scale;
            const auto width = device.getWidth() - std::abs (deviceDx);
            const auto from = deviceDx < 0 ? device.getX() - deviceDx : device.getX();
            XCopyArea (display, window, window, sight.copying, from, device.getY(), (unsigned int) width, (unsigned int) device.getHeight(),
                       from + deviceDx, device.getY());
        }
    }

    // Pixels put in place of repaints follow the move to the server in the same write: each
    // write wakes the server. So do the repaints asked for, unless the server's word on what it
    // could not copy may bring more.
    repaintNewlyShown();

    if (! asking)
        peer->performAnyPendingRepaintsNow();

    {
        const juce::XWindowSystemUtilities::ScopedXLock xLock;
        auto& sight = watch (display, window); // looked up again: a repaint may have watched another window

        if (asking)
        {
            // The server's word on what it could not copy comes before the answer to this.
            XSync (display, False);

            XEvent event;
            while (XCheckIfEvent (display, &event, takeMoveExposures, reinterpret_cast<XPointer> (&exposures)))
            {
            }

            sight.unasked = nullptr;

            // All was copied and nothing waits: whether anything lies over the window now is
            // worth finding once, as from here on the server reports each change of it.
            if (! sight.clear && exposures.notMoved.isEmpty() && exposures.awaiting.isEmpty())
            {
                const auto before = sight.changes;
                const auto clear = nothingOver (display, window);
                if (sight.changes == before)
                    sight.clear = clear;
            }
        }
        else
        {
            sight.unasked = &component;
            sight.unaskedArea = bounds;
            XFlush (display);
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

/** Shared memory segments the server reads pixels from: each put's pixels follow the last
    put's in the segment in use while they fit, then the next segment the server no longer reads
    is begun again, as the program learns from any answer or event. A segment holds several
    frames' puts, so that a frame seldom has to ask. Where the server shares no memory, the
    pixels go through the connection from memory of this program's own. */
struct WindowPixels::Memory
{
    struct Segment
    {
        XShmSegmentInfo info {};
        XImage* image = nullptr;
        size_t bytes = 0;
        size_t used = 0;          // from its start, by puts since it was last begun again
        unsigned long readBy = 0; // the last request that reads it
    };

    /** A put begun and not yet sent. */
    struct Pending
    {
        ::Window window = 0;
        juce::Point<int> at;
        int width = 0, height = 0;
        Segment* segment = nullptr; // or the pixels are in `own`
        size_t offset = 0;          // of its pixels in the segment
        int stride = 0;             // pixels from a row to the next
    };

    static constexpr size_t segmentBytes = 1 << 20; // at least, each

    ::Display* display = nullptr;
    int depth = 0;
    bool shared = false;
    std::array<Segment, 4> segments;
    size_t current = 0;
    GC gc = nullptr; // for every put: a context serves any window of the screen and depth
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
        if (gc != nullptr)
            XFreeGC (display, gc);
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

    /** Room for width × height pixels with rows one after the other (rounded up to whole 16
        bytes): a narrow column's rows then fill whole cache lines, where rows a segment's width
        apart each took part of one or two. */
    bool roomFor (Pending& put)
    {
        put.stride = (put.width + 3) / 4 * 4;
        const auto needed = (size_t) put.stride * (size_t) put.height * 4;

        if (auto& inUse = segments[current]; inUse.image != nullptr && inUse.used + needed <= inUse.bytes)
        {
            put.segment = &inUse;
            put.offset = inUse.used;
            inUse.used += needed;
            return true;
        }

        const auto processed = LastKnownRequestProcessed (display);
        auto pick = (current + 1) % segments.size();
        for (size_t i = 1; i <= segments.size(); ++i)
        {
            const auto& candidate = segments[(current + i) % segments.size()];
            if (candidate.image == nullptr || candidate.readBy <= processed)
            {
                pick = (current + i) % segments.size();
                break;
            }
        }

        current = pick;
        auto& s = segments[pick];

        if (s.image != nullptr && s.bytes < needed)
            release (s);

        if (s.image == nullptr)
        {
            auto* x11 = juce::X11Symbols::getInstance();
            auto* visual = DefaultVisual (display, DefaultScreen (display));
            const auto width = juce::jmax (put.stride, 64);
            const auto height = juce::jmax (put.height, (int) ((segmentBytes / 4 + (size_t) width - 1) / (size_t) width));
            s.image = x11->xShmCreateImage (display, visual, (unsigned int) depth, ZPixmap, nullptr, &s.info,
                                            (unsigned int) width, (unsigned int) height);
            if (s.image == nullptr || s.image->bits_per_pixel != 32)
            {
                if (s.image != nullptr)
                    XDestroyImage (s.image);
                s = {};
                return false;
            }

            s.bytes = (size_t) s.image->bytes_per_line * (size_t) s.image->height;
            s.info.shmid = shmget (IPC_PRIVATE, s.bytes, IPC_CREAT | 0600);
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
                return false;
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

        put.segment = &s;
        put.offset = 0;
        s.used = needed;
        return true;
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

    Canvas canvas;
    if (memory->shared && memory->roomFor (put))
    {
        canvas.pixels = reinterpret_cast<juce::uint32*> (put.segment->info.shmaddr + put.offset);
        canvas.stride = put.stride;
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
    if (memory != nullptr && memory->pending.has_value())
    {
        const juce::Range<int> all (0, memory->pending->height);
        commit (&all, 1);
    }
}

void WindowPixels::commit (const juce::Range<int>* rows, size_t count)
{
    if (memory == nullptr || ! memory->pending.has_value())
        return;

    const auto put = *memory->pending;
    memory->pending.reset();

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* display = memory->display;
    if (memory->gc == nullptr)
        memory->gc = XCreateGC (display, put.window, 0, nullptr);
    auto* gc = memory->gc;

    if (put.segment != nullptr)
    {
        // The server reads the segment as the image says it is laid out.
        auto* image = put.segment->image;
        image->data = put.segment->info.shmaddr + put.offset;
        image->width = put.stride;
        image->height = put.height;
        image->bytes_per_line = put.stride * 4;

        for (size_t i = 0; i < count; ++i)
        {
            const auto run = rows[i].getIntersectionWith ({ 0, put.height });
            if (run.isEmpty())
                continue;

            put.segment->readBy = NextRequest (display);
            juce::X11Symbols::getInstance()->xShmPutImage (display, put.window, gc, image, 0, run.getStart(), put.at.x,
                                                           put.at.y + run.getStart(), (unsigned int) put.width, (unsigned int) run.getLength(), False);
        }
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
            for (size_t i = 0; i < count; ++i)
            {
                const auto run = rows[i].getIntersectionWith ({ 0, put.height });
                if (! run.isEmpty())
                    XPutImage (display, put.window, gc, &picture, 0, run.getStart(), put.at.x, put.at.y + run.getStart(),
                               (unsigned int) put.width, (unsigned int) run.getLength());
            }
    }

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

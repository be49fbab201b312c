#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/OrvLookAndFeel.h"
#include "ui/Palette.h"
#include "ui/seams/ExternalFileDrag.h"
#include "ui/seams/FileChooserLauncher.h"
#include "ui/seams/UiClock.h"

#include <functional>
#include <memory>
#include <vector>

namespace qx::test
{

/** A real top-level window on the private X display that holds the components under test, and
    drives them the way the platform does: the mouse and wheel are the X server's own pointer,
    moved and pressed through XTest; keys and drops go in through the window's peer. Hit-testing,
    focus and z-order are the framework's own. Coordinates are in the window's (its root
    component's) logical pixels; mouse buttons only (no keyboard modifiers with the mouse).
    Message thread. */
class UiWindow
{
public:
    /** An empty window of this size; add children to root(). */
    UiWindow (int width, int height);

    /** A window of this size showing one component that fills it. */
    UiWindow (juce::Component& content, int width, int height);

    ~UiWindow();

    juce::Component& root() { return rootComponent; }
    juce::ComponentPeer& peer();

    /** Where a component's centre (or a point inside it) lies in window coordinates. */
    juce::Point<int> centreOf (const juce::Component& c) const;
    juce::Point<int> pointIn (const juce::Component& c, juce::Point<int> local) const;

    // Mouse: a click is a press and a release at one point; a drag presses, moves through the
    // points and releases at the last.
    void move (juce::Point<int> p);
    void press (juce::Point<int> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void dragTo (juce::Point<int> p);
    void release (juce::Point<int> p);
    void click (juce::Point<int> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void click (const juce::Component& c) { click (centreOf (c)); }
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 4);
    void wheel (juce::Point<int> p, float deltaY);

    /** A key press for the focused component (the peer's own key path). */
    bool key (const juce::KeyPress& key);
    bool key (int keyCode, juce::ModifierKeys mods = {}) { return key (juce::KeyPress (keyCode, mods, 0)); }

    /** Types text into the focused component, one character key press at a time. */
    void type (const juce::String& text);

    /** Gives a component keyboard focus the way a click on a window would. */
    void focus (juce::Component& c);

    /** Files dropped at a point, through the peer's drag-and-drop path (enter, move, drop). */
    bool dropFiles (const juce::StringArray& paths, juce::Point<int> p);

    /** A text/uri-list dropped as JUCE 7's X11 code turns it into files: each line with
        "file://" removed and percent escapes decoded (so a web link arrives as a relative path). */
    bool dropUriList (const juce::String& uriList, juce::Point<int> p);

    /** Text dropped (not files). */
    bool dropText (const juce::String& text, juce::Point<int> p);

    /** Runs the messages that are waiting (async updates, repaints, TextEditor callbacks). */
    void pump();

    /** What the window shows, rendered at the given scale. */
    juce::Image snapshot (float scale = 1.0f);

    /** The component at a window point, as the mouse would find it. */
    juce::Component* componentAt (juce::Point<int> p);

private:
    void mouse (juce::Point<int> p, juce::ModifierKeys buttons);
    bool drop (const juce::ComponentPeer::DragInfo& info);

    // An opaque window must paint every pixel: the brand background behind the components.
    struct Root final : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (Palette::background); }
    };

    OrvLookAndFeel lookAndFeel;
    Root rootComponent;
    juce::Component* content = nullptr;
    juce::ModifierKeys held;

    JUCE_DECLARE_NON_COPYABLE (UiWindow)
};

/** A window's screen as its peer keeps it. Set on a component (which owns it), it notes where
    the component and its children ask to be repainted; update paints only there, over the
    window's background, as the peer does. */
class RepaintRecorder final : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

    /** Paints the areas asked for since the last update onto a picture of the component. */
    void update (juce::Image& screen, float scale = 1.0f);

    juce::RectangleList<int> asked;

private:
    juce::Component& owner;
};

/** The files JUCE 7's X11 drop code makes of a text/uri-list. */
juce::StringArray filesFromUriList (const juce::String& uriList);

/** Every text a user can read among the visible descendants of a component: label texts, button
    texts and text-field contents (not painted text, which tests check through pixels). */
juce::StringArray visibleTexts (const juce::Component& root);

/** The first visible descendant of a type whose text (button, label, or field) is the given one. */
juce::Button* findButton (const juce::Component& root, const juce::String& text);
juce::Label* findLabel (const juce::Component& root, const juce::String& text);

/** The first descendant of type T, visible or not, that satisfies the predicate. */
template <typename T>
T* findChild (const juce::Component& root, const std::function<bool (T&)>& predicate = {})
{
    for (auto* child : root.getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child))
            if (! predicate || predicate (*t))
                return t;

        if (auto* found = findChild<T> (*child, predicate))
            return found;
    }
    return nullptr;
}

/** Every descendant of type T, visible or not, in the order findChild walks them. */
template <typename T>
std::vector<T*> findChildren (const juce::Component& root)
{
    std::vector<T*> found;
    findChild<T> (root, [&found] (T& t) { found.push_back (&t); return false; });
    return found;
}

/** Whether a component and all its parents are visible (the framework's isShowing also needs
    a window). */
bool isVisibleInTree (const juce::Component& c);

/** One PNG sheet of named screen states under the build's test-output folder
    (screens-<name>.png), laid out in rows, for a person to look at every state. */
class ScreenSheet
{
public:
    explicit ScreenSheet (juce::String name, int maxRowWidth = 1800);

    void add (const juce::String& caption, const juce::Image& image);

    /** Renders a component at its current size with the brand look-and-feel. */
    void add (const juce::String& caption, juce::Component& component);

    /** Writes the sheet and returns its file. */
    juce::File write() const;

private:
    struct Cell
    {
        juce::String caption;
        juce::Image image;
    };

    juce::String name;
    int maxRowWidth;
    std::vector<Cell> cells;
};

/** Stands in for the native file chooser while it lives: records each request and lets the test
    answer it. */
class FileChooserRecorder
{
public:
    FileChooserRecorder();
    ~FileChooserRecorder();

    struct Request
    {
        juce::String title;
        juce::File initialLocation;
        juce::String patterns;
        int flags = 0;
    };

    int count() const { return (int) requests.size(); }
    const Request& request (int index) const { return requests.at ((size_t) index).request; }
    const Request& last() const { return requests.back().request; }

    /** Answers a request as the user would: a file, or an empty file for Cancel. Nothing happens
        when the chooser it returned has been destroyed. */
    void answer (int index, const juce::File& file);
    void answerLast (const juce::File& file) { answer (count() - 1, file); }

private:
    struct Pending
    {
        Request request;
        std::function<void (const juce::File&)> onResult;
        std::shared_ptr<bool> alive;
    };

    std::vector<Pending> requests;
};

/** Stands in for the platform's external drag while it lives: records each drag. */
class ExternalDragRecorder
{
public:
    ExternalDragRecorder();
    ~ExternalDragRecorder();

    struct Drag
    {
        juce::File file;
        juce::Component::SafePointer<juce::Component> source;
        std::function<void()> onFinished;
    };

    int count() const { return (int) drags.size(); }
    Drag& drag (int index) { return drags.at ((size_t) index); }

    /** Ends a drag as the platform would, calling its completion. */
    void finish (int index);

private:
    std::vector<Drag> drags;
};

/** Stands in for the system browser while it lives: records every address that passed the
    browser check, and answers as a browser that starts (or, with false, one that does not). */
class BrowserRecorder
{
public:
    explicit BrowserRecorder (bool browserStarts = true);
    ~BrowserRecorder();

    const juce::StringArray& addresses() const { return opened; }

private:
    juce::StringArray opened;

    JUCE_DECLARE_NON_COPYABLE (BrowserRecorder)
};

/** A clock that moves only when the test says, installed while it lives. */
class ManualUiClock
{
public:
    explicit ManualUiClock (double startMs = 1000.0);
    ~ManualUiClock();

    void advance (double ms) { now += ms; }
    void set (double ms) { now = ms; }
    double get() const { return now; }

private:
    double now;
};

} // namespace qx::test

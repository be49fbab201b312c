#include "support/UiHarness.h"

#include "core/SystemBrowser.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/Windows.h"
#include "ui/BrandFonts.h"

namespace qx::test
{

//==============================================================================
UiWindow::UiWindow (int width, int height)
{
    tolerateBareXDisplay();

    rootComponent.setLookAndFeel (&lookAndFeel);
    rootComponent.setOpaque (true);
    rootComponent.setBounds (40, 40, width, height);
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
                                 p->grabFocus();
                             }
                             return false;
                         },
                         3000);
}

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
    if (content != nullptr && content->getParentComponent() == &rootComponent)
        rootComponent.removeChildComponent (content);

    rootComponent.removeFromDesktop();
    rootComponent.setLookAndFeel (nullptr);
    pump();
}

juce::ComponentPeer& UiWindow::peer()
{
    auto* p = rootComponent.getPeer();
    jassert (p != nullptr);
    return *p;
}

juce::Point<int> UiWindow::centreOf (const juce::Component& c) const
{
    return pointIn (c, c.getLocalBounds().getCentre());
}

juce::Point<int> UiWindow::pointIn (const juce::Component& c, juce::Point<int> local) const
{
    return rootComponent.getLocalPoint (&c, local);
}

juce::int64 UiWindow::nextEventTime()
{
    lastEventTime = juce::jmax (lastEventTime + 1, juce::Time::currentTimeMillis());
    return lastEventTime;
}

void UiWindow::mouse (juce::Point<int> p, juce::ModifierKeys mods)
{
    const auto all = mods.withFlags (held.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers);
    juce::ModifierKeys::currentModifiers = all;
    peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), all,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             nextEventTime());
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
    for (int i = 1; i <= steps; ++i)
        dragTo (from + (to - from) * i / steps);
    release (to);
}

void UiWindow::wheel (juce::Point<int> p, float deltaY)
{
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;

    mouse (p, {});
    peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), nextEventTime(), details);
    pump();
}

bool UiWindow::key (const juce::KeyPress& k)
{
    juce::ModifierKeys::currentModifiers = k.getModifiers();
    const auto used = peer().handleKeyPress (k);
    juce::ModifierKeys::currentModifiers = {};
    pump();
    return used;
}

void UiWindow::type (const juce::String& text)
{
    for (auto c : text)
        key (juce::KeyPress ((int) c, {}, c));
}

void UiWindow::focus (juce::Component& c)
{
    c.grabKeyboardFocus();
    pump();
}

bool UiWindow::dropFiles (const juce::StringArray& paths, juce::Point<int> p)
{
    juce::ComponentPeer::DragInfo info;
    info.files = paths;
    info.position = p;

    peer().handleDragMove (info);
    pump();
    const auto taken = peer().handleDragDrop (info);
    pump();
    return taken;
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

    peer().handleDragMove (info);
    pump();
    const auto taken = peer().handleDragDrop (info);
    pump();
    return taken;
}

void UiWindow::pump()
{
    runMessageLoopUntil ([] { return true; }, 0);
}

juce::Image UiWindow::snapshot (float scale)
{
    pump();
    return rootComponent.createComponentSnapshot (rootComponent.getLocalBounds(), true, scale);
}

juce::Component* UiWindow::componentAt (juce::Point<int> p)
{
    return rootComponent.getComponentAt (p);
}

//==============================================================================
juce::StringArray filesFromUriList (const juce::String& uriList)
{
    juce::StringArray lines;
    lines.addLines (uriList);

    juce::StringArray files;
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
    return findChild<juce::Button> (root, [&] (juce::Button& b) { return b.isVisible() && b.getButtonText() == text; });
}

juce::Label* findLabel (const juce::Component& root, const juce::String& text)
{
    return findChild<juce::Label> (root, [&] (juce::Label& l) { return l.isVisible() && l.getText() == text; });
}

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
    if (auto& done = drags.at ((size_t) index).onFinished)
        done();
}

ManualUiClock::ManualUiClock (double startMs)
    : now (startMs)
{
    setUiClock ([this] { return now; });
}

ManualUiClock::~ManualUiClock()
{
    setUiClock ({});
}

//==============================================================================
BrowserRecorder::BrowserRecorder (bool browserStarts)
{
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

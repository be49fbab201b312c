/*
 * Implements a dropdown button whose list is a separate component laid over a host. toggleOverlay
 * creates the list on first use, attaches it to the host found by findHost, sizes it, scrolls to
 * the selection and gives it the keyboard. Closing detaches the list but keeps the object for the
 * next opening. The selected index lives in the picker; rows read it while painting and report
 * clicks back through rowClicked, which closes the list, stores the index and then calls onChange.
 */
#include "ui/options/InstrumentPickerComponent.h"

#include "core/ConversionOptions.h"
#include "ui/BrandFonts.h"
#include "ui/InstrumentIcons.h"
#include "ui/Palette.h"

namespace
{
// A row is 48 high and the remaining 2 pixels are the gap to the next one.
constexpr int rowPitch = 50;
constexpr int rowHeight = 48;
constexpr int lastIndex = (int) qx::instrumentCatalogue.size() - 1;

juce::String displayNameAt (int index)
{
    return qx::displayNameForApp (qx::instrumentCatalogue[(size_t) index].appName);
}
} // namespace

//==============================================================================
/** The floating list: a transparent layer over the whole host that closes on a press outside
    its panel and holds the keyboard while it shows, so nothing beneath reacts to keys. */
class InstrumentPickerComponent::Overlay : public juce::Component
{
public:
    explicit Overlay (InstrumentPickerComponent& ownerPicker)
        : owner (ownerPicker)
    {
        setWantsKeyboardFocus (true);
        setFocusContainerType (FocusContainerType::keyboardFocusContainer);

        addAndMakeVisible (panel);
        panel.addAndMakeVisible (viewport);
        viewport.setScrollBarsShown (true, false);
        // The false keeps ownership here: content is a member, so the viewport must not delete it.
        viewport.setViewedComponent (&content, false);

        // Rows are added in catalogue order, so a row's position, its catalogue index and the
        // picker's selected index are the same number.
        for (int i = 0; i <= lastIndex; ++i)
            content.addAndMakeVisible (rows.add (std::make_unique<Row> (owner, i)));
    }

    void layoutPanel()
    {
        // The picker lives elsewhere in the component tree, so its bounds are converted to this
        // layer's coordinates. The overlay must already be attached to the host for this to give
        // the right place.
        const auto picker = getLocalArea (&owner, owner.getLocalBounds());
        const auto bottom = picker.getBottom();
        const auto contentHeight = rowPitch * rows.size();

        auto listHeight = juce::jmin (contentHeight + 10, 330);
        // The 14 is the 6 gap under the picker plus 8 kept free at the bottom. In a layer 600 high
        // with the picker ending at 400, at most 186 remain for the list.
        listHeight = juce::jmin (listHeight, getHeight() - bottom - 14);
        listHeight = juce::jmax (listHeight, 60);

        // Normally the panel sits 6 below the picker. When the 60 minimum does not fit there, it
        // moves up and may cover the picker: in a layer 600 high with the picker ending at 580, y
        // is 532, not 586.
        const auto y = juce::jmin (juce::jmax (getHeight() - (listHeight + 8), 0), bottom + 6);
        panel.setBounds (picker.getX(), y, picker.getWidth(), listHeight);

        viewport.setBounds (6, 6, juce::jmax (panel.getWidth() - 12, 0), juce::jmax (panel.getHeight() - 12, 0));

        // The last row has no gap after it. Four rows give 198, which is also the viewport height
        // in a 210-high panel, so an uncapped list needs no scroll bar.
        const auto viewedHeight = contentHeight - 2;
        content.setSize (viewport.getWidth(), viewedHeight);
        // Rows give up the scroll bar's width only when the content overflows; otherwise they use
        // the full width.
        const auto scrollBar = viewport.getHeight() < viewedHeight ? viewport.getScrollBarThickness() : 0;

        for (int i = 0; i < rows.size(); ++i)
            rows[i]->setBounds (0, rowPitch * i, juce::jmax (content.getWidth() - scrollBar, 0), rowHeight);

        prepareShadow();
    }

    // Rows hold no selection of their own, so a repaint is enough to move the highlight.
    void refreshRows()
    {
        for (auto* row : rows)
            row->repaint();
    }

    void scrollToSelection (int index)
    {
        if (! juce::isPositiveAndBelow (index, rows.size()))
            return;

        // Some of the row above stays in view, but never at the cost of the row itself when the
        // list has been shortened near the window's bottom.
        const auto top = rowPitch * index;
        const auto visibleHeight = viewport.getMaximumVisibleHeight();
        // For row 5, top is 250. A view 318 high starts at 202, leaving most of row 4 visible; a
        // view 60 high starts at 238, so that the row's bottom edge at 298 still fits.
        const auto y = visibleHeight >= rowHeight ? juce::jmax (top - 48, top + rowHeight - visibleHeight) : top;
        viewport.setViewPosition (0, juce::jmax (y, 0));
    }

    void paint (juce::Graphics& g) override
    {
        g.drawImageAt (shadow, shadowOrigin.x, shadowOrigin.y);
    }

    void resized() override { layoutPanel(); }

    void parentSizeChanged() override
    {
        if (auto* parent = getParentComponent())
            setBounds (parent->getLocalBounds());
    }

    // Presses on the panel or a row go to those children, so what arrives here is a press outside
    // the list.
    void mouseDown (const juce::MouseEvent&) override { owner.hideOverlay(); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress::escapeKey)
            owner.hideOverlay();

        // Every key stops here: with the list open, nothing under it may act on a key.
        return true;
    }

private:
    struct Panel : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it inside
            // the bounds.
            const auto area = juce::Rectangle<float> (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);
            g.setColour (Palette::panel);
            g.fillRoundedRectangle (area, 13.0f);
            g.setColour (Palette::outlineStrong);
            g.drawRoundedRectangle (area, 13.0f, 1.0f);
        }
    };

    /** One instrument of the list. */
    class Row : public juce::Button
    {
    public:
        Row (InstrumentPickerComponent& ownerPicker, int rowIndex)
            : juce::Button (displayNameAt (rowIndex)), owner (ownerPicker), index (rowIndex)
        {
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            // The list keeps the keyboard focus, so Escape still closes it after a click.
            setWantsKeyboardFocus (false);
            setMouseClickGrabsKeyboardFocus (false);
        }

        void paintButton (juce::Graphics& g, bool isOver, bool) override
        {
            const auto w = getWidth(), h = getHeight();
            const auto selected = owner.getSelectedIndex() == index;
            const auto appName = juce::String (qx::instrumentCatalogue[(size_t) index].appName);

            if (isOver || selected)
            {
                g.setColour (Palette::accent.withAlpha ((juce::uint8) (isOver ? 41 : 36)));
                g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 10.0f);
            }

            drawInstrumentTile (g, { 11.0f, (float) ((h - 28) / 2), 28.0f, 28.0f }, appName, 8.0f, 13.0f);

            const auto textX = 11 + 28 + 12;
            // With w = 300 the name starts at 51 and has 238. On the selected row the tick takes
            // the last 16, ending at 289, and another 4 separate it from the name, leaving 218.
            auto nameWidth = juce::jmax (w - 22, 0) - 28 - 12;

            if (selected)
            {
                g.setColour (Palette::success);
                g.setFont (getSansFont (14.0f, semiBold));
                g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x93")), textX + nameWidth - 16, 0, 16, h, juce::Justification::centred, false);
                nameWidth -= 16 + 4;
            }

            g.setColour (Palette::textPrimary);
            g.setFont (getSansFont (14.0f, medium));
            g.drawText (getName(), textX, 0, juce::jmax (nameWidth, 0), h, juce::Justification::centredLeft, true);
        }

        using juce::Button::clicked;
        // rowClicked detaches the overlay while this row's click is still being handled, so the
        // overlay must not be deleted on that path.
        void clicked() override { owner.rowClicked (index); }

    private:
        InstrumentPickerComponent& owner;
        const int index;
    };

    void prepareShadow()
    {
        // The shadow is rendered once per layout, not on every paint.
        const auto margin = 24 + 10;
        const auto area = panel.getBounds().expanded (margin);
        shadowOrigin = area.getPosition();
        // The size is kept at 1 or more so that the image is valid even for an empty panel.
        shadow = juce::Image (juce::Image::ARGB, juce::jmax (area.getWidth(), 1), juce::jmax (area.getHeight(), 1), true);

        juce::Graphics g (shadow);
        juce::Path shape;
        shape.addRoundedRectangle (juce::Rectangle<float> ((float) margin, (float) margin, (float) panel.getWidth(), (float) panel.getHeight()), 13.0f);
        juce::DropShadow (Palette::scrim, 24, { 0, 10 }).drawForPath (g, shape);
    }

    InstrumentPickerComponent& owner;
    Panel panel;
    juce::Viewport viewport;
    juce::Component content;
    juce::OwnedArray<Row> rows;
    juce::Image shadow;
    juce::Point<int> shadowOrigin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};

//==============================================================================
InstrumentPickerComponent::InstrumentPickerComponent()
    : juce::Button ("Instrument to transcribe")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// The list keeps a reference to the picker and sits in a host that does not own it, so it is
// detached and destroyed before the picker's members go.
InstrumentPickerComponent::~InstrumentPickerComponent()
{
    hideOverlay();
    overlay.reset();
}

void InstrumentPickerComponent::setOverlayHost (juce::Component* host)
{
    // Takes effect at the next opening; a list already open stays where it is.
    overlayHost = host;
}

void InstrumentPickerComponent::setSelectedIndex (int index)
{
    selectedIndex = juce::jlimit (0, lastIndex, index);
    repaint();

    if (overlay != nullptr)
        overlay->refreshRows();
}

juce::String InstrumentPickerComponent::getSelectedAppName() const
{
    // The index needs no check: it starts at 0 and is changed only by setSelectedIndex, which
    // clamps it.
    return qx::instrumentCatalogue[(size_t) selectedIndex].appName;
}

void InstrumentPickerComponent::setHighlighted (bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    repaint();
}

bool InstrumentPickerComponent::isOverlayOpen() const
{
    // Open means attached to a parent, because the object outlives a close.
    return overlay != nullptr && overlay->getParentComponent() != nullptr;
}

juce::Component* InstrumentPickerComponent::getOverlay() const
{
    // Null until the first toggle and still non-null after closing, so use isOverlayOpen to ask
    // whether the list is showing.
    return overlay.get();
}

void InstrumentPickerComponent::hideOverlay()
{
    if (! isOverlayOpen())
        return;

    // Read before the removal, since a detached component no longer holds the focus.
    const auto hadFocus = overlay->hasKeyboardFocus (true);
    overlay->getParentComponent()->removeChildComponent (overlay.get());

    // Focus returns to the picker only if the list had it, so closing does not take it from
    // another component.
    if (hadFocus && isShowing())
        grabKeyboardFocus();

    repaint();
}

juce::Component* InstrumentPickerComponent::findHost() const
{
    // Without a parent the topmost ancestor would be the picker itself, and the list would open
    // inside the button.
    if (getParentComponent() == nullptr)
        return nullptr;

    auto* host = overlayHost != nullptr ? overlayHost.getComponent() : getTopLevelComponent();

    // Attaching the list to itself, the picker or one of the picker's children would nest it
    // wrongly, and a host that is not on screen could not show it. toggleOverlay then opens
    // nothing.
    if (host == nullptr || host == this || host == overlay.get() || isParentOf (host) || ! host->isShowing())
        return nullptr;

    return host;
}

void InstrumentPickerComponent::toggleOverlay()
{
    if (isOverlayOpen())
    {
        hideOverlay();
        return;
    }

    if (overlay == nullptr)
        overlay = std::make_unique<Overlay> (*this);

    auto* host = findHost();
    if (host == nullptr)
        return;

    overlay->setVisible (true);
    host->addChildComponent (overlay.get());
    overlay->toFront (false);
    // The bounds come after attaching and before layoutPanel, which needs both the parent link and
    // the layer's height.
    overlay->setBounds (host->getLocalBounds());
    // Called explicitly because setBounds triggers resized only when the size changes, while the
    // picker may have moved since the last opening.
    overlay->layoutPanel();
    overlay->refreshRows();
    // Needs the viewport height that layoutPanel has just set.
    overlay->scrollToSelection (selectedIndex);

    if (overlay->isShowing())
        overlay->grabKeyboardFocus();

    repaint();
}

void InstrumentPickerComponent::clicked()
{
    toggleOverlay();
}

void InstrumentPickerComponent::enablementChanged()
{
    juce::Button::enablementChanged();

    // A disabled picker must not keep a list open that could still change the selection.
    if (! isEnabled())
        hideOverlay();
}

void InstrumentPickerComponent::rowClicked (int index)
{
    hideOverlay();

    if (index == selectedIndex)
        return;

    // Stored before onChange runs, so the callback reads the new selection.
    setSelectedIndex (index);

    if (onChange)
        onChange();
}

void InstrumentPickerComponent::paintButton (juce::Graphics& g, bool isOver, bool isDown)
{
    const auto w = getWidth(), h = getHeight();
    const auto area = juce::Rectangle<float> (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0));

    g.setGradientFill (juce::ColourGradient::vertical (Palette::surfaceHover, 0.5f, Palette::surface, area.getBottom()));
    g.fillRoundedRectangle (area, 13.0f);

    g.setColour (isOver || isDown ? Palette::accentSoft : (highlighted ? Palette::violet : Palette::border));
    g.drawRoundedRectangle (area, 13.0f, 1.0f);

    const auto appName = getSelectedAppName();
    const auto inner = juce::jmax (w - 24, 0);
    // If the inner width is below 32, the tile stays centred on it: inner = 20 gives x = 6, and
    // both centres are at 22.
    const auto tileX = 12 + juce::jmin (inner - 32, 0) / 2;
    drawInstrumentTile (g, { (float) tileX, (float) ((h - 32) / 2), 32.0f, 32.0f }, appName, 9.0f, 14.0f);

    const auto tileSpan = juce::jmin (inner, 32);
    // With w = 260, inner is 236, the name starts at 57, the chevron at 230, and the name gets
    // 173. In a narrow button the gap shrinks first and the name width stops at 0.
    const auto nameX = 12 + tileSpan + juce::jmin (inner - tileSpan, 13);
    const auto chevronX = juce::jmax (12 + inner - 18, nameX);
    const auto nameWidth = juce::jmax (chevronX - nameX, 0);

    const auto c = (float) chevronX + 9.0f;
    const auto m = (float) (h / 2);
    // The sign flips the chevron: positive puts the middle point lowest (closed), negative puts it
    // highest (open).
    const auto a = isOverlayOpen() ? -2.5f : 2.5f;
    juce::Path chevron;
    chevron.startNewSubPath (c - 4.5f, m - a);
    chevron.lineTo (c, m + a);
    chevron.lineTo (c + 4.5f, m - a);
    g.setColour (Palette::textDim);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (Palette::textPrimary);
    g.setFont (getSansFont (16.0f, semiBold));
    g.drawText (qx::displayNameForApp (appName), nameX, 0, nameWidth, h, juce::Justification::centredLeft, true);
}

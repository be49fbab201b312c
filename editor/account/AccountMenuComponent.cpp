/*
 * Shows the account menu as a layer over its whole parent, with a card of items placed below an
 * anchor. Because the layer covers the parent, a press beside the card reaches mouseDown and
 * closes the menu, as Escape does through keyPressed. A click on an item hides the menu and then
 * runs the callback set for it. resized works out all positions, and the painting relies on them:
 * the shadow goes under the child panel, the header text and separators over it.
 */
#include "editor/account/AccountMenuComponent.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"

using Icon = AccountMenuComponent::ItemButton::Icon;

// Measured from the panel's corner. The first separator is drawn at headerHeight + 8, so the items
// start two pixels clear of it.
static constexpr int itemX = 6, itemWidth = 218, firstItemY = AccountMenuComponent::headerHeight + 11;
// logOutGap holds the second separator: two pixels, the line, two pixels.
static constexpr int itemHeight = 34, versionHeight = 26, logOutGap = 5;

AccountMenuComponent::AccountMenuComponent()
    : myTranscriptions ("My transcriptions", Icon::note),
      quickTour ("Quick tour", Icon::compass),
      exportLogs (juce::String (juce::CharPointer_UTF8 ("Export logs\xe2\x80\xa6")), Icon::download),
      version ("Version " JucePlugin_VersionString, Icon::none),
      logOut ("Log out", Icon::exit)
{
    // Lets the menu take the keyboard focus, so that Escape can reach keyPressed.
    setWantsKeyboardFocus (true);

    // Takes a pointer to the member rather than the function in it, so the callback is looked up
    // at the click and may be assigned or replaced after construction.
    const auto connect = [this] (ItemButton& item, std::function<void()> AccountMenuComponent::*callback)
    {
        item.onClick = [this, callback]
        {
            // Hiding comes before the call, so a callback that shows the menu again is not undone.
            // An item without a callback just closes the menu.
            setVisible (false);

            if (const auto& call = this->*callback)
                call();
        };
    };
    connect (myTranscriptions, &AccountMenuComponent::onMyTranscriptions);
    connect (quickTour, &AccountMenuComponent::onQuickTour);
    connect (exportLogs, &AccountMenuComponent::onExportLogs);
    connect (logOut, &AccountMenuComponent::onLogOut);
    // A disabled button does not click, and paintButton gives it no hover fill and a smaller,
    // muted text.
    version.setEnabled (false);

    addAndMakeVisible (panel);
    for (auto* item : { &myTranscriptions, &quickTour, &exportLogs, &version, &logOut })
        panel.addAndMakeVisible (*item);
}

AccountMenuComponent::~AccountMenuComponent() = default;

void AccountMenuComponent::setAnchor (juce::Component* anchorComponent)
{
    anchor = anchorComponent;
    // The position depends on the anchor. With none, or one that has no parent, resized falls back
    // to the upper right.
    resized();
}

void AccountMenuComponent::setEmail (const juce::String& address)
{
    email = address;
    resized();
    repaint();
}

void AccountMenuComponent::setTranscriptionCount (int count)
{
    // Every negative count becomes -1, for which paintButton draws no pill; zero is a real count
    // and is shown.
    myTranscriptions.count = juce::jmax (-1, count);
    myTranscriptions.repaint();
}

void AccountMenuComponent::setVersionText (const juce::String& text)
{
    version.setButtonText (text);
}

juce::String AccountMenuComponent::versionText (const qx::AppSettings& settings)
{
    juce::String text ("Version " JucePlugin_VersionString);
    const auto environment = qx::environmentName (settings);

    if (environment != "production")
    {
        // The names are ASCII words ("local", "preprod"): capitalise without the locale.
        const auto first = environment[0];
        // For "preprod", 'p' less 32 is 'P', and the text ends in "Preprod build". A first
        // character outside a to z is kept.
        const auto capital = (first >= 'a' && first <= 'z') ? (juce::juce_wchar) (first - ('a' - 'A')) : first;
        text << juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) << juce::String::charToString (capital)
             << environment.substring (1) << " build";
    }

    return text;
}

//==============================================================================
void AccountMenuComponent::parentSizeChanged()
{
    // mouseDown sees presses beside the panel only while the menu covers its parent. A changed
    // size also leads to resized, which places the panel anew.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void AccountMenuComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Keeps 8 pixels free on both sides. When the window is too narrow for that, the left margin
    // wins: at w = panelWidth + 10 the limit 2 is raised to 8.
    const auto clampX = [w] (int x) { return x < 8 ? 8 : juce::jmin (x, juce::jmax (w - panelWidth - 8, 8)); };

    int x, y;
    if (auto* a = anchor.getComponent(); a != nullptr && a->getParentComponent() != nullptr)
    {
        // The anchor's bounds are relative to its own parent, so they are converted from there;
        // the anchor need not be a sibling of this menu.
        const auto ab = getLocalArea (a->getParentComponent(), a->getBounds());
        x = clampX (ab.getRight() - panelWidth);
        // Eight pixels below the anchor, or higher when the panel would otherwise come too near
        // the bottom; it may then cover the anchor.
        y = juce::jmin (juce::jmax (h - panelHeight - 8, 8), ab.getBottom() + 8);
    }
    else
    {
        x = clampX (w - 240);
        y = juce::jmin (juce::jmax (h - 246, 8), 16);
    }

    panel.setBounds (x, y, panelWidth, panelHeight);
    // Kept for paint, which casts the shadow from this shape. It is in the menu's coordinates, and
    // its radius must match the card in Panel::paint.
    panelOutline.clear();
    panelOutline.addRoundedRectangle (panel.getBounds().toFloat(), 12.0f);

    // Each item keeps at most what is left of the panel's inner height.
    auto left = panelHeight - 12;
    auto itemY = firstItemY;
    // Moves itemY down the panel and takes each gap and height out of left, so the calls must
    // follow the visual order. With 20 left, an item that wants 34 gets 20 and those after it get
    // 0; no height turns negative.
    const auto place = [&] (ItemButton& item, int wanted, int gapBefore)
    {
        itemY += juce::jmin (gapBefore, left);
        left -= juce::jmin (gapBefore, left);
        const auto itemH = juce::jmin (wanted, left);
        left -= itemH;
        item.setBounds (itemX, itemY, itemWidth, itemH);
        itemY += itemH;
    };
    place (myTranscriptions, itemHeight, 0);
    place (quickTour, itemHeight, 0);
    place (exportLogs, itemHeight, 0);
    place (version, versionHeight, 0);
    place (logOut, itemHeight, logOutGap);
}

void AccountMenuComponent::paint (juce::Graphics& g)
{
    // Drawn here rather than in the panel, whose painting is clipped to its bounds and would cut
    // off a shadow that spreads beyond them.
    juce::DropShadow (Palette::scrim, 24, { 0, 10 }).drawForPath (g, panelOutline);
}

void AccountMenuComponent::paintOverChildren (juce::Graphics& g)
{
    // From here on coordinates are the panel's. This runs after the children are painted; drawn in
    // paint, the text would lie beneath the panel's fill.
    g.setOrigin (panel.getPosition());

    g.setColour (Palette::textMuted);
    g.setFont (getSansFont (11.0f, bold));
    g.drawText ("SIGNED IN AS", 13, 16, 204, 14, juce::Justification::centredLeft, true);

    g.setColour (Palette::textPrimary);
    g.setFont (getSansFont (13.5f, medium));
    // The last argument shortens an address wider than 204 pixels with an ellipsis.
    g.drawText (email, 13, 34, 204, 18, juce::Justification::centredLeft, true);

    g.setColour (Palette::border);
    g.fillRect (8, headerHeight + 8, 214, 1);
    // The version item is a child of the panel, so its bottom is already in these coordinates and
    // the line follows the layout.
    g.fillRect (8, version.getBottom() + 2, 214, 1);
}

void AccountMenuComponent::mouseDown (const juce::MouseEvent&)
{
    // Presses on the panel stay on the panel; this one fell beside it.
    setVisible (false);
}

bool AccountMenuComponent::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves other keys for the parent components to handle.
    if (key != juce::KeyPress::escapeKey)
        return false;

    setVisible (false);
    return true;
}

//==============================================================================
void AccountMenuComponent::Panel::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> card (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (card, 12.0f);
    g.setColour (Palette::outlineStrong);
    g.drawRoundedRectangle (card, 12.0f, 1.0f);
}

//==============================================================================
AccountMenuComponent::ItemButton::ItemButton (const juce::String& itemText, Icon i)
    : juce::Button (itemText), icon (i)
{
    setButtonText (itemText);
}

static void drawItemIcon (juce::Graphics& g, Icon icon, juce::Rectangle<float> box)
{
    // Positions are fractions of the box, so the shapes scale with it, while the stroke widths
    // stay fixed.
    const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
    const auto cx = box.getCentreX(), cy = box.getCentreY();
    const auto stroke = [&g] (const juce::Path& p, float width)
    {
        g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    const auto polyline = [] (std::initializer_list<juce::Point<float>> points)
    {
        juce::Path p;
        // The list must hold at least one point, since the first starts the path.
        p.startNewSubPath (*points.begin());
        for (auto it = points.begin() + 1; it != points.end(); ++it)
            p.lineTo (*it);
        return p;
    };

    switch (icon)
    {
        case Icon::note:
        {
            const auto d = 0.4f * w;
            const juce::Rectangle<float> head (cx - 0.28f * w, cy + 0.3f * h - d, d, d);
            g.fillEllipse (head);
            // The stem lies within the head's right edge and runs down to its centre, so the two
            // join without a gap.
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (head.getRight() - 1.5f, y + 0.14f * h, head.getRight(), head.getCentreY()));
            break;
        }
        case Icon::compass:
        {
            // The inset exceeds half the line width, 0.65, so the ring stays inside the box.
            g.drawEllipse (box.reduced (0.9f), 1.3f);
            juce::Path diamond;
            diamond.addQuadrilateral (cx, cy - 0.24f * h, cx + 0.13f * w, cy, cx, cy + 0.24f * h, cx - 0.13f * w, cy);
            g.fillPath (diamond);
            break;
        }
        case Icon::download:
            g.fillRect (cx - 0.75f, y + 0.12f * h, 1.5f, 0.42f * h);
            stroke (polyline ({ { cx - 0.22f * w, y + 0.38f * h }, { cx, y + 0.62f * h }, { cx + 0.22f * w, y + 0.38f * h } }), 1.4f);
            g.fillRect (x + 0.14f * w, y + 0.82f * h, 0.72f * w, 1.5f);
            break;
        case Icon::exit:
            stroke (polyline ({ { cx - 0.04f * w, y + 0.14f * h }, { x + 0.12f * w, y + 0.14f * h }, { x + 0.12f * w, y + 0.86f * h }, { cx - 0.04f * w, y + 0.86f * h } }), 1.3f);
            g.fillRect (cx - 0.06f * w, cy - 0.75f, 0.44f * w, 1.5f);
            stroke (polyline ({ { cx + 0.24f * w, cy - 0.18f * h }, { cx + 0.46f * w, cy }, { cx + 0.24f * w, cy + 0.18f * h } }), 1.4f);
            break;
        case Icon::none:
            break;
    }
}

void AccountMenuComponent::ItemButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto enabled = isEnabled();
    const auto parentEnabled = getParentComponent() == nullptr || getParentComponent()->isEnabled();

    if ((isMouseOver || isButtonDown) && enabled && parentEnabled)
    {
        g.setColour (Palette::hairline);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 9.0f);
    }

    auto textX = 12;
    if (icon != Icon::none)
    {
        g.setColour (enabled ? Palette::textPrimary : Palette::textMuted);
        drawItemIcon (g, icon, { 12.5f, ((float) getHeight() - 15.0f) / 2.0f, 15.0f, 15.0f });
        // A slot of 16 and a gap of 9 put the text of an item with an icon at 37; without one it
        // stays at 12.
        textX += 16 + 9;
    }

    const auto font = enabled ? getSansFont (14.0f, regular) : getSansFont (12.5f, regular);
    g.setColour (enabled ? Palette::textBright : Palette::textMuted);
    g.setFont (font);
    g.drawText (getButtonText(), textX, 0, juce::jmax (0, getWidth() - 12 - textX), getHeight(), juce::Justification::centredLeft, true);

    if (count >= 0)
    {
        const auto countText = juce::String (count);
        const auto countFont = getMonoFont (11.0f, false);
        // The pill follows the text, so its width is measured in the font the text was drawn with.
        // The count's width is rounded up, and 14 more leaves 7 on each side.
        const juce::Rectangle<float> pill ((float) textX + font.getStringWidthFloat (getButtonText()) + 10.0f, (float) getHeight() / 2.0f - 8.0f,
                                           std::ceil (countFont.getStringWidthFloat (countText)) + 14.0f, 16.0f);
        g.setColour (Palette::hairline);
        g.fillRoundedRectangle (pill, 6.0f);
        g.setColour (Palette::textFaint);
        g.setFont (countFont);
        g.drawText (countText, pill, juce::Justification::centred, false);
    }
}

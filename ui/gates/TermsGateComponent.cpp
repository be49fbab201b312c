/*
 * Asks for a rights confirmation on a card and keeps "Agree" disabled until the box is ticked. A
 * click or key on the box runs toggle(), whose onToggle callback enables or disables the button;
 * show() resets both by hand. The link and the two buttons only pass their clicks on to the
 * owner's callbacks, so hiding the gate is up to the owner. paint() draws the texts and resized()
 * places the controls from the same cardGeometry(), with offsets that have to agree. The free
 * functions at the end build and open the terms page address.
 */
#include "ui/gates/TermsGateComponent.h"

#include "core/Log.h"
#include "core/SystemBrowser.h"
#include "ui/BrandFonts.h"
#include "ui/FocusRingComponent.h"
#include "ui/Palette.h"

static const juce::String rightsText ("For this and every future transcription, I confirm that I hold the rights to "
                                      "create digital and modified versions of the music I transcribe.");

//==============================================================================
TermsGateComponent::TermsGateComponent()
{
    checkBox.onToggle = [this] (bool ticked)
    {
        agreeButton.setEnabled (ticked);
        repaint();
    };
    link.onClick = [this]
    {
        if (onOpenTerms)
            onOpenTerms();
    };
    disagreeButton.onClick = [this]
    {
        if (onDisagree)
            onDisagree();
    };
    agreeButton.onClick = [this]
    {
        if (onAgree)
            onAgree();
    };

    for (auto* button : { &disagreeButton, &agreeButton })
        button->getProperties().set ("orvFooter", true);

    disagreeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    disagreeButton.setColour (juce::TextButton::textColourOffId, Palette::textBright);
    agreeButton.setColour (juce::TextButton::buttonColourId, Palette::buttonFill);
    agreeButton.setColour (juce::TextButton::textColourOffId, Palette::white);
    // Matches the box, which starts unticked, even before the first show().
    agreeButton.setEnabled (false);

    addAndMakeVisible (checkBox);
    addAndMakeVisible (link);
    addAndMakeVisible (disagreeButton);
    addAndMakeVisible (agreeButton);
}

void TermsGateComponent::show()
{
    // Setting the flag directly bypasses toggle(), so onToggle does not run and the button has to
    // be disabled here as well.
    checkBox.ticked = false;
    checkBox.repaint();
    agreeButton.setEnabled (false);
    repaint();
    setVisible (true);
}

GateCardGeometry TermsGateComponent::cardGeometry (int width, int height)
{
    return gateCardGeometry (width, height, 248);
}

void TermsGateComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::scrim);

    const auto [card, inner] = cardGeometry (getWidth(), getHeight());
    paintGateCard (g, card, 18.0f, Palette::surface, Palette::outlineStrong);

    const auto iw = inner.getWidth(), ih = inner.getHeight();
    const auto t = juce::jmin (ih, 26);
    g.setColour (Palette::textPrimary);
    g.setFont (getSansFont (19.0f, semiBold));
    g.drawText ("Terms of service", inner.getX(), inner.getY(), iw, t, juce::Justification::centredLeft, false);

    // Heading and gap add up to 26 + 14 = 40, the offset at which resized() puts the box, so the
    // box and the first line of the text start level. The 36 pixel column left of the text is the
    // box's; change these numbers in both methods.
    const auto gap = juce::jmin (ih - t, 14), boxColumn = juce::jmin (iw, 36);
    g.setColour (Palette::textBright);
    g.setFont (getSansFont (13.5f, regular));
    g.drawFittedText (rightsText, inner.getX() + boxColumn, inner.getY() + t + gap, iw - boxColumn,
                      juce::jmin (ih - t - gap, 74), juce::Justification::topLeft, 4, 1.0f);
}

void TermsGateComponent::resized()
{
    const auto inner = cardGeometry (getWidth(), getHeight()).inner;
    const auto x0 = inner.getX(), y0 = inner.getY(), iw = inner.getWidth(), ih = inner.getHeight();

    const auto y1 = y0 + juce::jmin (ih, 40);
    checkBox.setBounds (x0, y1, juce::jmin (juce::jmin (iw, 36), 22), 22);

    // Below the heading come 74 pixels of text, a gap of 10 and 18 for the link, each cut to what
    // is left. An inner height of 200 leaves 160, so the link starts at 40 + 74 + 10 = 124 and
    // ends at 142, above the button row at 160. A height of 100 leaves 60, all taken by the text,
    // and the link gets no height.
    const auto r = ih - juce::jmin (ih, 40);
    const auto b = juce::jmin (r, 74), linkGap = juce::jmin (r - b, 10);
    link.setBounds (x0, y1 + b + linkGap, iw, juce::jmin (r - b - linkGap, 18));

    const auto bh = juce::jmin (ih, 40), rowTop = y0 + ih - bh;
    const auto agreeWidth = juce::jmin (iw, 96);
    agreeButton.setBounds (x0 + iw - agreeWidth, rowTop, agreeWidth, bh);

    // "Agree" is served first and "Disagree" gets the rest: an inner width of 150 gives 96 to
    // "Agree", 8 to the gap and 46 to "Disagree", where 300 would allow its full 110.
    const auto buttonGap = juce::jmin (8, iw - agreeWidth);
    const auto rest = iw - agreeWidth - buttonGap;
    const auto disagreeWidth = juce::jmin (rest, 110);
    disagreeButton.setBounds (agreeButton.getX() - buttonGap - disagreeWidth, rowTop, disagreeWidth, bh);
}

//==============================================================================
/** Whether a key presses the focused control, as a click would. */
static bool activates (const juce::KeyPress& key)
{
    // Equality of key presses includes the modifiers, so Shift+Space or Ctrl+Return does not
    // count.
    return key == juce::KeyPress (juce::KeyPress::spaceKey) || key == juce::KeyPress (juce::KeyPress::returnKey);
}

TermsGateComponent::CheckBox::CheckBox()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Key presses go to the focused component, so keyPressed() depends on this.
    setWantsKeyboardFocus (true);
    getProperties().set (FocusRingComponent::ringProperty, true);
}

void TermsGateComponent::CheckBox::paint (juce::Graphics& g)
{
    const auto sw = (float) juce::jmax (0, getWidth() - 2), sh = (float) juce::jmax (0, getHeight() - 2);

    g.setColour (ticked ? Palette::violet : Palette::hoverFill);
    g.fillRoundedRectangle (1.0f, 1.0f, sw, sh, 6.0f);
    g.setColour (ticked ? Palette::violet : Palette::outlineStrong);
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, sw - 1.0f), juce::jmax (0.0f, sh - 1.0f), 6.0f, 1.3f);

    if (ticked)
    {
        // The tick's points are fractions of the box: at 22 by 22, sw and sh are 20 and the line
        // runs from (6.2, 11.5) through (9.8, 14.6) to (15.8, 7.4).
        juce::Path tick;
        tick.startNewSubPath (1.0f + 0.26f * sw, 1.5f + 0.5f * sh);
        tick.lineTo (1.0f + 0.44f * sw, 1.0f + 0.68f * sh);
        tick.lineTo (1.0f + 0.74f * sw, 1.0f + 0.32f * sh);
        g.setColour (Palette::white);
        g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void TermsGateComponent::CheckBox::mouseUp (const juce::MouseEvent& e)
{
    // On a mouse-up JUCE still reports the button being released, so this tests for a left
    // release. Dragging out of the box before letting go leaves it unchanged.
    if (e.mods.isLeftButtonDown() && getLocalBounds().contains (e.getPosition()))
        toggle();
}

bool TermsGateComponent::CheckBox::keyPressed (const juce::KeyPress& key)
{
    // An unhandled key returns false, which lets JUCE offer it to the parent components.
    if (! activates (key))
        return false;

    toggle();
    return true;
}

void TermsGateComponent::CheckBox::toggle()
{
    // The flag flips before the callback, so onToggle receives the new value.
    ticked = ! ticked;
    repaint();

    if (onToggle)
        onToggle (ticked);
}

//==============================================================================
TermsGateComponent::TermsLink::TermsLink()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    getProperties().set (FocusRingComponent::ringProperty, true);
}

void TermsGateComponent::TermsLink::paint (juce::Graphics& g)
{
    static const juce::String text ("Read the Terms & Conditions");
    const auto font = getSansFont (13.0f, semiBold);

    g.setColour (Palette::violet);
    g.setFont (font);
    g.drawText (text, getLocalBounds(), juce::Justification::centredLeft, false);
    // The underline is as wide as the measured text, not the component. At the layout's full
    // height of 18 it falls on row 9 + 8 = 17, the last one visible.
    g.fillRect (0.0f, (float) (getHeight() / 2 + 8), font.getStringWidthFloat (text), 1.0f);
}

void TermsGateComponent::TermsLink::mouseUp (const juce::MouseEvent& e)
{
    if (onClick && e.mods.isLeftButtonDown() && getLocalBounds().contains (e.getPosition()))
        onClick();
}

bool TermsGateComponent::TermsLink::keyPressed (const juce::KeyPress& key)
{
    // Without a handler the key counts as unhandled and travels on.
    if (! activates (key) || ! onClick)
        return false;

    onClick();
    return true;
}

//==============================================================================
namespace qx
{

juce::String termsPageUrl()
{
    // The path begins with a slash, so the site address should end without one.
    return juce::String (QX_MAKER_SITE_URL) + "/en/legal/terms-and-conditions/";
}

bool openTermsPage()
{
    if (openInSystemBrowser (termsPageUrl()))
        return true;

    logLine ("app: could not open the terms page in the browser");
    return false;
}

} // namespace qx

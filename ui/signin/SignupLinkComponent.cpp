/*
 * Centres two runs of text as one line; resized() sets the rectangles that painting, cursor choice
 * and the click test share.
 */
#include "ui/signin/SignupLinkComponent.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"

// The widths are measured from members declared before them, so that declaration order must stay.
SignupLinkComponent::SignupLinkComponent()
    : font (getSansFont (13.0f, regular)),
      prefixWidth (font.getStringWidthFloat (prefix)),
      linkWidth (font.getStringWidthFloat (link))
{
}

void SignupLinkComponent::resized()
{
    const auto height = (float) getHeight();
    // Text widths 90 and 110 in a component 300 wide give x0 = 50 and a link from 140 to 250.
    const auto x0 = (float) getWidth() / 2.0f - (prefixWidth + linkWidth) / 2.0f;

    prefixBounds = { x0, 0.0f, prefixWidth, height };
    linkBounds = { x0 + prefixWidth, 0.0f, linkWidth, height };
}

void SignupLinkComponent::paint (juce::Graphics& g)
{
    g.setFont (font);
    g.setColour (Palette::textMuted);
    g.drawText (prefix, prefixBounds, juce::Justification::centredLeft, false);
    g.setColour (Palette::violet);
    g.drawText (link, linkBounds, juce::Justification::centredLeft, false);
}

void SignupLinkComponent::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (linkBounds.contains (e.position) ? juce::MouseCursor::PointingHandCursor
                                                     : juce::MouseCursor::NormalCursor);
}

void SignupLinkComponent::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

// JUCE sends the release to the component that was pressed, so dragging off the link before
// letting go cancels the click.
void SignupLinkComponent::mouseUp (const juce::MouseEvent& e)
{
    // In a release the modifiers still name the button that was let go.
    if (onClick != nullptr && e.mods.isLeftButtonDown() && linkBounds.contains (e.position))
        onClick();
}

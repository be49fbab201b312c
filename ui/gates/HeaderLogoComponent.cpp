/*
 * Draws the logo and reports clicks through onClick, and separately opens the maker's page in the
 * browser. The component does not call openMakerPage() itself; what a click does is up to whoever
 * sets onClick.
 */
#include "ui/gates/HeaderLogoComponent.h"

#include "core/Log.h"
#include "core/SystemBrowser.h"

#include <BinaryData.h>

HeaderLogoComponent::HeaderLogoComponent()
    : HeaderLogoComponent (BinaryData::ORV_LogoBlanc_Horizontal_RVB_svg, (size_t) BinaryData::ORV_LogoBlanc_Horizontal_RVB_svgSize)
{
}

HeaderLogoComponent::HeaderLogoComponent (const void* svgData, size_t svgSize)
{
    if (svgData != nullptr && svgSize > 0)
        logo = juce::Drawable::createFromImageData (svgData, svgSize);

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Orvanel");
}

void HeaderLogoComponent::paint (juce::Graphics& g)
{
    // Left-aligned and centred vertically; a logo smaller than the bounds is not enlarged.
    if (logo != nullptr)
        logo->drawWithin (g, getLocalBounds().toFloat(),
                          juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
}

void HeaderLogoComponent::mouseUp (const juce::MouseEvent& e)
{
    // On mouse-up the modifiers still name the button just released. The component pressed gets
    // this event wherever the pointer is, so dragging off before letting go cancels the click.
    if (onClick && e.mods.isLeftButtonDown() && getLocalBounds().contains (e.getPosition()))
        onClick();
}

//==============================================================================
namespace qx
{

juce::String makerPageUrl()
{
    return QX_MAKER_SITE_URL;
}

bool openMakerPage()
{
    if (openInSystemBrowser (makerPageUrl()))
        return true;

    logLine ("app: could not open the maker's page in the browser");
    return false;
}

} // namespace qx

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The maker's logo at the left of the header; a click opens the maker's page. The logo comes
    from the embedded SVG; when it cannot be read the component stays empty but still clickable.
    The editor owns it and sizes it from the logo's aspect ratio. */
class HeaderLogoComponent : public juce::Component
{
public:
    /** The embedded logo. */
    HeaderLogoComponent();

    /** A logo made from this SVG data (missing when the data is not a readable image). */
    HeaderLogoComponent (const void* svgData, size_t svgSize);

    std::function<void()> onClick;

    /** The logo drawable, or nullptr when it is missing. */
    const juce::Drawable* getLogo() const { return logo.get(); }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    std::unique_ptr<juce::Drawable> logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderLogoComponent)
};

namespace qx
{

/** The maker's web page. */
juce::String makerPageUrl();

/** Opens the maker's page in the system browser; a failure is logged. */
bool openMakerPage();

} // namespace qx

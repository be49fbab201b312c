#include "editor/QuorvexEditor.h"

#include "core/QuorvexProcessor.h"
#include "ui/BrandFonts.h"
#include "ui/DeviceImage.h"
#include "ui/Palette.h"
#include "ui/gates/KeyboardCover.h"

#include <cmath>

namespace
{
/** A box whose sizes never go below 0. */
juce::Rectangle<int> box (int x, int y, int w, int h)
{
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}

int footerHeightFor (FooterMode mode)
{
    return mode == FooterMode::idle ? 42 : 74;
}

/** The width of the logo at a height of 24, from the drawable's aspect ratio. */
int logoWidth (const HeaderLogoComponent& logo)
{
    if (const auto* drawable = logo.getLogo())
    {
        const auto bounds = drawable->getDrawableBounds();

        if (bounds.getHeight() > 0.0f)
            return juce::roundToInt (bounds.getWidth() * 24.0f / bounds.getHeight());
    }

    return 24;
}

int variantToggleWidth()
{
    const auto font = getSansFont (12.0f, semiBold);
    return (int) std::ceil (font.getStringWidthFloat ("Raw")) + (int) std::ceil (font.getStringWidthFloat ("Quantized")) + 50;
}
} // namespace

void QuorvexEditor::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto w = juce::roundToInt ((float) getWidth() * scale), h = juce::roundToInt ((float) getHeight() * scale);

    if (w <= 0 || h <= 0)
        return;

    if (backgroundImageScale != scale || backgroundImage.getWidth() != w || backgroundImage.getHeight() != h)
    {
        backgroundImage = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        juce::Graphics image (backgroundImage);
        image.addTransform (juce::AffineTransform::scale (scale));
        image.setGradientFill (background);
        image.fillAll();
        backgroundImageScale = scale;
    }

    // The piano roll and the transport bar fill their outlines with opaque colours: the
    // background is only needed at their rounded corners (the roll's top ones, the bar's bottom
    // ones), and along a pixel of their edges for fractional scales.
    const auto wholeScale = scale == std::round (scale);
    const auto skipInside = [&g, wholeScale] (const juce::Component& c, bool roundedAtTop)
    {
        if (! c.isVisible())
            return;

        const auto r = wholeScale ? c.getBounds() : c.getBounds().reduced (1);
        const auto corner = 16;

        if (r.getWidth() <= 2 * corner || r.getHeight() <= 2 * corner)
            return;

        auto body = r, cornerBand = r;

        if (roundedAtTop)
            cornerBand = body.removeFromTop (corner);
        else
            cornerBand = body.removeFromBottom (corner);

        g.excludeClipRegion (body);
        g.excludeClipRegion (cornerBand.reduced (corner, 0));
    };

    skipInside (pianoRoll, true);
    skipInside (transportBar, false);

    // One image pixel to each device pixel, so the copy needs no resampling.
    qx::drawAtDevicePixels (g, backgroundImage, {}, scale);
}

void QuorvexEditor::resized()
{
    const auto W = getWidth(), H = getHeight();

    background = juce::ColourGradient (Palette::windowGlow, 0.5f * (float) W, -0.1f * (float) H,
                                       Palette::windowEdge, (float) W, (float) H, true);
    background.addColour (0.6, Palette::windowDeep);
    backgroundImage = {};

    // Full-window children.
    const auto bannerInset = updateBanner.isVisible() ? juce::jmin (54, H) : 0;
    login.setBounds (box (0, bannerInset, W, H - bannerInset));

    for (auto* cover : std::initializer_list<juce::Component*> { &launchSplash, &updateGate, &termsGate, &onboarding, &historyOverlay, &overlayLayer, &formatMenu })
        cover->setBounds (0, 0, W, H);

    accountMenu.setBounds (overlayLayer.getLocalBounds());

    // Header: the logo at the left, the avatar at the right.
    const auto hh = juce::jmin (44, H);
    auto header = box (0, 0, W, hh);
    header.removeFromLeft (22);
    const auto lw = logoWidth (headerLogo);
    const auto logoSlot = header.removeFromLeft (juce::jmin (header.getWidth(), lw));
    headerLogo.setBounds (logoSlot.getX() + (logoSlot.getWidth() - lw) / 2, (hh - 24) / 2, lw, 24);
    header.removeFromRight (22);
    const auto avatarSlot = header.removeFromRight (juce::jmin (56, header.getWidth()));
    avatarButton.setBounds (avatarSlot.getX() + (avatarSlot.getWidth() - 56) / 2, (hh - 34) / 2, 56, 34);

    // Footer and the status line just above it.
    const auto F = footerHeightFor (footer.getMode());
    const auto f = footer.isVisible() ? juce::jmin (F, H) : 0;
    const auto statusHeight = juce::jmax (0, juce::jmin (18, H - f));
    statusLabel.setBounds (box (22, H - f - statusHeight, W - 44, statusHeight));

    auto footerHeight = 0;
    if (footer.isVisible())
    {
        footerHeight = juce::jmax (0, juce::jmin (F, H - hh));
        footer.setBounds (0, H - footerHeight, W, footerHeight);
    }

    // The content area, sliced from the top.
    auto area = box (22, hh, W - 44, H - hh - footerHeight);
    const auto w = area.getWidth();

    const auto takeTop = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    const auto gap = [&takeTop] (int height) { takeTop (height); };

    if (updateBanner.isVisible())
        updateBanner.setBounds (takeTop (24));

    if (stepper.isVisible())
    {
        stepper.setBounds (takeTop (26));
        gap (14);
    }

    if (loadedCard.isVisible() && loadedCard.isCompact())
    {
        loadedCard.setBounds (takeTop (58));
        gap (14);
    }

    if (configPanel.isVisible())
    {
        configPanel.setBounds (takeTop (configPanel.getPreferredHeight()));
        selectorsVeil.setBounds (configPanel.getBounds().expanded (4));
    }

    if (inputModeRow.isVisible())
        inputModeRow.setBounds (takeTop (56));

    // The status line has its strip above the footer to itself: what stands at the bottom of the
    // content area ends above it, so that no border or button runs through a status text.
    const auto floor = juce::jmin (area.getBottom(), statusLabel.getY());

    if (dragOutCard.isVisible())
    {
        const auto tracks = (int) dragOutCard.getTracks().size();
        const auto d = tracks > 0 ? 112 + 29 * tracks : 86;
        const auto below = juce::jmax (12, area.getBottom() - floor);
        const auto slot = area.removeFromBottom (juce::jmin (d - 12 + below, area.getHeight()));
        dragOutCard.setBounds (box (22, slot.getY(), w, slot.getHeight() - below));
    }

    const auto y = area.getY(), h = area.getHeight();

    if (pianoRoll.isVisible())
    {
        auto region = box (22, y + 4, w, juce::jmax (0, h - 4) - 12);

        if (resultTitleRow.isVisible())
        {
            auto row = region.removeFromTop (juce::jmin (22, region.getHeight()));

            if (variantToggle.isVisible())
            {
                variantToggle.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), variantToggleWidth())));
                row.removeFromRight (juce::jmin (10, row.getWidth()));
            }

            resultTitleRow.setBounds (row);
            region.removeFromTop (juce::jmin (13, region.getHeight()));
        }

        if (transportBar.isVisible())
            transportBar.setBounds (region.removeFromBottom (juce::jmin (80, region.getHeight())));

        pianoRoll.setBounds (region);
    }

    // A card keeps 8 px from the top and from the bottom, and stays above the status line.
    const auto card = [floor, w] (int top, int height) { return box (22, top + 8, w, juce::jmin (height - 16, floor - top - 8)); };

    if (errorScreen.isVisible())
        errorScreen.setBounds (card (y, h));

    if (youtubeInput.isVisible())
    {
        const auto slot = area.removeFromTop (juce::jmin (249, area.getHeight()));
        youtubeInput.setBounds (box (22, slot.getY() + 4, w, slot.getHeight() - 8));
    }

    const auto rest = box (22, area.getY(), w, area.getHeight());

    if (captureCard.isVisible() && ! dropZone.isVisible())
        captureCard.setBounds (card (rest.getY(), rest.getHeight()));

    if (loadedCard.isVisible() && ! loadedCard.isCompact())
        loadedCard.setBounds (card (rest.getY(), rest.getHeight()));

    if (progressScreen.isVisible())
        progressScreen.setBounds (rest);

    dropZone.setBounds (rest.withBottom (juce::jmax (rest.getY(), juce::jmin (rest.getBottom(), floor))));
}

void QuorvexEditor::updateContentHeight()
{
    auto c = 420;

    if (isInputPhase())
    {
        c = updateBanner.isVisible() ? 68 : 44;

        if (loadedCard.isVisible())
            c += loadedCard.isCompact() ? 72 : 14;

        if (stepper.isVisible())
            c += 34;

        c += configPanel.getPreferredHeight();

        if (dropZone.isVisible())
            c += 188;

        c += youtubeInput.isVisible() ? 313 : 56;
        c += footerHeightFor (footer.getMode());
        c = juce::jlimit (420, 1200, c);
    }

    if (c != contentHeight)
    {
        contentHeight = c;
        setResizeLimits (460, c, 1600, juce::jmax (c, 1200));
    }

    // Input screens grow the window to fit; nothing here makes it smaller.
    if (isInputPhase() && getHeight() < c)
        setSize (getWidth(), c);
}

bool QuorvexEditor::keyPressed (const juce::KeyPress& key)
{
    // Keys typed into a field (e-mail, password, rename, link) are the field's own; those a gate,
    // the tour or a menu left unused go back to the host, not to the screen they cover.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (dynamic_cast<const juce::TextEditor*> (focused) != nullptr || KeyboardCover::isWithinAWholeWindowCover (focused))
        return false;

    if (key == juce::KeyPress (juce::KeyPress::escapeKey))
        return layers.closeTopmost();

    if (key == juce::KeyPress (juce::KeyPress::spaceKey))
    {
        if (! transportBar.isVisible())
            return false;

        togglePlayback();
        return true;
    }

    return false;
}

void QuorvexEditor::visibilityChanged()
{
    // The instrument list lies on the overlay layer, outside the panel: a hidden window must not
    // bring it back open.
    if (! isVisible())
        closeInstrumentList();
}

void QuorvexEditor::focusLost (FocusChangeType)
{
    hostKeys.focusChangedWithin();
}

void QuorvexEditor::focusOfChildComponentChanged (FocusChangeType)
{
    hostKeys.focusChangedWithin();
}

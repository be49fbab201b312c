/*
 * Draws three tabs on a rounded track and keeps the chosen mode in the row itself. The tabs hold
 * no selection of their own: they compare their mode with the owner's selectedMode while painting,
 * so one repaint of the row updates the old and the new tab together. A click goes through
 * tabClicked(), which stores the mode and then calls onModeChanged.
 */
#include "ui/input/InputModeRowComponent.h"

#include "ui/BrandFonts.h"
#include "ui/InstrumentIcons.h"
#include "ui/OrvLookAndFeel.h"
#include "ui/Palette.h"

namespace
{
juce::Font tabFont()
{
    // Used both to measure the label in the Tab constructor and to draw it, so the stored
    // labelWidth stays true to what is painted.
    return getSansFont (14.0f, semiBold);
}

const char* const dropIcon = R"(<path d="M12 15V3"/><path d="M7.5 7.5 12 3l4.5 4.5"/><path d="M4 15v3.5A2.5 2.5 0 0 0 6.5 21h11a2.5 2.5 0 0 0 2.5-2.5V15"/>)";
const char* const captureIcon = R"(<circle cx="12" cy="12" r="8.5"/><circle cx="12" cy="12" r="3.2" fill="currentColor" stroke="none"/>)";
const char* const youtubeIcon = R"(<rect x="2.2" y="5.6" width="19.6" height="12.8" rx="3.4"/><path d="M10.4 9.6l4.8 2.4-4.8 2.4z" fill="currentColor" stroke="none"/>)";
} // namespace

InputModeRowComponent::Tab::Tab (InputModeRowComponent& rowOwner, qx::InputMode tabMode, const juce::String& label,
                                 float size, float stroke, juce::String svg)
    : juce::Button (label),
      owner (rowOwner),
      mode (tabMode),
      iconSize (size),
      iconStroke (stroke),
      iconSvg (std::move (svg)),
      labelWidth (tabFont().getStringWidthFloat (label))
{
    setButtonText (label);
    // A plain click handler, not a radio group: the framework's groups click the tab being
    // turned off first, which would report a change to the old mode.
    onClick = [this] { owner.tabClicked (mode); };
}

void InputModeRowComponent::Tab::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const juce::Rectangle<float> frame (0.5f, 0.5f, (float) juce::jmax (0, getWidth() - 1), (float) juce::jmax (0, getHeight() - 1));
    const auto selected = owner.selectedMode == mode;

    drawSelectableCell (g, frame, selected, highlighted);

    const auto content = selected ? Palette::white : Palette::textSoft;
    const auto width = (float) getWidth(), height = (float) getHeight();
    // Icon, gap of 8 and label are centred as one group. In a tab 126 wide with a 16 icon and a
    // label of 60, the group is 84 wide, so it starts at 21 and the text at 45.
    const auto x0 = width / 2.0f - (iconSize + 8.0f + labelWidth) / 2.0f;

    drawSvgIcon (g, { x0, height / 2.0f - iconSize / 2.0f, iconSize, iconSize }, iconSvg, content, iconStroke);

    g.setColour (content);
    // The 2 px added to the measured width are slack, so that rounding does not shorten the label
    // to an ellipsis.
    g.setFont (tabFont());
    g.drawText (getButtonText(), juce::Rectangle<float> (x0 + iconSize + 8.0f, 0.0f, labelWidth + 2.0f, height),
                juce::Justification::centredLeft, true);
}

InputModeRowComponent::InputModeRowComponent()
{
    // getTab() indexes this array with the mode's numeric value, so a tab's slot must equal the
    // value of its mode.
    tabs[0] = std::make_unique<Tab> (*this, qx::drop, "Drop audio file", 16.0f, 1.8f, dropIcon);
    tabs[1] = std::make_unique<Tab> (*this, qx::capture, "Capture from track", 16.0f, 1.8f, captureIcon);
    tabs[2] = std::make_unique<Tab> (*this, qx::youtube, "YouTube link", 17.0f, 1.7f, youtubeIcon);

    for (auto& tab : tabs)
        addAndMakeVisible (*tab);

    // The row, not its first tab, takes the focus of a window that is activated again, so that
    // a Return then changes no mode.
    setWantsKeyboardFocus (true);
}

InputModeRowComponent::~InputModeRowComponent()
{
    // The tabs refer back to the row, so they are destroyed while it is still whole.
    for (auto& tab : tabs)
        tab.reset();

    onModeChanged = nullptr;
}

void InputModeRowComponent::setSelectedMode (qx::InputMode mode)
{
    selectedMode = mode;
    repaint();
}

void InputModeRowComponent::tabClicked (qx::InputMode mode)
{
    if (mode == selectedMode)
        return;

    // Stored before the callback runs, so the listener already reads the new mode from
    // selectedMode.
    selectedMode = mode;
    repaint();

    if (onModeChanged != nullptr)
        onModeChanged();
}

void InputModeRowComponent::paint (juce::Graphics& g)
{
    // The lowest 8 px of the row stay empty below the track; resized() subtracts the same 8, and
    // the two must change together.
    const auto trackHeight = juce::jmax (0, getHeight() - 8);
    const juce::Rectangle<float> track (0.5f, 0.5f, (float) juce::jmax (0, getWidth() - 1), (float) juce::jmax (0, trackHeight - 1));

    g.setColour (Palette::inset);
    g.fillRoundedRectangle (track, 13.0f);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (track, 13.0f, 1.0f);
}

void InputModeRowComponent::resized()
{
    const auto inner = juce::jmax (0, getWidth() - 10);
    const auto height = juce::jmax (0, juce::jmax (0, getHeight() - 8) - 10);
    // The 12 are the two gaps of 6. At a width of 401, inner is 391 and tabWidth 126: the tabs
    // start at 5, 137 and 269, and the last one takes what is left, 127, so the division's
    // remainder does not show as a gap on the right.
    const auto tabWidth = juce::jmax (0, (inner - 12) / 3);

    const auto first = juce::jmin (inner, tabWidth);
    tabs[0]->setBounds (5, 5, first, height);
    auto left = inner - first;

    // Gaps and widths are cut to the space still left, so a very narrow row gives empty tabs, not
    // negative sizes.
    const auto gap1 = juce::jmin (6, left);
    const auto second = juce::jmin (left - gap1, tabWidth);
    tabs[1]->setBounds (5 + first + gap1, 5, second, height);
    left -= gap1 + second;

    const auto gap2 = juce::jmin (6, left);
    tabs[2]->setBounds (tabs[1]->getRight() + gap2, 5, left - gap2, height);
}

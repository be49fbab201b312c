/*
 * Keeps the controls for instrument, mode and two pairs of choices consistent with each other. The
 * controls themselves hold the values, and getOptions reads them on demand. A change of instrument
 * first corrects the mode through updateModeAvailability; a user's change then goes through
 * refresh, which sets what is visible and lays the panel out, before onOptionsChanged tells the
 * owner. The step decides what is shown: both halves for none, one half for instrument or mode.
 * getPreferredHeight repeats the row heights of resized as sums, so the two must change together.
 */
#include "ui/options/ConfigPanelComponent.h"

#include "ui/BrandFonts.h"
#include "ui/Palette.h"
#include "ui/options/ModeSegmentComponent.h"

namespace
{
// These three ids get special treatment: the band id loses the mode choice, the drums id loses
// arrangement and the guitar id gains the guitar type row. Other ids have all three modes and no
// extra row for the instrument.
const juce::String bandApp ("bandmorv");
const juce::String drumsApp ("drummorv");
const juce::String guitarApp ("guitarmorv");

// Radio groups work among the children of one parent, and all four buttons sit directly in the
// panel, so the two pairs need different ids.
constexpr int guitarGroup = 1003;
constexpr int difficultyGroup = 1002;

void styleLabel (juce::Label& label, juce::Colour colour, juce::Font font)
{
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (font);
}

/** Takes a row of its nominal height, or what is left, from the top of the running area. */
juce::Rectangle<int> takeRow (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

void paintBadge (juce::Graphics& g, juce::Rectangle<int> badge, const juce::String& digit)
{
    // resized leaves a badge empty when its title is not part of the layout.
    if (badge.isEmpty())
        return;

    g.setColour (juce::Colour (0x478388adu));
    g.fillRoundedRectangle (badge.toFloat(), 6.0f);
    g.setColour (Palette::trackColours[7]);
    g.setFont (getSansFont (11.0f, bold));
    g.drawText (digit, badge, juce::Justification::centred, false);
}
} // namespace

ConfigPanelComponent::ConfigPanelComponent()
    : modeSegment (std::make_unique<ModeSegmentComponent>())
{
    for (auto* label : { &instrumentTitle, &instrumentSubtitle, &modeTitle, &modeSubtitle })
        addAndMakeVisible (label);

    styleLabel (instrumentSubtitle, Palette::textMuted, getSansFont (12.0f, regular));
    styleLabel (modeSubtitle, Palette::textMuted, getSansFont (12.0f, regular));

    guitarTypeLabel.setText ("Guitar type", juce::dontSendNotification);
    arrangementLabel.setText ("Arrangement", juce::dontSendNotification);
    for (auto* label : { &guitarTypeLabel, &arrangementLabel })
    {
        styleLabel (*label, Palette::textDim, getSansFont (12.5f, regular));
        addChildComponent (label);
    }

    addAndMakeVisible (picker);
    addAndMakeVisible (*modeSegment);

    const struct
    {
        juce::TextButton& button;
        int group;
        bool on;
    } subChoices[] = {
        { acousticButton, guitarGroup, true },
        { electricButton, guitarGroup, false },
        { fullButton, difficultyGroup, true },
        { simplifiedButton, difficultyGroup, false },
    };

    for (const auto& choice : subChoices)
    {
        auto& button = choice.button;
        button.setClickingTogglesState (true);
        button.setRadioGroupId (choice.group, juce::dontSendNotification);
        button.setToggleState (choice.on, juce::dontSendNotification);
        button.getProperties().set ("orvSubChoice", true);
        button.onClick = [this, &button] { subChoiceClicked (button); };
        addChildComponent (button);
    }

    picker.onChange = [this]
    {
        // Must precede refresh and the callback: it swaps a mode the new instrument does not allow
        // for solo, and refresh and getOptions both read the selected mode.
        updateModeAvailability();
        refresh();
        if (onOptionsChanged)
            onOptionsChanged();
    };

    modeSegment->onChange = [this]
    {
        refresh();
        if (onOptionsChanged)
            onOptionsChanged();
    };

    applyStepTitles();
    updateModeAvailability();
    refresh();
}

// Defaulted here rather than in the header, where ModeSegmentComponent is only declared:
// unique_ptr needs the complete type to delete it.
ConfigPanelComponent::~ConfigPanelComponent() = default;

void ConfigPanelComponent::subChoiceClicked (juce::Button& button)
{
    // A radio group first clicks the button it turns off, while neither is on yet: only the
    // button that ends up on reports, so one click is one change with the new value in place.
    if (! button.getToggleState())
        return;

    refresh();
    if (onOptionsChanged)
        onOptionsChanged();
}

// Solo is allowed whatever the app, which is why it serves as the fallback elsewhere. Extraction
// is refused for the band id, and a mode that is neither is treated as arrangement, refused for
// drums and band. For example, drummorv allows solo and extraction but not arrangement.
bool ConfigPanelComponent::isModeAllowed (const juce::String& appName, int mode)
{
    if (mode == qx::solo)
        return true;

    if (mode == qx::extraction)
        return appName != bandApp;

    return appName != drumsApp && appName != bandApp;
}

// Difficulty and guitar type are filled in whatever the instrument and mode, from buttons that may
// be hidden: a drummorv record carries a guitar type too.
qx::ConversionOptions ConfigPanelComponent::getOptions() const
{
    qx::ConversionOptions options;
    options.appName = picker.getSelectedAppName();
    options.mode = modeSegment->getSelectedMode();
    options.arrangedDifficulty = simplifiedButton.getToggleState() ? "simplified" : "complete";
    options.guitarType = electricButton.getToggleState() ? "electric" : "acoustic";
    return options;
}

// An app id that is not in the catalogue leaves the current instrument selected. The mode is
// therefore checked against what the picker reports, not against the record: a stored arrangement
// with drummorv selected becomes solo.
void ConfigPanelComponent::setOptions (const qx::ConversionOptions& options)
{
    for (size_t i = 0; i < qx::instrumentCatalogue.size(); ++i)
    {
        if (options.appName == qx::instrumentCatalogue[i].appName)
        {
            picker.setSelectedIndex ((int) i);
            break;
        }
    }

    updateModeAvailability();

    const auto app = picker.getSelectedAppName();
    modeSegment->setSelectedMode (isModeAllowed (app, options.mode) ? options.mode : qx::solo);

    const auto simplified = options.arrangedDifficulty == "simplified";
    const auto electric = options.guitarType == "electric";
    // Both buttons of a pair are set, because switching one radio button off does not switch the
    // other on. Without notification no onClick runs, so these changes do not reach
    // onOptionsChanged.
    simplifiedButton.setToggleState (simplified, juce::dontSendNotification);
    fullButton.setToggleState (! simplified, juce::dontSendNotification);
    electricButton.setToggleState (electric, juce::dontSendNotification);
    acousticButton.setToggleState (! electric, juce::dontSendNotification);

    refresh();
}

void ConfigPanelComponent::setStep (ConfigStep newStep)
{
    step = newStep;
    modeSegment->setDetailed (step == ConfigStep::mode);
    applyStepTitles();
    refresh();
}

void ConfigPanelComponent::setHighlighted (bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    instrumentTitle.setColour (juce::Label::textColourId, shouldBeHighlighted ? Palette::violet : Palette::textSecondary);
    picker.setHighlighted (shouldBeHighlighted);
}

void ConfigPanelComponent::applyStepTitles()
{
    // The combined form puts title and subtitle on one line, so its titles are short and small,
    // and the subtitles open with a dash that continues them. A single step gives the subtitle its
    // own row and has room for full questions.
    const auto combined = step == ConfigStep::none;
    const auto titleColour = combined ? Palette::textSecondary : Palette::textPrimary;
    const auto titleFont = getSansFont (combined ? 12.0f : 15.0f, semiBold);

    // A step change (Back included) keeps the highlight that the session's state asked for.
    styleLabel (instrumentTitle, highlighted ? Palette::violet : titleColour, titleFont);
    styleLabel (modeTitle, titleColour, titleFont);

    if (combined)
    {
        instrumentTitle.setText (juce::String ("Instrument to transcribe").toUpperCase(), juce::dontSendNotification);
        instrumentSubtitle.setText (juce::CharPointer_UTF8 ("\xe2\x80\x94 the sound your MIDI will play, and the AI model we use"), juce::dontSendNotification);
        modeTitle.setText (juce::String ("Transcription mode").toUpperCase(), juce::dontSendNotification);
        modeSubtitle.setText (juce::CharPointer_UTF8 ("\xe2\x80\x94 what does your audio file contain?"), juce::dontSendNotification);
    }
    else
    {
        instrumentTitle.setText ("Which instrument should your MIDI play?", juce::dontSendNotification);
        instrumentSubtitle.setText (juce::CharPointer_UTF8 ("We load a dedicated AI model for it \xe2\x80\x94 you can pick an instrument even if it isn\xe2\x80\x99t in the audio."), juce::dontSendNotification);
        modeTitle.setText ("What does your audio file contain?", juce::dontSendNotification);
        modeSubtitle.setText (juce::CharPointer_UTF8 ("This tells us how to read the file \xe2\x80\x94 it changes nothing about the instrument you picked."), juce::dontSendNotification);
    }

    repaint();
}

void ConfigPanelComponent::updateModeAvailability()
{
    const auto app = picker.getSelectedAppName();
    // The same conditions as in isModeAllowed: a rule changed there has to change here too, or the
    // segments offered no longer match the modes allowed.
    modeSegment->setModeVisible (qx::extraction, app != bandApp);
    modeSegment->setModeVisible (qx::arrangement, app != drumsApp && app != bandApp);
    // Hiding a segment leaves the component's own bounds as they are, so the framework triggers no
    // layout and it is asked for directly.
    modeSegment->resized();

    if (! isModeAllowed (app, modeSegment->getSelectedMode()))
        modeSegment->setSelectedMode (qx::solo);

    modeSegment->repaint();
}

// Derives visibility from the step, the instrument and the mode, and has to run after a change to
// any of them. The flags are set before resized is called, because resized and getPreferredHeight
// ask acousticButton and fullButton whether their rows exist.
void ConfigPanelComponent::refresh()
{
    const auto app = picker.getSelectedAppName();
    const auto band = app == bandApp;

    for (auto* c : std::initializer_list<juce::Component*> { &picker, &instrumentTitle, &instrumentSubtitle })
        c->setVisible (step != ConfigStep::mode);

    for (auto* c : std::initializer_list<juce::Component*> { modeSegment.get(), &modeTitle, &modeSubtitle })
        c->setVisible (step != ConfigStep::instrument && ! band);

    modeSegment->setInstrument (qx::displayNameForApp (app), app);

    for (auto* c : std::initializer_list<juce::Component*> { &guitarTypeLabel, &acousticButton, &electricButton })
        c->setVisible (app == guitarApp && step != ConfigStep::mode);

    for (auto* c : std::initializer_list<juce::Component*> { &arrangementLabel, &simplifiedButton, &fullButton })
        c->setVisible (! band && step != ConfigStep::instrument && modeSegment->getSelectedMode() == qx::arrangement);

    hintText = band ? juce::String (juce::CharPointer_UTF8 ("The whole mix gets transcribed \xe2\x80\x94 one MIDI track per detected instrument"))
                    : juce::String();

    // A change of visible rows does not alter the panel's bounds, so the layout is run by hand,
    // except while the panel has no width yet.
    if (getWidth() > 0)
        resized();

    repaint();
}

void ConfigPanelComponent::visibilityChanged()
{
    if (! isVisible())
        picker.hideOverlay();
}

int ConfigPanelComponent::getPreferredHeight() const
{
    const auto base = step != ConfigStep::none ? 30 : 0;
    auto h = 8;

    // The 92 is 16 + 6 + 52 + 10 from resized plus 8 spare pixels at the bottom; the mode step
    // starts from those 8 alone. In a wizard step, base adds the subtitle's own 30-pixel row.
    if (step != ConfigStep::mode)
        h = base + 92 + (acousticButton.isVisible() ? 32 : 0);

    if (step == ConfigStep::instrument)
        return h;

    // The 88 is 16 + 6 + 66 and the 254 is 16 + 6 + 232. The combined form with both the guitar
    // and the arrangement row needs 92 + 32 + 88 + 32 = 244.
    if (picker.getSelectedAppName() == bandApp)
        h += 44;
    else
        h += base + (step == ConfigStep::mode ? 254 : 88);

    return h + (fullButton.isVisible() ? 32 : 0);
}

void ConfigPanelComponent::resized()
{
    const auto w = getWidth();
    auto area = getLocalBounds();
    const auto combined = step == ConfigStep::none;
    const auto band = picker.getSelectedAppName() == bandApp;

    // Cleared on each pass, so that paint skips whatever this step does not place.
    hintBox = hintDot = hintTextArea = badgeOne = badgeTwo = {};

    // A title row: the badge, the title and, in the combined layout, the subtitle beside it.
    const auto layoutTitle = [&] (juce::Label& title, juce::Label& subtitle, int combinedTitleWidth)
    {
        const auto row = takeRow (area, 16);
        const auto badge = juce::Rectangle<int> (juce::jmin (w - 18, 0) / 2, row.getY() - 1, 18, 18);

        if (combined)
        {
            const auto titleWidth = juce::jmax (juce::jmin (w - 27, combinedTitleWidth), 0);
            title.setBounds (27, row.getY(), titleWidth, row.getHeight());
            subtitle.setBounds (27 + titleWidth, row.getY(), juce::jmax (w - 27 - titleWidth, 0), row.getHeight());
        }
        else
        {
            title.setBounds (27, row.getY(), juce::jmax (w - 27, 0), row.getHeight());
            subtitle.setBounds (takeRow (area, 30));
        }

        return badge;
    };

    if (step != ConfigStep::mode)
    {
        badgeOne = layoutTitle (instrumentTitle, instrumentSubtitle, 170);
        takeRow (area, 6);
        picker.setBounds (takeRow (area, 52));
        takeRow (area, 10);
    }

    if (step != ConfigStep::instrument && ! band)
    {
        badgeTwo = layoutTitle (modeTitle, modeSubtitle, 140);
        takeRow (area, 6);
        modeSegment->setBounds (takeRow (area, step == ConfigStep::mode ? 232 : 66));
    }
    else if (step != ConfigStep::instrument)
    {
        hintBox = takeRow (area, 44);
        hintDot = { hintBox.getX() + 18, hintBox.getY() + 9, 6, 6 };
        // At a width of 300 the text gets 259 pixels, from x = 28 to 287, which leaves 13 on the
        // right.
        hintTextArea = { hintBox.getX() + 28, hintBox.getY() + 6, juce::jmax (w - 26, 0) - 15, 32 };
    }

    const auto layoutChoiceRow = [&] (juce::Label& label, juce::Button& first, juce::Button& second)
    {
        // The gap and the row make up the 32 that getPreferredHeight adds for each choice row.
        // removeFromLeft stops at what is left, so a panel narrower than 276 cuts the second
        // button first.
        takeRow (area, 6);
        auto row = takeRow (area, 26);
        label.setBounds (row.removeFromLeft (86));
        first.setBounds (row.removeFromLeft (92));
        row.removeFromLeft (6);
        second.setBounds (row.removeFromLeft (92));
    };

    if (acousticButton.isVisible())
        layoutChoiceRow (guitarTypeLabel, acousticButton, electricButton);

    if (fullButton.isVisible())
        layoutChoiceRow (arrangementLabel, simplifiedButton, fullButton);
}

void ConfigPanelComponent::paint (juce::Graphics& g)
{
    if (! hintBox.isEmpty())
    {
        g.setColour (juce::Colour (0x26474c75u));
        g.fillRoundedRectangle (hintBox.toFloat(), 11.0f);
        g.setColour (juce::Colour (0x408187c4u));
        // Moving in by half a pixel keeps the 1-pixel outline inside hintBox.
        g.drawRoundedRectangle (hintBox.toFloat().reduced (0.5f), 11.0f, 1.0f);
    }

    if (! hintDot.isEmpty())
    {
        g.setColour (Palette::success);
        g.fillEllipse (hintDot.toFloat());
    }

    if (! hintTextArea.isEmpty() && hintText.isNotEmpty())
    {
        g.setColour (Palette::textSecondary);
        g.setFont (getSansFont (13.0f, regular));
        g.drawFittedText (hintText, hintTextArea, juce::Justification::topLeft, 2);
    }

    paintBadge (g, badgeOne, "1");
    paintBadge (g, badgeTwo, "2");
}

/*
 * Tests the panel that sets the instrument, the transcription mode, the guitar type and the
 * difficulty of an arrangement. The scene puts a panel on a window and keeps a copy of the options
 * at each report, which lets tests tell a user's change, reported once, from the owner's
 * setOptions, which reports nothing. Clicks go through the window to buttons found by their text.
 * Tables of cases then check how the instrument limits the modes, and how instrument, mode and
 * step together decide which rows show and how high the panel is. Tests that need no clicks or
 * pixels build the panel without a window.
 */
#include <gtest/gtest.h>

#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Palette.h"
#include "ui/options/ConfigPanelComponent.h"
#include "ui/options/ModeSegmentComponent.h"

using namespace qx::test;

namespace
{
// The defaults are the plain starting point, so a case names just what it changes. Difficulty and
// guitar type are free strings, which lets a test pass values the panel does not know.
qx::ConversionOptions optionsFor (const juce::String& app, qx::Mode mode = qx::solo, const juce::String& difficulty = "complete", const juce::String& guitar = "acoustic")
{
    qx::ConversionOptions o;
    o.appName = app;
    o.mode = mode;
    o.arrangedDifficulty = difficulty;
    o.guitarType = guitar;
    return o;
}

/** The panel alone in a window, with every options change it reports recorded as it stood when
    reported. */
struct PanelScene
{
    explicit PanelScene (const qx::ConversionOptions& options, ConfigStep step = ConfigStep::none, int width = 520)
    {
        panel.setOptions (options);
        panel.setStep (step);
        // Attached after the starting options and step, so the list holds nothing from the set-up.
        panel.onOptionsChanged = [this] { reported.push_back (panel.getOptions()); };
        window.root().addAndMakeVisible (panel);
        // The offset of 20 px counts in tests that read window pixels. At the default width, 520 +
        // 2 * 20 fills the 560-px window.
        panel.setBounds (20, 20, width, 400);
        window.pump();
    }

    juce::Button& cell (qx::Mode mode) { return panel.getModeSegment().getCell (mode); }

    // Picks a row of the instrument list as a user would: open the picker, find the row by its
    // text, scroll to it, click. A failing ASSERT leaves this helper but not the test that called
    // it.
    void pickInstrument (const juce::String& name)
    {
        window.click (panel.getPicker());
        ASSERT_TRUE (panel.getPicker().isOverlayOpen());
        auto* row = findButton (*panel.getPicker().getOverlay(), name);
        ASSERT_NE (row, nullptr) << name;
        auto* viewport = findChild<juce::Viewport> (*panel.getPicker().getOverlay());
        // Brings the row to the top of the list, or as near as the scroll range allows. A click on
        // a row scrolled out of sight would not reach it.
        viewport->setViewPosition (0, row->getY());
        window.click (*row);
    }

    // Declared before the panel, so the panel is destroyed first; a juce::Component takes itself
    // out of its parent when it goes.
    UiWindow window { 560, 540 };
    ConfigPanelComponent panel;
    std::vector<qx::ConversionOptions> reported;
};
} // namespace

TEST (ConfigPanelComponent, EachRealClickReportsOnceWithTheNewOptionsInPlace)
{
    struct Case
    {
        const char* name;
        qx::ConversionOptions start;
        ConfigStep step;
        // Takes the scene as a parameter because the loop builds it after this table exists.
        std::function<void (PanelScene&)> click;
        std::function<bool (const qx::ConversionOptions&)> expected;
    };

    // Each case starts from a state its click really changes: "Acoustic back" begins with
    // electric, since a click on the chosen button would report nothing. The arrangement case also
    // checks that the instrument is left as it was.
    const Case cases[] = {
        { "Electric", optionsFor ("guitarmorv"), ConfigStep::instrument,
          [] (PanelScene& s) { s.window.click (*findButton (s.panel, "Electric")); },
          [] (const qx::ConversionOptions& o) { return o.guitarType == "electric"; } },
        { "Acoustic back", optionsFor ("guitarmorv", qx::solo, "complete", "electric"), ConfigStep::instrument,
          [] (PanelScene& s) { s.window.click (*findButton (s.panel, "Acoustic")); },
          [] (const qx::ConversionOptions& o) { return o.guitarType == "acoustic"; } },
        { "Simplified", optionsFor ("pianomorv", qx::arrangement), ConfigStep::mode,
          [] (PanelScene& s) { s.window.click (*findButton (s.panel, "Simplified")); },
          [] (const qx::ConversionOptions& o) { return o.arrangedDifficulty == "simplified"; } },
        { "the arrangement card", optionsFor ("violinmorv"), ConfigStep::mode,
          [] (PanelScene& s) { s.window.click (s.cell (qx::arrangement)); },
          [] (const qx::ConversionOptions& o) { return o.mode == qx::arrangement && o.appName == "violinmorv"; } },
        { "the extraction cell", optionsFor ("bassmorv"), ConfigStep::none,
          [] (PanelScene& s) { s.window.click (s.cell (qx::extraction)); },
          [] (const qx::ConversionOptions& o) { return o.mode == qx::extraction; } },
        { "another instrument", optionsFor ("pianomorv"), ConfigStep::instrument,
          [] (PanelScene& s) { s.pickInstrument ("Flute"); },
          [] (const qx::ConversionOptions& o) { return o.appName == "flutemorv"; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelScene scene (c.start, c.step);

        c.click (scene);

        // Must stop the test on failure, as the next line reads the first entry.
        ASSERT_EQ (scene.reported.size(), 1u);
        // The copy was taken inside the callback, so this shows that the new value was already
        // stored when the panel reported. The line below shows that it stayed.
        EXPECT_TRUE (c.expected (scene.reported[0]));
        EXPECT_TRUE (c.expected (scene.panel.getOptions()));
    }
}

TEST (ConfigPanelComponent, ClicksThatChangeNothingReportNothing)
{
    PanelScene scene (optionsFor ("pianomorv"), ConfigStep::none);
    // Solo is the mode already set, and Piano below is the instrument already set, so both clicks
    // choose what is there.
    scene.window.click (scene.cell (qx::solo));
    scene.pickInstrument ("Piano");
    EXPECT_TRUE (scene.reported.empty());
}

TEST (ConfigPanelComponent, ApplyingStoredOptionsSetsBothButtonsOfEachPairAndReportsNothing)
{
    PanelScene scene (optionsFor ("guitarmorv", qx::arrangement, "simplified", "electric"), ConfigStep::none);

    EXPECT_TRUE (findButton (scene.panel, "Electric")->getToggleState());
    EXPECT_FALSE (findButton (scene.panel, "Acoustic")->getToggleState());
    EXPECT_TRUE (findButton (scene.panel, "Simplified")->getToggleState());
    EXPECT_FALSE (findButton (scene.panel, "Full")->getToggleState());

    // Values are matched exactly. "Electric" with a capital is not "electric" and falls back to
    // acoustic, and an unknown difficulty falls back to full. As both pairs stood the other way
    // before, all four buttons have to flip.
    scene.panel.setOptions (optionsFor ("guitarmorv", qx::arrangement, "something else", "Electric"));
    EXPECT_FALSE (findButton (scene.panel, "Electric")->getToggleState());
    EXPECT_TRUE (findButton (scene.panel, "Acoustic")->getToggleState());
    EXPECT_FALSE (findButton (scene.panel, "Simplified")->getToggleState());
    EXPECT_TRUE (findButton (scene.panel, "Full")->getToggleState());

    EXPECT_TRUE (scene.reported.empty());
}

TEST (ConfigPanelComponent, StoredOptionsAreHeldToWhatTheInstrumentAllows)
{
    struct Case
    {
        qx::ConversionOptions stored;
        const char* app;
        qx::Mode mode;
    };

    // The band takes solo alone, and drums take extraction but not arrangement; a mode that is not
    // allowed becomes solo. The last name differs from the piano's by its capital letter, which is
    // enough to make it unknown, yet the mode stored with it is still applied.
    const Case cases[] = {
        { optionsFor ("bandmorv", qx::extraction), "bandmorv", qx::solo },
        { optionsFor ("drummorv", qx::extraction), "drummorv", qx::extraction },
        { optionsFor ("drummorv", qx::arrangement), "drummorv", qx::solo },
        { optionsFor ("pianomorv", qx::arrangement), "pianomorv", qx::arrangement },
        { optionsFor ("Pianomorv", qx::extraction), "saxmorv", qx::extraction }, // unknown: the instrument stays
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.appName + " " + juce::String ((int) c.stored.mode));
        ConfigPanelComponent panel;
        // A known start that differs from all the stored cases, so an instrument that was ignored
        // shows up as this one.
        panel.setOptions (optionsFor ("saxmorv"));
        panel.setOptions (c.stored);
        EXPECT_EQ (panel.getOptions().appName, c.app);
        EXPECT_EQ (panel.getOptions().mode, c.mode);
    }
}

TEST (ConfigPanelComponent, PickingDrumsDropsArrangementAndPickingBandLeavesOnlyTheHint)
{
    PanelScene scene (optionsFor ("pianomorv", qx::arrangement), ConfigStep::none);
    ASSERT_TRUE (isVisibleInTree (*findButton (scene.panel, "Simplified")));

    scene.pickInstrument ("Drums");
    // One report, although the pick changes both the instrument and the mode.
    ASSERT_EQ (scene.reported.size(), 1u);
    EXPECT_EQ (scene.reported[0].appName, "drummorv");
    EXPECT_EQ (scene.reported[0].mode, qx::solo);
    EXPECT_FALSE (scene.cell (qx::arrangement).isVisible());
    EXPECT_TRUE (scene.cell (qx::extraction).isVisible());
    // The same lookup found the button before the pick, so null means that the difficulty row has
    // gone.
    EXPECT_EQ (findButton (scene.panel, "Simplified"), nullptr);

    scene.window.click (scene.cell (qx::extraction));
    scene.pickInstrument ("Full band (multi-instrument)");
    // Drums, the extraction click and the band make three. The band's own report already carries
    // the mode set back to solo.
    ASSERT_EQ (scene.reported.size(), 3u);
    EXPECT_EQ (scene.reported[2].mode, qx::solo);
    EXPECT_FALSE (isVisibleInTree (scene.panel.getModeSegment()));
    // Asks for the cell's own flag: it must be hidden itself, not just lie inside a hidden
    // section.
    EXPECT_FALSE (scene.cell (qx::extraction).isVisible());

    const auto texts = visibleTexts (scene.panel);
    EXPECT_FALSE (texts.contains ("TRANSCRIPTION MODE"));

    // The hint box sits under the picker, its green dot 18 px in: painted, not a label.
    const auto shot = scene.window.snapshot();
    // The first 20 is the panel's offset in the window. The sum puts the top of the box at y 104,
    // and its height of 44 ends it at 148.
    const auto box = juce::Rectangle<int> (20, 20 + 16 + 6 + 52 + 10, 520, 44);
    EXPECT_TRUE (pixelNear (shot, box.getX() + 21, box.getY() + 12, Palette::success, 12));
    // The same column 12 px below the box must not be green. For a check that expects no match,
    // the wide tolerance of 40 is the stricter choice.
    EXPECT_FALSE (pixelNear (shot, box.getX() + 21, box.getBottom() + 12, Palette::success, 40));
    // Cuts off the left 28 px and the dot with them, so the bright pixels counted come from the
    // hint's text.
    const auto hintInk = countPixels (shot.getClippedImage (box.withTrimmedLeft (28)), [] (juce::Colour c) { return c.getBrightness() > 0.5f; });
    EXPECT_GT (hintInk, 200);
}

TEST (ConfigPanelComponent, RowsFollowTheInstrumentTheStepAndTheMode)
{
    struct Case
    {
        const char* app;
        qx::Mode mode;
        ConfigStep step;
        bool guitarRow, difficultyRow, modeSection, instrumentSection;
    };

    // The guitar row needs a guitar and a step that shows the instrument; the difficulty row needs
    // arrangement and a step that shows the mode. With no step both sections show, except that the
    // band has no mode section.
    const Case cases[] = {
        { "guitarmorv", qx::arrangement, ConfigStep::none, true, true, true, true },
        { "guitarmorv", qx::arrangement, ConfigStep::instrument, true, false, false, true },
        { "guitarmorv", qx::arrangement, ConfigStep::mode, false, true, true, false },
        { "pianomorv", qx::solo, ConfigStep::mode, false, false, true, false },
        { "bandmorv", qx::solo, ConfigStep::none, false, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.app) + " step " + juce::String ((int) c.step));
        PanelScene scene (optionsFor (c.app, c.mode), c.step);
        // A null result stands for a row that is not shown, so presence is compared directly with
        // the expected flag.
        EXPECT_EQ (findButton (scene.panel, "Electric") != nullptr, c.guitarRow);
        EXPECT_EQ (findLabel (scene.panel, "Guitar type") != nullptr, c.guitarRow);
        EXPECT_EQ (findButton (scene.panel, "Simplified") != nullptr, c.difficultyRow);
        EXPECT_EQ (isVisibleInTree (scene.panel.getModeSegment()), c.modeSection);
        EXPECT_EQ (isVisibleInTree (scene.panel.getPicker()), c.instrumentSection);

        if (c.difficultyRow) // "Simplified" stands left of "Full"
        {
            EXPECT_LT (findButton (scene.panel, "Simplified")->getX(), findButton (scene.panel, "Full")->getX());
        }
    }
}

TEST (ConfigPanelComponent, PreferredHeightFitsWhatTheStepShows)
{
    struct Case
    {
        const char* app;
        qx::Mode mode;
        ConfigStep step;
        int height;
    };

    // An extra row adds 32 px: 122 becomes 154 with the guitar row, and 180 becomes 212 with one
    // row and 244 with two. In the mode step a guitar is no higher than a piano, at 324, because
    // the guitar row is not shown there.
    const Case cases[] = {
        { "pianomorv", qx::solo, ConfigStep::instrument, 122 },
        { "guitarmorv", qx::solo, ConfigStep::instrument, 154 },
        { "pianomorv", qx::solo, ConfigStep::mode, 292 },
        { "pianomorv", qx::arrangement, ConfigStep::mode, 324 },
        { "guitarmorv", qx::arrangement, ConfigStep::mode, 324 },
        { "pianomorv", qx::solo, ConfigStep::none, 180 },
        { "guitarmorv", qx::solo, ConfigStep::none, 212 },
        { "guitarmorv", qx::arrangement, ConfigStep::none, 244 },
        { "bandmorv", qx::solo, ConfigStep::none, 136 },
        { "bandmorv", qx::solo, ConfigStep::instrument, 122 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.app) + " step " + juce::String ((int) c.step) + " mode " + juce::String ((int) c.mode));
        ConfigPanelComponent panel;
        panel.setOptions (optionsFor (c.app, c.mode));
        panel.setStep (c.step);
        EXPECT_EQ (panel.getPreferredHeight(), c.height);

        // Laid out at that height, everything shown fits inside it.
        panel.setBounds (0, 0, 520, c.height);
        for (auto* child : panel.getChildren())
        {
            // Hidden children are passed over, as their bounds take no room in what the step
            // shows.
            if (child->isVisible())
            {
                EXPECT_LE (child->getBottom(), c.height) << child->getName() << " " << child->getBounds().toString();
            }
        }
    }
}

TEST (ConfigPanelComponent, TitlesFollowTheStep)
{
    PanelScene scene (optionsFor ("pianomorv"), ConfigStep::none);
    // A copy of the texts as they stand now, so it has to be read again after each step.
    // juce::StringArray::contains compares whole entries, case included, so the capital titles and
    // the question titles cannot be mistaken for each other.
    auto texts = visibleTexts (scene.panel);
    EXPECT_TRUE (texts.contains ("INSTRUMENT TO TRANSCRIBE"));
    EXPECT_TRUE (texts.contains ("TRANSCRIPTION MODE"));
    EXPECT_TRUE (texts.contains (juce::CharPointer_UTF8 ("\xe2\x80\x94 what does your audio file contain?")));

    scene.panel.setStep (ConfigStep::instrument);
    texts = visibleTexts (scene.panel);
    EXPECT_TRUE (texts.contains ("Which instrument should your MIDI play?"));
    EXPECT_FALSE (texts.contains ("What does your audio file contain?"));

    scene.panel.setStep (ConfigStep::mode);
    texts = visibleTexts (scene.panel);
    EXPECT_TRUE (texts.contains ("What does your audio file contain?"));
    EXPECT_TRUE (texts.contains (juce::CharPointer_UTF8 ("This tells us how to read the file \xe2\x80\x94 it changes nothing about the instrument you picked.")));
    EXPECT_FALSE (texts.contains ("Which instrument should your MIDI play?"));
    // The mode step also switches the cells to their detailed form.
    EXPECT_TRUE (scene.panel.getModeSegment().isDetailed());
}

TEST (ConfigPanelComponent, HidingThePanelClosesAnOpenList)
{
    PanelScene scene (optionsFor ("pianomorv"), ConfigStep::instrument);
    scene.window.click (scene.panel.getPicker());
    ASSERT_TRUE (scene.panel.getPicker().isOverlayOpen());

    // Hides the panel and not the picker, so the open list has to follow its parent's visibility.
    scene.panel.setVisible (false);
    EXPECT_FALSE (scene.panel.getPicker().isOverlayOpen());
}

TEST (ConfigPanelComponent, TheHighlightedInstrumentTitleStaysVioletThroughStepChanges)
{
    PanelScene scene (optionsFor ("pianomorv"), ConfigStep::instrument);
    // Looks the label up anew at each call. When the title is not shown it gives a transparent
    // colour that matches neither expected value, so the check fails without touching a null
    // pointer.
    const auto titleColour = [&scene]
    {
        auto* title = findLabel (scene.panel, "Which instrument should your MIDI play?");
        return title != nullptr ? title->findColour (juce::Label::textColourId) : juce::Colours::transparentBlack;
    };

    scene.panel.setHighlighted (true);
    EXPECT_EQ (titleColour(), Palette::violet);

    // Continue, then Back.
    scene.panel.setStep (ConfigStep::mode);
    scene.panel.setStep (ConfigStep::instrument);
    scene.window.pump();
    EXPECT_EQ (titleColour(), Palette::violet);

    scene.panel.setHighlighted (false);
    // The same round trip with the highlight off: the return must not bring the violet back.
    scene.panel.setStep (ConfigStep::mode);
    scene.panel.setStep (ConfigStep::instrument);
    EXPECT_EQ (titleColour(), Palette::textPrimary);
}

/*
 * Draws the views around playback in their various states on one captioned sheet: progress screen,
 * title row, raw or quantized toggle and transport bar. Each block keeps one component and changes
 * its fields between pictures, so a state set for one cell carries on into the next unless it is
 * set again. The transport block works on a real engine and needs its steps in order: prepare,
 * load a song, load a SoundFont, then play. What is asserted is the setup and the written file,
 * not the look of the cells.
 */
#include <gtest/gtest.h>

#include "TransportFixtures.h"

#include "core/PlaybackEngine.h"
#include "editor/results/MidiVariantToggleComponent.h"
#include "editor/results/ProgressScreenComponent.h"
#include "editor/results/ResultTitleRowComponent.h"
#include "editor/results/TransportBarComponent.h"
#include "service/TranscriptionSession.h"
#include "support/MessageLoop.h"
#include "support/MidiFiles.h"
#include "support/UiHarness.h"
#include "ui/Palette.h"

using State = qx::TranscriptionSession::State;

TEST (ResultsTransportSheet, ShowsEveryState)
{
    qx::test::ScreenSheet sheet ("results-transport", 1760);

    {
        qx::test::ManualUiClock clock;
        ProgressScreenComponent screen;
        screen.setSize (560, 360);

        struct Step
        {
            const char* caption;
            int state;
            bool youtube;
            double seconds;
        };

        const Step steps[] {
            { "progress: uploading, 4 s", State::uploading, false, 4.0 },
            { "progress: file job analysing, 9 s", State::processing, false, 9.0 },
            { "progress: file job transcribing, 40 s", State::processing, false, 40.0 },
            { "progress: YouTube job analysing, 20 s", State::processing, true, 20.0 },
            { "progress: transcribing for an hour (stops at 95 %)", State::processing, false, 3600.0 },
            { "progress: downloading, 1 s", State::downloading, false, 1.0 },
            { "progress: done", State::done, false, 0.0 },
            { "progress: idle (hidden by the editor)", State::idle, false, 0.0 },
        };

        // One screen serves all the steps, so the timer calls add up from cell to cell: 0, 7, 21,
        // 42 and so on, up to 196 in the last.
        for (size_t i = 0; i < std::size (steps); ++i)
        {
            screen.sessionState = steps[i].state;
            screen.youtubeJob = steps[i].youtube;
            // The start of the state is set back from the present, so the screen sees the time as
            // already elapsed; 40 s becomes 40,000 ms ago.
            screen.stateSinceMs = qx::uiNowMs() - steps[i].seconds * 1000.0;

            for (size_t t = 0; t < 7 * i; ++t) // a different spinner angle in each
                screen.timerCallback();

            sheet.add (steps[i].caption, qx::test::renderOnBackground (screen));
        }

        // The job kind is still the one of the last step, a file job.
        screen.sessionState = State::processing;
        screen.stateSinceMs = qx::uiNowMs() - 5000.0;
        screen.setSize (300, 120);
        sheet.add ("progress: low and narrow window", qx::test::renderOnBackground (screen));
    }

    {
        ResultTitleRowComponent row;
        row.setSize (460, 30);

        for (const auto* app : { "pianomorv", "bandmorv", "drummorv", "kazoomorv" })
        {
            row.text = resultHeadingFor (app);
            sheet.add (juce::String ("title row: ") + app, qx::test::renderOnBackground (row));
        }

        row.text = resultHeadingFor ("bandmorv");
        row.setSize (220, 30);
        sheet.add ("title row: too long (ellipsis)", qx::test::renderOnBackground (row));
        // Narrower than the 22 px circle, so there is no room for text.
        row.setSize (16, 30);
        sheet.add ("16 px", qx::test::renderOnBackground (row));
    }

    {
        MidiVariantToggleComponent toggle;
        toggle.setSize (190, 30);
        sheet.add ("toggle: raw", qx::test::renderOnBackground (toggle));
        toggle.quantized = true;
        sheet.add ("toggle: quantized", qx::test::renderOnBackground (toggle));
        toggle.quantized = false;
        toggle.busy = true;
        for (int i = 0; i < 6; ++i)
            toggle.timerCallback();
        sheet.add ("toggle: fetching quantized", qx::test::renderOnBackground (toggle));
        // The toggle is still busy from the cell before.
        toggle.setSize (90, 24);
        sheet.add ("toggle: small, busy", qx::test::renderOnBackground (toggle));
    }

    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qx-sheet", "", false);
        ASSERT_TRUE (folder.createDirectory());

        qx::PlaybackEngine engine;
        engine.prepare (48000.0, 512);

        // The bar works on the engine, so it is declared after it and destroyed before it.
        TransportBarComponent bar (engine);
        bar.setSize (560, 64);
        // The bar's timer runs only while it is on a window. Here it is not, so each change of the
        // engine needs a refresh by hand before the picture.
        bar.refresh();
        sheet.add ("transport: no song", qx::test::renderOnBackground (bar));

        const auto song = folder.getChildFile ("song.mid");
        // The second note ends at 150 + 37 = 187 s, which makes the total read 3:07. The long gap
        // leaves room for a paused position at 74 s, or 1:14.
        ASSERT_TRUE (qx::test::writeMidiFile (song, std::vector<qx::test::TestNote> { { 0.0, 1.0, 60 }, { 150.0, 37.0, 64 } }));
        ASSERT_TRUE (engine.loadMidi (song, 0, false));
        bar.setInfo (instrumentLabelFor ("pianomorv"), 523);
        bar.refresh();
        sheet.add ("transport: loaded, paused at the start", qx::test::renderOnBackground (bar));

        engine.seek (74.0);
        bar.refresh();
        sheet.add ("transport: paused at 1:14", qx::test::renderOnBackground (bar));

        const auto font = folder.getChildFile ("sine.sf2");
        ASSERT_TRUE (qx::test::writeSineFont (font));
        engine.startSoundFontLoad (font.getFullPathName());
        // The font loads in the background, so the message loop runs until the flag is set, for 10
        // s at most, before playback starts.
        ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return engine.soundFontLoaded.load(); }, 10000));

        {
            // The pointer states need real mouse moves, which need a window; the pictures are
            // still painted directly from the bar.
            qx::test::UiWindow window (560, 64);
            window.root().addAndMakeVisible (bar);
            bar.setBounds (0, 0, 560, 64);
            engine.play();
            bar.refresh();
            sheet.add ("transport: playing", qx::test::renderOnBackground (bar));

            // The progress area starts at x 18 and is 560 - 36 = 524 px wide, so 262 more is its
            // middle; y 10 is the middle of its 20 px height.
            window.move ({ 18 + 262, 10 });
            sheet.add ("transport: pointer over the progress bar", qx::test::renderOnBackground (bar));

            window.move ({ 30, 42 });
            sheet.add ("transport: pointer over Play", qx::test::renderOnBackground (bar));
            window.move ({ 84, 42 });
            sheet.add ("transport: pointer over Stop", qx::test::renderOnBackground (bar));
            // Moves the pointer off the progress area and both buttons, so no highlight is left
            // over for the cells that follow.
            window.move ({ 400, 50 });
            // The bar outlives this window, so it is taken off before the window goes.
            window.root().removeChildComponent (&bar);
        }

        engine.stop();
        bar.refresh();
        bar.setInfo (instrumentLabelFor ("bandmorv"), 12345);
        bar.setSize (380, 64);
        sheet.add ("transport: stopped, caption too long (ellipsis)", qx::test::renderOnBackground (bar));
        bar.setSize (100, 64);
        sheet.add ("transport: 100 px", qx::test::renderOnBackground (bar));

        folder.deleteRecursively();
    }

    const auto file = sheet.write();
    EXPECT_TRUE (file.existsAsFile());
}

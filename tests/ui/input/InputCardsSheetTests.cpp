/*
 * Draws the three input cards in their various faces and collects the pictures in one sheet for a
 * person to look at. The only checks are that the sheet was written and carries the right name, so
 * a wrong look does not fail the test. Each block sets up its own card and the objects behind it.
 * Within a block the steps build on each other: the capture card goes through one real recording
 * from idle to stopping, and the loaded card is reused from picture to picture.
 */
#include "ui/input/CaptureCardComponent.h"
#include "ui/input/DropZoneComponent.h"
#include "ui/input/LoadedCardComponent.h"

#include "service/ApiClient.h"
#include "support/FakeHub.h"
#include "support/MessageLoop.h"
#include "support/UiHarness.h"

#include <cmath>

#include <gtest/gtest.h>

using qx::test::UiWindow;

namespace
{
// Describes a loaded file without creating one; the card gets its details from these values. A
// length of 0 marks the file as not measured.
qx::PendingInput input (const juce::String& title, double seconds, double rate, int channels)
{
    qx::PendingInput i;
    i.file = juce::File ("/tmp/" + title + ".wav");
    i.title = title;
    i.probeOk = seconds > 0.0;
    i.durationSeconds = seconds;
    i.sampleRate = rate;
    i.numChannels = channels;
    return i;
}
} // namespace

TEST (InputCardsSheet, ShowsEveryState)
{
    qx::test::ScreenSheet sheet ("input");
    qx::test::FileChooserRecorder chooser;

    // Drop zone: tall enough for the icon, and the short form.
    {
        qx::test::FakeHub hub;
        qx::ApiClient client (hub.baseUrl());
        qx::TranscriptionSession session (&client);

        for (const auto height : { 300, 160 })
        {
            DropZoneComponent zone (session);
            UiWindow window (zone, 516, height);
            sheet.add ("Drop zone, " + juce::String (height) + " px", window.snapshot());
        }
    }

    // Capture card: every face of the engine's states, driven by a real engine.
    {
        qx::CaptureEngine engine;
        qx::CaptureEngine::capturesFolder().deleteRecursively();
        engine.prepare (48000.0, 512);

        {
            // The smaller cards live in their own scopes, so they are gone before the card below
            // starts to follow the same engine.
            CaptureCardComponent small (engine);
            UiWindow window (small, 516, 180);
            sheet.add ("Capture card, idle, 180 px (no icon)", window.snapshot());
        }

        {
            CaptureCardComponent standalone (engine);
            standalone.setUnavailableReason (juce::String::fromUTF8 (u8"Capture records a track of your DAW — open Orvanel in your DAW as a plug-in to use it."));
            UiWindow window (standalone, 516, 300);
            sheet.add ("Capture card, in the standalone program (cannot be armed)", window.snapshot());
        }

        CaptureCardComponent card (engine);
        card.onArm = [&engine] { engine.arm(); };
        UiWindow window (card, 516, 300);
        sheet.add ("Capture card, idle", window.snapshot());

        card.setStatusText (juce::String::fromUTF8 (u8"Nothing captured — play the track while armed"));
        sheet.add ("Capture card, idle with a message", window.snapshot());

        // The pointer stays on the button after this, ready for the click that arms the engine.
        window.move (window.centreOf (*qx::test::findButton (card, "Arm capture")));
        sheet.add ("Capture card, idle, button hovered", window.snapshot());

        window.click (*qx::test::findButton (card, "Arm capture"));
        sheet.add ("Capture card, armed (blink on)", window.snapshot());
        // Long enough for the blink to turn over from the picture just taken.
        qx::test::runMessageLoopFor (700);
        sheet.add ("Capture card, armed (blink off)", window.snapshot());

        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        // A single sample at 0.6 gives the otherwise silent block a peak, which together with the
        // playing flag starts the armed engine.
        block.setSample (0, 0, 0.6f);
        engine.process (block, true);

        // 75.5 s in, as far as the running time goes; fed in steps the writer keeps up with.
        const auto total = (juce::int64) (75.5 * 48000.0);
        // Starts at 512 because the block that began the capture counts too. The total is
        // 3,624,000 samples, reached after 7079 blocks, so the running time stands at 75 whole
        // seconds.
        juce::int64 fed = 512;
        while (fed < total)
        {
            // A batch of 400 blocks is about 4.3 s of sound, followed by a 20-ms pause.
            for (int i = 0; i < 400 && fed < total; ++i, fed += 512)
                engine.process (block, true);
            qx::test::runMessageLoopFor (20);
        }

        // A few seconds of a swelling and fading phrase for the meter.
        for (int tick = 0; tick < 80; ++tick)
        {
            // The product of the sines stays within -1 and 1, so the level stays within 0 and 1.
            // It can be stored directly because no block is processed meanwhile that would
            // overwrite it.
            engine.peakLevel.store (0.5f + 0.5f * std::sin ((float) tick * 0.21f) * std::sin ((float) tick * 0.05f));
            qx::test::runMessageLoopFor (34);
        }

        card.refresh();
        sheet.add ("Capture card, capturing", window.snapshot());

        engine.requestStop();
        // Refreshed at once, since the stopping state is short and might be over before the card's
        // own next tick.
        card.refresh();
        sheet.add ("Capture card, stopping (same face)", window.snapshot());
        // The engine gets time to finish its file before the captures folder is deleted.
        qx::test::runMessageLoopUntil ([&] { return engine.state.load() == qx::CaptureEngine::idle; }, 5000);
        engine.cancel();
        qx::CaptureEngine::capturesFolder().deleteRecursively();
    }

    // Loaded-file card.
    {
        LoadedCardComponent card;
        UiWindow window (card, 516, 240);

        card.setInput (input ("My Song", 205.3, 44100.0, 2));
        sheet.add ("Loaded card, a measured file", window.snapshot());

        window.move (window.centreOf (*qx::test::findChild<LoadedCardComponent::TitleButton> (card)));
        sheet.add ("Loaded card, title hovered", window.snapshot());

        window.move (window.centreOf (*qx::test::findChild<LoadedCardComponent::ClearButton> (card)));
        sheet.add ("Loaded card, remove hovered", window.snapshot());
        // An empty corner, so that no button is drawn hovered in the pictures that follow.
        window.move ({ 5, 230 });

        window.click (*qx::test::findChild<LoadedCardComponent::TitleButton> (card));
        window.type ("Live take");
        sheet.add ("Loaded card, renaming", window.snapshot());
        // Leaves the renaming without keeping the typed text, so the next input starts from the
        // plain title.
        window.key (juce::KeyPress::escapeKey);
        qx::test::runMessageLoopFor (50);
        window.move ({ 5, 230 });

        // The helper fills in a file path, which a link does not have, so it is emptied below.
        // Rate and channels are 0, leaving only the duration to show.
        auto link = input ("Never Gonna Give You Up (Official Video)", 214.0, 0.0, 0);
        link.source = qx::PendingInput::youtube;
        link.file = juce::File();
        link.youtubeUrl = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
        card.setInput (link);
        sheet.add ("Loaded card, a YouTube link (duration only)", window.snapshot());

        card.setInput (input ("clip from the rehearsal", 0.0, 0.0, 0));
        sheet.add ("Loaded card, not measured (no details)", window.snapshot());

        // 3725 s is 1 h 2 min 5 s, which also tries a duration past the hour.
        card.setInput (input ("A very long title of a recording that goes on and on past the width of the card", 3725.0, 96000.0, 6));
        sheet.add ("Loaded card, long title, six channels", window.snapshot());

        // The same card moves to a second, lower window, so the picture has to come from that one.
        UiWindow compactWindow (card, 516, 58);
        card.setCompact (true);
        card.setInput (input ("My Song", 205.3, 48000.0, 1));
        sheet.add ("Loaded card, compact", compactWindow.snapshot());
    }

    const auto file = sheet.write();
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "screens-input.png");
}

// What watching the preview costs: the processor time of the whole program while the editor
// shows a 10,000-note piano result and follows the playing preview (the piano roll's 16 ms and
// the transport bar's 17 ms timers, on a real window of the private X display), beside a bare
// JUCE window of the same size doing nothing, at 560×540 and 1600×1200 and at a desktop scale
// of 2. Once from the start of the song, where the playhead walks over a view that stands still
// (all of it at 1600 px, the first 2.3 s at 560 px), and once from its middle, where the view
// scrolls. The preview's blocks go through the processor in real time, as the standalone
// program's audio callback would send them (a small sine SoundFont, so that the figure is the
// window's). With --pointer-away, the pointer is moved off the window before each case, as when
// the user works in the host meanwhile.

#include "editor/EditorFixture.h"
#include "support/MessageLoop.h"
#include "support/MidiFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
double processSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

/** A two-handed piano result of 10,000 notes, about twenty a second. */
bool writePianoResult (const juce::File& file)
{
    std::vector<qx::test::TestNote> notes;

    for (int i = 0; notes.size() < 10000; ++i)
    {
        const auto beat = i * 0.25;
        const auto root = 48 + (i / 16) % 6 * 2;

        if (i % 4 == 0)
            for (const auto k : { 0, 4, 7 })
                notes.push_back ({ beat, 0.9, root + k, 60 + (i * 5) % 40 });

        for (int r = 0; r < 4; ++r)
            notes.push_back ({ beat + r * 0.0625, 0.12, root + 12 + (i * 3 + r * 5) % 19, 50 + (i * 11 + r * 17) % 77 });
    }

    return qx::test::writeMidiFile (file, notes);
}

/** The share of one core the program used while the message loop ran for the given time;
    between messages, the preview's blocks that real time asks for. */
constexpr double warmUpSeconds = 1.0;

template <typename Blocks>
double coreShareWhile (double seconds, Blocks blocks)
{
    const auto cpu = processSeconds();
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0.0;
    long sent = 0;

    while (elapsed < seconds)
    {
        // As the program's own message loop: asleep until the next message (a timer's tick).
        juce::dispatchNextMessageOnSystemQueue (false);
        elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        const auto due = (long) (elapsed * 48000.0 / 512.0);
        blocks ((int) (due - sent));
        sent = due;
    }

    return 100.0 * (processSeconds() - cpu) / elapsed;
}

bool pointerAway = false;

/** Moves the pointer to a corner of the screen the window leaves free, then a little further
    once the window has seen it leave: the framework watches a pointer that moves outside its
    windows more closely than one that stands. */
void movePointerAwayFrom (const juce::Component& window)
{
    if (! pointerAway)
        return;

    auto& desktop = juce::Desktop::getInstance();
    const auto screen = desktop.getDisplays().getTotalBounds (true).reduced (16);
    const auto area = window.getScreenBounds();

    for (const auto corner : { screen.getBottomRight(), screen.getTopLeft(), screen.getTopRight(), screen.getBottomLeft() })
    {
        if (area.contains (corner))
            continue;

        desktop.setMousePosition (corner);
        qx::test::runMessageLoopFor (200);
        desktop.setMousePosition (corner + juce::Point<int> (corner.x > screen.getCentreX() ? 8 : -8, 0));
        return;
    }
}

struct Watching : qx::test::EditorFixture
{
    void TestBody() override {}

    /** The share while the preview plays from a place in the song with the editor at this size. */
    double measure (int width, int height, double seconds, double from)
    {
        editor->setSize (width, height);
        window->pump();
        movePointerAwayFrom (*editor);
        processor->playback.seek (from);
        processor->playback.play();

        // The first paint after a resize (the whole window, its background made again) is not
        // what watching costs: let it pass before counting.
        coreShareWhile (warmUpSeconds, [this] (int n) { renderBlocks (n); });
        const auto share = coreShareWhile (seconds, [this] (int n) { renderBlocks (n); });
        processor->playback.stop();
        return share;
    }
};

double bareWindow (int width, int height, double seconds)
{
    qx::test::UiWindow window (width, height);
    window.pump();
    movePointerAwayFrom (window.root());
    coreShareWhile (warmUpSeconds, [] (int) {});
    return coreShareWhile (seconds, [] (int) {});
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    std::vector<juce::String> args (argv + 1, argv + argc);
    const auto away = std::find (args.begin(), args.end(), "--pointer-away");
    pointerAway = away != args.end();
    if (pointerAway)
        args.erase (away);

    const auto seconds = args.size() > 0 ? args[0].getDoubleValue() : 5.0;
    const juce::ScopedJuceInitialiser_GUI juce;

    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    std::printf ("Share of one core used by the whole program over %.0f s (processor time ÷ wall time)%s\n\n", seconds,
                 pointerAway ? ", the pointer away from the window" : "");
    std::printf ("| Window | Desktop scale | Bare JUCE window, idle | Editor following the preview from its start | ÷ bare | Editor following it mid-song, the view scrolling | ÷ bare |\n|---|---|---|---|---|---|---|\n");

    // Optional: only one width, one scale, and "start" or "mid" (for a profiler).
    const auto onlyWidth = args.size() > 1 ? args[1].getIntValue() : 0;
    const auto onlyScale = args.size() > 2 ? args[2].getFloatValue() : 0.0f;
    const auto onlyCase = args.size() > 3 ? args[3] : juce::String();

    const std::pair<int, int> sizes[] { { 560, 540 }, { 1600, 1200 } };

    for (const auto scale : { 1.0f, 2.0f })
    {
        if (onlyScale > 0.0f && scale != onlyScale)
            continue;

        juce::Desktop::getInstance().setGlobalScaleFactor (scale);

        // The bare windows first, with no editor in the process.
        std::map<int, double> bare;
        for (const auto& [w, h] : sizes)
            if ((onlyWidth == 0 || w == onlyWidth) && onlyCase.isEmpty())
                bare[w] = bareWindow (w, h, seconds);

        Watching watching;
        watching.SetUp();
        watching.storeSignIn();
        watching.openEditor();

        const auto result = watching.workFolder.getChildFile ("piano.mid");
        writePianoResult (result);
        watching.processor->session.resultMidiPath = result.getFullPathName();
        watching.processor->session.options.appName = "pianomorv";
        watching.enterState (qx::TranscriptionSession::State::done);

        for (const auto& [w, h] : sizes)
        {
            if (onlyWidth > 0 && w != onlyWidth)
                continue;

            const auto idle = onlyCase.isEmpty() ? bare.at (w) : 1.0;
            const auto editor = onlyCase != "mid" ? watching.measure (w, h, seconds, 0.0) : 0.0;
            const auto scrolling = onlyCase != "start" ? watching.measure (w, h, seconds, 200.0) : 0.0;
            std::printf ("| %d×%d | %.0f | %.1f %% | %.1f %% | %.1f | %.1f %% | %.1f |\n", w, h, (double) scale, idle, editor, editor / idle,
                         scrolling, scrolling / idle);
        }

        watching.TearDown();
    }

    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    return ::testing::UnitTest::GetInstance()->failed_test_count() > 0 ? 1 : 0;
}

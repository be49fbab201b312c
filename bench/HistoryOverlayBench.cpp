#include <benchmark/benchmark.h>

#include "editor/history/MyTranscriptionsOverlay.h"

namespace
{
constexpr int jobCount = 50000;

/** 50,000 past jobs, newest first, with titles as people write them. */
const std::vector<qx::ConversionHistoryItem>& largeHistory()
{
    static const auto items = []
    {
        static const char* const words[] = { "Evening", "song", "Blues", "in", "E", "rehearsal", "take", "Moonlight", "groove", "solo", "Intro", "bridge" };
        static const char* const apps[] = { "pianomorv", "guitarmorv", "bassmorv", "bandmorv", "drummorv" };
        const auto newest = juce::Time (2026, 11, 20, 12, 0).toMilliseconds();

        std::vector<qx::ConversionHistoryItem> list;
        list.reserve (jobCount);

        for (int i = 0; i < jobCount; ++i)
        {
            qx::ConversionHistoryItem item;
            item.id = "66f1c0de" + juce::String::toHexString (i).paddedLeft ('0', 16);
            item.title = juce::String (words[i % 12]) + " " + words[(i / 12) % 12] + " " + juce::String (i);
            item.appName = apps[i % 5];
            item.hasKeyObject = i % 17 != 0;
            item.historyMode = i % 3;
            item.createdAt = newest - (juce::int64) i * 3600000;
            list.push_back (item);
        }

        return list;
    }();

    return items;
}

/** The overlay at the editor's size, drawn into an image as the window would draw it. */
struct Scene
{
    Scene()
    {
        overlay.setSize (900, 640);
        overlay.setVisible (true);
    }

    void paint()
    {
        juce::Graphics g (canvas);
        overlay.paintEntireComponent (g, true);
    }

    MyTranscriptionsOverlay overlay;
    juce::Image canvas { juce::Image::ARGB, 900, 640, true, juce::SoftwareImageType() };
};
} // namespace

// "My transcriptions" opens: loading, then the list arrives and is drawn.
static void openHistoryOf50000Jobs (benchmark::State& state)
{
    Scene scene;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto items = largeHistory();
        state.ResumeTiming();

        scene.overlay.setLoading();
        scene.overlay.setItems (std::move (items));
        scene.paint();
    }

    state.counters["rows"] = (double) scene.overlay.panel.rows.size();
}

// One keystroke in the search field: a letter that narrows the list, or a Backspace that brings
// every job back, then the frame that shows it.
static void searchKeystrokeIn50000Jobs (benchmark::State& state)
{
    static const char* const texts[] = { "s", "so", "sol", "solo", "solo 4", "solo 42", "solo 4", "solo", "sol", "so", "s", "" };

    Scene scene;
    scene.overlay.setItems (largeHistory());
    auto& field = scene.overlay.panel.searchField;
    size_t next = 0;

    for (auto _ : state)
    {
        field.setText (texts[next], false);
        next = (next + 1) % std::size (texts);

        // What the field calls once the key has changed its text.
        field.onTextChange();
        scene.paint();
    }

    state.counters["rows"] = (double) scene.overlay.panel.rows.size();
}

BENCHMARK (openHistoryOf50000Jobs)->UseRealTime()->Unit (benchmark::kMillisecond);
BENCHMARK (searchKeystrokeIn50000Jobs)->UseRealTime()->Unit (benchmark::kMillisecond);

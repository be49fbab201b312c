/*
 * Runs each input as a MIDI file through one PlaybackEngine that lives as long as the process. The
 * first call builds the engine and loads a small generated SoundFont; later inputs reuse both. An
 * input is written to disk and loaded under three program and drum settings, and each accepted
 * load has its event times checked before blocks are rendered from the middle and from past the
 * end.
 */
#include "FuzzInput.h"

#include "core/PlaybackEngine.h"
#include "support/SoundFontWriter.h"

#include <cmath>
#include <unistd.h>

// The playback engine's MIDI loader, then a little playback of what it accepted: every song it
// loads has finite times, and seeking and rendering it stay inside the engine's buffers.
namespace
{
struct Setup
{
    // The process id keeps fuzzers running side by side out of each other's files.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qx-midi-fuzz-" + juce::String (getpid()));
    qx::PlaybackEngine engine;

    Setup()
    {
        folder.createDirectory();

        using W = qx::test::SoundFontWriter;
        W writer;
        const auto sample = writer.addSample ("sine", W::sine (480, 48), 48000, 60, 0, 0, 480);

        // The pairs hold the bank first, while addSimplePreset takes the number first: { 0, 5 } is
        // preset 5 of bank 0. Bank 128 is the SoundFont convention for percussion.
        for (const auto& [bank, number] : { std::pair { 0, 0 }, { 0, 5 }, { 128, 0 } })
            writer.addSimplePreset ("p", number, bank, sample, { W::gen (W::sampleModes, 1) });

        const auto font = folder.getChildFile ("font.sf2");
        const auto bytes = writer.build();
        font.replaceWithData (bytes.getData(), bytes.getSize());

        engine.prepare (48000.0, 256);
        engine.startSoundFontLoad (font.getFullPathName());

        // Waits so that even the first input is played with the font loaded.
        while (! engine.soundFontLoaded.load())
            juce::Thread::sleep (1);
    }

    ~Setup() { folder.deleteRecursively(); }
};

Setup& setup()
{
    static Setup instance;
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& s = setup();
    static int run = 0;

    // Another name each time, so that the engine never takes the file for the song it holds.
    const auto file = s.folder.getChildFile ((++run % 2) != 0 ? "a.mid" : "b.mid");
    file.replaceWithData (data, size);

    juce::AudioBuffer<float> buffer (2, 256);

    for (const auto& [program, drums] : { std::pair { -1, false }, { 0, true }, { 5, false } })
    {
        if (! s.engine.loadMidi (file, program, drums))
            continue;

        const auto* song = s.engine.getCurrentSong();
        qx::fuzz::require (song != nullptr && std::isfinite (song->durationSeconds));

        for (const auto& e : song->events)
        {
            qx::fuzz::require (std::isfinite (e.timeSeconds) && e.timeSeconds >= 0.0);
            // Program changes (0xC0) may lie after the song's end, so only other events are held
            // to its duration.
            qx::fuzz::require (e.status == 0xC0 || e.timeSeconds <= song->durationSeconds);
        }

        s.engine.seek (song->durationSeconds * 0.5);
        s.engine.play();

        for (int b = 0; b < 4; ++b)
        {
            buffer.clear();
            s.engine.process (buffer);
        }

        s.engine.seek (song->durationSeconds + 1.0);

        for (int b = 0; b < 2; ++b)
        {
            buffer.clear();
            s.engine.process (buffer);
        }

        s.engine.stop();
    }

    return 0;
}

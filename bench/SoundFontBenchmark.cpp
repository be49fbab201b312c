// Renders the same generated MIDI through the same SoundFont with our synthesiser and with
// FluidSynth (reverb and chorus off, 64 voices each), offline, and reports the real-time factor
// of each; then the time and memory to load the SoundFont in each, every load in a fresh process.

#include "core/soundfont/SoundFontFileStream.h"
#include "core/soundfont/SoundFontSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int sampleRate = 44100;
constexpr int blockSize = 512;

struct Event
{
    int frame;
    int kind; // 0 note-off, 1 note-on, 2 program change
    int channel, data1, data2;
};

struct Piece
{
    const char* name;
    std::vector<Event> events;
    int frames;
};

int frameAt (double seconds) { return (int) (seconds * sampleRate); }

void addNote (std::vector<Event>& events, double start, double length, int channel, int key, int velocity)
{
    events.push_back ({ frameAt (start), 1, channel, key, velocity });
    events.push_back ({ frameAt (start + length), 0, channel, key, 0 });
}

Piece finish (const char* name, std::vector<Event> events, double seconds)
{
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.frame < b.frame; });
    return { name, std::move (events), frameAt (seconds) };
}

/** A dense piano piece: sixteenth-note runs in both hands over sustained chords, at 140 bpm. */
Piece densePiano (double seconds)
{
    juce::Random random (1234);
    std::vector<Event> events;
    const auto sixteenth = 60.0 / 140.0 / 4.0;
    const int chords[][4] = { { 48, 52, 55, 60 }, { 45, 48, 52, 57 }, { 41, 45, 48, 53 }, { 43, 47, 50, 55 } };

    for (int step = 0; step * sixteenth < seconds - 2.0; ++step)
    {
        const auto t = step * sixteenth;
        const auto& chord = chords[(step / 16) % 4];

        if (step % 4 == 0)
            for (const auto key : chord)
                addNote (events, t, sixteenth * 4.5, 0, key - 12, 70 + random.nextInt (20));

        addNote (events, t, sixteenth * 2.0, 0, chord[step % 4] + 12 + 12 * random.nextInt (2), 80 + random.nextInt (40));
        addNote (events, t, sixteenth * 1.5, 0, chord[(step + 2) % 4] + 24, 60 + random.nextInt (40));
    }

    return finish ("dense piano", std::move (events), seconds);
}

/** A band: drums, bass, rhythm guitar, strings, piano and brass on their own channels. */
Piece band (double seconds)
{
    juce::Random random (5678);
    std::vector<Event> events;
    const auto beat = 60.0 / 120.0;
    const int roots[] = { 40, 45, 43, 38 };

    const std::pair<int, int> programs[] = { { 0, 0 }, { 1, 33 }, { 2, 29 }, { 3, 48 }, { 4, 61 } };
    for (const auto& [channel, program] : programs)
        events.push_back ({ 0, 2, channel, program, 0 });

    for (int b = 0; b * beat < seconds - 2.0; ++b)
    {
        const auto t = b * beat;
        const auto root = roots[(b / 4) % 4];

        addNote (events, t, 0.1, 9, b % 2 == 0 ? 36 : 38, 110);
        addNote (events, t, 0.1, 9, 42, 80);
        addNote (events, t + beat / 2, 0.1, 9, 42, 70);
        addNote (events, t, beat * 0.9, 1, root, 100);
        addNote (events, t + beat / 2, beat * 0.4, 1, root + 12, 90);

        for (int s = 0; s < 2; ++s)
            for (const auto interval : { 0, 7, 12, 16 })
                addNote (events, t + s * beat / 2 + interval * 0.002, beat * 0.45, 2, root + 12 + interval, 70 + random.nextInt (30));

        if (b % 4 == 0)
            for (const auto interval : { 12, 19, 24, 28 })
                addNote (events, t, beat * 4.0, 3, root + 12 + interval, 60);

        addNote (events, t + beat / 4, beat / 2, 0, root + 36 + random.nextInt (12), 80);

        if (b % 8 == 6)
            for (const auto interval : { 24, 28, 31 })
                addNote (events, t, beat * 1.5, 4, root + interval, 100);
    }

    return finish ("band arrangement", std::move (events), seconds);
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** Processor time of the whole process, so that work handed to other threads counts too. */
double processSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

/** Plays the piece block by block, the events of each block sent at its start. */
struct RenderFigures
{
    double seconds;
    double meanVoices;
};

template <typename Send, typename Render, typename Voices>
RenderFigures renderPiece (const Piece& piece, Send send, Render render, Voices voices)
{
    double voiceSum = 0;
    int blocks = 0;
    const auto start = processSeconds();
    size_t next = 0;

    for (int frame = 0; frame < piece.frames; frame += blockSize)
    {
        const auto end = frame + blockSize;

        while (next < piece.events.size() && piece.events[next].frame < end)
            send (piece.events[next++]);

        render();
        voiceSum += voices();
        ++blocks;
    }

    return { processSeconds() - start, voiceSum / blocks };
}

const char* fontPath = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

std::unique_ptr<qx::SoundFontSynth> loadOurs()
{
    qx::SoundFontFileStream file ((juce::File (fontPath)));
    return qx::SoundFontSynth::load (file.getStream());
}

struct Fluid
{
    fluid_settings_t* settings;
    fluid_synth_t* synth;

    Fluid()
    {
        settings = new_fluid_settings();
        fluid_settings_setnum (settings, "synth.sample-rate", sampleRate);
        fluid_settings_setint (settings, "synth.reverb.active", 0);
        fluid_settings_setint (settings, "synth.chorus.active", 0);
        fluid_settings_setint (settings, "synth.polyphony", 64);
        fluid_settings_setint (settings, "synth.cpu-cores", 1);
        synth = new_fluid_synth (settings);
    }

    ~Fluid()
    {
        delete_fluid_synth (synth);
        delete_fluid_settings (settings);
    }
};

RenderFigures renderOurs (qx::SoundFontSynth& synth, const Piece& piece)
{
    synth.setMaxVoices (64);
    synth.setOutput (qx::SoundFontSynth::stereoPlanar, (float) sampleRate, 0.0f);
    synth.channelSetDrumKit (9);

    for (int c = 0; c < 16; ++c)
    {
        synth.channelSoundsOff (c);

        if (c != 9)
            synth.channelSetProgram (c, 0, false);
    }

    std::vector<float> buffer (2 * blockSize);

    return renderPiece (
        piece,
        [&synth] (const Event& e)
        {
            if (e.kind == 1)
                synth.channelNoteOn (e.channel, e.data1, (float) e.data2 / 127.0f);
            else if (e.kind == 0)
                synth.channelNoteOff (e.channel, e.data1);
            else
                synth.channelSetProgram (e.channel, e.data1, e.channel == 9);
        },
        [&synth, &buffer] { synth.renderFloat (buffer.data(), blockSize); },
        [&synth] { return synth.activeVoiceCount(); });
}

RenderFigures renderFluid (fluid_synth_t* synth, const Piece& piece)
{
    fluid_synth_system_reset (synth);
    std::vector<float> left (blockSize), right (blockSize);

    return renderPiece (
        piece,
        [synth] (const Event& e)
        {
            if (e.kind == 1)
                fluid_synth_noteon (synth, e.channel, e.data1, e.data2);
            else if (e.kind == 0)
                fluid_synth_noteoff (synth, e.channel, e.data1);
            else
                fluid_synth_program_change (synth, e.channel, e.data1);
        },
        [synth, &left, &right] { fluid_synth_write_float (synth, blockSize, left.data(), 0, 1, right.data(), 0, 1); },
        [synth] { return fluid_synth_get_active_voice_count (synth); });
}

long statusKilobytes (const char* field)
{
    if (auto* f = std::fopen ("/proc/self/status", "r"))
    {
        char line[256];
        long value = -1;

        while (std::fgets (line, sizeof (line), f) != nullptr)
            if (std::strncmp (line, field, std::strlen (field)) == 0)
                value = std::atol (line + std::strlen (field) + 1);

        std::fclose (f);
        return value;
    }

    return -1;
}

struct LoadFigures
{
    double seconds = 0;
    double residentMiB = 0;
    double peakMiB = 0;
};

/** Loads the font in a child process, so that each load starts from a fresh heap. */
LoadFigures measureLoad (const std::function<std::shared_ptr<void>()>& load)
{
    int channel[2];

    if (pipe (channel) != 0)
        return {};

    const auto child = fork();

    if (child == 0)
    {
        LoadFigures figures;
        const auto before = statusKilobytes ("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        const auto loaded = load();
        figures.seconds = loaded != nullptr ? secondsSince (start) : -1.0;
        figures.residentMiB = (double) (statusKilobytes ("VmRSS:") - before) / 1024.0;
        figures.peakMiB = (double) (statusKilobytes ("VmHWM:") - before) / 1024.0;
        (void) ! write (channel[1], &figures, sizeof (figures));
        _exit (0);
    }

    LoadFigures figures;
    (void) ! read (channel[0], &figures, sizeof (figures));
    waitpid (child, nullptr, 0);
    close (channel[0]);
    close (channel[1]);
    return figures;
}

LoadFigures medianLoad (const std::function<std::shared_ptr<void>()>& load)
{
    std::vector<LoadFigures> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back (measureLoad (load));
    std::sort (runs.begin(), runs.end(), [] (auto& a, auto& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}
} // namespace

int main()
{
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function (level, nullptr, nullptr);

    // Warm the page cache so that neither load pays for the disk.
    juce::MemoryBlock warm;
    juce::File (fontPath).loadFileAsData (warm);
    warm.reset();

    // The loads run first, while this process has no other threads to fork with.
    const auto loadOursFigures = medianLoad ([] { return std::shared_ptr<void> (loadOurs()); });
    const auto loadFluidFigures = medianLoad ([]
                                              {
                                                  auto f = std::make_shared<Fluid>();
                                                  return fluid_synth_sfload (f->synth, fontPath, 1) >= 0 ? std::shared_ptr<void> (f) : nullptr;
                                              });

    auto ours = loadOurs();
    Fluid fluid;

    if (ours == nullptr || fluid_synth_sfload (fluid.synth, fontPath, 1) < 0)
    {
        std::fprintf (stderr, "cannot load %s\n", fontPath);
        return 1;
    }

    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    std::printf ("SoundFont: %s, %d Hz, blocks of %d frames, 64 voices, FluidSynth reverb and chorus off; processor time of the whole process\n\n", fontPath, sampleRate, blockSize);
    std::printf ("| Piece | Audio | Ours: real-time factor (mean voices) | FluidSynth %s: real-time factor (mean voices) | Ours ÷ FluidSynth |\n", fluid_version_str());
    std::printf ("|---|---|---|---|---|\n");

    for (const auto& piece : { densePiano (120.0), band (120.0) })
    {
        double bestOurs = 1e9, bestFluid = 1e9, voicesOurs = 0, voicesFluid = 0;

        for (int run = 0; run < 3; ++run)
        {
            const auto o = renderOurs (*ours, piece);
            const auto f = renderFluid (fluid.synth, piece);
            bestOurs = std::min (bestOurs, o.seconds);
            bestFluid = std::min (bestFluid, f.seconds);
            voicesOurs = o.meanVoices;
            voicesFluid = f.meanVoices;
        }

        const auto audio = (double) piece.frames / sampleRate;
        const auto notes = std::count_if (piece.events.begin(), piece.events.end(), [] (const Event& e) { return e.kind == 1; });
        std::printf ("| %s (%ld notes) | %.0f s | %.0f× (%.1f voices) | %.0f× (%.1f voices) | %.2f |\n", piece.name, (long) notes, audio, audio / bestOurs, voicesOurs, audio / bestFluid, voicesFluid, bestFluid / bestOurs);
    }

    std::printf ("\n| Loading FluidR3_GM.sf2 (median of 5, fresh process each) | Time | Resident after load | Peak during load |\n|---|---|---|---|\n");
    std::printf ("| Ours | %.0f ms | %.0f MiB | %.0f MiB |\n", loadOursFigures.seconds * 1000.0, loadOursFigures.residentMiB, loadOursFigures.peakMiB);
    std::printf ("| FluidSynth | %.0f ms | %.0f MiB | %.0f MiB |\n", loadFluidFigures.seconds * 1000.0, loadFluidFigures.residentMiB, loadFluidFigures.peakMiB);
    return 0;
}

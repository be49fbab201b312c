// Renders the same generated MIDI through the same SoundFont with our synthesiser and with
// FluidSynth (reverb and chorus off, 64 voices each, both interpolating linearly, both at the
// level a listener hears), offline, and reports the real-time factor and the output level of
// each; then the time to load the SoundFont and the memory it holds, each figure taken in a
// freshly started copy of this program: one load, and 1, 4 and 8 plug-in processors beside 1, 4
// and 8 FluidSynth synthesisers.

#include "core/PlaybackEngine.h"
#include "core/PreviewLimiter.h"
#include "core/QuorvexProcessor.h"
#include "core/soundfont/SoundFontFileStream.h"
#include "core/soundfont/SoundFontSynth.h"
#include "core/soundfont/SoundFontUnits.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ctime>
#include <cstring>
#include <unistd.h>

namespace
{
constexpr int sampleRate = 44100;
constexpr int blockSize = 512;

// One message to a synthesiser, timed in sample frames from the start of the piece. Channels count
// from 0, so the drums are on 9. For notes data1 is the key and data2 the velocity; for a program
// change data1 is the program.
struct Event
{
    int frame;
    int kind; // 0 note-off, 1 note-on, 2 program change
    int channel, data1, data2;
};

// A finished piece: its events are in order of frame, which renderPiece relies on, and frames is
// the length to render, including the quiet end.
struct Piece
{
    const char* name;
    std::vector<Event> events;
    int frames;
};

int frameAt (double seconds) { return (int) (seconds * sampleRate); }

// Adds the note-on and its note-off together, so the list is out of time order until finish sorts
// it.
void addNote (std::vector<Event>& events, double start, double length, int channel, int key, int velocity)
{
    events.push_back ({ frameAt (start), 1, channel, key, velocity });
    events.push_back ({ frameAt (start + length), 0, channel, key, 0 });
}

Piece finish (const char* name, std::vector<Event> events, double seconds)
{
    // The sort has to be stable: events on the same frame keep the order in which they were added,
    // so the band's program changes at frame 0 stay ahead of its first notes.
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.frame < b.frame; });
    return { name, std::move (events), frameAt (seconds) };
}

/** A dense piano piece: sixteenth-note runs in both hands over sustained chords, at 140 bpm. */
Piece densePiano (double seconds)
{
    // A fixed seed gives the same notes on each run, so that figures from different runs and
    // processes can be compared.
    juce::Random random (1234);
    std::vector<Event> events;
    const auto sixteenth = 60.0 / 140.0 / 4.0;
    const int chords[][4] = { { 48, 52, 55, 60 }, { 45, 48, 52, 57 }, { 41, 45, 48, 53 }, { 43, 47, 50, 55 } };

    // No note starts in the last two seconds, which leaves room for the note-offs and for the
    // sound to die away. At 140 bpm a step lasts 0.107 s.
    for (int step = 0; step * sixteenth < seconds - 2.0; ++step)
    {
        const auto t = step * sixteenth;
        // A chord is kept for 16 steps, about 1.71 s, and the four chords come round again after
        // 64.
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

    // Channel and General MIDI program, both counted from 0: piano, bass, guitar, strings and
    // brass. Channel 9 is left out because it plays the drum kit.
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

        // Two strums a beat. The interval also sets the delay, at 2 ms a semitone, so the strings
        // sound from low to high: 0, 14, 24 and 32 ms after the stroke.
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
    // Processor time, not wall time, spent on sending the events, rendering and counting voices.
    double seconds;
    // The voice count read after each block, averaged over the blocks.
    double meanVoices;
};

// Needs events sorted by frame and a piece longer than zero frames, since the voice sum is divided
// by the block count. An event is sent before the block that contains it: one at frame 1000 goes
// out before frames 512 to 1023 are rendered, up to 511 frames early, and equally so for both
// synthesisers. The last block is rendered whole, so 120 s, or 5,292,000 frames, takes 10,336
// blocks and ends 32 frames late.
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
    // The extra parentheses keep this from being read as the declaration of a function. The stream
    // object ends with this function; callers take a null result as a failed load.
    qx::SoundFontFileStream file ((juce::File (fontPath)));
    return qx::SoundFontSynth::load (file.getStream());
}

/** The level at which the preview plays, the engine's gain in the synthesiser's terms. */
float previewGainDB() { return qx::gainToDecibels (qx::PlaybackEngine::outputGain); }

// Owns a FluidSynth synthesiser and its settings. The destructor deletes both handles, so an
// instance is kept in place or behind a smart pointer and not copied.
struct Fluid
{
    fluid_settings_t* settings;
    fluid_synth_t* synth;

    /** FluidSynth at its default gain (0.2); linear interpolation unless told otherwise. */
    explicit Fluid (bool linear = true)
    {
        // The settings are filled in before the synthesiser is created from them, as it takes its
        // sample rate at that point.
        settings = new_fluid_settings();
        fluid_settings_setnum (settings, "synth.sample-rate", sampleRate);
        fluid_settings_setint (settings, "synth.reverb.active", 0);
        fluid_settings_setint (settings, "synth.chorus.active", 0);
        fluid_settings_setint (settings, "synth.polyphony", 64);
        fluid_settings_setint (settings, "synth.cpu-cores", 1);
        synth = new_fluid_synth (settings);

        if (linear)
            fluid_synth_set_interp_method (synth, -1, FLUID_INTERP_LINEAR);
    }

    ~Fluid()
    {
        // The synthesiser goes first, because it refers to the settings for as long as it lives.
        delete_fluid_synth (synth);
        delete_fluid_settings (settings);
    }

    // FluidSynth returns the font's id, or a negative value on failure. The last argument makes
    // the channels pick their presets again from the new font.
    bool load() { return fluid_synth_sfload (synth, fontPath, 1) >= 0; }
};

/** What reaches the listener, measured block by block. */
struct Levels
{
    double sumSquares = 0;
    long frames = 0, framesOver = 0;
    float peak = 0;

    void add (const float* left, const float* right, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // Both channels go into one sum, which is why rmsDB divides by twice the number of
            // frames.
            sumSquares += (double) left[i] * left[i] + (double) right[i] * right[i];
            const auto p = std::max (std::abs (left[i]), std::abs (right[i]));
            peak = std::max (peak, p);
            // A frame counts once, whether one channel or both exceed full scale.
            framesOver += p > 1.0f ? 1 : 0;
        }

        frames += n;
    }

    // The lower bound of one frame avoids a division by zero, and the tiny addend keeps the
    // logarithm finite: silence gives -300 dB. A steady 0.5 on both channels gives a mean square
    // of 0.25, or about -6.0 dB.
    double rmsDB() const { return 10.0 * std::log10 (sumSquares / (2.0 * (double) std::max (frames, 1L)) + 1e-30); }
    double overPercent() const { return 100.0 * (double) framesOver / (double) std::max (frames, 1L); }
};

void sendOurs (qx::SoundFontSynth& synth, const Event& e)
{
    // Our synthesiser takes velocity as a fraction, so 127 becomes 1.0, while FluidSynth takes the
    // MIDI number as it is.
    if (e.kind == 1)
        synth.channelNoteOn (e.channel, e.data1, (float) e.data2 / 127.0f);
    else if (e.kind == 0)
        synth.channelNoteOff (e.channel, e.data1);
    else
        synth.channelSetProgram (e.channel, e.data1, e.channel == 9);
}

// Brings the shared synthesiser back to silence and to known programs before a render. It runs
// before renderPiece reads the clock, so its cost is not in the figures.
void resetOurs (qx::SoundFontSynth& synth)
{
    // As the preview plays: the engine's level, planar stereo, 64 voices.
    synth.setMaxVoices (64);
    // Planar means that a block holds its left samples first and then its right ones; hence
    // buffers of twice the block size, with the right channel starting at blockSize.
    synth.setOutput (qx::SoundFontSynth::stereoPlanar, (float) sampleRate, previewGainDB());
    synth.channelSetDrumKit (9);

    for (int c = 0; c < 16; ++c)
    {
        synth.channelSoundsOff (c);

        // The band changes the programs of channels 0 to 4, and without this they would carry over
        // into the next piano run.
        if (c != 9)
            synth.channelSetProgram (c, 0, false);
    }

    // Let the quick ends of the last run play out.
    std::vector<float> buffer (2 * blockSize);
    while (synth.activeVoiceCount() > 0)
        synth.renderFloat (buffer.data(), blockSize);
}

RenderFigures renderOurs (qx::SoundFontSynth& synth, const Piece& piece)
{
    resetOurs (synth);
    std::vector<float> buffer (2 * blockSize);

    return renderPiece (
        piece,
        [&synth] (const Event& e) { sendOurs (synth, e); },
        [&synth, &buffer] { synth.renderFloat (buffer.data(), blockSize); },
        [&synth] { return synth.activeVoiceCount(); });
}

void sendFluid (fluid_synth_t* synth, const Event& e)
{
    if (e.kind == 1)
        fluid_synth_noteon (synth, e.channel, e.data1, e.data2);
    else if (e.kind == 0)
        fluid_synth_noteoff (synth, e.channel, e.data1);
    else
        fluid_synth_program_change (synth, e.channel, e.data1);
}

RenderFigures renderFluid (fluid_synth_t* synth, const Piece& piece)
{
    // Turns the voices off and puts the channels back to their starting state, the counterpart of
    // resetOurs.
    fluid_synth_system_reset (synth);
    std::vector<float> left (blockSize), right (blockSize);

    return renderPiece (
        piece,
        [synth] (const Event& e) { sendFluid (synth, e); },
        [synth, &left, &right] { fluid_synth_write_float (synth, blockSize, left.data(), 0, 1, right.data(), 0, 1); },
        [synth] { return fluid_synth_get_active_voice_count (synth); });
}

/** The preview's output (synthesiser, then the engine's limiter), and before the limiter. */
std::pair<Levels, Levels> levelsOurs (qx::SoundFontSynth& synth, const Piece& piece)
{
    resetOurs (synth);
    // A new limiter for each piece, so that no gain reduction is carried over from the piece
    // before.
    qx::PreviewLimiter limiter;
    limiter.prepare (sampleRate, blockSize);
    std::vector<float> buffer (2 * blockSize);
    Levels before, after;

    // Used here just to drive the piece: the returned figures are dropped, so the voice count can
    // be a constant 0.
    renderPiece (
        piece,
        [&synth] (const Event& e) { sendOurs (synth, e); },
        [&]
        {
            synth.renderFloat (buffer.data(), blockSize);
            // Measured first, because the limiter then overwrites the same buffer.
            before.add (buffer.data(), buffer.data() + blockSize, blockSize);
            limiter.process (buffer.data(), buffer.data() + blockSize, blockSize);
            after.add (buffer.data(), buffer.data() + blockSize, blockSize);
        },
        [] { return 0; });

    // The level before the limiter comes first in the pair, and main unpacks it in that order.
    return { before, after };
}

Levels levelsFluid (fluid_synth_t* synth, const Piece& piece)
{
    fluid_synth_system_reset (synth);
    std::vector<float> left (blockSize), right (blockSize);
    Levels levels;

    renderPiece (
        piece,
        [synth] (const Event& e) { sendFluid (synth, e); },
        [&]
        {
            fluid_synth_write_float (synth, blockSize, left.data(), 0, 1, right.data(), 0, 1);
            levels.add (left.data(), right.data(), blockSize);
        },
        [] { return 0; });

    return levels;
}

// Reads one number from the process status; the field name includes its colon. In a line such as
// "VmRSS:", a tab and "20480 kB", the pointer moves past the name and the tab, and atol stops at
// the unit, giving 20480. The result is -1 if the file cannot be opened or has no such field.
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

double residentMiB() { return (double) statusKilobytes ("VmRSS:") / 1024.0; }

//==============================================================================
// The figures taken in a freshly started copy of this program, printed on its output.

/** One load: processor time of the whole process, wall time, resident growth and peak growth. */
int childLoad (const juce::String& who)
{
    const auto before = residentMiB();
    const auto cpu = processSeconds();
    const auto start = std::chrono::steady_clock::now();
    // A void pointer can keep either synthesiser and still destroys it correctly. It has to stay
    // alive until the memory figures are read below.
    std::shared_ptr<void> loaded;

    if (who == "ours")
    {
        loaded = loadOurs();
    }
    else
    {
        auto fluid = std::make_shared<Fluid>();
        if (fluid->load())
            loaded = fluid;
    }

    const auto wall = secondsSince (start);
    const auto used = processSeconds() - cpu;

    if (loaded == nullptr)
        return 1;

    // runFresh's callers depend on this order: processor seconds, wall seconds, resident MiB and
    // peak MiB. VmHWM is the highest resident size since the process started and does not fall
    // when memory is freed, so the peak needs a process that has done nothing large before.
    std::printf ("%f %f %f %f\n", used, wall, residentMiB() - before, (double) statusKilobytes ("VmHWM:") / 1024.0 - before);
    return 0;
}

/** N plug-in processors built as the VST3 wrapper builds them, each with a song loaded so that
    its SoundFont loads; or N FluidSynth synthesisers with the font. The resident growth once all
    have loaded. */
int childResident (const juce::String& who, int count)
{
    // Started before the first memory reading, so that what JUCE itself takes is not counted as
    // growth.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto before = residentMiB();

    if (who == "ours")
    {
        const juce::TemporaryFile song (".mid");
        {
            juce::MidiMessageSequence track;
            track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
            track.addEvent (juce::MidiMessage::noteOff (1, 60).withTimeStamp (960));
            juce::MidiFile midi;
            midi.setTicksPerQuarterNote (960);
            midi.addTrack (track);
            // Closed at the end of this inner block, so the song is completely written before a
            // processor reads it.
            juce::FileOutputStream out (song.getFile());
            midi.writeTo (out);
        }

        std::vector<std::unique_ptr<QuorvexProcessor>> processors;

        for (int i = 0; i < count; ++i)
        {
            // Set around the constructor, which reads it, so the processor takes itself for a VST3
            // plug-in.
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
            processors.push_back (std::make_unique<QuorvexProcessor>());
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            processors.back()->prepareToPlay (48000.0, 512);
            processors.back()->playback.loadMidi (song.getFile(), 0, false);
        }

        for (auto& p : processors)
            for (int waited = 0; ! p->playback.soundFontLoaded.load(); waited += 5)
            {
                // Gives up on a processor after about 120 s, counted in sleeps of 5 ms; the count
                // starts again for the next one.
                if (waited > 120000)
                    return 1;

                juce::Thread::sleep (5);
            }

        // Printed while the processors are still alive, since their memory is what is being
        // measured.
        std::printf ("%f\n", residentMiB() - before);
        processors.clear();
        return 0;
    }

    std::vector<std::unique_ptr<Fluid>> synths;

    for (int i = 0; i < count; ++i)
    {
        synths.push_back (std::make_unique<Fluid>());

        if (! synths.back()->load())
            return 1;
    }

    std::printf ("%f\n", residentMiB() - before);
    return 0;
}

/** Our output of one piece (0 the piano, 1 the band), planar blocks as float, into a file: for
    comparing the sound of two builds, and for profiling our rendering alone. */
int renderToFile (int pieceIndex, const char* path)
{
    auto ours = loadOurs();

    if (ours == nullptr)
        return 1;

    const auto piece = pieceIndex == 0 ? densePiano (120.0) : band (120.0);
    resetOurs (*ours);
    std::vector<float> buffer (2 * blockSize);
    juce::FileOutputStream out ((juce::File (path)));
    // JUCE opens an existing file at its end. Going back to the start and truncating removes an
    // earlier render, which could otherwise remain in front of this one.
    out.setPosition (0);
    out.truncate();

    const auto figures = renderPiece (
        piece,
        [&ours] (const Event& e) { sendOurs (*ours, e); },
        [&]
        {
            ours->renderFloat (buffer.data(), blockSize);
            // Raw samples with no header: 512 left and then 512 right, 4096 bytes a block. The
            // write happens inside renderPiece, so the printed processor time includes it.
            out.write (buffer.data(), buffer.size() * sizeof (float));
        },
        [&ours] { return ours->activeVoiceCount(); });

    std::printf ("%s: %.3f s of processor time, %.1f voices\n", piece.name, figures.seconds, figures.meanVoices);
    return out.getStatus().wasOk() ? 0 : 1;
}

/** Runs this program afresh with the arguments; its output's numbers. */
std::vector<double> runFresh (const juce::StringArray& arguments, bool oneOpenMpThread = false)
{
    juce::StringArray command;
    command.add (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    command.addArray (arguments);

    // This process itself runs with one OpenMP thread (see main); a child gets FluidSynth's default.
    if (! oneOpenMpThread)
        unsetenv ("OMP_NUM_THREADS");

    juce::ChildProcess child;
    const auto started = child.start (command, juce::ChildProcess::wantStdOut);
    // The child took its copy of the environment when it started, so the parent's value can be put
    // back at once. This comes before the test for failure, so that it is restored either way.
    setenv ("OMP_NUM_THREADS", "1", 1);

    if (! started)
        return {};

    // Reading goes on until the child closes its output, so it cannot be held up by a full pipe;
    // the wait then makes the exit code available.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (180000);

    if (child.getExitCode() != 0)
        return {};

    std::vector<double> numbers;
    // The newline at the end can leave an empty token. Counted as a number, it would break the
    // callers' checks for exactly four values or one.
    for (const auto& token : juce::StringArray::fromTokens (output, false))
        if (token.isNotEmpty())
            numbers.push_back (token.getDoubleValue());

    return numbers;
}

/** The median by processor time of five fresh loads. */
std::vector<double> medianLoad (const juce::String& who, bool oneOpenMpThread = false)
{
    std::vector<std::vector<double>> runs;

    for (int i = 0; i < 5; ++i)
        if (auto r = runFresh ({ "--load", who }, oneOpenMpThread); r.size() == 4)
            runs.push_back (r);

    // With no successful run the table shows -1000 ms and -1 MiB instead of a measurement.
    if (runs.empty())
        return { -1, -1, -1, -1 };

    // Whole runs are sorted, so the four figures reported belong to the same load. Failed runs
    // were left out: five results give the third, four give the upper of the middle two.
    std::sort (runs.begin(), runs.end(), [] (auto& a, auto& b) { return a[0] < b[0]; });
    return runs[runs.size() / 2];
}

double residentFresh (const juce::String& who, int count)
{
    const auto r = runFresh ({ "--resident", who, juce::String (count) });
    return r.size() == 1 ? r[0] : -1.0;
}
} // namespace

int main (int argc, char** argv)
{
    // With no log function set, FluidSynth's messages at these levels are dropped.
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function (level, nullptr, nullptr);

    // The child modes come before the restart below, which would otherwise set the variable that
    // runFresh has just removed and leave FluidSynth with one thread.
    if (argc == 3 && std::strcmp (argv[1], "--load") == 0)
        return childLoad (argv[2]);

    if (argc == 4 && std::strcmp (argv[1], "--render") == 0)
        return renderToFile (std::atoi (argv[2]), argv[3]);

    if (argc == 4 && std::strcmp (argv[1], "--resident") == 0)
        return childResident (argv[2], std::atoi (argv[3]));

    // FluidSynth's OpenMP threads wait for work by spinning, which would count against it in the
    // race: the race runs in a copy of this program started with one OpenMP thread.
    if (std::getenv ("OMP_NUM_THREADS") == nullptr)
    {
        // The OpenMP runtime reads the variable as the program starts, so setting it here would
        // come too late for this process. The new copy finds it set and does not restart again; a
        // value given by the user is kept.
        setenv ("OMP_NUM_THREADS", "1", 1);
        execv ("/proc/self/exe", argv);
    }

    // Warm the page cache so that no load pays for the disk.
    juce::MemoryBlock warm;
    juce::File (fontPath).loadFileAsData (warm);
    warm.reset();

    auto ours = loadOurs();
    Fluid fluid, fluidDefault (false);

    if (ours == nullptr || ! fluid.load() || ! fluidDefault.load())
    {
        std::fprintf (stderr, "cannot load %s\n", fontPath);
        return 1;
    }

    // Line buffering shows a row as soon as it is ready, even when the output goes to a file or a
    // pipe.
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    std::printf ("SoundFont: %s, %d Hz, blocks of %d frames, 64 voices, FluidSynth %s with reverb and chorus off on one core and one OpenMP thread; processor time of the whole process, best of 3\n\n",
                 fontPath, sampleRate, blockSize, fluid_version_str());
    std::printf ("| Piece | Audio | Ours, linear: real-time factor (mean voices) | FluidSynth, linear: real-time factor (mean voices) | Ours ÷ FluidSynth | FluidSynth, its default 4th-order interpolation |\n");
    std::printf ("|---|---|---|---|---|---|\n");

    const Piece pieces[] = { densePiano (120.0), band (120.0) };

    for (const auto& piece : pieces)
    {
        double bestOurs = 1e9, bestFluid = 1e9, bestDefault = 1e9, voicesOurs = 0, voicesFluid = 0;

        // The three synthesisers take turns within a run, so a slow spell of the machine is less
        // likely to fall on one of them alone.
        for (int run = 0; run < 3; ++run)
        {
            const auto o = renderOurs (*ours, piece);
            const auto f = renderFluid (fluid.synth, piece);
            const auto d = renderFluid (fluidDefault.synth, piece);
            // The lowest time is kept, since other activity on the machine tends to add time.
            bestOurs = std::min (bestOurs, o.seconds);
            bestFluid = std::min (bestFluid, f.seconds);
            bestDefault = std::min (bestDefault, d.seconds);
            voicesOurs = o.meanVoices;
            voicesFluid = f.meanVoices;
        }

        // Seconds of sound, later divided by processor seconds: 120 s rendered in 0.5 s is a
        // factor of 240.
        const auto audio = (double) piece.frames / sampleRate;
        const auto notes = std::count_if (piece.events.begin(), piece.events.end(), [] (const Event& e) { return e.kind == 1; });
        // The ratio of the two factors comes down to FluidSynth's time over ours, so a value above
        // 1 means that ours is faster: 1.0 s against 0.5 s gives 2.00.
        std::printf ("| %s (%ld notes) | %.0f s | %.0f× (%.1f voices) | %.0f× (%.1f voices) | %.2f | %.0f× |\n", piece.name, (long) notes, audio,
                     audio / bestOurs, voicesOurs, audio / bestFluid, voicesFluid, bestFluid / bestOurs, audio / bestDefault);
    }

    std::printf ("\n| Piece | Ours, as the preview plays (gain %.2f, then the limiter): RMS, peak, frames over full scale | Ours before the limiter: peak, frames over full scale | FluidSynth at its default gain (0.2): RMS, peak, frames over full scale |\n|---|---|---|---|\n",
                 (double) qx::PlaybackEngine::outputGain);

    for (const auto& piece : pieces)
    {
        const auto [before, after] = levelsOurs (*ours, piece);
        const auto f = levelsFluid (fluid.synth, piece);
        std::printf ("| %s | %.1f dB, %.2f, %.2f %% | %.2f, %.2f %% | %.1f dB, %.2f, %.2f %% |\n", piece.name, after.rmsDB(), (double) after.peak,
                     after.overPercent(), (double) before.peak, before.overPercent(), f.rmsDB(), (double) f.peak, f.overPercent());
    }

    ours.reset();

    const auto loadOursFigures = medianLoad ("ours");
    const auto loadFluidFigures = medianLoad ("fluid");
    // The same load without parallel threads, to tell the work itself from what threading adds to
    // the processor time.
    const auto loadFluidOneThread = medianLoad ("fluid", true);

    std::printf ("\n| Loading FluidR3_GM.sf2 (median of 5 freshly started processes) | Processor time | Wall time | Resident after load | Peak during load |\n|---|---|---|---|---|\n");
    const auto loadRow = [] (const char* who, const std::vector<double>& f)
    { std::printf ("| %s | %.0f ms | %.0f ms | %.0f MiB | %.0f MiB |\n", who, f[0] * 1000.0, f[1] * 1000.0, f[2], f[3]); };
    loadRow ("Ours", loadOursFigures);
    loadRow ("FluidSynth (OpenMP, its default threads)", loadFluidFigures);
    loadRow ("FluidSynth on one thread (OMP_NUM_THREADS=1)", loadFluidOneThread);

    std::printf ("\n| Instances in one process (freshly started) | Ours: plug-in processors built as the VST3 wrapper builds them, each with a song loaded | FluidSynth: synthesisers with the font loaded |\n|---|---|---|\n");

    // Two new processes a row. The difference between rows shows what a further instance costs:
    // growth at 8 less growth at 1, divided by 7.
    for (const auto count : { 1, 4, 8 })
        std::printf ("| %d | +%.0f MiB | +%.0f MiB |\n", count, residentFresh ("ours", count), residentFresh ("fluid", count));

    return 0;
}

/*
 * Writes a starting corpus to disk, with main resolving the output folder into root and then
 * handing cases to small savers. Text lists pass from saveTexts through saveText to save, while
 * MIDI cases are assembled by song, serialised by saveMidi and passed to the same save; one MIDI
 * file goes to save directly as raw bytes. The savers build their paths from root, so it must be
 * set before the first of them runs.
 */
#include <juce_audio_basics/juce_audio_basics.h>

// Writes the small real cases each fuzz target starts from, one folder per target, into the
// folder given as the first argument.
namespace
{
juce::File root;

// A case lands at root/target/name. Creating a folder that exists already does nothing, so cases
// of one target can arrive in any order, and a second run overwrites files of the same name.
void save (const char* target, const juce::String& name, const void* data, size_t size)
{
    const auto folder = root.getChildFile (target);
    folder.createDirectory();
    folder.getChildFile (name).replaceWithData (data, size);
}

void saveText (const char* target, const juce::String& name, const juce::String& text)
{
    // Kept in a local because save gets a pointer into it. Its size leaves out the terminating
    // null, so the file holds the text's bytes alone.
    const auto utf8 = text.toStdString();
    save (target, name, utf8.data(), utf8.size());
}

// The literals become juce::String through its const char* constructor, which expects ASCII, so
// other characters must be written as JSON escapes.
void saveTexts (const char* target, std::initializer_list<const char*> texts)
{
    int n = 0;

    // The number is raised before use, so the first text is text-1. A text put in the middle of a
    // list renames those after it.
    for (const auto* text : texts)
        saveText (target, "text-" + juce::String (++n), text);
}

void saveMidi (const juce::String& name, const juce::MidiFile& midi)
{
    juce::MemoryOutputStream out;
    midi.writeTo (out);
    save ("midi_loader", name, out.getData(), out.getDataSize());
}

juce::MidiFile song (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiMessageSequence track;

    // addEvent places each message by its time stamp and keeps the list order for equal times, so
    // two messages at tick 0 stay as written.
    for (const auto& m : messages)
        track.addEvent (m);

    // Links note-ons to their note-offs, which can only be done once the whole track is in.
    track.updateMatchedPairs();
    juce::MidiFile midi;

    // Time stamps are ticks in this unit: 960 is one quarter note, or 0.5 seconds at the MIDI
    // default of 120 beats a minute.
    midi.setTicksPerQuarterNote (960);

    midi.addTrack (track);
    return midi;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;

    // A relative argument is taken from the working directory, an absolute one as it stands.
    root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    // Service answers, as the service sends them.
    saveTexts ("service_answers", {
        R"({"token":"eyJhbGciOiJIUzI1NiJ9.eyJ1c2VySWQiOiJ1LTE3In0.sig","user":{"id":"u-17","email":"ana@example.com"}})",
        R"({"code":"INVALID_CREDENTIALS","message":"Wrong e-mail or password"})",
        R"({"conversion":{"id":"conv-1","status":"processing","keyObject":""}})",
        R"({"conversion":{"id":4711,"status":"done","keyObject":"midi/conv-1.mid"},"message":"ok"})",
        R"({"signedUrl":"https://storage.example/conv-1.mid?sig=abc","key":"midi/conv-1.mid"})",
        R"({"conversions":[{"_id":"c1","title":"Take 1","app_name":"pianomorv","keyObject":"k","isArranged":true,"createdAt":"2026-01-02T10:00:00.000Z"},{"id":"c2","title":"Take 2","isInstrumentsExtracted":1,"createdAt":"bad"}]})",
        R"({"minSupported":"0.20.0","latest":"v0.26.2","downloadUrl":"https://example/download"})",
        R"({"found":true,"videoInfo":{"title":" A song ","duration":"183.7"}})",
        R"({"jobId":"job-9","text":"queued"})",
        R"({"requestId":"0123456789abcdef","message":"pending"})",
        R"({"userId":"u-17","exp":1767225600})",
        R"({"found":true,"videoInfo":{"duration":1.837E+2},"exp":"-2.5e-3"})",
        R"({"error":"RATE_LIMITED"})",
        R"({"conversions":[{"id":"c1","title":"Keys \ud83c\udfb9 and \ud83c alone \udfb9 \\ud83c"}]})",
        R"(['"',[[[1]]]])",
        "<html>Bad gateway</html>",
    });

    // Plug-in state blobs and config.json texts.
    saveTexts ("settings", {
        "{\n  \"appName\": \"pianomorv\",\n  \"mode\": \"extraction\",\n  \"arrangedDifficulty\": \"simplified\",\n  \"guitarType\": \"electric\",\n  \"inputMode\": \"youtube\"\n}",
        "{\r\n  \"hubUrl\": \"http://localhost:4000\",\r\n  \"termsAccepted\": true,\r\n  \"onboardingSeen\": false,\r\n  \"lastInstrumentSlug\": \"piano\"\r\n}",
        "{\"hubUrl\":\"https://api.orvanel.example/\",\"custom\":[1,2,{\"x\":null}]}",
        "[1, 2, 3]",
        "{\"mode\": 2, \"appName\": 7}",
    });

    // Links and version pairs.
    saveTexts ("links_and_versions", {
        "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s",
        "https://youtu.be/dQw4w9WgXcQ?si=x",
        "youtube.com/shorts/dQw4w9WgXcQ",
        "https://m.youtube.com/embed/dQw4w9WgXcQ\n0.26.2",
        "v1.2.3\n1.10",
        "0.26.2\n0.26.2.0",
        "99999999999999999999.1\n-3.x",
        "http://127.0.0.1:8080/api/a\nhttp://user@127.0.0.1:08080/b",
        "https://[::1]:443/a\nHTTPS://[::1]/b?x#y",
    });

    // MIDI files: one note, a band with program changes, running status over two tracks, SMPTE
    // time, and a tempo change.
    using M = juce::MidiMessage;
    saveMidi ("one-note.mid", song ({ M::noteOn (1, 60, (juce::uint8) 100).withTimeStamp (0), M::noteOff (1, 60).withTimeStamp (960) }));
    // Channel 2 gets a note-on of velocity 0, which MIDI treats as a note-off, though no note
    // sounds there. Its last program change, at tick 2000, comes after the final note-off at 960,
    // so the file has an event beyond its last note.
    saveMidi ("band.mid", song ({ M::programChange (1, 5).withTimeStamp (0), M::programChange (2, 7).withTimeStamp (0),
                                  M::controllerEvent (1, 0, 1).withTimeStamp (0),
                                  M::noteOn (1, 60, (juce::uint8) 100).withTimeStamp (100), M::noteOn (10, 36, (juce::uint8) 90).withTimeStamp (100),
                                  M::noteOn (2, 64, (juce::uint8) 0).withTimeStamp (200), M::noteOff (1, 60).withTimeStamp (960),
                                  M::noteOff (10, 36).withTimeStamp (960), M::programChange (2, 9).withTimeStamp (2000) }));
    {
        // 25 frames a second, 40 ticks a frame.
        const juce::uint8 smpte[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0xE7, 40,
                                      'M', 'T', 'r', 'k', 0, 0, 0, 12, 0x00, 0x90, 60, 100, 0x28, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00 };
        // Given as bytes because song sets ticks per quarter note, not per frame. Here 25 x 40
        // makes 1000 ticks a second, whatever the tempo.
        save ("midi_loader", "smpte.mid", smpte, sizeof (smpte));
    }
    // The note is held across the tempo change. The first 960 ticks last 0.25 seconds and the next
    // 960 a full second, so it starts at 0.125 and ends at 1.25 seconds.
    saveMidi ("tempo.mid", song ({ M::tempoMetaEvent (250000).withTimeStamp (0), M::noteOn (1, 72, (juce::uint8) 60).withTimeStamp (480),
                                   M::tempoMetaEvent (1000000).withTimeStamp (960), M::noteOff (1, 72).withTimeStamp (1920) }));
    {
        auto two = song ({ M::noteOn (1, 60, (juce::uint8) 100).withTimeStamp (0), M::noteOff (1, 60).withTimeStamp (480) });
        juce::MidiMessageSequence second;
        // This track's note, ticks 240 to 720, overlaps the first track's, 0 to 480, so events in
        // time order alternate between the tracks.
        second.addEvent (M::noteOn (3, 67, (juce::uint8) 80).withTimeStamp (240));
        second.addEvent (M::noteOff (3, 67).withTimeStamp (720));
        two.addTrack (second);
        saveMidi ("two-tracks.mid", two);
    }

    return 0;
}

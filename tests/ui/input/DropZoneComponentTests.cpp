/*
 * Runs the drop zone in a test window over a real transcription session whose client talks to a
 * fake hub, and feeds it drops, clicks and file dialog answers. Whatever route a file takes, it
 * ends in one of two lists of the fixture: chosen for accepted paths, errors for refusal texts.
 * The tests compare those lists whole, so a second report of the same event fails too. Session
 * states are reached by running a real job and holding back the hub's answer at the right request.
 * The remembered folder lives in the config file, which the fixture deletes before and after each
 * test.
 */
#include "ui/input/DropZoneComponent.h"

#include "core/AppSettings.h"
#include "support/ApiClientFixture.h"
#include "support/AudioFiles.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Palette.h"

#include <gmock/gmock.h>

using qx::TranscriptionSession;
using qx::test::FakeHub;
using qx::test::UiWindow;

namespace
{
// Kept apart from the component's own strings, so a changed wording shows up as a failing test.
const juce::String oneFile ("Drop one file at a time");
const juce::String unsupported ("This file type isn't supported");
const juce::String busy ("A transcription is already running");

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [name, value] : members)
        o->setProperty (name, value);

    // The var takes over the reference-counted object, so the raw pointer needs no delete.
    return juce::var (o);
}

std::string json (const juce::var& value)
{
    return juce::JSON::toString (value, true).toStdString();
}

/** A drop zone on a real window over a real session, whose client talks to the stand-in service. */
struct DropZoneTest : qx::test::ApiClientTest
{
    DropZoneTest()
    {
        qx::configFile().deleteFile();
        signIn();
        folder.getFile().createDirectory();
        song.replaceWithText ("not really audio; the card does not read it");
        juce::WavAudioFormat wav;
        // The job file has to be real audio, unlike the song, because the session processes it
        // when a test starts a job.
        qx::test::writeToneFile (jobAudio, wav, 44100.0, 1, 2000);

        zone.onFileChosen = [this] (juce::File f) { chosen.add (f.getFullPathName()); };
        zone.onError = [this] (juce::String text) { errors.add (text); };
    }

    ~DropZoneTest() override
    {
        // Held answers are let go before the session is cancelled, so that no request is still
        // waiting on the hub while the job winds down. This runs in the destructor's body, when
        // the hub, the session and the zone all still exist.
        hub.releaseHeld();
        session.cancel();
        folder.getFile().deleteRecursively();
        qx::configFile().deleteFile();
    }

    /** The status poll of the downloading case comes quickly; the rest as shipped. */
    static TranscriptionSession::Timing quickPolls()
    {
        TranscriptionSession::Timing timing;
        timing.pollIntervalMs = 40;
        return timing;
    }

    // An answer the hub keeps back, which pins the session in the state that waits for it. Without
    // it a short state such as uploading could pass before a test had looked.
    FakeHub::Answer held() const
    {
        FakeHub::Answer answer;
        answer.hold = true;
        return answer;
    }

    /** Runs a real job until the session reaches the state, holding the service's answer there. */
    void driveSessionTo (TranscriptionSession::State state)
    {
        switch (state)
        {
            case TranscriptionSession::idle:
                return;
            case TranscriptionSession::uploading:
                hub.enqueue ("POST", "/api/conversion-app-create", held());
                break;
            // Only the second request is held here; the one that creates the conversion gets the
            // hub's default answer and lets the job move on.
            case TranscriptionSession::processing:
                hub.enqueue ("POST", "/api/modal/audio-conversion", held());
                break;
            case TranscriptionSession::downloading:
                // The id is fixed so that the addresses polled below are known in advance.
                hub.enqueue ("POST", "/api/conversion-app-create", 200, json (object ({ { "conversion", object ({ { "id", "zone-dl" } }) } })));
                // This answer stays held as well, so it is the polled status "completed" that
                // carries the job into downloading. There it stops at the signed address, which is
                // the last answer held.
                hub.enqueue ("POST", "/api/modal/audio-conversion", held());
                hub.setArtifact ("zone-dl", "midiNonQuantified", FakeHub::makeMidiFile ("pianomorv", false));
                hub.setFixed ("GET", "/api/conversion/zone-dl",
                              { 200, json (object ({ { "conversion", object ({ { "status", "completed" }, { "keyObject", "results/zone-dl/midi.mid" } }) } })) });
                hub.enqueue ("GET", "/api/conversion/zone-dl/dl-signed-url", held());
                break;
            // Nothing is queued: the hub's default answers take the job to its end.
            case TranscriptionSession::done:
                break;
            case TranscriptionSession::failed:
                // A server error on the first request is enough to fail the job.
                hub.enqueue ("POST", "/api/conversion-app-create", 500, R"({"error":"down"})");
                break;
        }

        qx::ConversionOptions options;
        options.appName = "pianomorv";
        session.start (jobAudio, "Job", options);
        // On a timeout the message names the state the job got stuck in and its status text.
        ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return session.state == state; }, 10000))
            << TranscriptionSession::stateName (session.state) << ": " << session.getStatusText();
    }

    // The order of these members matters. Both files are derived from the folder, the zone refers
    // to the session and the window shows the zone; destruction runs the other way, so the window
    // goes first.
    juce::TemporaryFile folder;
    // The upper-case extension is deliberate: the drops below pass only if the check of the type
    // ignores case.
    juce::File song = folder.getFile().getChildFile ("Song.MP3");
    juce::File jobAudio = folder.getFile().getChildFile ("job.wav");
    juce::StringArray chosen, errors;
    TranscriptionSession session { client.get(), quickPolls() };
    DropZoneComponent zone { session };
    UiWindow window { zone, 516, 300 };
    qx::test::FileChooserRecorder chooser;
};
} // namespace

TEST_F (DropZoneTest, TakesOneSupportedFileDroppedOnTheWindow)
{
    EXPECT_TRUE (window.dropFiles ({ song.getFullPathName() }, { 258, 150 }));
    EXPECT_EQ (chosen, juce::StringArray (song.getFullPathName()));
    EXPECT_TRUE (errors.isEmpty());

    // A file manager's uri-list, escapes and all.
    const auto spaced = folder.getFile().getChildFile ("My Song (live).flac");
    spaced.replaceWithText ("x");
    // Dropped near a corner, since the whole card takes files and not just its middle.
    window.dropUriList ("file://" + spaced.getFullPathName().replace (" ", "%20") + "\r\n", { 40, 40 });
    EXPECT_EQ (chosen[1], spaced.getFullPathName());
    EXPECT_TRUE (errors.isEmpty());
}

TEST_F (DropZoneTest, RefusesWhatIsNotExactlyOneAudioFile)
{
    const auto base = folder.getFile();
    base.getChildFile ("Live.wav").createDirectory();
    base.getChildFile ("my.folder").createDirectory();
    // The only dot of this path's last two parts is in the folder's name, so a search for the last
    // dot in the whole path would find ".folder/song" as an extension.
    base.getChildFile ("my.folder/song").replaceWithText ("x");
    base.getChildFile ("notes.txt").replaceWithText ("x");
    const auto other = base.getChildFile ("Other.wav");
    other.replaceWithText ("x");

    struct Case
    {
        const char* what;
        juce::StringArray files;
        bool asUriList;
        juce::String expected;
    };

    // The number of items is judged before their type: a link alone is unsupported, but a link
    // together with a good file makes two items and gets the one-file message.
    const Case cases[] = {
        { "two supported files", { song.getFullPathName(), other.getFullPathName() }, false, oneFile },
        { "a folder named like a recording", { base.getChildFile ("Live.wav").getFullPathName() }, false, unsupported },
        { "a path that does not exist", { base.getChildFile ("gone.wav").getFullPathName() }, false, unsupported },
        { "no extension, dot in the folder name", { base.getChildFile ("my.folder/song").getFullPathName() }, false, unsupported },
        { "a text file", { base.getChildFile ("notes.txt").getFullPathName() }, false, unsupported },
        { "a web link", { "https://example.com/x.mp3" }, true, unsupported },
        { "a link and a file", { "https://example.com/x.mp3", "file://" + song.getFullPathName() }, true, oneFile },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Errors are cleared for each case so that exactly one message is expected. The chosen
        // list is not, so the check after the loop covers all the cases at once.
        errors.clear();

        if (c.asUriList)
            window.dropUriList (c.files.joinIntoString ("\r\n") + "\r\n", { 258, 150 });
        else
            window.dropFiles (c.files, { 258, 150 });

        EXPECT_EQ (errors, juce::StringArray (c.expected));
    }

    EXPECT_TRUE (chosen.isEmpty());
}

TEST_F (DropZoneTest, ClickBrowsesTheSupportedFormatsAndAChosenFileIsCheckedLikeADrop)
{
    window.click ({ 258, 150 });
    ASSERT_EQ (chooser.count(), 1);
    EXPECT_EQ (chooser.last().title, "Choose an audio or video file");
    EXPECT_EQ (chooser.last().initialLocation, juce::File());
    EXPECT_TRUE (chooser.last().patterns.startsWith ("*.mp3;*.wav;*.m4a;"));
    EXPECT_TRUE (chooser.last().patterns.endsWith (";*.caf;*.wma"));
    // With both ends of the list checked above, the count catches a format lost or added in
    // between.
    EXPECT_EQ (juce::StringArray::fromTokens (chooser.last().patterns, ";", {}).size(), 23);
    EXPECT_EQ (chooser.last().flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    // An empty File is how a cancelled dialog answers; it must count neither as a choice nor as an
    // error.
    chooser.answerLast ({}); // Cancel
    EXPECT_TRUE (chosen.isEmpty());
    EXPECT_TRUE (errors.isEmpty());

    // A typed path in the dialog can name anything.
    const auto live = folder.getFile().getChildFile ("Live.wav");
    live.createDirectory();
    window.click ({ 100, 100 });
    chooser.answerLast (live);
    EXPECT_EQ (errors, juce::StringArray (unsupported));

    window.click ({ 100, 100 });
    chooser.answerLast (song);
    EXPECT_EQ (chosen, juce::StringArray (song.getFullPathName()));
}

TEST_F (DropZoneTest, TheBrowserOpensInTheFolderOfTheLastFileChosenEvenInTheNextSession)
{
    const auto music = folder.getFile().getChildFile ("Music");
    const auto take = music.getChildFile ("take.wav");
    ASSERT_TRUE (music.createDirectory());
    ASSERT_TRUE (take.replaceWithText ("x"));

    window.click ({ 258, 150 });
    chooser.answerLast ({}); // a cancelled dialog remembers nothing
    window.click ({ 258, 150 });
    EXPECT_EQ (chooser.last().initialLocation, juce::File());

    // Answers the second dialog, the one opened after the cancelled one.
    chooser.answerLast (take);
    ASSERT_EQ (chosen, juce::StringArray (take.getFullPathName()));
    EXPECT_EQ (qx::loadAppSettings().lastOpenFolder, music.getFullPathName()) << "kept in config.json";

    // A fresh component stands for the next session: it was never told of the file, so the folder
    // has to come from the saved settings.
    DropZoneComponent next (session);
    UiWindow nextWindow (next, 516, 300);
    nextWindow.click ({ 258, 150 });
    EXPECT_EQ (chooser.last().initialLocation, music);

    // A folder that has gone since is not offered.
    music.deleteRecursively();
    // The folder vanished without the zone being told, so its existence must be checked when the
    // dialog opens. An empty File leaves the starting place to the dialog.
    nextWindow.click ({ 258, 150 });
    EXPECT_EQ (chooser.last().initialLocation, juce::File());
}

TEST_F (DropZoneTest, PressDraggedOutOfTheCardOrAnotherButtonOpensNothing)
{
    // The zone moves to a larger window that it fills only up to 400 by 300. The drag's end at
    // (600, 350) is then outside the card but still inside the window.
    UiWindow wide (700, 400);
    wide.root().addAndMakeVisible (zone);
    zone.setBounds (0, 0, 400, 300);

    wide.drag ({ 200, 150 }, { 600, 350 });
    wide.drag ({ 200, 150 }, { 260, 190 }); // a drag that ends inside is still no click
    wide.click ({ 200, 150 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (chooser.count(), 0);

    // A plain click last, to prove that the zone still responds in its new window and the zero
    // above means something.
    wide.click ({ 200, 150 });
    EXPECT_EQ (chooser.count(), 1);
}

TEST_F (DropZoneTest, LateChooserAnswerAfterTheCardIsGoneIsDropped)
{
    {
        // Both objects die at the end of this block with the dialog still open. The window is
        // declared later and so goes first. The callback writes to the fixture's list, which
        // outlives the card, so a late delivery would be seen.
        DropZoneComponent doomed (session);
        doomed.onFileChosen = [this] (juce::File f) { chosen.add (f.getFullPathName()); };
        UiWindow own (doomed, 300, 200);
        own.click ({ 150, 100 });
    }

    ASSERT_EQ (chooser.count(), 1);
    chooser.answerLast (song);
    EXPECT_TRUE (chosen.isEmpty());
}

//==============================================================================
struct DropZoneBusyCase
{
    TranscriptionSession::State state;
    bool refuses;
};

// GoogleTest finds this by argument-dependent lookup and prints the state's name in place of the
// raw bytes of the struct.
void PrintTo (const DropZoneBusyCase& c, std::ostream* os)
{
    *os << TranscriptionSession::stateName (c.state);
}

// Adds only the parameter interface, because the fixture already brings the test base class and
// TestWithParam would bring it a second time.
struct DropZoneBusyTest : DropZoneTest, ::testing::WithParamInterface<DropZoneBusyCase>
{
};

// Tries the three ways in: a drop, a click and a late dialog answer. A running job refuses each
// with the same message, hence three errors and no dialog. Otherwise the drop and the answer each
// deliver the song, hence two entries, and the click opens one dialog that is left unanswered.
TEST_P (DropZoneBusyTest, RefusesDropsChoicesAndClicksOnlyWhileAJobRuns)
{
    driveSessionTo (GetParam().state);

    window.dropFiles ({ song.getFullPathName() }, { 258, 150 });
    window.click ({ 258, 150 });
    const auto opened = chooser.count();
    zone.handleChosenFile (song); // an answer of a chooser opened before the job began

    if (GetParam().refuses)
    {
        EXPECT_TRUE (chosen.isEmpty());
        EXPECT_EQ (opened, 0);
        EXPECT_EQ (errors, juce::StringArray (busy, busy, busy));
    }
    else
    {
        EXPECT_EQ (chosen, juce::StringArray (song.getFullPathName(), song.getFullPathName()));
        EXPECT_EQ (opened, 1);
        EXPECT_TRUE (errors.isEmpty());
    }
}

// The state's name becomes part of the test's name, so it must be unique and made of letters and
// digits only. A new session state needs a line here and a branch in driveSessionTo.
INSTANTIATE_TEST_SUITE_P (DropZoneInEverySessionState, DropZoneBusyTest,
                          ::testing::Values (DropZoneBusyCase { TranscriptionSession::idle, false },
                                             DropZoneBusyCase { TranscriptionSession::uploading, true },
                                             DropZoneBusyCase { TranscriptionSession::processing, true },
                                             DropZoneBusyCase { TranscriptionSession::downloading, true },
                                             DropZoneBusyCase { TranscriptionSession::done, false },
                                             DropZoneBusyCase { TranscriptionSession::failed, false }),
                          [] (const ::testing::TestParamInfo<DropZoneBusyCase>& p) { return std::string (TranscriptionSession::stateName (p.param.state)); });

//==============================================================================
TEST (DropZoneComponentLook, UploadIconOnlyWhenTheCardIsTallEnough)
{
    qx::test::FakeHub hub;
    qx::ApiClient client (hub.baseUrl());
    TranscriptionSession session (&client);

    for (const auto height : { 160, 300 })
    {
        SCOPED_TRACE (height);
        DropZoneComponent zone (session);
        UiWindow window (zone, 400, height);
        const auto image = window.snapshot();

        // The icon tile's tinted fill, left of its arrow, at (W / 2 - 20, 96 + 10) in a 300-px card.
        const auto inTile = image.getPixelAt (200 - 20, 106);
        // Taken from the same row but well left of the tile, so the two pixels differ only where a
        // tile is drawn.
        const auto cardOnly = image.getPixelAt (60, 106);
        EXPECT_EQ (inTile != cardOnly, height == 300);

        // The title's ink sits in its 22-px row: y 58 without the icon, 160 with it.
        const auto titleTop = height == 300 ? 160 : 58;
        // Counts rows and not pixels: the scan leaves a row at its first bright pixel, so the
        // result is at most 22.
        auto inkRows = 0;

        for (int y = titleTop; y < titleTop + 22; ++y)
            for (int x = 80; x < 320; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.7f)
                {
                    ++inkRows;
                    break;
                }

        EXPECT_GT (inkRows, 8);
        // Three pixels above the row must be dark, or bright ink from something higher up could
        // pass for the title.
        EXPECT_LT (image.getPixelAt (200, titleTop - 3).getBrightness(), 0.5f);
    }
}

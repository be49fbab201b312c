/*
 * Drives the editor's download menu against a scripted service and checks what the user sees and
 * which bytes land on disk. A test first brings a job to its result, then clicks Download and a
 * format row. The editor asks for a signed address, has the file rendered if the service lacks it,
 * transfers it and opens a save dialog, which the test answers itself. The conversion id ties the
 * steps together: the request paths and the list of asked keys are built from it, so answers are
 * scripted after the job is finished. Held answers freeze a download midway, for the tests on
 * progress, cancelling and logging out.
 */
#include "EditorFixture.h"

#include "core/Log.h"
#include "support/FileSizeLimit.h"
#include "support/LogWatch.h"

using qx::Format;
using namespace qx::test;

namespace
{
// Literals with escaped bytes such as the ellipsis go through here, because juce::String's plain
// char constructor is meant for ASCII.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// The byte count leaves out the terminating null, so a block made here equals a file holding
// exactly this text.
juce::MemoryBlock bytes (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

// A file that is missing or can't be read gives an empty block, so comparing it with expected
// content fails rather than throws.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock b;
    file.loadFileAsData (b);
    return b;
}

// Adds to the fixture a finished conversion, helpers that click the menu by format, and waits that
// run the message loop. The waits give up after 10 seconds and return false, so a hung download
// fails its test instead of blocking the run.
struct DownloadTest : EditorFixture
{
    // Held still: a status text stays until the test has read it, however slow the machine.
    qx::test::ManualUiClock clock;
    // Takes the place of the system save dialog: it counts the requests and keeps the last one
    // until answerLast supplies the chosen file. Its count runs on through a whole test.
    FileChooserRecorder chooser;
    juce::String conversionId;
    const juce::MemoryBlock musicXml = bytes ("<?xml version=\"1.0\"?><score-partwise version=\"3.1\"><part-list/></score-partwise>\n");

    /** A finished job of the app with its MusicXML on the service, and the window on its result. */
    void finishWith (const juce::String& app, const juce::String& title = "Evening Song")
    {
        // Tests that loop over cases call this once per case. The window is opened on the first
        // call and then reused, and the sign-in is stored before it opens.
        if (editor == nullptr)
        {
            storeSignIn();
            openEditor();
        }

        // A fresh id per call keeps the cases of a loop apart, since the paths below and
        // keysAsked() then refer to the newest conversion alone.
        conversionId = hub->addConversion (app);
        hub->setArtifact (conversionId, "midi", FakeHub::makeMidiFile (app, true));
        hub->setArtifact (conversionId, "midiNonQuantified", FakeHub::makeMidiFile (app, false));
        hub->setArtifact (conversionId, "separatedMidi", FakeHub::makeMidiFile (app, false));
        // No "pdf" or "gp5" artifact is stored, so those two formats have to be rendered before
        // they can be downloaded. Tests that want one ready must add it.
        hub->setArtifact (conversionId, "musicxml", musicXml);
        processor->session.conversionId = conversionId;
        processor->session.title = title;
        finishJob (app);
    }

    // These three read conversionId when called, so a path taken before finishWith belongs to the
    // previous conversion or to none.
    std::string signedUrlPath() const { return ("/api/conversion/" + conversionId + "/dl-signed-url").toStdString(); }
    std::string generatePath() const { return ("/api/conversion/" + conversionId + "/generate").toStdString(); }
    std::string transferPath (const char* key) const { return ("/signed/download/" + conversionId + "/" + key).toStdString(); }

    FormatMenuComponent& menu() { return ui().formatMenu; }

    /** Clicks Download…; over an open menu the first click only closes it, as for a user. */
    void openMenu()
    {
        if (menu().isVisible())
            clickButton (utf8 ("Download\xe2\x80\xa6"));

        clickButton (utf8 ("Download\xe2\x80\xa6"));
        // A failed ASSERT in a void helper leaves the helper only; the calling test runs on.
        ASSERT_TRUE (menu().isVisible());
    }

    // Clicks the middle of a row, found by its format and not by a fixed position. The rows start
    // 33 below the panel's top and are 56 high, so the third row, index 2, is hit at 33 + 112 + 28
    // = 173. A change to the menu's layout has to be repeated here.
    void choose (Format format)
    {
        const auto& rows = menu().getRows();
        const auto row = std::find_if (rows.begin(), rows.end(), [format] (const auto& r) { return r.format == format; });
        ASSERT_NE (row, rows.end());
        const auto panel = menu().getPanel();
        const auto index = (int) (row - rows.begin());
        window->click (window->pointIn (menu(), { panel.getX() + 160, panel.getY() + 33 + 56 * index + 28 }));
    }

    const FormatMenuComponent::Row& rowOf (Format format)
    {
        for (const auto& r : menu().getRows())
            if (r.format == format)
                return r;
        // ASSERT macros can't be used in a function that returns a value, so a missing row throws,
        // which also fails the test.
        throw std::runtime_error ("no such row");
    }

    /** Chooses a format whose signed-address request the service holds, answered later with this status. */
    void startHeldDownload (Format format, int status)
    {
        // The final true makes the service hold this answer until releaseHeld().
        hub->enqueue ("GET", signedUrlPath(), { status, "{}", "application/json", 0, true });
        openMenu();
        choose (format);
        // Returns once the request has reached the service, so the caller knows the download is
        // under way. It expects no other answer to be held, as the count must be exactly 1.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return hub->heldCount() == 1; }, 10000));
    }

    // The count covers the whole test, so a second download waits for 2, or for the earlier count
    // plus one.
    bool waitForChooser (int count = 1) { return runMessageLoopUntil ([&] { return chooser.count() >= count; }, 10000); }
    bool waitForStatus (const juce::String& text)
    {
        return runMessageLoopUntil ([&] { return ui().statusLabel.isVisible() && ui().statusLabel.getText() == text; }, 10000);
    }

    // The "where" parameter of each signed-address request for the current conversion. Repeats are
    // kept, so comparing the list also shows that nothing was asked twice.
    juce::StringArray keysAsked() const
    {
        juce::StringArray keys;
        for (const auto& r : hub->receivedFor ("GET", signedUrlPath()))
            keys.add (r.param ("where"));
        return keys;
    }
};
} // namespace

TEST_F (DownloadTest, MusicXmlIsSavedUnderItsSuggestedNameWithTheServicesBytes)
{
    finishWith ("guitarmorv");
    openMenu();

    ASSERT_TRUE (isVisibleInTree (menu()));
    EXPECT_EQ (menu().getRows().size(), 5u) << "guitar offers Guitar Pro too";

    // Above the Download button, right edges aligned.
    const auto button = editor->getLocalArea (&ui().footer, ui().footer.getDownloadButton().getBounds());
    // The panel keeps 8 pixels from the window's right edge. In a window 800 wide, a button ending
    // at 796 gives a panel ending at 792, while one ending at 780 is matched exactly.
    EXPECT_EQ (menu().getPanel().getRight(), std::min (button.getRight(), editor->getWidth() - 8));
    EXPECT_EQ (menu().getPanel().getBottom(), button.getY() - 10);

    choose (Format::musicxml);
    ASSERT_TRUE (waitForChooser());
    EXPECT_FALSE (menu().isVisible());

    const auto& request = chooser.last();
    EXPECT_EQ (request.title, "Download MusicXML");
    EXPECT_EQ (request.initialLocation, QuorvexEditor::defaultSaveFolder().getChildFile ("Evening Song-guitar.musicxml"));
    EXPECT_EQ (request.patterns, "*.musicxml");
    // Masks out one flag, so the dialog may carry others without failing the test.
    EXPECT_NE (request.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    EXPECT_EQ (keysAsked(), juce::StringArray ("musicxml"));

    // The suggested name is kept but moved to the work folder, so the test doesn't write into the
    // user's real save folder.
    const auto target = workFolder.getChildFile (request.initialLocation.getFileName());
    chooser.answerLast (target);
    // Read straight after the answer, without running the message loop: the file has to be written
    // before answerLast returns.
    EXPECT_EQ (bytesOf (target), musicXml);
    EXPECT_TRUE (waitForStatus ("Saved"));
}

TEST_F (DownloadTest, APdfNotRenderedYetIsGeneratedThenDownloaded)
{
    finishWith ("pianomorv");
    const auto pdf = bytes ("%PDF-1.4\n% the score\n%%EOF\n");

    // Each step waits on the service so that its row text can be read.
    hub->enqueue ("GET", signedUrlPath(), { 404, R"({"code":"NOT_READY"})", "application/json", 0, true });
    // Three answers are held in turn: the first address request gets 404, then the rendering, then
    // the transfer. The second address request isn't scripted and is answered from the artifact
    // added in the loop.
    hub->enqueue ("POST", generatePath(), { 200, "{}", "application/json", 0, true });
    hub->enqueue ("GET", transferPath ("pdf"), { 200, std::string ((const char*) pdf.getData(), pdf.getSize()), "application/pdf", 0, true });

    openMenu();
    choose (Format::pdf);

    const char* expected[] = { "Checking\xe2\x80\xa6", "Generating your file\xe2\x80\xa6", "Downloading\xe2\x80\xa6" };
    for (const auto* text : expected)
    {
        // Both conditions are needed: the held answer shows that the step has reached the service,
        // the text that the row has caught up with it.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return hub->heldCount() == 1 && rowOf (Format::pdf).status == utf8 (text); }, 10000)) << text;
        EXPECT_TRUE (rowOf (Format::pdf).busy);
        EXPECT_TRUE (menu().isTimerRunning());

        // The PDF appears while the rendering is still held, so the address request that follows
        // the release finds it. Adding it after releaseHeld() would race with that request.
        if (juce::String (text).startsWith ("Generating"))
            hub->setArtifact (conversionId, "pdf", pdf);

        hub->releaseHeld();
    }

    ASSERT_TRUE (waitForChooser());
    EXPECT_EQ (chooser.last().title, "Download PDF score");
    EXPECT_EQ (chooser.last().initialLocation.getFileName(), "Evening Song-piano.pdf");
    EXPECT_EQ (hub->receivedFor ("POST", generatePath()).at (0).json()["format"].toString(), "pdf");
    // Asked once before the rendering and once after it.
    EXPECT_EQ (keysAsked(), juce::StringArray ("pdf", "pdf"));

    // Typed without its extension: saved with it.
    chooser.answerLast (workFolder.getChildFile ("score"));
    EXPECT_EQ (bytesOf (workFolder.getChildFile ("score.pdf")), pdf);
    EXPECT_FALSE (workFolder.getChildFile ("score").exists());
}

TEST_F (DownloadTest, RawMidiOfThePianoComesFromItsOwnKey)
{
    // The same menu row maps to a different service key for each app: the piano's raw MIDI is its
    // separated one.
    const std::pair<const char*, const char*> cases[] = { { "pianomorv", "separatedMidi" }, { "bassmorv", "midiNonQuantified" } };

    for (const auto& [app, key] : cases)
    {
        finishWith (app, "Take");
        // The chooser remembers the earlier round, so this round waits for one request more than
        // it has already seen.
        const auto asked = chooser.count();
        openMenu();
        choose (Format::midiNonQuantified);
        ASSERT_TRUE (waitForChooser (asked + 1)) << app;
        EXPECT_EQ (keysAsked(), juce::StringArray (key)) << app;
        EXPECT_EQ (chooser.last().initialLocation.getFileName(), juce::String ("Take-") + qx::slugForApp (app) + ".mid");
        EXPECT_EQ (chooser.last().title, "Download MIDI (raw)");
        chooser.answerLast ({}); // cancelled: nothing is written, nothing said
    }

    // Leaves time for a late message to show up before checking that there is none.
    runMessageLoopFor (50);
    EXPECT_FALSE (ui().statusLabel.isVisible());
}

TEST_F (DownloadTest, FailuresSayWhatWentWrongOnTheRowAndTheStatusLine)
{
    // One failure per case: the script queues the bad answers, and the last two fields are the
    // texts expected on the row and in the status line. These can differ, as the row has space for
    // a short text only.
    struct Case
    {
        const char* what;
        Format format;
        std::function<void (DownloadTest&)> script;
        const char* row;
        const char* status;
    };

    // Answers that aren't scripted come from the stored artifacts, so a PDF case without a
    // scripted address goes through the rendering step. A 503 from rendering counts as temporary
    // and invites another try, a 500 as final. The web page arrives with status 200, so success
    // can't be judged by the status alone.
    const Case cases[] = {
        { "MusicXML refused", Format::musicxml, [] (DownloadTest& t) { t.hub->enqueue ("GET", t.signedUrlPath(), 500, R"({"code":"BOOM"})"); },
          "Download failed", "Download failed" },
        { "an empty answer", Format::musicxml, [] (DownloadTest& t) { t.hub->enqueue ("GET", t.transferPath ("musicxml"), { 200, "", "application/octet-stream" }); },
          "Download failed", "Download failed" },
        { "a transfer cut short", Format::musicxml, [] (DownloadTest& t)
          {
              FakeHub::Answer cut { 200, "<?xml version=\"1.0\"?><score-partwise>", "application/octet-stream" };
              // The body is 37 bytes and starts like a real score, so the announced 4096 is what
              // gives the cut away.
              cut.announcedLength = 4096;
              t.hub->enqueue ("GET", t.transferPath ("musicxml"), cut);
          },
          "Download failed", "Download failed" },
        { "the service gone mid-download", Format::midi, [] (DownloadTest& t)
          {
              FakeHub::Answer gone { 200, "", "application/octet-stream" };
              gone.dropAfterHeaders = true;
              t.hub->enqueue ("GET", t.transferPath ("midi"), gone);
          },
          "Download failed", "Download failed" },
        { "rendering refused", Format::pdf, [] (DownloadTest& t) { t.hub->enqueue ("POST", t.generatePath(), 503, R"({"code":"BUSY"})"); },
          "Try again", "Still generating \xe2\x80\x94 try again in a moment" },
        { "rendering failed for good", Format::pdf, [] (DownloadTest& t) { t.hub->enqueue ("POST", t.generatePath(), 500, R"({"code":"BOOM"})"); },
          "Generation failed", "Generation failed" },
        { "rendered but not served", Format::gp5, [] (DownloadTest& t)
          {
              // Not found, rendered, still not found: the download ends there and doesn't ask for
              // a second rendering.
              t.hub->enqueue ("GET", t.signedUrlPath(), 404, "{}");
              t.hub->enqueue ("POST", t.generatePath(), 200, "{}");
              t.hub->enqueue ("GET", t.signedUrlPath(), 404, "{}");
          },
          "Not available", "Download failed" },
        { "a web page in place of the score", Format::pdf, [] (DownloadTest& t)
          { t.hub->enqueue ("GET", t.transferPath ("pdf"), { 200, "<html><body>Service unavailable</body></html>", "text/html" }); },
          "Download failed", "Download failed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        finishWith ("guitarmorv");
        // Run after finishWith, because the scripted paths contain the new conversion's id.
        c.script (*this);
        openMenu();
        choose (c.format);

        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! rowOf (c.format).busy; }, 10000));
        EXPECT_EQ (rowOf (c.format).status, c.row);
        EXPECT_TRUE (waitForStatus (utf8 (c.status)));
        EXPECT_TRUE (menu().isVisible()) << "the menu stays open for another try";
        EXPECT_FALSE (menu().isTimerRunning());
        // A failed download must end before the save dialog, so the count stays at 0 through all
        // the cases.
        EXPECT_EQ (chooser.count(), 0);

        // Open again: fresh rows, and a new download may start.
        openMenu();
        EXPECT_TRUE (rowOf (c.format).status.isEmpty());
        // Drops scripted answers that weren't used, so that they can't carry over into the next
        // case.
        hub->clearScript();
    }
}

TEST_F (DownloadTest, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    finishWith ("guitarmorv");
    juce::String score ("<?xml version=\"1.0\"?>\n<score-partwise version=\"3.1\">\n");
    // Makes the score nearly 16,000 bytes long, well over the 4096 allowed below, so the write
    // breaks off partway instead of failing at the start.
    for (int i = 0; i < 400; ++i)
        score << "<measure number=\"" << i << "\"><note/></measure>\n";
    const auto large = bytes (score);
    hub->setArtifact (conversionId, "musicxml", large);

    const auto existing = workFolder.getChildFile ("Evening Song-guitar.musicxml");
    ASSERT_TRUE (existing.replaceWithText ("the user's own score"));
    const auto before = bytesOf (existing);

    openMenu();
    choose (Format::musicxml);
    ASSERT_TRUE (waitForChooser());

    {
        // The limit holds to the end of this block only. The save runs inside answerLast, so it
        // meets the limit, while the later save does not.
        const ScopedFileSizeLimit fullDisk (4096);
        chooser.answerLast (existing);
    }

    EXPECT_EQ (bytesOf (existing), before);
    EXPECT_TRUE (waitForStatus ("Save failed"));
    // The trailing star also matches names with something added after the extension, so a
    // half-written temporary file left beside the old one would make this 2.
    EXPECT_EQ (workFolder.getNumberOfChildFiles (juce::File::findFiles, "*.musicxml*"), 1);

    // The same save with room on the disk replaces it.
    openMenu();
    choose (Format::musicxml);
    ASSERT_TRUE (waitForChooser (2));
    chooser.answerLast (existing);
    EXPECT_EQ (bytesOf (existing), large);
    EXPECT_TRUE (waitForStatus ("Saved"));
}

TEST_F (DownloadTest, ARenderingThatNeverAnswersHoldsUpNoOtherDownload)
{
    finishWith ("guitarmorv");

    // The PDF is not rendered yet, and its rendering never answers.
    hub->enqueue ("POST", generatePath(), { 200, "{}", "application/json", 0, true });
    openMenu();
    choose (Format::pdf);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hub->heldCount() == 1; }, 10000));

    // Closed, then opened again: the waiting row says so, and the others are unavailable.
    window->click (window->pointIn (*editor, { 4, 4 }));
    EXPECT_FALSE (menu().isVisible());
    openMenu();
    EXPECT_TRUE (rowOf (Format::pdf).busy);
    EXPECT_EQ (rowOf (Format::pdf).status, utf8 (u8"Generating your file…"));
    EXPECT_TRUE (menu().isTimerRunning());
    choose (Format::musicxml);
    // Time for a wrongly started request to reach the service; without it the check below would
    // pass too early.
    runMessageLoopFor (100);
    EXPECT_FALSE (keysAsked().contains ("musicxml")) << "another row waits for the running one";

    // Choosing the waiting row again gives it up; another format is then downloaded at once.
    choose (Format::pdf);
    EXPECT_FALSE (rowOf (Format::pdf).busy);
    EXPECT_TRUE (waitForStatus ("Download canceled"));
    choose (Format::musicxml);
    ASSERT_TRUE (waitForChooser());
    EXPECT_TRUE (keysAsked().contains ("musicxml"));

    // The rendering's answer now arrives for a download that was given up. It must not open a
    // second dialog.
    hub->releaseHeld();
    runMessageLoopFor (200);
    EXPECT_EQ (chooser.count(), 1) << "the abandoned rendering answers nothing";
}

TEST_F (DownloadTest, RenderingsGivenUpFromTheirRowsHoldNoThreadForTheNextDownloads)
{
    finishWith ("guitarmorv");

    // Neither the PDF nor the Guitar Pro file is rendered yet, and neither rendering ever answers.
    for (int i = 0; i < 2; ++i)
        hub->enqueue ("POST", generatePath(), { 200, "{}", "application/json", 0, true });

    openMenu();
    // Cancelling frees the editor but not the service, which still holds the answer. The held
    // count therefore goes 1, then 2, and each round waits for one more.
    int held = 0;

    for (const auto format : { Format::pdf, Format::gp5 })
    {
        choose (format);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return hub->heldCount() == held + 1; }, 10000));
        ++held;
        // The second click on the same row cancels it.
        choose (format);
        EXPECT_TRUE (waitForStatus ("Download canceled"));
    }

    // Both abandoned renderings would hold the client's two transfer threads for 120 s.
    choose (Format::musicxml);
    ASSERT_TRUE (waitForChooser (1)) << "the next download waits for an abandoned one";
    openMenu();
    choose (Format::midi);
    ASSERT_TRUE (waitForChooser (2));
    // One request per choice, in the order chosen: neither cancelled format was asked for again.
    EXPECT_EQ (keysAsked(), juce::StringArray ({ "pdf", "gp5", "musicxml", "midi" }));
    hub->releaseHeld();
}

TEST_F (DownloadTest, ChoosingTheWaitingRowAgainCancelsIt)
{
    finishWith ("guitarmorv");
    // The held answer is a failure on purpose. If it still reached the row after the cancel, it
    // would leave a failure text there, and the empty status checked below rules that out.
    startHeldDownload (Format::midi, 500);
    EXPECT_TRUE (rowOf (Format::midi).busy);

    choose (Format::midi);
    EXPECT_FALSE (rowOf (Format::midi).busy);
    EXPECT_TRUE (waitForStatus ("Download canceled"));
    EXPECT_EQ (keysAsked(), juce::StringArray ("midi")) << "nothing asked again";

    hub->releaseHeld();
    runMessageLoopFor (200);
    EXPECT_TRUE (rowOf (Format::midi).status.isEmpty()) << "its late answer changes nothing";

    // The menu works as before.
    choose (Format::musicxml);
    ASSERT_TRUE (waitForChooser());
}

TEST_F (DownloadTest, LogOutDuringADownloadLeavesNothingWaiting)
{
    finishWith ("guitarmorv");
    startHeldDownload (Format::musicxml, 200);

    // The menu closed with a click beside it: the download goes on until the user logs out.
    window->click (window->pointIn (*editor, { 4, 4 }));
    window->click (ui().avatarButton);
    clickButton ("Log out");
    ASSERT_TRUE (isVisibleInTree (ui().login));
    // The rows can still be read while the menu is hidden, so the test can see that logging out
    // cleared the running mark.
    EXPECT_FALSE (rowOf (Format::musicxml).busy);
    EXPECT_FALSE (menu().isTimerRunning());
    hub->releaseHeld();
    runMessageLoopFor (100);
    EXPECT_EQ (chooser.count(), 0) << "the cancelled download answers nothing";

    // A download still marked as running would block the next choice, so a complete download after
    // signing in again shows that the state was reset. It uses a new conversion, which is why
    // keysAsked() lists a single key.
    signInThroughForm();
    finishWith ("guitarmorv");
    openMenu();
    choose (Format::musicxml);
    ASSERT_TRUE (waitForChooser());
    EXPECT_EQ (keysAsked(), juce::StringArray ("musicxml"));
}

// A 401 on either the address request or the rendering ends the session: the login page replaces
// the menu, the stored token goes and no dialog opens.
TEST_F (DownloadTest, AnExpiredSessionOnAnArtifactRequestSignsOut)
{
    struct Case
    {
        const char* what;
        Format format;
        std::function<void (DownloadTest&)> script;
    };

    const Case cases[] = {
        { "download", Format::midi, [] (DownloadTest& t) { t.hub->enqueue ("GET", t.signedUrlPath(), 401, R"({"code":"UNAUTHORIZED"})"); } },
        { "rendering", Format::gp5, [] (DownloadTest& t)
          {
              // The 404 is needed to get as far as the rendering, which then gives the 401.
              t.hub->enqueue ("GET", t.signedUrlPath(), 404, "{}");
              t.hub->enqueue ("POST", t.generatePath(), 401, R"({"code":"UNAUTHORIZED"})");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        finishWith ("guitarmorv");
        c.script (*this);
        openMenu();
        choose (c.format);

        ASSERT_TRUE (runMessageLoopUntil ([&] { return isVisibleInTree (ui().login); }, 10000));
        EXPECT_FALSE (menu().isVisible());
        EXPECT_FALSE (menu().isTimerRunning());
        EXPECT_TRUE (rowOf (c.format).status.isEmpty());
        EXPECT_FALSE (tokenStored());
        EXPECT_EQ (chooser.count(), 0);

        hub->clearScript();
        // Signs in again for the next case, and after the last one for the final download below.
        signInThroughForm();
    }

    // Nothing is left marked as running.
    finishWith ("guitarmorv");
    openMenu();
    choose (Format::musicxml);
    EXPECT_TRUE (waitForChooser());
}

TEST_F (DownloadTest, TheHistoryOpensTheMenuCentred)
{
    finishWith ("bassmorv");
    // Opens the menu by a direct call instead of the Download button, with its own title. The file
    // name expected below uses "Old take", not the session's "Evening Song".
    ui().openFormatMenu (conversionId, "bassmorv", "Old take", {});

    EXPECT_EQ (menu().getRows().size(), 5u);
    EXPECT_EQ (menu().getPanel().getCentre(), editor->getLocalBounds().getCentre());

    choose (Format::midi);
    ASSERT_TRUE (waitForChooser());
    EXPECT_EQ (chooser.last().initialLocation.getFileName(), "Old take-bass-quantized.mid");
}

TEST_F (DownloadTest, ASaveDialogClosedWithTheWindowWritesNothing)
{
    finishWith ("guitarmorv");
    openMenu();
    choose (Format::musicxml);
    ASSERT_TRUE (waitForChooser());

    // The dialog outlives the window here: the recorder belongs to the test, so it can still
    // answer after the editor is gone. The answer must neither write the file nor touch the closed
    // editor.
    closeEditor();
    chooser.answerLast (workFolder.getChildFile ("late.musicxml"));
    runMessageLoopFor (50);
    EXPECT_FALSE (workFolder.getChildFile ("late.musicxml").exists());
}

TEST_F (DownloadTest, AfterAResultEveryFormatOfTheGuitarSaves)
{
    finishWith ("guitarmorv", "Riff");

    // Each format is known by its first bytes. The Guitar Pro literal is split in two because a
    // hex escape takes in every hex digit after it, and the F of FICHIER would be read as part of
    // the number.
    const std::pair<Format, const char*> formats[] = {
        { Format::midi, "MThd" }, { Format::midiNonQuantified, "MThd" }, { Format::musicxml, "<?xml" },
        { Format::pdf, "%PDF" }, { Format::gp5, "\x18" "FICHIER GUITAR PRO" },
    };

    for (const auto& [format, start] : formats)
    {
        SCOPED_TRACE (start);
        const auto asked = chooser.count();
        openMenu();
        choose (format);
        ASSERT_TRUE (waitForChooser (asked + 1));

        const auto target = workFolder.getChildFile (chooser.last().initialLocation.getFileName());
        EXPECT_TRUE (target.getFileName().startsWith ("Riff-guitar"));
        EXPECT_TRUE (target.getFileName().endsWith (qx::formatExtension (format)));
        chooser.answerLast (target);
        // Binary files hold null bytes that end the string early, which does no harm since only
        // the start is compared.
        EXPECT_TRUE (bytesOf (target).toString().startsWith (start));
    }

    // Five files means five different names. The two MIDI files share an extension, so if their
    // names were equal the second would replace the first and leave 4.
    EXPECT_EQ (workFolder.getNumberOfChildFiles (juce::File::findFiles, "Riff-guitar*"), 5);
    EXPECT_EQ (hub->receivedFor ("POST", generatePath()).size(), 2u) << "PDF and GP5 rendered on demand";
}

TEST_F (DownloadTest, EverySaveAndFailedSaveIsLoggedWithoutItsPath)
{
    finishWith ("guitarmorv", "Private Title");
    const LogWatch log;
    const auto size = juce::String ((int) musicXml.getSize());

    // The second target lies in a folder that doesn't exist, so its save fails without any limit
    // on the disk. The log line gives the format, the size and the reason, but not the path.
    const struct
    {
        juce::File target;
        juce::String line, status;
    } cases[] = {
        { workFolder.getChildFile ("Private Title-guitar.musicxml"), "download: saved (MusicXML, " + size + " bytes)", "Saved" },
        { workFolder.getChildFile ("missing/Private Title-guitar.musicxml"), "download: save failed (MusicXML, " + size + " bytes; no such folder)", "Save failed" },
    };

    int asked = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        openMenu();
        choose (Format::musicxml);
        ASSERT_TRUE (waitForChooser (++asked));
        chooser.answerLast (c.target);
        ASSERT_TRUE (waitForStatus (c.status));
        EXPECT_TRUE (log.has (c.line)) << log.text();
    }

    // The title is part of the file name, so it would show up if a name were logged even without
    // its folder.
    EXPECT_FALSE (log.text().contains ("Private Title"));
    EXPECT_FALSE (log.text().contains (workFolder.getFullPathName()));
}

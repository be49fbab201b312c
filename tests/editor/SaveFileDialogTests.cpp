/*
 * Tests the save dialog without a native window: a recorder keeps each request the dialog makes,
 * and the test answers it with a file, or with an empty one for a cancel. Accepted files land in
 * the fixture's list through the callback. The last folder is remembered in the configuration
 * file, which is why the fixture deletes that file before and after each test.
 */
#include <gtest/gtest.h>

#include "core/AppSettings.h"
#include "editor/SaveFileDialog.h"
#include "support/MessageLoop.h"
#include "support/UiHarness.h"

using qx::test::FileChooserRecorder;

namespace
{
struct SaveFileDialogTest : ::testing::Test
{
    // Supplies a unique temporary path; SetUp makes a directory of that name and TearDown removes
    // it with its contents.
    juce::TemporaryFile folderHolder;
    juce::File folder;
    // Declared before the dialog and so destroyed after it, which keeps the recorder in place for
    // as long as the dialog lives.
    FileChooserRecorder chooser;
    // Held by pointer so that a test can destroy the dialog while a request is still unanswered.
    std::unique_ptr<qx::SaveFileDialog> dialog = std::make_unique<qx::SaveFileDialog>();
    juce::Array<juce::File> chosen;

    void SetUp() override
    {
        // A save folder remembered by an earlier test would replace the suggested one and change
        // the initial locations checked here.
        qx::configFile().deleteFile();
        folder = folderHolder.getFile();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        qx::configFile().deleteFile();
    }

    // Suggests Song-piano plus the extension inside the test's folder. The callback captures the
    // fixture, which outlives the dialog, so a late call would show up in chosen.
    void launch (const juce::String& extension = ".mid")
    {
        dialog->launch ("Download MIDI (raw)", folder.getChildFile ("Song-piano" + extension), extension,
                        [this] (const juce::File& f) { chosen.add (f); });
    }
};
} // namespace

TEST_F (SaveFileDialogTest, AsksForAFileToSaveWithAWarningBeforeOverwriting)
{
    launch();
    ASSERT_EQ (chooser.count(), 1);

    const auto& request = chooser.last();
    EXPECT_EQ (request.title, "Download MIDI (raw)");
    EXPECT_EQ (request.initialLocation, folder.getChildFile ("Song-piano.mid"));
    EXPECT_EQ (request.patterns, "*.mid");
    EXPECT_EQ (request.flags,
               juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                   | juce::FileBrowserComponent::warnAboutOverwriting);
}

TEST_F (SaveFileDialogTest, TheChosenNameCarriesTheExtensionWhateverTheUserTyped)
{
    struct Case
    {
        const char* typed;
        const char* saved;
    };

    // The extension is compared without regard to case, so TAKE.MID stays as typed. An ending
    // other than the wanted one counts as part of the name: take.v2 becomes take.v2.mid, not
    // take.mid.
    const Case cases[] = { { "take", "take.mid" }, { "take.mid", "take.mid" }, { "TAKE.MID", "TAKE.MID" }, { "take.v2", "take.v2.mid" } };

    for (const auto& c : cases)
    {
        launch();
        chooser.answerLast (folder.getChildFile (c.typed));
        ASSERT_EQ (chosen.size(), 1) << c.typed;
        EXPECT_EQ (chosen.getFirst(), folder.getChildFile (c.saved));
        chosen.clear();
    }
}

TEST_F (SaveFileDialogTest, ACancelledDialogCallsNothing)
{
    launch();
    chooser.answerLast ({});
    // Gives anything posted to the message loop time to arrive, whether a late callback or a
    // second dialog.
    qx::test::runMessageLoopFor (50);
    EXPECT_TRUE (chosen.isEmpty());
    EXPECT_EQ (chooser.count(), 1);
}

TEST_F (SaveFileDialogTest, AddingTheExtensionToTheNameOfAnExistingFileAsksAgainOnThatName)
{
    const auto existing = folder.getChildFile ("take.mid");
    ASSERT_TRUE (existing.replaceWithText ("keep"));

    launch();
    // The first dialog could warn about take alone, which does not exist. Adding .mid then points
    // at a file that does, so the choice needs a second confirmation.
    chooser.answerLast (folder.getChildFile ("take"));
    // The second request is made from the message loop, not inside the answer, hence the wait of
    // up to two seconds.
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return chooser.count() == 2; }, 2000));
    EXPECT_TRUE (chosen.isEmpty()) << "the dialog warns about take.mid before it is replaced";
    EXPECT_EQ (chooser.last().initialLocation, existing);
    EXPECT_EQ (chooser.last().title, juce::String::fromUTF8 (u8"“take.mid” already exists — save again to replace it"))
        << "the second dialog says why it opened";
    // Masks out the one flag that matters: without the warning here, the user could replace the
    // file unasked.
    EXPECT_EQ (chooser.last().flags & juce::FileBrowserComponent::warnAboutOverwriting, juce::FileBrowserComponent::warnAboutOverwriting);

    // The dialog warned and the user confirmed.
    chooser.answerLast (existing);
    ASSERT_EQ (chosen.size(), 1);
    EXPECT_EQ (chosen.getFirst(), existing);
    EXPECT_EQ (existing.loadFileAsString(), "keep") << "choosing writes nothing by itself";
}

TEST_F (SaveFileDialogTest, ADialogClosedWithItsOwnerOrReplacedAnswersNothing)
{
    launch();
    launch (".pdf");
    // Requests are numbered in the order they were made, so 0 is the replaced .mid dialog and 1
    // below is the .pdf one.
    chooser.answer (0, folder.getChildFile ("first"));
    EXPECT_TRUE (chosen.isEmpty()) << "the first dialog was replaced";

    dialog.reset();
    chooser.answer (1, folder.getChildFile ("second"));
    qx::test::runMessageLoopFor (50);
    EXPECT_TRUE (chosen.isEmpty());
}

TEST_F (SaveFileDialogTest, AskingAgainEndsWhenTheOwnerGoes)
{
    ASSERT_TRUE (folder.getChildFile ("take.mid").replaceWithText ("keep"));
    launch();
    chooser.answerLast (folder.getChildFile ("take"));
    // Destroyed before the message loop runs, while the second request is still pending. That
    // request must be dropped with its owner, so the count stays at one.
    dialog.reset();
    qx::test::runMessageLoopFor (100);
    EXPECT_EQ (chooser.count(), 1);
}

TEST_F (SaveFileDialogTest, TheNextDialogOpensWhereTheLastFileWasSaved)
{
    const auto scores = folder.getChildFile ("Scores");
    ASSERT_TRUE (scores.createDirectory());

    launch();
    chooser.answerLast ({}); // a cancelled dialog remembers nothing
    launch (".pdf");
    EXPECT_EQ (chooser.last().initialLocation, folder.getChildFile ("Song-piano.pdf"));

    // Becomes take.pdf in Scores. No such file exists, so the choice is accepted at once and its
    // folder is remembered.
    chooser.answerLast (scores.getChildFile ("take"));
    ASSERT_EQ (chosen.size(), 1);
    EXPECT_EQ (qx::loadAppSettings().lastSaveFolder, scores.getFullPathName()) << "kept in config.json";

    // Another dialog of another window, with its own suggested name.
    qx::SaveFileDialog next;
    // A new object has no memory of its own, so the folder must come from the settings. It is
    // combined with the new suggestion's file name, not with the name saved last.
    next.launch ("Download MusicXML", folder.getChildFile ("Song-piano.musicxml"), ".musicxml", [] (const juce::File&) {});
    EXPECT_EQ (chooser.last().initialLocation, scores.getChildFile ("Song-piano.musicxml"));

    // A folder that has gone since gives way to the suggested one.
    scores.deleteRecursively();
    launch();
    EXPECT_EQ (chooser.last().initialLocation, folder.getChildFile ("Song-piano.mid"));
}

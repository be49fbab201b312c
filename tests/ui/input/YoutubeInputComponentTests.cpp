/*
 * Tests the card that takes a YouTube link by typing or pasting, checks it and hands it to its
 * owner. The fixture records the id and link of each submit and can run a step inside the
 * callback, which lets a test act as the owner. Input goes through window events and the system
 * clipboard, and the message loop runs after most actions so that late reports arrive before the
 * checks. Messages are read through the getter and, in several tests, also looked for as coloured
 * pixels in the strip at the bottom.
 */
#include "ui/input/YoutubeInputComponent.h"

#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/BrandTypeface.h"
#include "ui/Palette.h"

namespace
{
using qx::test::runMessageLoopFor;
using qx::test::UiWindow;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The escaped bytes are the UTF-8 form of the curly apostrophe. A hex escape takes in all hex
// digits that follow it, so this one ends where it should because t is not a hex digit.
const auto notALink = utf8 ("That doesn\xe2\x80\x99t look like a YouTube video link.");
const juce::String nothingPasted ("Paste a YouTube link first.");

/** The card at the size the editor's first window gives it. The clipboard is the real one of the
    test's own X display. */
struct YoutubeCardTest : ::testing::Test
{
    YoutubeInputComponent card;
    // Declared after the card, so it is destroyed while the card still exists.
    UiWindow window { card, 516, 241 };

    struct Submitted
    {
        juce::String id, link;
    };
    std::vector<Submitted> submitted;
    // Empty unless a test sets it; it then runs inside the card's submit callback, before the card
    // gets control back.
    std::function<void()> duringSubmit;

    static void copy (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); }

    void SetUp() override
    {
        // The clipboard outlives a single test, so what an earlier one copied must not be left for
        // this one.
        copy ({});
        card.onSubmit = [this] (const juce::String& id, const juce::String& link)
        {
            // Stored before the hook runs, so loops that wait on this list see the submit whatever
            // the hook does.
            submitted.push_back ({ id, link });
            if (duringSubmit)
                duringSubmit();
        };
    }

    /** Pixels of a colour in the strip under the box, where the message is drawn. */
    int messageInk (juce::Colour colour)
    {
        // The lowest 24 px of the card, y 217 to 241.
        const auto image = window.snapshot().getClippedImage ({ 0, 241 - 24, 516, 24 });
        // Counts pixels within 40 of the colour in each channel. The brightness floor keeps dark
        // background out, and blended letter edges may be missed, so callers ask for a minimum and
        // not an exact number.
        return qx::test::countPixels (image, [colour] (juce::Colour c)
                                      { return std::abs (c.getRed() - colour.getRed()) < 40 && std::abs (c.getGreen() - colour.getGreen()) < 40
                                               && std::abs (c.getBlue() - colour.getBlue()) < 40 && c.getBrightness() > 0.35f; });
    }
};
} // namespace

TEST_F (YoutubeCardTest, PastingSomethingThatIsNotALinkKeepsItsError)
{
    copy ("  just some words  ");
    window.click (card.pasteButton);
    // Editing the text clears a message, and a paste changes the text too. The loop runs so that a
    // late report of that change would have its chance to wipe the error.
    runMessageLoopFor (100);

    EXPECT_EQ (card.linkField.getText(), "just some words");
    EXPECT_EQ (card.getMessage(), notALink);
    EXPECT_TRUE (card.isMessageAnError());
    EXPECT_GT (messageInk (Palette::errorText), 20);
    EXPECT_TRUE (submitted.empty());

    // Until the user edits the link.
    window.focus (card.linkField);
    window.type ("x");
    runMessageLoopFor (20);
    EXPECT_TRUE (card.getMessage().isEmpty());
    EXPECT_EQ (messageInk (Palette::errorText), 0);
}

TEST_F (YoutubeCardTest, AMessageTheOwnerSetsDuringAPastedSubmitStays)
{
    // Both calls happen while the card is still inside its own submit. Whatever it does
    // afterwards, late change reports included, must leave this message standing.
    duringSubmit = [this]
    {
        card.setBusy (true);
        card.setMessage (utf8 ("Checking the video\xe2\x80\xa6"), false);
    };
    copy ("https://youtu.be/dQw4w9WgXcQ?t=42");
    window.click (card.pasteButton);
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return ! submitted.empty(); }, 3000));
    // Runs on past the submit, to let later reports of the paste arrive before the message is
    // checked.
    runMessageLoopFor (100);

    ASSERT_EQ (submitted.size(), 1u);
    EXPECT_EQ (submitted[0].id, "dQw4w9WgXcQ");
    // The link keeps its query, while the id stops before the question mark.
    EXPECT_EQ (submitted[0].link, "https://youtu.be/dQw4w9WgXcQ?t=42");
    EXPECT_EQ (card.getMessage(), utf8 ("Checking the video\xe2\x80\xa6"));
    EXPECT_FALSE (card.isMessageAnError());
    // Set with false as its error flag, so it is drawn in the soft text colour.
    EXPECT_GT (messageInk (Palette::textSoft), 20);
}

TEST_F (YoutubeCardTest, EmptyOrBlankInputIsRefusedWithItsOwnError)
{
    struct Case
    {
        const char* name;
        std::function<void()> act;
    };

    const Case cases[] {
        { "Return in an empty field", [this] { window.focus (card.linkField); window.key (juce::KeyPress::returnKey); } },
        { "Return in a blank field", [this] { window.focus (card.linkField); window.type ("   "); window.key (juce::KeyPress::returnKey); } },
        { "Paste with an empty clipboard", [this] { copy ({}); window.click (card.pasteButton); } },
        { "Paste of white space only", [this] { copy (" \t "); window.click (card.pasteButton); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases expect the same message, so one left over from the case before would let the
        // next pass without doing anything.
        card.reset();
        // Fetch is off without text, which is why the cases go through Return and Paste.
        EXPECT_FALSE (card.fetchButton.isEnabled());

        c.act();
        runMessageLoopFor (60);

        EXPECT_EQ (card.getMessage(), nothingPasted);
        EXPECT_TRUE (card.isMessageAnError());
        // Typed spaces do not count as text: Fetch stays off for the blank field too.
        EXPECT_FALSE (card.fetchButton.isEnabled());
        EXPECT_TRUE (submitted.empty());
    }
}

TEST_F (YoutubeCardTest, ALinkGoesToTheOwnerWithItsIdFirstAndTheTrimmedLinkSecond)
{
    struct Case
    {
        const char* name;
        bool byReturn;
    };

    for (const auto& c : { Case { "Fetch", false }, Case { "Return", true } })
    {
        SCOPED_TRACE (c.name);
        // Both cases share this list. Without the clearing, the second wait would end at once on
        // the first case's submit.
        submitted.clear();
        card.reset();
        window.focus (card.linkField);
        // The v parameter comes second here, so the id has to be found by its name and not by its
        // position. The blanks at both ends must be gone from the submitted link.
        window.type ("  https://www.youtube.com/watch?feature=share&v=abcDEF12345  ");
        EXPECT_TRUE (card.fetchButton.isEnabled());

        if (c.byReturn)
            window.key (juce::KeyPress::returnKey);
        else
            window.click (card.fetchButton);
        ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return ! submitted.empty(); }, 3000));
        // Leaves time for a second submit, which the count below would show.
        runMessageLoopFor (30);

        ASSERT_EQ (submitted.size(), 1u);
        EXPECT_EQ (submitted[0].id, "abcDEF12345");
        EXPECT_EQ (submitted[0].link, "https://www.youtube.com/watch?feature=share&v=abcDEF12345");
        EXPECT_TRUE (card.getMessage().isEmpty());
    }
}

TEST_F (YoutubeCardTest, TypingClearsAShownMessageAtOnce)
{
    window.focus (card.linkField);
    window.type ("nope");
    // Fetch can be clicked here although the text is no link: it needs text, and the link is
    // checked on submit.
    window.click (card.fetchButton);
    runMessageLoopFor (30);
    ASSERT_EQ (card.getMessage(), notALink);

    window.focus (card.linkField);
    window.key (juce::KeyPress::backspaceKey);
    EXPECT_TRUE (card.getMessage().isEmpty());
    EXPECT_TRUE (card.isMessageAnError()); // kept, but an empty message is not drawn
    EXPECT_EQ (messageInk (Palette::errorText), 0);
}

TEST_F (YoutubeCardTest, WhileBusyTheFieldPasteAndFetchAreClosed)
{
    window.focus (card.linkField);
    window.type ("https://youtu.be/dQw4w9WgXcQ");
    // The field holds a valid link, so it is the busy state alone that turns Fetch off.
    card.setBusy (true);

    EXPECT_EQ (card.fetchButton.getButtonText(), utf8 ("Fetching\xe2\x80\xa6"));
    EXPECT_FALSE (card.fetchButton.isEnabled());
    EXPECT_FALSE (card.pasteButton.isEnabled());
    EXPECT_FALSE (card.linkField.isEnabled());

    // A different valid link, so a paste that got through would show in the field or as a submit.
    copy ("https://youtu.be/zzzzzzzzzzz");
    window.click (card.pasteButton);
    window.click (card.fetchButton);
    window.click (card.linkField);
    window.type ("more");
    window.key (juce::KeyPress::returnKey);
    runMessageLoopFor (50);

    EXPECT_TRUE (submitted.empty());
    EXPECT_EQ (card.linkField.getText(), "https://youtu.be/dQw4w9WgXcQ");

    card.setBusy (false);
    EXPECT_EQ (card.fetchButton.getButtonText(), "Fetch");
    EXPECT_TRUE (card.fetchButton.isEnabled());
    EXPECT_TRUE (card.pasteButton.isEnabled());
    EXPECT_TRUE (card.linkField.isEnabled());

    // Fetch comes back only with text in the field.
    card.reset();
    card.setBusy (true);
    // Ending the busy state looks at the text again and does not simply switch Fetch on.
    card.setBusy (false);
    EXPECT_FALSE (card.fetchButton.isEnabled());
}

TEST_F (YoutubeCardTest, ResetBringsBackTheFirstLookWithoutAChangeReport)
{
    window.focus (card.linkField);
    window.type ("https://youtu.be/dQw4w9WgXcQ");
    card.setBusy (true);
    // Text, busy state and an error are now all set, so the reset has each of them to undo.
    card.setMessage ("Private video", true);

    card.reset();
    // Lets anything the emptied field has queued run, so the checks see the state that lasts.
    runMessageLoopFor (30);

    EXPECT_TRUE (card.linkField.isEmpty());
    EXPECT_TRUE (card.getMessage().isEmpty());
    EXPECT_FALSE (card.isMessageAnError());
    EXPECT_FALSE (card.isBusy());
    EXPECT_EQ (card.fetchButton.getButtonText(), "Fetch");
    EXPECT_FALSE (card.fetchButton.isEnabled());
    EXPECT_TRUE (card.pasteButton.isEnabled());
}

TEST_F (YoutubeCardTest, LaysTheRowOutAndGivesTheMessageTheBottomStrip)
{
    // 516 wide: the row is 460 from x 28; Fetch 94 at the right, Paste 78, 8-px gaps.
    EXPECT_EQ (card.fetchButton.getBounds(), juce::Rectangle<int> (394, 175, 94, 42));
    EXPECT_EQ (card.pasteButton.getBounds(), juce::Rectangle<int> (308, 175, 78, 42));
    EXPECT_EQ (card.linkField.getBounds(), juce::Rectangle<int> (28, 175, 272, 42));

    // The dashed box reaches 6 px from the bottom without a message and stops 26 px higher with
    // one: its left edge runs on past y 205 only without.
    const auto leftEdgeInkLow = [this]
    {
        const auto image = window.snapshot().getClippedImage ({ 4, 205, 4, 12 });
        return qx::test::countPixels (image, [] (juce::Colour c) { return c.getBlue() > 30; });
    };

    // The edge is dashed, so some of the 12 rows may fall into a gap; a few pixels are enough to
    // prove it is there.
    EXPECT_GT (leftEdgeInkLow(), 4);
    card.setMessage ("Private video", true);
    EXPECT_EQ (leftEdgeInkLow(), 0);
    EXPECT_GT (messageInk (Palette::errorText), 20);
}

TEST_F (YoutubeCardTest, WithAMessageTheBoxRunsAroundTheRowNotThroughIt)
{
    card.setMessage ("This video is private", true);
    window.pump();

    // The box is 203 high from y 6: the row, the explanation above it and the border each keep
    // their own place.
    const auto boxBottom = 6 + 203;
    // The list type is spelled out because pointers to different classes would not deduce to a
    // single type.
    for (auto* control : std::initializer_list<juce::Component*> { &card.linkField, &card.pasteButton, &card.fetchButton })
    {
        // At most 203. Without a message the controls end at 175 + 42 = 217, so they have to move
        // up by 14 px or more.
        EXPECT_LE (control->getBottom(), boxBottom - 6) << control->getName();
    }

    const auto row = card.linkField.getBounds().getUnion (card.fetchButton.getBounds());
    const auto image = window.snapshot();
    const auto borderInk = [&image] (juce::Rectangle<int> area)
    {
        return qx::test::countPixels (image.getClippedImage (area), [] (juce::Colour c) { return c.getBlue() > 45; });
    };

    // Reaches from 1 px under the row to 3 px past the box's bottom, measured from where the row
    // now stands.
    EXPECT_GT (borderInk ({ 60, row.getBottom() + 1, 400, boxBottom + 2 - row.getBottom() }), 40) << "the box's lower edge, under the row";
    EXPECT_EQ (borderInk ({ 0, row.getY(), 5, row.getHeight() }), 0) << "nothing left of the box beside the row";
    // The message moves the row up but not sideways: it still spans x 28 to 488.
    EXPECT_EQ (card.linkField.getX(), 28);
    EXPECT_EQ (card.fetchButton.getRight(), 488);

    card.setMessage ({}, false);
    EXPECT_EQ (card.fetchButton.getBounds(), juce::Rectangle<int> (394, 175, 94, 42)) << "back to the first layout";
}

TEST_F (YoutubeCardTest, ASecondReturnQueuedBeforeTheCheckStartsSendsNothing)
{
    // The owner starts its check at once, as the editor does.
    duringSubmit = [this] { card.setBusy (true); };
    window.focus (card.linkField);
    window.type ("https://youtu.be/dQw4w9WgXcQ");

    // Both presses reach the field before either of its late Return reports runs.
    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (qx::test::runMessageLoopUntil ([&] { return ! submitted.empty(); }, 3000));
    // The second report may come after the first submit; without this run it could be missed.
    runMessageLoopFor (50);

    EXPECT_EQ (submitted.size(), 1u);
    EXPECT_TRUE (card.isBusy());
}

TEST (YoutubeInputComponent, EveryTextItDrawsIsInTheBrandFace)
{
    YoutubeInputComponent card;
    card.setVisible (true); // its field's editor exists only while shown
    const auto& field = *card.linkField.getEditor();
    const auto font = field.getFont();
    auto* face = dynamic_cast<BrandTypeface*> (font.getTypefacePtr().get());
    ASSERT_NE (face, nullptr);

    // The placeholder is read from the editor, but the other texts are written out here, so a
    // changed wording in the card has to be changed here too. A character from some other source
    // passes; one that is missing fails.
    for (const auto& text : { field.getTextToShowWhenEmpty(), notALink, nothingPasted, utf8 ("Fetching\xe2\x80\xa6"),
                              utf8 ("A video of the track you want to transcribe \xe2\x80\x94 we grab the audio for you.") })
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            EXPECT_NE (face->getSourceOf (*p), BrandTypeface::Source::missing) << text;
}

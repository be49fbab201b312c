/*
 * Paints one large picture of the look: a row of buttons, then text fields, a combo box and a
 * menu, then tiles and icons, then lines of text in the brand fonts. Each drawing function takes
 * the y of its band, and the test at the end calls them in turn on one canvas and writes a PNG.
 * Widgets are never shown in a window; the LookAndFeel's drawing methods are called directly with
 * the state to be pictured. The assertions only catch a missing or blank sheet, so the look itself
 * is left to the viewer.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "support/Pixels.h"
#include "ui/BrandFonts.h"
#include "ui/InstrumentIcons.h"
#include "ui/OrvLookAndFeel.h"
#include "ui/Palette.h"

// A sheet of every button style, tile and icon, kept under the build folder for a person to
// look at (CI keeps it with the test output).
namespace
{
// The text is shortened with an ellipsis when it is wider than w, which keeps a long name from
// running into the next column.
void drawCaption (juce::Graphics& g, const juce::String& text, int x, int y, int w)
{
    g.setColour (Palette::textMuted);
    g.setFont (getSansFont (11.0f, regular));
    g.drawText (text, x, y, w, 14, juce::Justification::centredLeft, true);
}

// Hover and press are passed as arguments because no mouse is involved, while toggle state and
// role are set on the button, where the LookAndFeel reads them. Nine buttons 124 px apart end at
// 20 + 8 * 124 + 112 = 1124, inside the 1140 px sheet, so a tenth would need a wider one.
void drawButtonStyles (juce::Graphics& g, OrvLookAndFeel& laf, int top)
{
    // The table below fills these by position, so a flag added or moved here shifts the meaning of
    // every row.
    struct Style
    {
        const char* label;
        juce::Colour colour;
        bool toggleable, on, subChoice, footer, highlighted, down;
    };

    const Style styles[] = {
        { "flat", Palette::surface, false, false, false, false, false, false },
        { "flat hover", Palette::surface, false, false, false, false, true, false },
        { "flat down", Palette::surface, false, false, false, false, true, true },
        { "primary", Palette::buttonFill, false, false, false, true, false, false },
        { "primary hover", Palette::buttonFill, false, false, false, true, true, false },
        { "primary down", Palette::buttonFill, false, false, false, true, true, true },
        { "toggle on", Palette::surface, true, true, false, false, false, false },
        { "sub-choice", Palette::buttonFill, true, true, true, false, false, false },
        { "sub-choice off", Palette::surface, true, false, true, false, false, false },
    };

    int x = 20;
    for (const auto& s : styles)
    {
        juce::TextButton button (s.label);
        button.setLookAndFeel (&laf);
        button.setColour (juce::TextButton::buttonColourId, s.colour);
        button.setClickingTogglesState (s.toggleable);
        button.setToggleState (s.on, juce::dontSendNotification);
        // These properties are how a button tells the LookAndFeel its role. They are set only when
        // wanted, so the other buttons show the look of a button without them.
        if (s.subChoice)
            button.getProperties().set ("orvSubChoice", true);
        if (s.footer)
            button.getProperties().set ("orvFooter", true);
        button.setSize (112, 40);

        // Restores the origin at the end of each pass. Without it the offsets would add up, and
        // each button would land further right and lower than its x and top.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (x, top);
        laf.drawButtonBackground (g, button, s.colour, s.highlighted, s.down);
        laf.drawButtonText (g, button, s.highlighted, s.down);
        button.setLookAndFeel (nullptr);
        x += 124;
    }
}

// Draws the fields, box and menu side by side from x 20, 260, 500 and 720. Their text is drawn by
// hand, since only the background and outline methods are called and the components never paint
// themselves.
void drawWidgets (juce::Graphics& g, OrvLookAndFeel& laf, int top)
{
    juce::TextEditor field;
    field.setLookAndFeel (&laf);
    field.setSize (220, 36);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (20, top);
        laf.fillTextEditorBackground (g, 220, 36, field);
        laf.drawTextEditorOutline (g, 220, 36, field);
        g.setColour (Palette::textMuted);
        g.setFont (getSansFont (14.0f));
        g.drawText ("Email", 12, 0, 200, 36, juce::Justification::centredLeft);
    }
    {
        // The focused look: the outline colour a focused field takes.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (260, top);
        // A field outside a window cannot hold the keyboard focus, so its normal outline colour is
        // replaced by the focused one. This changes the field for good, which is why the unfocused
        // look is drawn first.
        field.setColour (juce::TextEditor::outlineColourId, laf.findColour (juce::TextEditor::focusedOutlineColourId));
        laf.fillTextEditorBackground (g, 220, 36, field);
        laf.drawTextEditorOutline (g, 220, 36, field);
        g.setColour (Palette::textPrimary);
        g.setFont (getSansFont (14.0f));
        g.drawText (juce::String::fromUTF8 ("\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2"), 12, 0, 200, 36, juce::Justification::centredLeft);
    }
    field.setLookAndFeel (nullptr);

    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setSize (200, 34);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (500, top);
        laf.drawComboBox (g, 200, 34, false, 0, 0, 200, 34, box);
        g.setColour (Palette::textPrimary);
        g.setFont (laf.getComboBoxFont (box));
        g.drawText ("Complete", 12, 0, 160, 34, juce::Justification::centredLeft);
    }
    box.setLookAndFeel (nullptr);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (720, top);
        // The panel is 96 px high: three rows of 28 px with 6 px above and below. Row i starts at
        // 6 + 28 * i, so the highlighted second row is at y 34.
        laf.drawPopupMenuBackground (g, 200, 96);
        const char* items[] = { "MIDI (quantized)", "MusicXML", "PDF score" };
        for (int i = 0; i < 3; ++i)
        {
            if (i == 1)
            {
                g.setColour (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId));
                g.fillRoundedRectangle (6.0f, 6.0f + 28.0f * (float) i, 188.0f, 28.0f, 6.0f);
            }
            g.setColour (Palette::textPrimary);
            g.setFont (laf.getPopupMenuFont());
            g.drawText (items[i], 16, 6 + 28 * i, 170, 28, juce::Justification::centredLeft);
        }
    }
}

// Gives each catalogue entry a 64 px column holding its tile, its icon in both drawing functions
// and its caption. A new entry moves everything after the loop 64 px to the right. The caption
// ends 160 px below top, so with top at 210 the text lines at 390 stay clear of it.
void drawTilesAndIcons (juce::Graphics& g, int top)
{
    int x = 20;
    for (const auto& instrument : qx::instrumentCatalogue)
    {
        drawInstrumentTile (g, { (float) x, (float) top, 44.0f, 44.0f }, instrument.appName, 10.0f, 17.0f);
        drawSvgIcon (g, { (float) x, (float) top + 56.0f, 44.0f, 44.0f }, modeIconSvg (qx::solo, instrument.appName), Palette::textPrimary, 1.6f);
        // The 28 px icon is moved in by (44 - 28) / 2 = 8 px to sit centred under the 44 px one.
        drawSvgIconScaled (g, { (float) x + 8.0f, (float) top + 112.0f, 28.0f, 28.0f }, modeIconSvg (qx::solo, instrument.appName), Palette::accent, 1.6f);
        drawCaption (g, instrument.slug, x, top + 146, 60);
        x += 64;
    }

    drawInstrumentTile (g, { (float) x, (float) top, 44.0f, 44.0f }, "xyzmorv", 10.0f, 17.0f);
    drawCaption (g, "unknown", x, top + 146, 60);
    x += 64;

    // The mode icons do not depend on the instrument, so no id is given. The third one repeats the
    // first with a half-transparent colour, to show how overlapping strokes look when faded.
    drawSvgIcon (g, { (float) x, (float) top + 56.0f, 44.0f, 44.0f }, modeIconSvg (qx::extraction, {}), Palette::textPrimary, 1.6f);
    drawSvgIcon (g, { (float) x + 64.0f, (float) top + 56.0f, 44.0f, 44.0f }, modeIconSvg (qx::arrangement, {}), Palette::textPrimary, 1.6f);
    drawSvgIcon (g, { (float) x + 128.0f, (float) top + 56.0f, 44.0f, 44.0f }, modeIconSvg (qx::extraction, {}), Palette::textPrimary.withAlpha ((juce::uint8) 128), 1.6f);
    drawCaption (g, "extraction", x, top + 146, 60);
    drawCaption (g, "arrangement", x + 64, top + 146, 64);
    drawCaption (g, "alpha 128", x + 128, top + 146, 60);
}

// Sets symbols, accents and other scripts in each font, so that a missing glyph shows up as a box
// or a gap. The strings are UTF-8 escapes. A literal is split where a hex digit follows an escape,
// as before "bung", because the compiler would otherwise read the b as part of the escape.
void drawGlyphLines (juce::Graphics& g, int top)
{
    const auto sample = juce::String::fromUTF8 ("\xe2\x9c\x93 Done  \xe2\x9a\xa0 Error  \xe2\x88\x9e  \xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2  "
                                                "Waiting for your browser\xe2\x80\xa6  \xe2\x80\x94  WAV \xc2\xb7 MP3  isn\xe2\x80\x99t  "
                                                "\xe2\xa0\xbf Drag out  \xc3\x97  \xc3\x89");
    const auto monoSample = juce::String::fromUTF8 ("Capturing\xe2\x80\xa6 1:15   3:25 \xc2\xb7 44.1 kHz \xc2\xb7 stereo   "
                                                    "\xf0\x9f\x94\x8a Grand Piano \xc2\xb7 523 notes");
    // Titles and file names in other scripts, from the system's fonts.
    const auto titles = juce::String::fromUTF8 ("Caf\xc3\xa9 \xc3\x9c" "bung \xe2\x80\x94 \xe6\x98\xa5\xe3\x81\xae\xe6\xad\x8c \xc2\xb7 "
                                                "\xd0\x9a\xd0\xb0\xd0\xbb\xd0\xb8\xd0\xbd\xd0\xba\xd0\xb0 \xc2\xb7 \xce\xa3\xce\xb9\xcf\x89\xcf\x80\xce\xae \xc2\xb7 "
                                                "\xd8\xa3\xd8\xba\xd9\x86\xd9\x8a\xd8\xa9 \xc2\xb7 \xd7\xa9\xd7\x99\xd7\xa8 \xc2\xb7 "
                                                "\xe0\xa4\x97\xe0\xa5\x80\xe0\xa4\xa4 \xc2\xb7 \xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb8");

    const struct
    {
        juce::Font font;
        // A reference, so the strings above must outlive this table, as they do here.
        const juce::String& text;
    } lines[] = {
        { getSansFont (18.0f, regular), sample },
        { getSansFont (18.0f, medium), sample },
        { getSansFont (18.0f, bold), sample },
        { getMonoFont (16.0f, false), monoSample },
        { getMonoFont (16.0f, true), monoSample },
        { getSansFont (18.0f, medium), titles },
    };

    int y = top;
    for (const auto& line : lines)
    {
        g.setColour (Palette::textPrimary);
        g.setFont (line.font);
        // The last argument turns the ellipsis off, so a line that is too long is not quietly
        // shortened.
        g.drawText (line.text, 20, y, 1080, 26, juce::Justification::centredLeft, false);
        y += 30;
    }
}
} // namespace

TEST (LookSheet, RendersEveryButtonStyleTileAndIconToAPng)
{
    // Declared before everything that draws with it, so it outlives the components which point to
    // it for a while.
    OrvLookAndFeel laf;
    auto sheet = qx::test::makeCanvas (1140, 560, Palette::background);

    {
        // The inner block ends the drawing before the sheet is written out and its pixels are
        // read.
        juce::Graphics g (sheet);
        drawButtonStyles (g, laf, 20);
        drawWidgets (g, laf, 90);
        drawTilesAndIcons (g, 210);
        drawGlyphLines (g, 390);

        // A logo that does not load leaves a gap on the sheet and does not fail this test.
        if (auto logo = juce::Drawable::createFromImageData (BinaryData::ORV_LogoBlanc_Horizontal_RVB_svg, (size_t) BinaryData::ORV_LogoBlanc_Horizontal_RVB_svgSize))
            logo->drawWithin (g, { 960.0f, 100.0f, 160.0f, 34.0f }, juce::RectanglePlacement::centred, 1.0f);
    }

    const auto file = qx::test::writeTestOutputPng (sheet, "look-sheet.png");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_GT (file.getSize(), 10000);

    // The sheet is not blank where the tiles go.
    EXPECT_FALSE (qx::test::pixelNear (sheet, 42, 232, Palette::background, 8));
}

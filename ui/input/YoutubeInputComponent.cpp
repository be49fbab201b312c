/*
 * Draws a dashed card around a link field and two buttons, and lets a link out only after a local
 * check. Return, Fetch and Paste all end in submit, which either shows an error through
 * showMessage or calls onSubmit. Submitting does not set the busy flag: that changes only through
 * setBusy and reset. The layout depends on whether there is a message, so showMessage lays the
 * card out again when that changes, and paint reuses the box and icon position that resized
 * stored.
 */
#include "ui/input/YoutubeInputComponent.h"

#include "ui/BrandFonts.h"
#include "ui/InstrumentIcons.h"
#include "ui/Palette.h"
#include "ui/YoutubeLinkParser.h"
#include "ui/input/InputCardLook.h"

namespace
{
const char* const linkIcon = R"(<path d="M10 13a5 5 0 0 0 7.5.5l3-3a5 5 0 0 0-7-7l-1.5 1.5"/><path d="M14 11a5 5 0 0 0-7.5-.5l-3 3a5 5 0 0 0 7 7L12 19"/>)";

// Needed for literals with bytes above 127: the plain juce::String constructor takes a char
// pointer as 7-bit ASCII, so the ellipsis, dash and curly apostrophe have to be decoded
// explicitly.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

YoutubeInputComponent::YoutubeInputComponent()
    : linkField ([] (juce::TextEditor& field)
                 {
                     field.setFont (getSansFont (14.0f, regular));
                     field.setTextToShowWhenEmpty (utf8 ("https://www.youtube.com/watch?v=\xe2\x80\xa6"), Palette::textMuted);
                     field.setColour (juce::TextEditor::backgroundColourId, Palette::field);
                     field.setColour (juce::TextEditor::outlineColourId, Palette::outlineStrong);
                     field.setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent.withAlpha ((juce::uint8) 153));
                     field.setColour (juce::TextEditor::textColourId, Palette::textPrimary);
                     field.setJustification (juce::Justification::centredLeft);
                     field.setIndents (12, 0);
                 })
{
    linkField.onTextChange = [this] { linkTextChanged(); };
    linkField.onReturnKey = [this] { submit(); };

    fetchButton.setColour (juce::TextButton::buttonColourId, Palette::buttonFill);
    fetchButton.setColour (juce::TextButton::textColourOffId, Palette::white);
    fetchButton.onClick = [this] { submit(); };
    pasteButton.onClick = [this] { paste(); };

    addAndMakeVisible (linkField);
    addAndMakeVisible (pasteButton);
    addAndMakeVisible (fetchButton);

    // The card keeps the focus that a button disabled by setBusy gives up (else the framework
    // hands it to the next control) and the focus of a window that is activated again.
    setWantsKeyboardFocus (true);

    updateFetchButton();
}

YoutubeInputComponent::~YoutubeInputComponent()
{
    // The field is declared before message and textOfMessage, so it is destroyed after them. With
    // the callbacks cleared here, a late report cannot reach linkTextChanged or submit once those
    // members are gone.
    linkField.onTextChange = nullptr;
    linkField.onReturnKey = nullptr;
}

void YoutubeInputComponent::reset()
{
    // The field is emptied first: showMessage then records the empty text as textOfMessage, and
    // setBusy finds a blank field and keeps Fetch disabled.
    linkField.setText ({}, false);
    showMessage ({}, false);
    setBusy (false);
    repaint();
}

void YoutubeInputComponent::setMessage (const juce::String& text, bool isError)
{
    showMessage (text, isError);
}

void YoutubeInputComponent::showMessage (const juce::String& text, bool isError)
{
    // Compared before message is overwritten. Only a switch between no message and some message
    // changes the box height; replacing one text with another needs just a repaint.
    const auto boxChanges = message.isEmpty() != text.isEmpty();

    message = text;
    messageIsError = isError;
    textOfMessage = linkField.getText();

    if (boxChanges)
        resized();

    repaint();
}

void YoutubeInputComponent::setBusy (bool isBusy)
{
    busy = isBusy;
    fetchButton.setButtonText (busy ? utf8 ("Fetching\xe2\x80\xa6") : juce::String ("Fetch"));
    pasteButton.setEnabled (! busy);
    linkField.setEnabled (! busy);
    updateFetchButton();
}

void YoutubeInputComponent::updateFetchButton()
{
    fetchButton.setEnabled (! busy && linkField.getText().trim().isNotEmpty());
}

void YoutubeInputComponent::submit()
{
    // The field reports Return a message-loop turn late: a second Return typed before the first
    // check disabled it arrives while that check runs.
    if (busy)
        return;

    const auto link = linkField.getText().trim();

    // Fetch is disabled for a blank field, but Return and Paste can still get here with one.
    if (link.isEmpty())
    {
        showMessage ("Paste a YouTube link first.", true);
        return;
    }

    const auto id = qx::extractYoutubeVideoId (link);

    if (id.isEmpty())
    {
        showMessage (utf8 ("That doesn\xe2\x80\x99t look like a YouTube video link."), true);
        return;
    }

    // Clears an old error before the owner is called, so that a message the owner sets inside
    // onSubmit is not wiped afterwards.
    showMessage ({}, false);

    if (onSubmit != nullptr)
        onSubmit (id, link);
}

void YoutubeInputComponent::paste()
{
    const auto clipboard = juce::SystemClipboard::getTextFromClipboard();

    if (clipboard.isNotEmpty())
    {
        linkField.setText (clipboard.trim(), true);
        // Updated directly, since the field reports its change only later and submit runs before
        // that.
        updateFetchButton();
    }

    // Runs even when the clipboard was empty: the text already in the field is then submitted, or
    // the prompt for a link appears if there is none.
    submit();
}

void YoutubeInputComponent::linkTextChanged()
{
    if (linkField.getText() != textOfMessage && message.isNotEmpty())
        showMessage ({}, messageIsError);

    updateFetchButton();
    repaint();
}

void YoutubeInputComponent::updateBox()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto inner = juce::jmax (0.0f, h - 12.0f);
    // A message costs the box 26 pixels: at height 240 it shrinks from 228 to 202 and ends at y =
    // 208, clear of the text that paint starts at 218.
    const auto boxHeight = juce::jmax (0.0f, message.isNotEmpty() ? inner - 26.0f : h - 12.0f);
    boxBounds = { 6.0f, 6.0f, juce::jmax (0.0f, w - 12.0f), boxHeight };

    dashedBox = dashedCardBorder (boxBounds);
}

void YoutubeInputComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto inner = juce::jmax (0.0f, w - 12.0f);

    g.setColour (Palette::dropFill);
    g.fillRoundedRectangle (boxBounds, 18.0f);
    g.setColour (Palette::dropBorder);
    g.fillPath (dashedBox);

    const auto centre = inner / 2.0f + 6.0f;
    const juce::Rectangle<float> tile (centre - 26.0f, iconTop, 52.0f, 52.0f);
    drawIconTile (g, tile);
    drawSvgIconScaled (g, tile.withSizeKeepingCentre (26.0f, 26.0f), linkIcon, Palette::accent.withAlpha ((juce::uint8) 230), 1.8f);

    g.setColour (Palette::textPrimary);
    g.setFont (getSansFont (17.0f, semiBold));
    g.drawText ("Paste a YouTube link", juce::Rectangle<float> (6.0f, iconTop + 65.0f, inner, 22.0f), juce::Justification::centred, true);

    const auto explanationWidth = juce::jmin (inner, 400.0f);
    g.setColour (Palette::textMuted);
    g.setFont (getSansFont (13.0f, regular));
    g.drawFittedText (utf8 ("A video of the track you want to transcribe \xe2\x80\x94 we grab the audio for you. "
                            "You'll choose the instrument at the next step."),
                      juce::Rectangle<float> (6.0f + (inner - explanationWidth) / 2.0f, iconTop + 96.0f, explanationWidth, 34.0f).toNearestInt(),
                      juce::Justification::centred, 2);

    if (message.isNotEmpty())
    {
        const auto strip = juce::jmin (h, 24.0f);
        g.setColour (messageIsError ? Palette::errorText : Palette::textSoft);
        g.setFont (getSansFont (12.5f, regular));
        g.drawFittedText (message,
                          juce::Rectangle<float> (10.0f, h - strip + 2.0f, juce::jmax (0.0f, w - 20.0f), juce::jmax (0.0f, strip - 4.0f)).toNearestInt(),
                          juce::Justification::centred, 2);
    }
}

void YoutubeInputComponent::resized()
{
    // Has to come first, because iconTop depends on boxBounds. At height 240 with a message the
    // box is 202 high, so iconTop becomes 6 + (202 - 185) / 2 = 14.
    updateBox();

    // The icon, the texts and the row, from the icon's top to the row's bottom.
    constexpr int rowBelowIcon = 143, height = 42, contentHeight = rowBelowIcon + height;

    // A message takes the bottom strip and the box gets shorter: the content is centred in what
    // is left, so that the box's border runs around the row rather than through it.
    iconTop = message.isEmpty() ? 32.0f : 6.0f + (float) juce::jmax (0, ((int) boxBounds.getHeight() - contentHeight) / 2);

    const auto inner = juce::jmax (0, getWidth() - 12);
    // At a width of 520, inner is 508 and the row takes its full 460 pixels from x = 30. Once
    // inner is below 500, the row keeps 20 pixels to each side of the box instead.
    const auto row = juce::jmax (0, juce::jmin (inner - 40, 460));
    const auto x0 = inner / 2 - row / 2 + 6;
    const auto y = (int) iconTop + rowBelowIcon;

    const auto fetchWidth = juce::jmin (row, 94);
    fetchButton.setBounds (x0 + row - fetchWidth, y, fetchWidth, height);

    // Widths are taken from the right, and the jmin calls let gaps and widths fall to zero but not
    // below. In the 460-pixel row, 358 remain beside Fetch, Paste takes 78 of them and the field
    // gets 272.
    const auto rest = row - fetchWidth - juce::jmin (row - fetchWidth, 8);
    const auto pasteWidth = juce::jmin (rest, 78);
    pasteButton.setBounds (x0 + rest - pasteWidth, y, pasteWidth, height);

    linkField.setBounds (x0, y, (rest - pasteWidth) - juce::jmin (rest - pasteWidth, 8), height);
}

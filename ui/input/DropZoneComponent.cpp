/*
 * Takes a single media file from a drop or from a file dialog and passes it to onFileChosen, or
 * sends a refusal text to onError. Both routes run refusalFor() on the path and then meet in
 * handleChosenFile(), which tests the session once more. The session is read through a reference,
 * so it must outlive the card. resized() computes the card, the border and the arrow, and paint()
 * draws from those stored shapes, so a change of layout belongs in resized().
 */
#include "ui/input/DropZoneComponent.h"

#include "core/AppSettings.h"
#include "ui/BrandFonts.h"
#include "ui/Palette.h"
#include "ui/input/InputCardLook.h"

namespace
{
const auto oneFileText = "Drop one file at a time";
const auto unsupportedText = "This file type isn't supported";
const auto busyText = "A transcription is already running";

const juce::String& titleText()
{
    static const juce::String text ("Drop your audio or video to transcribe");
    return text;
}

const juce::String& formatsText()
{
    // The "23 formats" here is typed by hand and must be kept in step with supportedExtensions().
    // The text goes through fromUTF8 because the dots and the dash are multi-byte characters.
    static const auto text = juce::String::fromUTF8 (u8"WAV · MP3 · MP4 · MOV — audio & video · 23 formats · click to browse");
    return text;
}
} // namespace

DropZoneComponent::DropZoneComponent (const qx::TranscriptionSession& s)
    : session (s), titleFont (getSansFont (17.0f, semiBold)), lineFont (getSansFont (13.0f, regular))
{
}

DropZoneComponent::~DropZoneComponent()
{
    // Closes a dialog still open, so its answer never reaches a card that is gone.
    chooser.reset();
}

const juce::StringArray& DropZoneComponent::supportedExtensions()
{
    // Entries must stay lower case with their leading dot: refusalFor() lower-cases the file's
    // extension and compares it exactly, so "Talk.MP3" is looked up as ".mp3". A name without an
    // extension gives an empty string, which is not in the list.
    static const juce::StringArray extensions { ".mp3", ".wav", ".m4a", ".flac", ".ogg", ".aiff", ".aif", ".aac",
                                                ".mp4", ".mov", ".opus", ".webm", ".mkv", ".avi", ".mpeg", ".mpg",
                                                ".3gp", ".flv", ".weba", ".oga", ".ogv", ".caf", ".wma" };
    return extensions;
}

juce::String DropZoneComponent::chooserPatterns()
{
    juce::StringArray patterns;

    for (const auto& extension : supportedExtensions())
        patterns.add ("*" + extension);

    return patterns.joinIntoString (";");
}

bool DropZoneComponent::sessionIsBusy() const
{
    const auto s = session.state;
    return s == qx::TranscriptionSession::uploading || s == qx::TranscriptionSession::processing
           || s == qx::TranscriptionSession::downloading;
}

void DropZoneComponent::report (const juce::String& text) const
{
    if (onError != nullptr)
        onError (text);
}

juce::String DropZoneComponent::refusalFor (const juce::String& path)
{
    // The X11 drop hands over every line of a uri-list as a "file", so a web link arrives as a
    // relative path; only an absolute path can name a file the user dropped or chose.
    if (! juce::File::isAbsolutePath (path))
        return unsupportedText;

    const juce::File file (path);

    if (! supportedExtensions().contains (file.getFileExtension().toLowerCase()))
        return unsupportedText;

    // A folder named like a recording, or a file that has gone since, is nothing to upload.
    if (! file.existsAsFile())
        return unsupportedText;

    return {};
}

bool DropZoneComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Accepts any non-empty drag, even one that will be refused, so that filesDropped() gets to
    // run and can tell the user why.
    return ! files.isEmpty();
}

void DropZoneComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Several files are refused as a whole; the first is not picked out of them.
    if (files.size() != 1)
    {
        report (oneFileText);
        return;
    }

    if (const auto refusal = refusalFor (files[0]); refusal.isNotEmpty())
    {
        report (refusal);
        return;
    }

    handleChosenFile (juce::File (files[0]));
}

void DropZoneComponent::mouseUp (const juce::MouseEvent& e)
{
    // In mouseUp the modifiers still hold the button being released, so this lets a left click
    // through. A drag, or a release outside the card, opens nothing.
    if (! e.mods.isLeftButtonDown() || e.mouseWasDraggedSinceMouseDown()
        || ! getLocalBounds().contains (e.getPosition()))
        return;

    // Tested before the dialog opens, to spare the user a pointless choice. handleChosenFile()
    // tests again because a job can start while the dialog is open.
    if (sessionIsBusy())
    {
        report (busyText);
        return;
    }

    qx::FileChooserRequest request;
    request.title = "Choose an audio or video file";
    request.patterns = chooserPatterns();
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    request.initialLocation = qx::rememberedFolderOr (qx::loadAppSettings().lastOpenFolder, {});
    request.onResult = [self = juce::WeakReference<DropZoneComponent> (this)] (const juce::File& file)
    {
        // The weak reference turns null once the card is destroyed, and an empty file carries no
        // choice; in both cases nothing is saved or reported.
        if (self == nullptr || file == juce::File())
            return;

        // The next file is usually found beside the last one.
        qx::saveLastOpenFolder (file.getParentDirectory());

        // A Linux dialog lets the user type any path, so the choice is checked like a drop.
        if (const auto refusal = refusalFor (file.getFullPathName()); refusal.isNotEmpty())
            self->report (refusal);
        else
            self->handleChosenFile (file);
    };

    // The old handle is destroyed before the launch. With the assignment alone, the new dialog
    // would be launched while the old handle was still alive.
    chooser.reset();
    chooser = qx::launchFileChooser (std::move (request));
}

juce::MouseCursor DropZoneComponent::getMouseCursor()
{
    return juce::MouseCursor::PointingHandCursor;
}

void DropZoneComponent::handleChosenFile (const juce::File& file)
{
    if (sessionIsBusy())
    {
        report (busyText);
        return;
    }

    if (onFileChosen != nullptr)
        onFileChosen (file);
}

void DropZoneComponent::resized()
{
    const auto w = getWidth(), h = getHeight();

    card = { 6.0f, 6.0f, (float) juce::jmax (w - 12, 0), (float) juce::jmax (h - 12, 0) };
    border = dashedCardBorder (card, 2.0f);

    showIcon = h >= 168;
    const auto block = showIcon ? 108 : 44;
    // The block is 108 high with the icon (52 tile, 12 gap, 44 of text) and 44 without (22 title,
    // 4 gap, 18 line). At a height of 168 it starts at 30 and the second line ends at 138. The
    // minimum of 14 keeps the text off the border on a low card.
    auto y = juce::jmax ((h - block) / 2, 14);

    // resized() runs many times; without clearing, the strokes of earlier sizes would pile up in
    // the path.
    arrow.clear();

    if (showIcon)
    {
        iconTile = { (float) w / 2.0f - 26.0f, (float) y, 52.0f, 52.0f };
        const auto cx = iconTile.getCentreX(), cy = iconTile.getCentreY();

        arrow.startNewSubPath (cx, cy + 5.0f);
        arrow.lineTo (cx, cy - 8.0f);
        arrow.startNewSubPath (cx - 6.0f, cy - 2.0f);
        arrow.lineTo (cx, cy - 8.0f);
        arrow.lineTo (cx + 6.0f, cy - 2.0f);
        arrow.startNewSubPath (cx - 8.0f, cy + 5.0f);
        arrow.lineTo (cx - 8.0f, cy + 8.0f);
        arrow.lineTo (cx + 8.0f, cy + 8.0f);
        arrow.lineTo (cx + 8.0f, cy + 5.0f);

        y += 64;
    }

    titleArea = { 0, y, w, 22 };
    lineArea = { 0, y + 26, w, 18 };
}

void DropZoneComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::dropFill);
    g.fillRoundedRectangle (card, 18.0f);
    g.setColour (Palette::dropBorder);
    // Filled, not stroked: the path already holds the outlines of the dashes.
    g.fillPath (border);

    if (showIcon)
    {
        drawIconTile (g, iconTile);
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 217));
        g.strokePath (arrow, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (Palette::textPrimary);
    g.setFont (titleFont);
    g.drawText (titleText(), titleArea, juce::Justification::centred, true);

    g.setColour (Palette::textMuted);
    g.setFont (lineFont);
    g.drawText (formatsText(), lineArea, juce::Justification::centred, true);
}

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/FrameTimer.h"
#include "ui/seams/WindowScroll.h"

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

/** The notes of the finished transcription on a time axis that follows playback at 70 pixels a
    second, with a key column, a ruler and a playhead. The editor owns it, loads the result file
    into it, installs the playback readers and writes the stopped playhead; the roll only reads. */
class PianoRollComponent : public juce::Component,
                           public qx::FrameTimer
{
public:
    /** One sounding note of a file. */
    struct Note
    {
        juce::int32 pitch = 0;
        double startSeconds = 0.0;
        double lengthSeconds = 0.0;
        float velocity = 0.0f; // 0 … 1
        juce::int32 track = 0; // among the tracks that hold notes
    };

    static constexpr double pixelsPerSecond = 70.0;

    /** Times of a file are kept within 0 … 100 hours: a file from outside can put a note past
        any int a clock or ruler converts to. */
    static constexpr double maxSeconds = 360000.0;

    PianoRollComponent();
    ~PianoRollComponent() override;

    /** Replaces the notes with those of a MIDI file; one that cannot be read leaves the roll empty. */
    void loadMidiFile (const juce::File& file);

    /** Runs the 16 ms repaint timer exactly while the roll is showing and playback plays. */
    void updatePlayheadTimer();

    const std::vector<Note>& getNotes() const { return notes; }
    double getDurationSeconds() const { return durationSeconds; }
    int getTrackCount() const { return trackCount; }
    int getMinPitch() const { return minPitch; }
    int getMaxPitch() const { return maxPitch; }

    /** Minutes, a colon and two-digit seconds of a time (65.4 gives "1:05"). */
    static juce::String formatSeconds (double seconds);

    //==============================================================================
    /** The playback position in seconds, and whether playback plays; installed by the editor. */
    std::function<double()> getPlaybackPosition;
    std::function<bool()> isPlaybackPlaying;

    /** The playhead while playback is stopped, as a fraction of the duration; -1 shows none. */
    float playheadFraction = -1.0f;

    //==============================================================================
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

private:
    struct NoteLook
    {
        juce::Colour fill, top, outline;
        int id = 0; // the same for looks of one colour
    };

    struct View
    {
        double scroll = 0.0;
        double playheadX = 0.0;
        bool showPlayhead = false;
        bool following = false; // the view scrolls with the playhead, which stands at its follow point
    };

    struct OctaveLabel
    {
        juce::Rectangle<float> box;
        juce::String text;
    };

    std::vector<Note> notes;

    /** A track's notes, which lie in `notes` in the order they start. */
    struct TrackRun
    {
        size_t begin, end;
        double longestSeconds;
    };
    std::vector<TrackRun> trackRuns;
    std::vector<NoteLook> looks;
    double durationSeconds = 0.0;
    juce::int32 minPitch = 60, maxPitch = 60;
    juce::int32 trackCount = 0;

    // Geometry, made by resized and by each load.
    juce::Rectangle<float> keyColumn, rulerArea, noteArea;
    juce::RectangleList<int> contentClip, interiorClip, cornerClip, backgroundArea;
    juce::Rectangle<int> borderTop;
    juce::RectangleList<int> scrolledArea, drawnOnWindowArea;
    int rows = 12;
    float rowHeight = 0.0f;
    juce::Path outline, border;
    std::vector<OctaveLabel> octaveLabels;
    juce::Font rulerFont, octaveFont;

    // The text widths of the ruler labels last looked at, by their second: the same few are
    // asked for at every tick.
    struct LabelWidth
    {
        juce::int64 seconds = -1;
        float width = 0.0f;
    };
    mutable std::array<LabelWidth, 4> labelWidths;
    mutable size_t nextLabelWidth = 0;
    float labelWidth (juce::int64 seconds) const;

    // Pictures of note shapes by colour, row and width (0: the long-note picture, cut in three).
    static constexpr int spriteSpan = 64;
    static constexpr size_t maxSpriteBytes = 24 * 1024 * 1024;
    std::unordered_map<juce::uint32, juce::Image> sprites;
    size_t spriteBytes = 0;
    double spriteScale = 0.0;

    // Of the 64 columns of a word of a tile's edges: the rows that differ from the row above
    // there (and the first), as opaque ARGB words side by side, and per row of the tile the one
    // it is. The columns the roll puts read these in order: the tile's own rows lie a tile's
    // width apart, and come cold from memory at every tick.
    struct TileBand
    {
        std::vector<juce::uint32> pixels; // 64 words a row
        std::vector<juce::uint32> rowOf;  // per row of the tile, its row of pixels
        juce::uint64 lastRead = 0;
    };

    // Of a tile of the strip, per row, a bit per column where a pixel differs from its
    // neighbour on the left, and from the one above.
    struct TileEdges
    {
        std::vector<juce::uint64> left, above;
        std::vector<TileBand> bands; // of each word of a row, made when first read
    };

    // The note area's grid and notes over a stretch of the song wider than the view, at the
    // screen's resolution: a view that scrolls within it, or a playhead moving over it, copies it
    // instead of drawing every note again. Notes are drawn the same wherever the view cuts them,
    // so a copy shows exactly what drawing the view afresh would.
    struct Strip
    {
        std::vector<juce::Image> tiles; // side by side, from the strip's first column, all as wide
        std::vector<TileEdges> edges; // of each tile, from edgesOf
        int width = 0;
        double scale = 0.0;
        juce::int64 firstScroll = 0; // device pixels of the song before the strip's first column
        juce::uint64 bandReads = 0;
    };
    Strip strip;
    static constexpr double stripSeconds = 8.0; // of song past the view's right edge
    static constexpr double tilePixels = 128.0;  // width of a tile of the strip, before scaling
    static constexpr size_t maxBands = 16;       // kept across the strip, the least lately read going first
    double drawnScale = 0.0;                    // of a paint drawn directly since the last layout,
    juce::int64 drawnScroll = 0;                // and its scroll

    // What the timer last asked to repaint, in device pixels, and where paints have drawn the
    // playhead since: the next move repaints those places and the new one, nothing else.
    struct Shown
    {
        juce::int64 scroll = 0, playhead = 0;
        double scale = 0.0;
        bool valid = false, following = false;
    };
    Shown shown;
    std::optional<View> held; // the view of the last tick, which every paint shows meanwhile
    juce::RectangleList<int> playheadTrail;
    std::optional<float> trailX; // where the playhead was for every band of the trail, if at one place
    double paintScale = 1.0;

    // What the playhead's three fills do to each device column from its left, for one place and
    // scale: per fill, what each of a pixel's four bytes keeps (of 256) and has added, in the
    // order they lie in memory, four columns more than it reaches doing nothing.
    struct PlayheadShading
    {
        float x = -1.0f;
        double scale = 0.0;
        int left = 0; // device column of the roll where the columns begin
        int width = 0;
        std::array<std::vector<juce::uint16>, 3> keep, add;
        std::array<juce::Range<int>, 3> reach; // of each fill, the columns it changes
    };
    std::array<PlayheadShading, 2> playheadShadings; // the last two places asked for
    size_t lastShading = 0;
    // Bits [first, end) of a tile's edges, tested in row after row: words and masks worked out once.
    struct BitSpan
    {
        BitSpan() = default;
        BitSpan (int first, int end);
        bool anyIn (const juce::uint64* row) const;

        int firstWord = 0, lastWord = 0;
        juce::uint64 firstMask = 0, lastMask = 0;
    };
    struct PicturePart
    {
        const juce::uint8* pixels; // a tile of the strip or a band of one, from the part's first column
        int lineStride, pixelStride;
        int length, to; // columns, and where they go in a row put on the window
        const juce::uint64* edgesAbove; // of the tile
        BitSpan columns;                // of the tile
        const juce::uint32* rowOf;      // of a band, where the pixels are one; else none
    };
    std::vector<PicturePart> pictureParts; // of a column put on the window, reused
    std::vector<juce::uint32> composedRow;  // one row of it, made before it is put
    std::vector<int> madeRows;              // of it, those not the row above again, reused
    std::vector<juce::Range<int>> changedRows; // of an area a move left in place, at a tick, reused
    qx::WindowPixels windowPixels;

    // The window last asked whether it is minimised, when, and its answer.
    const juce::ComponentPeer* minimisedPeer = nullptr;
    juce::uint32 minimisedAskedMs = 0;
    bool minimised = false;

    bool showingNow();
    void updateLayout();
    void updateLooks();
    View currentView() const;
    float playheadXOf (const View&, double scale) const;
    juce::Rectangle<int> playheadBand (float x) const;
    void repaintWhatMoved();
    qx::WindowScroll scrollOnWindow (const View&, juce::int64 deviceDx);
    void addToTrail (float playheadX);
    void clearTrail();
    void drawNow (const View&, const juce::RectangleList<int>& areas);
    bool drawPlayheadMove (const View&, const juce::RectangleList<int>& trail, float fromX, float toX);
    bool drawOnWindow (const View&, juce::Rectangle<int> deviceArea, const std::vector<juce::Range<int>>* onlyRows = nullptr);
    bool drawnWhereTheSongDiffers (const View&, juce::Rectangle<int> area, int firstUnmoved, juce::int64 beforeDevice, juce::int64 afterDevice);
    bool rowsThatDiffer (juce::Range<int> columns, juce::Range<int> pictureRows, juce::int64 beforeDevice, juce::int64 afterDevice,
                         std::vector<juce::Range<int>>& runs) const;
    const PlayheadShading& playheadShadingAt (float x, double scale);
    void paintGrid (juce::Graphics&, double scroll, double width) const;
    void paintRuler (juce::Graphics&, double scroll) const;
    void paintLayers (juce::Graphics&, const View&, bool fromStrip);
    void paintNoteArea (juce::Graphics&, double scale, juce::int64 scrollDevice, bool fromStrip);
    juce::Image drawTile (double scale, juce::int64 scrollDevice, int width, int height);
    static TileEdges edgesOf (const juce::Image& tile, const juce::Image* before);
    const TileBand& bandOf (size_t tile, int word);
    bool stripFits (double scale) const;
    bool stripCovers (double scale, juce::int64 scrollDevice) const;
    int rulerStep() const; // seconds between the ruler's labels
    bool rulerAlike (juce::Rectangle<int> area, juce::int64 beforeDevice, juce::int64 afterDevice) const;
    bool labelsChangeAtLeft (juce::int64 beforeDevice, juce::int64 afterDevice) const;
    bool pictureAlike (juce::Rectangle<int> area, juce::int64 beforeDevice, juce::int64 afterDevice) const;
    void makeStrip (double scale, juce::int64 scrollDevice);
    void paintNotes (juce::Graphics&, double scroll, double areaWidth);
    const juce::Image& spriteFor (const NoteLook&, int pitch, int width, double phase, double radius);
    int spriteMargin() const;
    void clearSprites();
    void paintKeyColumn (juce::Graphics&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollComponent)
};

/** The notes of a sequence whose note-ons and note-offs are paired, in event order; a note-on
    without its note-off is left out. Times stay in the sequence's units and track is 0. */
std::vector<PianoRollComponent::Note> extractNotes (const juce::MidiMessageSequence& sequence);

#include "editor/results/PianoRollComponent.h"

#include "core/WideLanes.h"
#include "ui/BrandFonts.h"
#include "ui/DeviceImage.h"
#include "ui/Palette.h"
#include "ui/TimeText.h"
#include "ui/seams/WindowScroll.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

namespace
{
constexpr float rulerHeight = 14.0f;
constexpr float rulerLabelGap = 3.0f, rulerLabelWidth = 34.0f; // a label's text, right of its tick
constexpr float keyColumnWidth = 30.0f;
constexpr int timerIntervalMs = 16;
constexpr int maxDrawnWidth = 64; // the widest column the roll puts on the window itself

const juce::Colour darkField { 0xff0b0c13 }; // field with red, green and blue times 0.8
const juce::Colour secondLine { 0x06ffffff };
const juce::Colour labelBacking { 0xd90b0c13 };
const juce::Colour borderColour { 0x14ffffff };

// The playhead: a glow, its brighter middle and the line, each a fill of white.
struct PlayheadLayer
{
    float halfWidth;
    juce::uint8 alpha;
};
constexpr PlayheadLayer playheadLayers[] = { { 5.0f, 0x1a }, { 2.0f, 0x40 }, { 1.0f, 0xff } };

void fillPlayheadLayer (juce::Graphics& g, const PlayheadLayer& layer, float x, float y, float h)
{
    g.setColour (Palette::white.withAlpha (layer.alpha));
    g.fillRect (x - layer.halfWidth, y, 2.0f * layer.halfWidth, h);
}

/** How a fill changes an opaque pixel's channel c, as the renderer blends it:
    min (255, add + ((c × keep) >> 8)), keep being 256 less the fill's alpha there. */
struct Blend
{
    juce::uint8 add[3] {}; // red, green, blue
    juce::uint32 keep = 256;
};

/** What a fill does to each column of opaque pixels, found by drawing it over a row of black and
    a row of white: over black a channel becomes what the fill adds; over white, what it adds and
    255 less its alpha. */
template <typename Fill>
std::vector<Blend> measureFill (int width, Fill&& fill)
{
    juce::Image image (juce::Image::ARGB, width, 2, false, juce::SoftwareImageType());
    image.clear ({ 0, 0, width, 1 }, juce::Colours::black);
    image.clear ({ 0, 1, width, 1 }, juce::Colours::white);
    {
        juce::Graphics g (image);
        fill (g);
    }

    std::vector<Blend> columns ((size_t) width);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int x = 0; x < width; ++x)
    {
        const auto overBlack = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, 0));
        const auto overWhite = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, 1));
        const auto alpha = 255u - (juce::uint32) (overWhite->getGreen() - overBlack->getGreen());
        columns[(size_t) x] = { { overBlack->getRed(), overBlack->getGreen(), overBlack->getBlue() }, 256u - alpha };
    }
    return columns;
}

inline void prefetch ([[maybe_unused]] const void* p)
{
   #if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch (p);
   #endif
}

/** A row of an RGB image's pixels as native ARGB words. */
inline void copyOpaque (const juce::uint8* from, int pixelStride, int count, juce::uint32* to)
{
   #if JUCE_LITTLE_ENDIAN
    // An RGB pixel's blue, green and red are the low three bytes of a word read from it; the
    // last pixel is read byte by byte, as the next may lie past the image.
    if (pixelStride == 3 && count > 0)
    {
        for (int x = 0; x < count - 1; ++x, from += 3)
        {
            juce::uint32 word;
            std::memcpy (&word, from, sizeof (word));
            to[x] = 0xff000000u | word;
        }
        to[count - 1] = reinterpret_cast<const juce::PixelRGB*> (from)->getNativeARGB();
        return;
    }
   #endif

    for (int x = 0; x < count; ++x, from += pixelStride)
        to[x] = reinterpret_cast<const juce::PixelRGB*> (from)->getNativeARGB();
}

/** The 64-bit words of a row of a tile's edge bits: a bit per column. */
inline size_t edgeWordsPerRow (juce::int64 tileWidth)
{
    return (size_t) (tileWidth + 63) / 64;
}

/** Whether a whole multiple (0 or more) of step lies within [from, to]. */
bool multipleWithin (double from, double to, double step)
{
    return std::floor (to / step) >= juce::jmax (0.0, std::ceil (from / step));
}

inline juce::uint32 blendChannel (juce::uint32 c, juce::uint32 add, juce::uint32 keep)
{
    return juce::jmin (255u, add + ((c * keep) >> 8));
}

/** One of the playhead's fills over count pixels of a row, as its columns' lanes say: each
    byte keeps its share and has the fill's added, at most 255, as blendChannel does. Four
    pixels at a time in 16-bit lanes where the compiler has vectors, so up to three pixels past
    count are read and written again: the row and the lanes leave room for them. */
#if JUCE_GCC || JUCE_CLANG
using PixelBytes = juce::uint8 __attribute__ ((vector_size (16)));
using ByteLanes = juce::uint16 __attribute__ ((vector_size (32)));

inline __attribute__ ((always_inline)) void shadeBody (juce::uint32* row, int count, const juce::uint16* keep, const juce::uint16* add)
{
    for (int x = 0; x < count; x += 4)
    {
        PixelBytes bytes;
        std::memcpy (&bytes, row + x, sizeof (bytes));
        auto v = __builtin_convertvector (bytes, ByteLanes);

        ByteLanes k, a;
        std::memcpy (&k, keep + 4 * x, sizeof (k));
        std::memcpy (&a, add + 4 * x, sizeof (a));
        v = a + ((v * k) >> 8);
        v = v > 255 ? 255 : v;

        bytes = __builtin_convertvector (v, PixelBytes);
        std::memcpy (row + x, &bytes, sizeof (bytes));
    }
}

 #if JUCE_INTEL
__attribute__ ((target ("avx2"))) void shadeWide (juce::uint32* row, int count, const juce::uint16* keep, const juce::uint16* add)
{
    shadeBody (row, count, keep, add);
}
 #endif

void shadeBaseline (juce::uint32* row, int count, const juce::uint16* keep, const juce::uint16* add)
{
    shadeBody (row, count, keep, add);
}

 #if JUCE_INTEL
const auto shadeRow = qx::processorHasWideLanes (false) ? shadeWide : shadeBaseline;
 #else
const auto shadeRow = shadeBaseline;
 #endif
#else
void shadeRow (juce::uint32* row, int count, const juce::uint16* keep, const juce::uint16* add)
{
    for (int x = 0; x < count; ++x)
    {
        auto p = row[x];
        juce::uint32 out = 0;
        for (int b = 0; b < 4; ++b)
            out |= blendChannel ((p >> (8 * b)) & 0xff, add[4 * x + b], keep[4 * x + b]) << (8 * b);
        row[x] = out;
    }
}
#endif

// Nothing in a paint loops more often than this, whatever a file holds.
constexpr juce::int64 maxLinesPerPaint = 4096;

struct HsbAnchor
{
    float hue, saturation, brightness;
};

HsbAnchor hsbOf (juce::Colour c)
{
    return { c.getHue(), c.getSaturation(), c.getBrightness() };
}

juce::Colour pitchColour (int pitch, int lo, int hi, float velocity)
{
    static const HsbAnchor low = hsbOf (juce::Colour (0xff4aa8ff)),
                           middle = hsbOf (juce::Colour (0xff7b6cff)),
                           high = hsbOf (juce::Colour (0xff9b8cff));

    const auto c = juce::jlimit (0.0f, 1.0f, (float) (pitch - lo) / (float) juce::jmax (hi - lo, 1));
    const auto& from = c < 0.5f ? low : middle;
    const auto& to = c < 0.5f ? middle : high;
    const auto t = c < 0.5f ? 2.0f * c : 2.0f * (c - 0.5f);
    const auto mix = [t] (float a, float b) { return a + (b - a) * t; };

    const auto v = juce::jlimit (0.0f, 1.0f, velocity);
    return juce::Colour (mix (from.hue, to.hue),
                         mix (from.saturation, to.saturation),
                         mix (from.brightness, to.brightness) * (0.78f + 0.22f * v),
                         0.66f + 0.34f * v);
}

bool isWhiteKey (int pitch)
{
    switch (((pitch % 12) + 12) % 12)
    {
        case 0: case 2: case 4: case 5: case 7: case 9: case 11: return true;
        default: return false;
    }
}

/** A time from a file within the roll's range; nothing for a time that is no number. */
std::optional<double> clampedTime (double seconds)
{
    if (std::isnan (seconds))
        return std::nullopt;
    return juce::jlimit (0.0, PianoRollComponent::maxSeconds, seconds);
}
} // namespace

//==============================================================================
PianoRollComponent::BitSpan::BitSpan (int first, int end)
    : firstWord (first / 64),
      lastWord ((end - 1) / 64),
      firstMask (~(juce::uint64) 0 << (first % 64)),
      lastMask (~(juce::uint64) 0 >> (63 - (end - 1) % 64))
{
    jassert (0 <= first && first < end);
    if (firstWord == lastWord)
        firstMask = lastMask = firstMask & lastMask;
}

bool PianoRollComponent::BitSpan::anyIn (const juce::uint64* row) const
{
    if (((row[firstWord] & firstMask) | (row[lastWord] & lastMask)) != 0)
        return true;
    for (auto word = firstWord + 1; word < lastWord; ++word)
        if (row[word] != 0)
            return true;
    return false;
}

//==============================================================================
std::vector<PianoRollComponent::Note> extractNotes (const juce::MidiMessageSequence& sequence)
{
    std::vector<PianoRollComponent::Note> found;

    for (int i = 0; i < sequence.getNumEvents(); ++i)
    {
        const auto* event = sequence.getEventPointer (i);
        const auto& m = event->message;

        if (! m.isNoteOn() || event->noteOffObject == nullptr)
            continue;

        PianoRollComponent::Note note;
        note.pitch = m.getNoteNumber();
        note.startSeconds = m.getTimeStamp();
        note.lengthSeconds = event->noteOffObject->message.getTimeStamp() - note.startSeconds;
        note.velocity = (float) m.getVelocity() * (1.0f / 127.0f);
        found.push_back (note);
    }

    return found;
}

//==============================================================================
PianoRollComponent::PianoRollComponent()
    : qx::FrameTimer (static_cast<juce::Component&> (*this))
{
    rulerFont = getMonoFont (8.5f);
    octaveFont = getMonoFont (10.0f);
}

PianoRollComponent::~PianoRollComponent()
{
    stopTimer();
}

void PianoRollComponent::loadMidiFile (const juce::File& file)
{
    notes.clear();
    trackRuns.clear();
    trackCount = 0;

    juce::MidiFile midi;
    juce::FileInputStream in (file);

    if (in.openedOk() && midi.readFrom (in))
    {
        midi.convertTimestampTicksToSeconds();

        for (int t = 0; t < midi.getNumTracks(); ++t)
        {
            juce::MidiMessageSequence sequence (*midi.getTrack (t));
            sequence.updateMatchedPairs();

            bool yielded = false;
            TrackRun run { notes.size(), notes.size(), 0.0 };

            for (auto note : extractNotes (sequence))
            {
                const auto start = clampedTime (note.startSeconds);
                const auto end = clampedTime (note.startSeconds + note.lengthSeconds);
                if (! start || ! end)
                    continue;

                note.startSeconds = *start;
                note.lengthSeconds = juce::jmax (0.0, *end - *start);
                note.track = trackCount;
                notes.push_back (note);
                run.longestSeconds = juce::jmax (run.longestSeconds, note.lengthSeconds);
                yielded = true;
            }

            if (yielded)
            {
                run.end = notes.size();
                trackRuns.push_back (run);
                ++trackCount;
            }
        }
    }

    durationSeconds = 0.0;
    minPitch = maxPitch = 60;

    if (! notes.empty())
    {
        minPitch = 127;
        maxPitch = 0;

        for (const auto& n : notes)
        {
            minPitch = juce::jmin (minPitch, n.pitch);
            maxPitch = juce::jmax (maxPitch, n.pitch);
            durationSeconds = juce::jmax (durationSeconds, n.startSeconds + n.lengthSeconds);
        }
    }

    updateLooks();
    updateLayout();
    repaint();
}

juce::String PianoRollComponent::formatSeconds (double seconds)
{
    const auto s = (juce::int64) (seconds > 0.0 ? juce::jmin (seconds, maxSeconds) : 0.0);
    return qx::minutesAndSeconds (s);
}

//==============================================================================
bool PianoRollComponent::showingNow()
{
    for (auto* c = static_cast<juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    auto* peer = getPeer();
    if (peer == nullptr)
        return false;

    // Whether the window is minimised is a question to the window system, with a round trip on
    // X11, and this is asked every frame: the answer is kept a quarter of a second.
    const auto now = juce::Time::getMillisecondCounter();
    if (peer != minimisedPeer || now - minimisedAskedMs > 250)
    {
        minimisedPeer = peer;
        minimisedAskedMs = now;
        minimised = peer->isMinimised();
    }

    return ! minimised;
}

void PianoRollComponent::updatePlayheadTimer()
{
    if (showingNow() && isPlaybackPlaying && isPlaybackPlaying())
    {
        if (! isTimerRunning())
        {
            // What the window shows was drawn without the ticks: the first tick draws it all.
            shown = {};
            held.reset();
            startTimer (timerIntervalMs);
        }
    }
    else if (isTimerRunning())
    {
        stopTimer();
    }
}

void PianoRollComponent::timerCallback()
{
    if (showingNow() && isPlaybackPlaying && isPlaybackPlaying())
    {
        repaintWhatMoved();
        return;
    }

    // Playback has stopped: draw the stopped state from playheadFraction once.
    stopTimer();
    shown = {};
    held.reset();
    repaint();
}

void PianoRollComponent::repaintWhatMoved()
{
    // The window clears and uploads all it repaints: a tick repaints only what moved by a
    // device pixel. A view that scrolled has its pixels moved on the window where it can, and
    // repaints the strip that came into view; else the whole view. A view that stands still
    // repaints the playhead's old and new places.
    const auto view = currentView();
    const auto scroll = (juce::int64) std::llround (view.scroll * paintScale);
    const auto x = playheadXOf (view, paintScale);
    const auto playhead = view.showPlayhead ? (juce::int64) std::llround ((double) x * paintScale)
                                            : std::numeric_limits<juce::int64>::min();
    const Shown now { scroll, playhead, paintScale, true, view.following };

    // The picture ahead of the view grows a tile at a time as the view nears its end: drawn all
    // at once when a paint finds it short, seconds of notes would hold up one frame.
    if (paintScale == std::round (paintScale) && stripCovers (paintScale, scroll))
        makeStrip (paintScale, scroll);

    if (shown.valid && shown.scale == paintScale && scroll == shown.scroll && playhead == shown.playhead)
        return;

    if (! shown.valid || shown.scale != paintScale || scroll != shown.scroll)
    {
        const auto moved = shown.valid && shown.scale == paintScale ? scrollOnWindow (view, shown.scroll - scroll)
                                                                   : qx::WindowScroll::unavailable;
        if (moved == qx::WindowScroll::notNow)
            return;

        if (moved == qx::WindowScroll::moved)
        {
            shown = now;
            return;
        }

        held = view;
        clearTrail();
        repaint (contentClip.getBounds());
    }
    else
    {
        held = view;

        auto trail = playheadTrail;
        const auto from = trailX;
        clearTrail();
        if (! view.showPlayhead || ! from.has_value() || ! drawPlayheadMove (view, trail, *from, x))
        {
            if (view.showPlayhead)
                trail.add (playheadBand (x));
            drawNow (view, trail);
        }
        windowPixels.flush();
    }

    shown = now;
}

qx::WindowScroll PianoRollComponent::scrollOnWindow (const View& view, juce::int64 deviceDx)
{
    const auto& area = scrolledArea;
    for (const auto& r : area)
        if (r.getWidth() <= 0 || r.getHeight() <= 0 || std::abs (deviceDx) >= (juce::int64) r.getWidth())
            return qx::WindowScroll::unavailable;

    // Following playback, the playhead stands where it was: its columns stay out of the move, and
    // only its rows where the song differs at the two scrolls are drawn again (most rows there
    // show the field or one note all across).
    const auto x = playheadXOf (view, paintScale);
    const auto band = view.showPlayhead ? playheadBand (x) : juce::Rectangle<int>();
    const auto standing = view.following && shown.following && deviceDx < 0 && ! band.isEmpty()
                       && shown.playhead == (juce::int64) std::llround ((double) x * paintScale)
                       && playheadTrail.getNumRectangles() == 1 && playheadTrail.getBounds() == band;

    // Beside the playhead's rows the moved parts end at its columns; the ruler above moves whole.
    auto moved = area;
    if (standing)
    {
        moved.clear();
        for (const auto& r : area)
        {
            const auto above = r.withBottom (juce::jmax (r.getY(), juce::jmin (r.getBottom(), band.getY())));
            const auto beside = r.withTop (above.getBottom());
            for (const auto& part : { above, beside.withRight (juce::jmax (beside.getX(), band.getX())), beside.withLeft (juce::jmin (beside.getRight(), band.getRight())) })
                if (! part.isEmpty())
                    moved.addWithoutMerging (part);
        }
    }

    return qx::scrollWindowArea (*this, moved, (int) deviceDx, (float) paintScale, [this, &view, area, band, standing, deviceDx]
    {
        held = view;

        const auto shift = (float) ((double) deviceDx / paintScale);
        const auto reach = (int) std::ceil (std::abs (shift)) + 1;
        const auto notesArea = noteArea.toNearestInt();
        const auto after = (juce::int64) std::llround (view.scroll * paintScale), before = after + deviceDx;

        // Standing, the playhead is drawn with the columns the move left beside it; else it moved
        // with the pixels it was drawn on, and is drawn again in its place.
        juce::Rectangle<int> playheadColumns;
        if (standing)
        {
            playheadColumns = band.withLeft (band.getX() - reach).getIntersection (notesArea);
        }
        else
        {
            juce::Rectangle<float> places;
            for (const auto& r : playheadTrail)
                places = places.isEmpty() ? r.toFloat().translated (shift, 0.0f) : places.getUnion (r.toFloat().translated (shift, 0.0f));

            if (view.showPlayhead)
                places = places.isEmpty() ? band.toFloat() : places.getUnion (band.toFloat());

            playheadColumns = places.getSmallestIntegerContainer().expanded (1, 0).getIntersection (notesArea);
        }
        clearTrail();

        // What the move leaves where it was (the strip it vacated, the rounded corner, the border
        // beside it) still shows the song as it was there: where the song is alike there at both
        // scrolls, nothing needs drawing, and most ticks leave the renderer alone.
        const auto stillRight = [&] (juce::Rectangle<int> r)
        {
            return deviceDx < 0 && ! r.intersects (playheadColumns) && rulerAlike (r.getIntersection (rulerArea.toNearestInt()), before, after)
                && pictureAlike (r.getIntersection (notesArea), before, after);
        };

        // What came into view and what lies beside the moved pixels, as few and as short
        // rectangles as can be: the renderer's cost goes by the row.
        juce::RectangleList<int> fresh;
        for (const auto& r : area)
        {
            if (deviceDx < 0)
            {
                // The part the roll draws itself costs little; the rest is asked of the renderer.
                const auto left = r.withLeft (r.getRight() - reach).withRight (getWidth());
                juce::RectangleList<int> other (left);
                for (const auto& d : drawnOnWindowArea)
                {
                    const auto drawn = left.getIntersection (d);
                    if (drawn.isEmpty())
                        continue;

                    other.subtract (drawn);
                    if (drawn.intersects (playheadColumns)
                        || ! drawnWhereTheSongDiffers (view, drawn, r.getRight() * (int) paintScale + (int) deviceDx, before, after))
                        fresh.add (drawn);
                }

                // A repaint that ends inside the rounded corner draws its last column a level
                // darker than a whole paint does: each reaches the right-hand edge.
                for (const auto& part : other)
                    if (! stillRight (part))
                        fresh.add (part.withRight (getWidth()));
            }
            else
            {
                fresh.add (r.withWidth (reach));
                fresh.add (r.withLeft (r.getRight()).withRight (getWidth()));
            }
        }

        // A ruler label vanishes once its tick passes the left edge, while its text would still
        // show there.
        const auto ruler = rulerArea.toNearestInt();
        if (deviceDx > 0 || labelsChangeAtLeft (before, after))
            fresh.add (ruler.withWidth (juce::jmin (ruler.getWidth(), 40 + (deviceDx > 0 ? reach : 0))));

        // Standing, the rows alike at both scrolls, over the columns the move left and the
        // playhead's, show the same on the window as they did.
        if (! standing || ! drawnWhereTheSongDiffers (view, playheadColumns, band.getX() * (int) paintScale + (int) deviceDx, before, after))
            fresh.add (playheadColumns);

        drawNow (view, fresh);
    });
}

int PianoRollComponent::rulerStep() const
{
    const auto visible = juce::jmax ((double) noteArea.getWidth() / pixelsPerSecond, 1.0);
    return visible > 60.0 ? 30 : visible > 24.0 ? 10 : 5;
}

bool PianoRollComponent::rulerAlike (juce::Rectangle<int> area, juce::int64 beforeDevice, juce::int64 afterDevice) const
{
    if (area.isEmpty())
        return true;

    // Away from its ticks and their labels the ruler is the same everywhere. A label reaches as
    // far as its text is wide, and a few pixels more for its smoothing.
    constexpr double smoothing = 4.0, widest = rulerLabelGap + rulerLabelWidth + smoothing;
    const auto step = (juce::int64) rulerStep();
    for (const auto scrollDevice : { beforeDevice, afterDevice })
    {
        const auto scroll = (double) scrollDevice / paintScale;
        const auto left = scroll + (double) area.getX() - noteArea.getX(), right = scroll + (double) area.getRight() - noteArea.getX();
        const auto first = juce::jmax ((juce::int64) 0, (juce::int64) std::ceil ((left - widest) / pixelsPerSecond / (double) step));
        const auto last = (juce::int64) std::floor ((right + 2.0) / pixelsPerSecond / (double) step);

        for (auto i = first; i <= last; ++i)
        {
            const auto tick = (double) (i * step) * pixelsPerSecond;
            const auto text = juce::jmin ((double) rulerLabelWidth, (double) labelWidth (i * step));
            if (tick + rulerLabelGap + text + smoothing >= left)
                return false;
        }
    }
    return true;
}

float PianoRollComponent::labelWidth (juce::int64 seconds) const
{
    for (const auto& known : labelWidths)
        if (known.seconds == seconds)
            return known.width;

    auto& slot = labelWidths[nextLabelWidth];
    nextLabelWidth = (nextLabelWidth + 1) % labelWidths.size();
    slot = { seconds, rulerFont.getStringWidthFloat (formatSeconds ((double) seconds)) };
    return slot.width;
}

bool PianoRollComponent::labelsChangeAtLeft (juce::int64 beforeDevice, juce::int64 afterDevice) const
{
    // A label shows while its tick lies right of the ruler's left edge less a pixel.
    const auto edge = (double) rulerArea.getX() - 1.0 - noteArea.getX();
    const auto from = (double) juce::jmin (beforeDevice, afterDevice) / paintScale + edge - 1.0;
    const auto to = (double) juce::jmax (beforeDevice, afterDevice) / paintScale + edge + 1.0;
    return multipleWithin (from, to, (double) rulerStep() * pixelsPerSecond);
}

bool PianoRollComponent::pictureAlike (juce::Rectangle<int> area, juce::int64 beforeDevice, juce::int64 afterDevice) const
{
    if (area.isEmpty())
        return true;

    const auto scale = paintScale;
    if (scale != std::round (scale) || ! stripCovers (scale, beforeDevice) || ! stripCovers (scale, afterDevice))
        return false;

    const auto s = (int) scale;
    const auto noteLeft = (int) std::llround (noteArea.getX() * scale), noteTop = (int) std::llround (noteArea.getY() * scale);
    const auto device = area * s;
    const auto tileWidth = strip.tiles.front().getWidth();
    const auto top = device.getY() - noteTop, bottom = device.getBottom() - noteTop;
    if (top < 0 || bottom > strip.tiles.front().getHeight())
        return false;

    // The tiles' pixels read straight from their memory (the program's own, where the data says
    // they are): the tiles are opaque, so pixels whose bytes differ are other colours.
    struct Reader
    {
        size_t tile = std::numeric_limits<size_t>::max();
        const juce::uint8* pixels = nullptr; // of the first row read
        int lineStride = 0, pixelStride = 0;
    };
    const auto columnOf = [&] (Reader& r, juce::int64 column)
    {
        const auto tile = (size_t) (column / tileWidth);
        if (tile != r.tile)
        {
            const juce::Image::BitmapData in (strip.tiles[tile], juce::Image::BitmapData::readOnly);
            r = { tile, in.getLinePointer (top), in.lineStride, in.pixelStride };
        }
        return r.pixels + (size_t) (column % tileWidth) * (size_t) r.pixelStride;
    };

    Reader before, after;
    for (int x = device.getX(); x < device.getRight(); ++x)
    {
        const auto a = beforeDevice - strip.firstScroll + x - noteLeft, b = afterDevice - strip.firstScroll + x - noteLeft;
        if (a < 0 || b < 0 || a >= strip.width || b >= strip.width)
            return false;

        const auto* pa = columnOf (before, a);
        const auto* pb = columnOf (after, b);
        for (int y = 0; y < bottom - top; ++y, pa += before.lineStride, pb += after.lineStride)
            for (int k = 0; k < before.pixelStride; ++k)
                if (pa[k] != pb[k])
                    return false;
    }
    return true;
}

bool PianoRollComponent::drawnWhereTheSongDiffers (const View& view, juce::Rectangle<int> area, int firstUnmoved, juce::int64 beforeDevice,
                                                   juce::int64 afterDevice)
{
    // Of an area of the notes a move left in place from the device column firstUnmoved to its
    // right (a strip it vacated, the border beside it, the playhead's columns kept out of it),
    // only the rows where the song differs at the two scrolls are drawn: elsewhere the window
    // still shows what it should.
    const auto s = (int) paintScale;
    const auto top = area.getY() * s - (int) std::llround (noteArea.getY() * paintScale); // the area's first row of the picture
    if (afterDevice <= beforeDevice || top < 0)
        return false;

    // All of it moved with the pixels beside it.
    if (firstUnmoved >= area.getRight() * s)
        return true;

    if (! rowsThatDiffer ({ firstUnmoved, area.getRight() * s }, { top, top + area.getHeight() * s }, beforeDevice, afterDevice, changedRows))
        return false;

    for (auto& run : changedRows)
        run = (run - top).getIntersectionWith ({ 0, area.getHeight() * s });

    return drawOnWindow (view, area * s, &changedRows);
}

bool PianoRollComponent::rowsThatDiffer (juce::Range<int> columns, juce::Range<int> pictureRows, juce::int64 beforeDevice, juce::int64 afterDevice,
                                         std::vector<juce::Range<int>>& runs) const
{
    // Of these rows of the notes' picture (from its top), those where these device columns of
    // the roll may show other pixels at the two scrolls, in runs: those where the picture is not
    // one colour all along from the columns at the earlier scroll to those at the later. Rows a
    // few apart go in one run, as each run is a request of its own.
    constexpr int gap = 8;
    runs.clear();

    const auto scale = paintScale;
    if (columns.isEmpty() || afterDevice < beforeDevice || scale != std::round (scale) || ! stripCovers (scale, beforeDevice)
        || ! stripCovers (scale, afterDevice))
        return false;

    const auto noteLeft = (int) std::llround (noteArea.getX() * scale);
    const auto from = beforeDevice - strip.firstScroll + columns.getStart() - noteLeft;
    const auto to = afterDevice - strip.firstScroll + columns.getEnd() - noteLeft;
    if (from < 0 || to > strip.width)
        return false;

    // The edges after the first column, tile by tile.
    struct Piece
    {
        const juce::uint64* edges;
        BitSpan columns; // of the tile
    };
    std::array<Piece, 3> pieces {};
    size_t pieceCount = 0;
    const auto tileWidth = (juce::int64) strip.tiles.front().getWidth();
    const auto wordsPerRow = edgeWordsPerRow (tileWidth);
    for (auto column = from + 1; column < to;)
    {
        const auto tile = column / tileWidth, end = juce::jmin (to, (tile + 1) * tileWidth);
        if (pieceCount == pieces.size())
            return false;

        pieces[pieceCount++] = { strip.edges[(size_t) tile].left.data(), { (int) (column - tile * tileWidth), (int) (end - tile * tileWidth) } };
        column = end;
    }

    const auto within = pictureRows.getIntersectionWith ({ 0, strip.tiles.front().getHeight() });
    for (int y = within.getStart(); y < within.getEnd(); ++y)
    {
        bool differs = false;
        for (size_t i = 0; i < pieceCount && ! differs; ++i)
            differs = pieces[i].columns.anyIn (pieces[i].edges + (size_t) y * wordsPerRow);

        if (! differs)
            continue;

        if (! runs.empty() && runs.back().getEnd() + gap >= y)
            runs.back().setEnd (y + 1);
        else
            runs.push_back ({ y, y + 1 });
    }
    return true;
}

void PianoRollComponent::drawNow (const View& view, const juce::RectangleList<int>& areas)
{
    // The renderer's cost goes by the row of each rectangle it fills, and these columns are as
    // tall as the notes: where the notes' picture reaches, their pixels are made here and put on
    // the window, which costs by the pixel. The rest is repainted.
    const auto& direct = drawnOnWindowArea;
    for (const auto& r : areas)
    {
        // Each put has its cost: a column that lies in both parts of the area goes in one.
        juce::RectangleList<int> parts;
        if (direct.getNumRectangles() == 2 && r.getRight() <= direct.getRectangle (0).getRight())
            parts.add (r.getIntersection (direct.getBounds()));
        else
            for (const auto& d : direct)
                parts.addWithoutMerging (r.getIntersection (d));

        // A few rows cost the renderer little, and they go with the repaint the ruler asks for;
        // a wide area (after a seek) is rare, and would keep large buffers for good.
        juce::RectangleList<int> rest (r);
        for (const auto& inside : parts)
            if (inside.getHeight() >= 16 && inside.getWidth() <= maxDrawnWidth && drawOnWindow (view, inside * (int) paintScale))
                rest.subtract (inside);

        for (const auto& part : rest)
            repaint (part);
    }

    if (view.showPlayhead)
        addToTrail (playheadXOf (view, paintScale));
}

void PianoRollComponent::addToTrail (float playheadX)
{
    if (playheadTrail.isEmpty())
        trailX = playheadX;
    else if (trailX != playheadX)
        trailX.reset();

    playheadTrail.add (playheadBand (playheadX));
}

void PianoRollComponent::clearTrail()
{
    playheadTrail.clear();
    trailX.reset();
}

bool PianoRollComponent::drawPlayheadMove (const View& view, const juce::RectangleList<int>& trail, float fromX, float toX)
{
    // Over notes that stand still, the window already shows the playhead's old place: only the
    // device columns where its fills differ at the two places change. The rest of its columns,
    // most of the glow as it moves a pixel or two, are left as they are.
    const auto scale = paintScale;
    const auto& direct = drawnOnWindowArea;
    const auto bounds = trail.getBounds().getUnion (playheadBand (toX));
    if (scale != std::round (scale) || trail.getNumRectangles() != 1 || direct.getNumRectangles() != 2
        || ! direct.getBounds().contains (bounds) || bounds.getRight() > direct.getRectangle (0).getRight() || bounds.getHeight() < 16)
        return false;

    const auto& before = playheadShadingAt (fromX, scale);
    const auto& after = playheadShadingAt (toX, scale);
    const auto sameAt = [&] (int column)
    {
        // Outside its columns a place's fills keep everything and add nothing.
        const auto a = column - before.left, b = column - after.left;
        const auto inA = a >= 0 && a < before.width, inB = b >= 0 && b < after.width;
        for (size_t i = 0; i < std::size (playheadLayers); ++i)
            for (size_t lane = 0; lane < 4; ++lane)
            {
                const auto keepA = inA ? before.keep[i][4 * (size_t) a + lane] : 256, keepB = inB ? after.keep[i][4 * (size_t) b + lane] : 256;
                const auto addA = inA ? before.add[i][4 * (size_t) a + lane] : 0, addB = inB ? after.add[i][4 * (size_t) b + lane] : 0;
                if (keepA != keepB || addA != addB)
                    return false;
            }
        return true;
    };

    // Runs a few columns apart go in one put: each put walks every row, and a row costs more
    // than a few more columns of it.
    constexpr int gap = 8;
    const auto s = (int) scale;
    const auto columns = bounds * s;
    std::array<juce::Range<int>, 8> runs;
    size_t runCount = 0;
    for (int column = columns.getX(); column < columns.getRight(); ++column)
    {
        if (sameAt (column))
            continue;

        if (runCount > 0 && runs[runCount - 1].getEnd() + gap >= column)
            runs[runCount - 1].setEnd (column + 1);
        else if (runCount < runs.size())
            runs[runCount++] = { column, column + 1 };
        else
            return false;
    }

    for (size_t i = 0; i < runCount; ++i)
        if (runs[i].getLength() > maxDrawnWidth * s || ! drawOnWindow (view, columns.withLeft (runs[i].getStart()).withRight (runs[i].getEnd())))
            return false;

    addToTrail (toX);
    return true;
}

bool PianoRollComponent::drawOnWindow (const View& view, juce::Rectangle<int> deviceArea, const std::vector<juce::Range<int>>* onlyRows)
{
    // Only where a paint would copy the notes' picture at a whole scale and fill the border as
    // rectangles; the same pixels as that paint, made in the same order.
    const auto scale = paintScale;
    const auto w = getWidth(), h = getHeight();
    const auto scrollDevice = (juce::int64) std::llround (view.scroll * scale);
    if (scale != std::round (scale) || scale < 1.0 || ! stripFits (scale) || borderTop.isEmpty() || w < 4
        || ! stripCovers (scale, scrollDevice))
        return false;

    const auto s = (int) scale;
    const auto noteLeft = (int) std::llround (noteArea.getX() * scale), noteTop = (int) std::llround (noteArea.getY() * scale);
    const auto device = deviceArea;
    if (onlyRows != nullptr && onlyRows->empty())
        return true;

    const auto* shading = view.showPlayhead ? &playheadShadingAt (playheadXOf (view, scale), scale) : nullptr;

    // Made a row at a time while it is at hand, each row copied on into the memory the window
    // system reads: pixels made in place there, where the server last read, cost more.
    const auto canvas = windowPixels.begin (*this, device, (float) scale);
    if (! canvas.has_value())
        return false;

    // The notes' picture, in the parts of the tiles the columns lie in, read from the tiles'
    // bands where they have edges and the columns are few enough for their bands to be kept.
    const auto first = (int) (scrollDevice - strip.firstScroll) + device.getX() - noteLeft;
    const auto fromBands = (size_t) device.getWidth() / 64 + 2 <= maxBands;
    pictureParts.clear();
    for (int i = 0, left = 0; i < (int) strip.tiles.size(); left += strip.tiles[(size_t) i++].getWidth())
    {
        const auto part = juce::Range<int> (first, first + device.getWidth()).getIntersectionWith ({ left, left + strip.tiles[(size_t) i].getWidth() });
        if (part.isEmpty())
            continue;

        const auto& above = strip.edges[(size_t) i].above;
        if (above.empty() || ! fromBands)
        {
            // The tiles are the program's own memory: their pixels stay where the data says.
            const juce::Image::BitmapData in (strip.tiles[(size_t) i], juce::Image::BitmapData::readOnly);
            pictureParts.push_back ({ in.getPixelPointer (part.getStart() - left, 0), in.lineStride, in.pixelStride, part.getLength(),
                                      part.getStart() - first, above.empty() ? nullptr : above.data(),
                                      { part.getStart() - left, part.getEnd() - left }, nullptr });
            continue;
        }

        for (auto column = part.getStart() - left; column < part.getEnd() - left;)
        {
            const auto word = column / 64, end = juce::jmin (part.getEnd() - left, (word + 1) * 64);
            const auto& band = bandOf ((size_t) i, word);
            pictureParts.push_back ({ reinterpret_cast<const juce::uint8*> (band.pixels.data() + (column - word * 64)), 64 * 4, 4,
                                      end - column, column + left - first, above.data(), { column, end }, band.rowOf.data() });
            column = end;
        }
    }

    // The playhead's columns, the border's side and its bottom rows, as paintOverChildren fills them.
    const auto shadeFrom = shading != nullptr ? juce::jmax (0, device.getX() - shading->left) : 0;
    const auto shadeTo = shading != nullptr ? juce::jmin (shading->width, device.getRight() - shading->left) : 0;
    const auto shadeOffset = shading != nullptr ? shading->left - device.getX() : 0; // of a shading column in the row
    // Each fill over only the columns it changes: the glow's inner fills are a few pixels wide.
    struct Fill
    {
        const juce::uint16* keep;
        const juce::uint16* add;
        int from, count; // of the row
    };
    std::array<Fill, std::size (playheadLayers)> fills {};
    size_t fillCount = 0;
    if (shadeFrom < shadeTo)
        for (size_t i = 0; i < std::size (playheadLayers); ++i)
        {
            const auto columns = shading->reach[i].getIntersectionWith ({ shadeFrom, shadeTo });
            if (! columns.isEmpty())
                fills[fillCount++] = { shading->keep[i].data() + 4 * columns.getStart(), shading->add[i].data() + 4 * columns.getStart(),
                                       columns.getStart() + shadeOffset, columns.getLength() };
        }
    static const auto borderBlend = measureFill (1, [] (juce::Graphics& g)
    {
        g.setColour (borderColour);
        g.fillRect (0, 0, 1, 2);
    })[0];
    const auto sideFrom = juce::jmax (0, (w - 1) * s - device.getX()), sideTo = juce::jmin (device.getWidth(), w * s - device.getX());
    const auto bottomFrom = (h - 1) * s - device.getY();
    const auto blend = [] (juce::uint32* p, juce::uint32* end, const Blend& b)
    {
        for (; p < end; ++p)
            *p = 0xff000000u | (blendChannel ((*p >> 16) & 0xff, b.add[0], b.keep) << 16)
               | (blendChannel ((*p >> 8) & 0xff, b.add[1], b.keep) << 8) | blendChannel (*p & 0xff, b.add[2], b.keep);
    };

    const auto rowLength = (size_t) device.getWidth() + 4; // the shading goes four pixels at a time
    composedRow.resize (2 * rowLength);
    const auto pictureRow = [&] (const PicturePart& part, int y)
    {
        const auto row = (size_t) (device.getY() - noteTop + y);
        return part.pixels + (size_t) (part.rowOf != nullptr ? part.rowOf[row] : row) * (size_t) part.lineStride;
    };
    const auto copyRow = [&] (int y, size_t slot)
    {
        for (const auto& part : pictureParts)
        {
            auto* to = composedRow.data() + slot * rowLength + (size_t) part.to;
            if (part.rowOf != nullptr)
                std::memcpy (to, pictureRow (part, y), (size_t) part.length * sizeof (juce::uint32));
            else
                copyOpaque (pictureRow (part, y), part.pixelStride, part.length, to);
        }
    };
    // A row of the picture is seldom in the cache: it is asked for some rows before it is made.
    const auto prefetchRow = [&] (int y)
    {
        for (const auto& part : pictureParts)
        {
            const auto* from = pictureRow (part, y);
            const auto rowBytes = part.length * part.pixelStride;
            for (int b = 0; b < rowBytes + 63; b += 64)
                prefetch (from + juce::jmin (b, rowBytes - 1));
        }
    };

    const auto finishRow = [&] (int y, size_t slot) -> const juce::uint32*
    {
        auto* row = composedRow.data() + slot * rowLength;
        for (size_t i = 0; i < fillCount; ++i)
            shadeRow (row + fills[i].from, fills[i].count, fills[i].keep, fills[i].add);

        if (y >= bottomFrom)
            blend (row, row + device.getWidth(), borderBlend);
        else if (sideFrom < sideTo)
            blend (row + sideFrom, row + sideTo, borderBlend);

        canvas->setRow (y, row, device.getWidth());
        return row;
    };

    // A row whose picture is the row above's in these columns, on the same side of the border's
    // bottom, is the row above again: most rows of a key's lane are.
    const auto wordsPerRow = strip.tiles.empty() ? (size_t) 0 : edgeWordsPerRow (strip.tiles.front().getWidth());
    const auto sameAsAbove = [&] (int y)
    {
        if (y == bottomFrom)
            return false;
        const auto row = (size_t) (device.getY() - noteTop + y);
        for (const auto& part : pictureParts)
            if (part.edgesAbove == nullptr || part.columns.anyIn (part.edgesAbove + row * wordsPerRow))
                return false;
        return true;
    };

    // Each row made is copied while the one before is shaded and put: read back at once, in
    // wider words than were written, it waits for the writes to land.
    constexpr size_t ahead = 24; // rows made
    const juce::Range<int> allRows (0, device.getHeight());
    const auto* runs = onlyRows != nullptr ? onlyRows->data() : &allRows;
    const auto runCount = onlyRows != nullptr ? onlyRows->size() : (size_t) 1;
    for (size_t i = 0; i < runCount; ++i)
    {
        const auto run = runs[i].getIntersectionWith (allRows);
        if (run.isEmpty())
            continue;

        madeRows.clear();
        for (auto y = run.getStart(); y < run.getEnd(); ++y)
            if (y == run.getStart() || ! sameAsAbove (y))
                madeRows.push_back (y);

        for (size_t k = 0; k < juce::jmin (ahead, madeRows.size()); ++k)
            prefetchRow (madeRows[k]);
        copyRow (madeRows[0], 0);

        const juce::uint32* made = nullptr;
        size_t k = 0;
        for (auto y = run.getStart(); y < run.getEnd(); ++y)
        {
            if (k == madeRows.size() || madeRows[k] != y)
            {
                canvas->setRow (y, made, device.getWidth());
                continue;
            }

            if (k + ahead < madeRows.size())
                prefetchRow (madeRows[k + ahead]);
            if (k + 1 < madeRows.size())
                copyRow (madeRows[k + 1], (k + 1) & 1);
            made = finishRow (y, k & 1);
            ++k;
        }
    }

    windowPixels.commit (runs, runCount);
    return true;
}

const PianoRollComponent::PlayheadShading& PianoRollComponent::playheadShadingAt (float x, double scale)
{
    // The place before is kept too: a move compares the two.
    for (size_t i = 0; i < playheadShadings.size(); ++i)
        if (playheadShadings[i].x == x && playheadShadings[i].scale == scale)
            return playheadShadings[lastShading = i];

    lastShading = 1 - lastShading;
    auto& playheadShading = playheadShadings[lastShading];

    // Measured at the device pixel's fraction where the window draws it, by the same fills.
    const auto left = (int) std::floor ((double) (x - 5.0f) * scale) - 1;
    const auto width = (int) std::ceil ((double) (x + 5.0f) * scale) + 2 - left;
    const auto transform = juce::AffineTransform::scale ((float) scale).translated ((float) -left, 0.0f);

    playheadShading.x = x;
    playheadShading.scale = scale;
    playheadShading.left = left;
    playheadShading.width = width;

    // Each byte as memory holds a native ARGB word; alpha is kept whole.
    const auto lanes = 4 * (size_t) (width + 4);
    for (size_t i = 0; i < std::size (playheadLayers); ++i)
    {
        const auto measured = measureFill (width, [&] (juce::Graphics& g)
        {
            g.addTransform (transform);
            fillPlayheadLayer (g, playheadLayers[i], x, -4.0f, 8.0f);
        });

        auto& keep = playheadShading.keep[i];
        auto& add = playheadShading.add[i];
        keep.assign (lanes, 256);
        add.assign (lanes, 0);
        for (size_t c = 0; c < measured.size(); ++c)
            for (size_t channel = 0; channel < 3; ++channel)
            {
                // Red, green and blue lie in a native word's third, second and first byte.
                const auto lane = 4 * c + (JUCE_LITTLE_ENDIAN ? 2 - channel : 1 + channel);
                keep[lane] = (juce::uint16) measured[c].keep;
                add[lane] = measured[c].add[channel];
            }

        auto& reach = playheadShading.reach[i];
        reach = {};
        for (int c = 0; c < width; ++c)
            for (size_t lane = 0; lane < 4; ++lane)
                if (keep[4 * (size_t) c + lane] != 256 || add[4 * (size_t) c + lane] != 0)
                    reach = reach.isEmpty() ? juce::Range<int> (c, c + 1) : reach.getUnionWith (juce::Range<int> (c, c + 1));
    }

    return playheadShading;
}

float PianoRollComponent::playheadXOf (const View& view, double scale) const
{
    // Following playback, the playhead stands at the follow point while the notes move under it
    // by whole device pixels, so that its columns stay as they are from frame to frame; else it
    // keeps its place among the notes the view shows.
    if (view.following)
        return noteArea.getX() + (float) view.playheadX;

    const auto scroll = std::round (view.scroll * scale) / scale;
    return noteArea.getX() + (float) (view.playheadX + view.scroll - scroll);
}

juce::Rectangle<int> PianoRollComponent::playheadBand (float x) const
{
    // The 10 px glow and a pixel for its shading: while the timer runs, every paint draws the
    // playhead where the tick that asked for it put it.
    const auto left = (int) std::floor (x - 5.0f) - 1, right = (int) std::ceil (x + 5.0f) + 1;
    return juce::Rectangle<int> (left, (int) noteArea.getY(), right - left, (int) std::ceil (noteArea.getHeight()))
        .getIntersection (noteArea.toNearestInt());
}

void PianoRollComponent::visibilityChanged()
{
    updatePlayheadTimer();
}

void PianoRollComponent::parentHierarchyChanged()
{
    updatePlayheadTimer();
}

void PianoRollComponent::resized()
{
    updateLayout();
    repaint();
}

//==============================================================================
void PianoRollComponent::updateLooks()
{
    looks.clear();
    looks.reserve (notes.size());
    std::map<juce::uint32, int> ids; // looks of one colour share their pictures

    for (const auto& n : notes)
    {
        const auto colour = trackCount < 2 ? pitchColour (n.pitch, minPitch, maxPitch, n.velocity)
                                           : Palette::trackColours[(size_t) (((n.track % 7) + 7) % 7)];
        const auto id = ids.emplace (colour.getARGB(), (int) ids.size()).first->second;
        looks.push_back ({ colour, colour.brighter (0.12f), colour.brighter (0.25f).withAlpha ((juce::uint8) 0x59), id });
    }

    clearSprites();
    strip = {};
    drawnScale = 0.0;
}

void PianoRollComponent::updateLayout()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto top = juce::jmin (h, rulerHeight), left = juce::jmin (w, keyColumnWidth);

    keyColumn = { 0.0f, top, left, h - top };
    rulerArea = { keyColumnWidth, 0.0f, juce::jmax (w - keyColumnWidth, 0.0f), top };
    noteArea = { left, top, w - left, h - top };

    contentClip.clear();
    contentClip.add (rulerArea.toNearestInt());
    contentClip.add (noteArea.toNearestInt());

    const auto cornerWidth = (int) std::ceil (juce::jmin (16.0f, w / 2)), cornerHeight = (int) std::ceil (juce::jmin (16.0f, h / 2));
    cornerClip.clear();
    cornerClip.add ({ 0, 0, cornerWidth, cornerHeight });
    cornerClip.add ({ getWidth() - cornerWidth, 0, cornerWidth, cornerHeight });
    interiorClip = juce::RectangleList<int> (getLocalBounds());
    interiorClip.subtract (cornerClip);

    // Moved on the window as the view scrolls: the ruler and the note area, but their right-hand
    // ends, the rounded corner beside the ruler (and the column where the border's curve begins,
    // so that what moves is alike along the row) and the border beside the notes.
    const auto notesLeft = (int) noteArea.getX(), cornerBottom = juce::jmin (cornerHeight, getHeight());
    scrolledArea.clear();
    scrolledArea.addWithoutMerging ({ notesLeft, 0, getWidth() - 17 - notesLeft, cornerBottom });
    scrolledArea.addWithoutMerging ({ notesLeft, cornerBottom, getWidth() - 1 - notesLeft, getHeight() - cornerBottom });

    // The ruler and the key column fill themselves.
    backgroundArea = juce::RectangleList<int> (getLocalBounds());
    backgroundArea.subtract (rulerArea.toNearestInt());
    backgroundArea.subtract (keyColumn.toNearestInt());
    backgroundArea.subtract (noteArea.toNearestInt());

    rows = juce::jmax (maxPitch - minPitch + 3, 12);
    rowHeight = noteArea.getHeight() / (float) rows;
    clearSprites();
    strip = {};
    drawnScale = 0.0;
    shown = {};
    held.reset();

    outline.clear();
    outline.addRoundedRectangle (0.0f, 0.0f, w, h, juce::jmin (16.0f, w / 2), juce::jmin (16.0f, h / 2),
                                 true, true, false, false);

    juce::Path edge;
    const auto iw = w - 1.0f, ih = h - 1.0f;
    if (iw > 0.0f && ih > 0.0f)
        edge.addRoundedRectangle (0.5f, 0.5f, iw, ih, juce::jmin (16.0f, iw / 2), juce::jmin (16.0f, ih / 2),
                                  true, true, false, false);
    border.clear();
    juce::PathStrokeType (1.0f).createStrokedPath (border, edge);

    // The rows of the rounded corners, where the border is a curve.
    borderTop = getHeight() > cornerHeight + 4 ? juce::Rectangle<int> (0, 0, getWidth(), cornerHeight + 2) : juce::Rectangle<int>();

    // Drawn straight onto the window: the note area in the border's top rows up to the columns
    // the right-hand curve or its stroke may reach there (below the ruler the curve has nearly
    // met the straight side), and below those rows, with the border's straight side and bottom.
    const auto noteBounds = noteArea.toNearestInt();
    const auto curveReach = [&]
    {
        // How far in from its widest a corner's circle lies this far above its centre.
        const auto inset = [] (float radius, float above)
        {
            return above <= 0.0f ? 0.0f : radius - std::sqrt (juce::jmax (0.0f, radius * radius - above * above));
        };

        // The outline's circle, and the stroke's half a pixel in, half a pixel wide.
        const auto y = (float) noteBounds.getY();
        const auto outer = juce::jmin (16.0f, w / 2), stroke = juce::jmax (0.0f, juce::jmin (16.0f, iw / 2));
        const auto columns = juce::jmax (std::ceil (inset (outer, outer - y)), std::ceil (1.0f + inset (stroke, 0.5f + stroke - y)));
        return juce::jmin ((int) columns + 1, cornerWidth); // and one to spare
    }();
    drawnOnWindowArea.clear();
    drawnOnWindowArea.addWithoutMerging (noteBounds.withBottom (juce::jmin (noteBounds.getBottom(), borderTop.getBottom()))
                                             .withRight (getWidth() - curveReach));
    drawnOnWindowArea.addWithoutMerging (noteBounds.withTop (juce::jmax (noteBounds.getY(), borderTop.getBottom())));

    octaveLabels.clear();
    if (! notes.empty() && 12.0f * rowHeight >= 16.0f)
    {
        const auto size = juce::jlimit (7.5f, 10.0f, 12.0f * rowHeight * 0.28f);
        octaveFont = getMonoFont (size);

        for (int k = 0; k < rows; ++k)
        {
            const auto pitch = minPitch - 1 + k;
            if (pitch < 0 || pitch > 127 || pitch % 12 != 0)
                continue;

            const auto middle = noteArea.getBottom() - ((float) k + 0.5f) * rowHeight;
            octaveLabels.push_back ({ { 0.0f, middle - size, keyColumn.getWidth() - 4.0f, 2.0f * size },
                                      "C" + juce::String (pitch / 12 - 1) });
        }
    }
}

PianoRollComponent::View PianoRollComponent::currentView() const
{
    View view;
    const auto duration = juce::jmax (durationSeconds, 0.0);
    double position = 0.0;

    if (isTimerRunning() && getPlaybackPosition)
    {
        position = getPlaybackPosition();
        view.showPlayhead = true;
    }
    else
    {
        view.showPlayhead = playheadFraction >= 0.0f && playheadFraction <= 1.0f;
        position = duration * juce::jmax ((double) playheadFraction, 0.0);
    }

    // Past the end the view is the same as at the end; a position that is no number is the start.
    position = std::isnan (position) ? 0.0 : juce::jlimit (0.0, duration, position);

    const auto p = position * pixelsPerSecond, d = duration * pixelsPerSecond;
    const auto w = (double) noteArea.getWidth(), follow = 0.3 * w;
    view.scroll = p <= follow ? 0.0 : p - follow;
    view.playheadX = p - view.scroll;

    const auto maxScroll = juce::jmax (d - w, 0.0);
    if (view.scroll > maxScroll)
    {
        view.scroll = maxScroll;
        view.playheadX = p - maxScroll;
    }
    else if (p > follow)
    {
        view.following = true;
        view.playheadX = follow;
    }

    return view;
}

//==============================================================================
void PianoRollComponent::paint (juce::Graphics& g)
{
    // While playback is followed, every paint shows the view the last tick settled on, so that
    // what the window holds is one view wherever it was drawn.
    const auto view = held.has_value() && isTimerRunning() ? *held : currentView();

    paintScale = (double) g.getInternalContext().getPhysicalPixelScaleFactor();
    if (view.showPlayhead)
        addToTrail (playheadXOf (view, paintScale));

    // Clipping to the rounded outline makes every fill intersect a path's edge table, so the
    // outline clips only the two rounded corners; everything else is clipped by rectangles.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (interiorClip);
        paintLayers (g, view, true);
    }

    if (! cornerClip.isEmpty())
    {
        // Most repaints miss the corners: nothing is drawn into an empty clip, notes least of all.
        juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion (cornerClip) && g.reduceClipRegion (outline))
            paintLayers (g, view, false);
    }
}

void PianoRollComponent::paintLayers (juce::Graphics& g, const View& view, bool fromStrip)
{
    g.setColour (Palette::field);
    g.fillRectList (backgroundArea);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (contentClip);

        // The view moves by whole device pixels, with the notes (playheadXOf).
        const auto scale = (double) g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto scrollDevice = std::round (view.scroll * scale);
        const auto scroll = scrollDevice / scale;

        paintNoteArea (g, scale, (juce::int64) scrollDevice, fromStrip);
        paintRuler (g, scroll);

        if (view.showPlayhead)
        {
            const auto x = playheadXOf (view, scale);
            for (const auto& layer : playheadLayers)
                fillPlayheadLayer (g, layer, x, noteArea.getY(), noteArea.getHeight());
        }
    }

    paintKeyColumn (g);
}

void PianoRollComponent::paintOverChildren (juce::Graphics& g)
{
    g.setColour (borderColour);

    // A path's edge table is as tall as the clip. At a whole scale the border's sides and bottom
    // are whole pixels, filled as rectangles, and only the rounded top is a path, filled within
    // its band.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto w = getWidth(), h = getHeight();
    if (scale != std::round (scale) || borderTop.isEmpty() || w < 4)
    {
        g.fillPath (border);
        return;
    }

    const auto top = borderTop;
    {
        juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion (top))
            g.fillPath (border);
    }

    const auto sides = juce::Rectangle<int> (0, top.getBottom(), w, h - 1 - top.getBottom());
    if (! sides.isEmpty())
    {
        g.fillRect (sides.withWidth (1));
        g.fillRect (sides.withLeft (w - 1));
    }
    g.fillRect (0, h - 1, w, 1);
}

void PianoRollComponent::paintNoteArea (juce::Graphics& g, double scale, juce::int64 scrollDevice, bool fromStrip)
{
    if (noteArea.isEmpty() || ! g.clipRegionIntersects (noteArea.getSmallestIntegerContainer()))
        return;

    if (! fromStrip || ! stripFits (scale))
    {
        const auto scroll = (double) scrollDevice / scale;
        g.setColour (Palette::field);
        g.fillRect (noteArea);
        paintGrid (g, scroll, noteArea.getWidth());
        paintNotes (g, scroll, noteArea.getWidth());
        return;
    }

    // At a whole scale every place in the view is exact in floating point, so a picture of the
    // song drawn at one scroll serves the views of all the scrolls it spans; at another scale
    // only the view of its own scroll, once the view stands still.
    const auto wholeScale = scale == std::round (scale);
    const auto viewWidth = (int) std::llround ((double) noteArea.getWidth() * scale);

    if (! stripCovers (scale, scrollDevice))
    {
        // The first paint of a view is drawn directly: one painted only once (a stopped
        // playhead, a load) costs no picture.
        if (drawnScale != scale || (! wholeScale && drawnScroll != scrollDevice))
        {
            drawnScale = scale;
            drawnScroll = scrollDevice;
            paintNoteArea (g, scale, scrollDevice, false);
            return;
        }

        makeStrip (scale, scrollDevice);
    }

    const auto view = juce::Range<int>::withStartAndLength ((int) (scrollDevice - strip.firstScroll), viewWidth);
    const auto origin = juce::Point<int> ((int) std::llround (noteArea.getX() * scale), (int) std::llround (noteArea.getY() * scale));
    g.setOpacity (1.0f);

    for (int i = 0, left = 0; i < (int) strip.tiles.size(); left += strip.tiles[(size_t) i++].getWidth())
    {
        const auto& tile = strip.tiles[(size_t) i];
        const auto part = view.getIntersectionWith (juce::Range<int>::withStartAndLength (left, tile.getWidth()));
        if (! part.isEmpty())
            qx::drawAtDevicePixels (g, tile.getClippedImage ({ part.getStart() - left, 0, part.getLength(), tile.getHeight() }),
                                    origin.translated (part.getStart() - view.getStart(), 0), (float) scale);
    }
}

bool PianoRollComponent::stripCovers (double scale, juce::int64 scrollDevice) const
{
    const auto viewWidth = (juce::int64) std::llround ((double) noteArea.getWidth() * scale);
    return ! strip.tiles.empty() && strip.scale == scale && scrollDevice >= strip.firstScroll
        && scrollDevice + viewWidth <= strip.firstScroll + strip.width
        && (scale == std::round (scale) || scrollDevice == strip.firstScroll);
}

bool PianoRollComponent::stripFits (double scale) const
{
    // A copy is the view's pixels only where the note area's edges lie on device pixels. (Under
    // the rounded corner the view is drawn afresh: a copy would round the edge's shading differently.)
    const auto whole = [scale] (float v) { return std::floor ((double) v * scale) == (double) v * scale; };
    return whole (noteArea.getX()) && whole (noteArea.getY()) && whole (noteArea.getRight()) && whole (noteArea.getBottom());
}

void PianoRollComponent::makeStrip (double scale, juce::int64 scrollDevice)
{
    const auto viewWidth = std::llround ((double) noteArea.getWidth() * scale);
    const auto height = juce::jmax ((int) std::llround ((double) noteArea.getHeight() * scale), 1);

    if (scale != std::round (scale))
    {
        // Only the view: it serves no other scroll.
        strip.tiles.clear();
        strip.edges.clear();
        strip.tiles.push_back (drawTile (scale, scrollDevice, (int) viewWidth, height));
        strip.edges.emplace_back();
        strip.width = (int) viewWidth;
        strip.scale = scale;
        strip.firstScroll = scrollDevice;
        return;
    }

    // The view and some seconds on, but not past the end of the song, where the view stops; in
    // tiles a few hundred pixels wide, on a grid from the song's start, so that the tiles still
    // in reach are kept as the view scrolls on and each is drawn once. (The playhead's repaint
    // is a column the note area's height, which in one wide picture would read a row's worth of
    // memory apart per pixel row.)
    const auto maxScroll = std::llround (juce::jmax (juce::jmax (durationSeconds, 0.0) * pixelsPerSecond - noteArea.getWidth(), 0.0) * scale);
    const auto slack = juce::jlimit ((juce::int64) 0, (juce::int64) std::llround (stripSeconds * pixelsPerSecond * scale), maxScroll - scrollDevice);
    const auto tileWidth = (int) std::llround (tilePixels * scale);
    const auto first = (scrollDevice >= 0 ? scrollDevice : scrollDevice - tileWidth + 1) / tileWidth * tileWidth;
    const auto end = scrollDevice + viewWidth + slack;

    if (strip.scale != scale || strip.tiles.empty() || strip.tiles.front().getWidth() != tileWidth
        || strip.tiles.front().getHeight() != height || strip.firstScroll > first || strip.firstScroll + strip.width <= first)
    {
        strip.tiles.clear();
        strip.edges.clear();
        strip.width = 0;
        strip.scale = scale;
        strip.firstScroll = first;
    }

    const auto behind = (size_t) ((first - strip.firstScroll) / tileWidth);
    strip.tiles.erase (strip.tiles.begin(), strip.tiles.begin() + (std::ptrdiff_t) behind);
    strip.edges.erase (strip.edges.begin(), strip.edges.begin() + (std::ptrdiff_t) behind);
    strip.firstScroll = first;
    strip.width -= (int) behind * tileWidth;

    while (strip.firstScroll + strip.width < end)
    {
        strip.tiles.push_back (drawTile (scale, strip.firstScroll + strip.width, tileWidth, height));
        strip.edges.push_back (edgesOf (strip.tiles.back(), strip.tiles.size() > 1 ? &strip.tiles[strip.tiles.size() - 2] : nullptr));
        strip.width += tileWidth;
    }
}

const PianoRollComponent::TileBand& PianoRollComponent::bandOf (size_t tile, int word)
{
    auto& edges = strip.edges[tile];
    const auto& image = strip.tiles[tile];
    const auto wordsPerRow = edgeWordsPerRow (image.getWidth());
    if (edges.bands.size() != wordsPerRow)
        edges.bands.resize (wordsPerRow);

    auto& band = edges.bands[(size_t) word];
    band.lastRead = ++strip.bandReads;
    if (! band.rowOf.empty())
        return band;

    // Few are kept: each is read a tick at a time by the playhead's columns or those coming
    // into view, which move on.
    size_t kept = 0;
    TileBand* oldest = nullptr;
    for (auto& e : strip.edges)
        for (auto& b : e.bands)
            if (! b.rowOf.empty())
            {
                ++kept;
                if (oldest == nullptr || b.lastRead < oldest->lastRead)
                    oldest = &b;
            }
    if (kept >= maxBands)
        *oldest = {};

    const auto height = image.getHeight();
    const auto rowDiffers = [&] (int y) { return y == 0 || edges.above[(size_t) y * wordsPerRow + (size_t) word] != 0; };
    size_t distinct = 0;
    for (int y = 0; y < height; ++y)
        if (rowDiffers (y))
            ++distinct;

    const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);
    const auto from = word * 64, count = juce::jmin (64, image.getWidth() - from);
    band.pixels.assign (distinct * 64, 0);
    band.rowOf.resize ((size_t) height);
    distinct = 0;
    for (int y = 0; y < height; ++y)
    {
        if (rowDiffers (y))
            copyOpaque (in.getPixelPointer (from, y), in.pixelStride, count, band.pixels.data() + 64 * distinct++);
        band.rowOf[(size_t) y] = (juce::uint32) distinct - 1;
    }
    return band;
}

PianoRollComponent::TileEdges PianoRollComponent::edgesOf (const juce::Image& tile, const juce::Image* before)
{
    // Per row, a bit per column where the pixel differs from the one left of it (the first
    // column's against the last of the tile before, or set where there is none), and a bit per
    // column where it differs from the one above it (all set on the first row).
    const auto width = tile.getWidth(), height = tile.getHeight();
    const auto wordsPerRow = edgeWordsPerRow (width);
    TileEdges edges;
    edges.left.resize (wordsPerRow * (size_t) height);
    edges.above.resize (wordsPerRow * (size_t) height);
    std::fill (edges.above.begin(), edges.above.begin() + (std::ptrdiff_t) wordsPerRow, ~(juce::uint64) 0);

    const juce::Image::BitmapData pixels (tile, juce::Image::BitmapData::readOnly);
    std::optional<juce::Image::BitmapData> left;
    if (before != nullptr && before->getHeight() == height && before->getFormat() == tile.getFormat())
        left.emplace (*before, juce::Image::BitmapData::readOnly);

    const auto stride = (size_t) pixels.pixelStride;
    const auto differs = [stride] (const juce::uint8* a, const juce::uint8* b)
    {
        return stride == 3 ? (a[0] != b[0]) | (a[1] != b[1]) | (a[2] != b[2]) : std::memcmp (a, b, stride) != 0;
    };

    for (int y = 0; y < height; ++y)
    {
        auto* row = edges.left.data() + (size_t) y * wordsPerRow;
        const auto* p = pixels.getLinePointer (y);

        // Most rows are the row above again: so are their bits within the tile.
        const auto sameAsAbove = y > 0 && std::memcmp (pixels.getLinePointer (y - 1), p, (size_t) width * stride) == 0;
        if (sameAsAbove)
        {
            std::copy (row - wordsPerRow, row, row);
            row[0] &= ~(juce::uint64) 1;
        }
        else
        {
            for (int x = 1; x < width; ++x, p += stride)
                if (differs (p, p + stride))
                    row[x / 64] |= (juce::uint64) 1 << (x % 64);
            p = pixels.getLinePointer (y);
        }

        if (! left.has_value() || differs (left->getPixelPointer (left->width - 1, y), p))
            row[0] |= 1;

        if (y == 0 || sameAsAbove)
            continue;

        const auto* above = pixels.getLinePointer (y - 1);
        auto* rise = edges.above.data() + (size_t) y * wordsPerRow;
        for (int x = 0; x < width; ++x, p += stride, above += stride)
            if (differs (above, p))
                rise[x / 64] |= (juce::uint64) 1 << (x % 64);
    }
    return edges;
}

juce::Image PianoRollComponent::drawTile (double scale, juce::int64 scrollDevice, int width, int height)
{
    juce::Image tile (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Graphics g (tile);
    g.addTransform (juce::AffineTransform::translation (-noteArea.getX(), -noteArea.getY()).scaled ((float) scale));

    const auto span = (double) width / scale;
    const auto scroll = (double) scrollDevice / scale;
    g.setColour (Palette::field);
    g.fillRect (noteArea.withWidth ((float) span));
    paintGrid (g, scroll, span);
    paintNotes (g, scroll, span);
    return tile;
}

void PianoRollComponent::paintGrid (juce::Graphics& g, double scroll, double width) const
{
    const auto bottom = noteArea.getBottom();

    g.setColour (Palette::hairlineFaint);
    for (int k = 1; k <= rows; ++k)
    {
        const auto y = bottom - (float) k * rowHeight;
        if (! (y > noteArea.getY()))
            break;
        g.fillRect (noteArea.getX(), y, (float) width, 1.0f);
    }

    // Whole seconds of the visible window, counted in integers so that a long file cannot stall
    // the loop where a floating-point second would stop advancing.
    const auto first = juce::jmax ((juce::int64) 1, (juce::int64) std::ceil (scroll / pixelsPerSecond));
    const auto last = (juce::int64) std::floor ((scroll + width) / pixelsPerSecond);

    g.setColour (secondLine);
    for (auto t = first; t <= last && t - first < maxLinesPerPaint; ++t)
    {
        const auto x = noteArea.getX() + (float) ((double) t * pixelsPerSecond - scroll);
        g.fillRect (x, noteArea.getY(), 1.0f, noteArea.getHeight());
    }
}

void PianoRollComponent::paintRuler (juce::Graphics& g, double scroll) const
{
    if (! g.clipRegionIntersects (rulerArea.getSmallestIntegerContainer()))
        return;

    g.setColour (darkField);
    g.fillRect (rulerArea);
    g.setColour (Palette::hairlineFaint);
    g.fillRect (rulerArea.getX(), rulerArea.getBottom() - 1.0f, rulerArea.getWidth(), 1.0f);

    const auto w = (double) noteArea.getWidth();
    const auto from = scroll / pixelsPerSecond, to = (scroll + w) / pixelsPerSecond;
    const auto step = (juce::int64) rulerStep();

    const auto first = juce::jmax ((juce::int64) 0, (juce::int64) std::floor (from / (double) step));
    const auto last = (juce::int64) std::floor (to / (double) step);

    g.setFont (rulerFont);
    for (auto i = first; i <= last && i - first < maxLinesPerPaint; ++i)
    {
        const auto t = i * step;
        const auto x = noteArea.getX() + (float) ((double) t * pixelsPerSecond - scroll);
        if (x < rulerArea.getX() - 1.0f || x > rulerArea.getRight())
            continue;

        g.setColour (secondLine);
        g.fillRect (x, rulerArea.getBottom() - 4.0f, 1.0f, 4.0f);

        const auto label = juce::Rectangle<float> (x + rulerLabelGap, rulerArea.getY(), rulerLabelWidth, rulerArea.getHeight());
        if (! g.clipRegionIntersects (label.getSmallestIntegerContainer()))
            continue;
        g.setColour (Palette::textMuted);
        g.drawText (formatSeconds ((double) t), label, juce::Justification::centredLeft, false);
    }
}

void PianoRollComponent::paintNotes (juce::Graphics& g, double scroll, double areaWidth)
{
    if (notes.empty())
        return;

    // Every note is copied from a small picture of its shape, drawn once for its colour, row and
    // width at the screen's resolution: rasterising two paths per note each paint was most of
    // the paint. Notes sit on whole device pixels, as does the scroll.
    const auto scale = (double) g.getInternalContext().getPhysicalPixelScaleFactor();
    if (scale != spriteScale || spriteBytes > maxSpriteBytes)
    {
        clearSprites();
        spriteScale = scale;
    }

    // A second either side, for the edges' shading: the exact test is the clip's.
    const auto from = scroll / pixelsPerSecond - 1.0, to = (scroll + areaWidth) / pixelsPerSecond + 1.0;
    const auto scrollDevice = std::round (scroll * scale);
    const auto originX = (int) std::llround ((double) noteArea.getX() * scale);
    const auto h = juce::jmax (rowHeight - 2.0f, 2.0f);
    const auto clip = (g.getClipBounds().toDouble() * scale).getSmallestIntegerContainer();
    const auto margin = spriteMargin();

    // Device pixels from the left of the note area where the clip lets anything through.
    const auto clipLeft = (double) (clip.getX() - originX), clipRight = (double) (clip.getRight() - originX);

    // Pictures are drawn at the opacity of the last colour set; the notes are drawn at full.
    g.setOpacity (1.0f);

    // Each track's notes from the first that can reach the window, in the order they are kept.
    for (const auto& run : trackRuns)
    {
        const auto firstReaching = std::lower_bound (notes.begin() + (std::ptrdiff_t) run.begin, notes.begin() + (std::ptrdiff_t) run.end,
                                                     from - run.longestSeconds,
                                                     [] (const Note& n, double t) { return n.startSeconds < t; });

        for (auto i = (size_t) (firstReaching - notes.begin()); i < run.end && notes[i].startSeconds <= to; ++i)
        {
            const auto& n = notes[i];
            if (n.startSeconds + n.lengthSeconds < from)
                continue;

            // Device pixels from the left of the note area. A note is never cut to the view: it is
            // drawn in pieces placed from its own start, and only the pieces the clip reaches are
            // drawn, so no coordinate handed on grows with the length of the song and a note looks
            // the same wherever the view's edge falls on it.
            const auto start = std::round (n.startSeconds * pixelsPerSecond * scale) - scrollDevice;
            const auto length = juce::jmax (std::round (n.lengthSeconds * pixelsPerSecond * scale), std::round (2.0 * scale));
            if (start + length + margin <= clipLeft || start - margin >= clipRight)
                continue;

            const auto y = (double) (noteArea.getBottom() - (float) (n.pitch - minPitch + 2) * rowHeight) * scale;
            const auto top = (int) std::floor (y) - 1;
            if (top + h * scale + margin + 2 <= clip.getY() || top >= clip.getBottom())
                continue;

            const auto radius = juce::jmin (3.0, length / scale / 2, (double) h / 2);
            const auto width = (int) length;
            const auto& sprite = spriteFor (looks[i], n.pitch, width <= spriteSpan ? width : 0, y - top, radius);

            const auto blit = [&] (const juce::Image& image, double dx)
            {
                const auto x = originX + (int) dx;
                if (scale == 1.0)
                    g.drawImageAt (image, x, top);
                else
                    g.drawImageTransformed (image, juce::AffineTransform::translation ((float) x, (float) top).scaled ((float) (1.0 / scale)));
            };

            if (width <= spriteSpan)
            {
                blit (sprite, start - margin);
                continue;
            }

            // A longer note: its two ends, and the middle, whose columns are all alike, in pieces.
            const auto cap = margin + (int) std::ceil ((radius + 0.5) * scale) + 1;
            const auto spriteHeight = sprite.getHeight(), spriteWidth = sprite.getWidth();
            const auto middle = juce::jmax (1, spriteWidth - 2 * cap); // a step forward at any scale
            const auto middleStart = start - margin + cap, middleEnd = start + length + margin - cap;

            if (start - margin + cap > clipLeft)
                blit (sprite.getClippedImage ({ 0, 0, cap, spriteHeight }), start - margin);

            const auto firstPiece = juce::jmax (0.0, std::floor ((clipLeft - middleStart) / middle));
            for (auto dx = middleStart + firstPiece * middle; dx < middleEnd && dx < clipRight; dx += middle)
                blit (sprite.getClippedImage ({ cap, 0, (int) juce::jmin ((double) middle, middleEnd - dx), spriteHeight }), dx);

            if (middleEnd < clipRight)
                blit (sprite.getClippedImage ({ spriteWidth - cap, 0, cap, spriteHeight }), middleEnd);
        }
    }
}

void PianoRollComponent::clearSprites()
{
    sprites.clear();
    spriteBytes = 0;
}

int PianoRollComponent::spriteMargin() const
{
    return (int) std::ceil (0.5 * spriteScale) + 1;
}

const juce::Image& PianoRollComponent::spriteFor (const NoteLook& look, int pitch, int width, double phase, double radius)
{
    const auto key = ((juce::uint32) look.id << 14) | ((juce::uint32) pitch << 7) | (juce::uint32) width;
    if (auto found = sprites.find (key); found != sprites.end())
        return found->second;

    // The shape at its place within the pixel: the same fraction of a row as the notes it stands for.
    const auto scale = spriteScale, margin = (double) spriteMargin();
    const auto noteWidth = width > 0 ? (double) width : (double) spriteSpan;
    const auto noteHeight = (double) juce::jmax (rowHeight - 2.0f, 2.0f) * scale;
    const juce::Rectangle<float> box ((float) margin, (float) phase, (float) noteWidth, (float) noteHeight);
    const auto corner = (float) (radius * scale), half = (float) (0.5 * scale);

    juce::Image sprite (juce::Image::ARGB, (int) (noteWidth + 2 * margin), (int) std::ceil (phase + noteHeight + margin),
                        true, juce::SoftwareImageType());
    juce::Graphics g (sprite);

    juce::Path shape;
    shape.addRoundedRectangle (box, corner);
    g.setGradientFill (juce::ColourGradient::vertical (look.top, box.getY(), look.fill, box.getBottom()));
    g.fillPath (shape);

    // The 1 px outline as the ring between the shape grown and shrunk by half a pixel, which is
    // what stroking it draws.
    juce::Path ring;
    ring.setUsingNonZeroWinding (false);
    ring.addRoundedRectangle (box.expanded (half), corner + half);
    ring.addRoundedRectangle (box.reduced (half), juce::jmax (corner - half, 0.0f));
    g.setColour (look.outline);
    g.fillPath (ring);

    spriteBytes += (size_t) sprite.getWidth() * (size_t) sprite.getHeight() * 4;
    return sprites.emplace (key, std::move (sprite)).first->second;
}

void PianoRollComponent::paintKeyColumn (juce::Graphics& g) const
{
    // A tick's repaints lie mostly elsewhere, and laying out the labels' text is not free.
    if (! g.clipRegionIntersects (keyColumn.getSmallestIntegerContainer()))
        return;

    g.setColour (darkField);
    g.fillRect (keyColumn);

    if (notes.empty())
        return;

    const auto inset = rowHeight > 3.0f ? 0.5f : 0.0f;
    const auto bottom = keyColumn.getBottom();

    g.setColour (Palette::white.withAlpha ((juce::uint8) 0x1a));
    for (int k = 0; k < rows; ++k)
    {
        if (! isWhiteKey (minPitch - 1 + k))
            continue;

        const auto rowTop = bottom - (float) (k + 1) * rowHeight;
        g.fillRect (keyColumn.getX(), rowTop + inset, keyColumn.getWidth(), rowHeight - 2.0f * inset);
    }

    g.setFont (octaveFont);
    const auto backingLeft = 0.35f * keyColumn.getWidth();

    for (const auto& label : octaveLabels)
    {
        g.setColour (labelBacking);
        g.fillRect (label.box.withLeft (backingLeft));
        g.setColour (Palette::textSecondary);
        g.drawText (label.text, label.box, juce::Justification::centredRight, false);
    }
}

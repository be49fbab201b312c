#pragma once

#include "editor/history/MyTranscriptionsOverlay.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"

#include <vector>

namespace qx::test
{

/** One past transcription as the service lists it. */
inline qx::ConversionHistoryItem historyItem (const juce::String& id, const juce::String& title, const juce::String& app = "pianomorv",
                                              bool hasResult = true, int historyMode = 0, juce::int64 createdAt = 0)
{
    qx::ConversionHistoryItem item;
    item.id = id;
    item.title = title;
    item.appName = app;
    item.hasKeyObject = hasResult;
    item.historyMode = historyMode;
    item.createdAt = createdAt;
    return item;
}

/** A long history: "Job 0000", "Job 0001"… with identifiers "conv-0"…, every one with a result. */
inline std::vector<qx::ConversionHistoryItem> numberedItems (int count)
{
    std::vector<qx::ConversionHistoryItem> items;

    for (int i = 0; i < count; ++i)
        items.push_back (historyItem ("conv-" + juce::String (i), "Job " + juce::String (i).paddedLeft ('0', 4)));

    return items;
}

/** Noon UTC of a day, so the local date is that day in every time zone of a test machine. */
inline juce::int64 noonUtc (int year, int month, int day)
{
    return juce::Time (year, month - 1, day, 12, 0, 0, 0, false).toMilliseconds();
}

/** The rows the overlay shows now, top to bottom. */
inline std::vector<MyTranscriptionsOverlay::Row*> visibleRows (const MyTranscriptionsOverlay& overlay)
{
    std::vector<MyTranscriptionsOverlay::Row*> rows;

    for (auto* child : overlay.panel.rowContainer.getChildren())
        if (auto* row = dynamic_cast<MyTranscriptionsOverlay::Row*> (child); row != nullptr && isVisibleInTree (*row))
            rows.push_back (row);

    std::sort (rows.begin(), rows.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
    return rows;
}

inline juce::StringArray rowTitles (const MyTranscriptionsOverlay& overlay)
{
    juce::StringArray titles;

    for (auto* row : visibleRows (overlay))
        titles.add (row->titleLabel.getText());

    return titles;
}

/** A title in Latin letters with accents and in Japanese, as the service may send it. */
inline juce::String mixedScriptTitle()
{
    return juce::String::fromUTF8 (u8"Café Übung — 春の歌");
}

/** How many pixels of the window (or of an area of it) change when each character of the title
    from `from` on is drawn as the missing-glyph box instead (an unmapped character): 0 where it
    already was that box. */
inline std::vector<int> pixelsChangedByBoxing (UiWindow& window, const std::function<void (const juce::String&)>& show,
                                               const juce::String& title, int from, juce::Rectangle<int> area = {})
{
    const auto look = [&]
    {
        window.pump();
        const auto image = window.snapshot();
        return area.isEmpty() ? image : image.getClippedImage (area).createCopy();
    };

    show (title);
    const auto drawn = look();

    std::vector<int> changed;

    for (int i = from; i < title.length(); ++i)
    {
        show (title.substring (0, i) + juce::String::charToString (0xffff) + title.substring (i + 1));
        changed.push_back (countDifferentPixels (drawn, look()));
    }

    show (title);
    window.pump();
    return changed;
}

} // namespace qx::test

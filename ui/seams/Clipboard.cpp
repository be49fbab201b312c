/*
 * Reads clipboard text through a replaceable function held in one function-local static; while
 * that function is empty, JUCE's system clipboard answers.
 */
#include "ui/seams/Clipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qx
{

static ClipboardReader& installedReader()
{
    static ClipboardReader reader;
    return reader;
}

void setClipboardReader (ClipboardReader reader)
{
    installedReader() = std::move (reader);
}

juce::String readClipboardText()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto& reader = installedReader())
        return reader();

    return juce::SystemClipboard::getTextFromClipboard();
}

} // namespace qx

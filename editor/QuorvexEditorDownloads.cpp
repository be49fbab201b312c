#include "editor/QuorvexEditor.h"

#include "core/QuorvexProcessor.h"

// The download-format menu; the download itself is the flow's.

void QuorvexEditor::openFormatMenu (const juce::String& conversionId, const juce::String& appName, const juce::String& title, juce::Rectangle<int> anchor)
{
    downloads.prepareMenu (conversionId, appName, title);
    formatMenu.setAnchor (anchor);
    formatMenu.setVisible (true);
    layers.restack();
    formatMenu.resized();
    formatMenu.repaint();

    // Its keys first; Escape goes on to the window, which closes the menu before what lies beneath.
    if (formatMenu.isShowing())
        formatMenu.grabKeyboardFocus();
}

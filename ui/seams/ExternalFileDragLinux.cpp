#include "ui/seams/ExternalFileDrag.h"

namespace qx
{

void startPlatformFileDrag (const juce::File& file, juce::Component& source, std::function<void()> onFinished)
{
    // JUCE's X11 drag writes "file://" in front of a plain path without escaping it, so a name
    // with a space, "%", a parenthesis or a non-ASCII letter reaches the drop target broken; a
    // text that already is a URI it offers as it stands. The drag itself runs on through the
    // window's X events after this returns.
    juce::DragAndDropContainer::performExternalDragDropOfFiles ({ fileUriFor (file) }, false, &source,
                                                                std::move (onFinished));
}

} // namespace qx

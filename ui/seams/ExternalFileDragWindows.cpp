/*
 * Hands the file's plain path to JUCE's external drag; the false says the target may not move the
 * file.
 */
#include "ui/seams/ExternalFileDrag.h"

namespace qx
{

void startPlatformFileDrag (const juce::File& file, juce::Component& source, std::function<void()> onFinished)
{
    juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, &source,
                                                                std::move (onFinished));
}

} // namespace qx

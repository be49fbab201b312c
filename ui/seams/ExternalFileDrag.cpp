#include "ui/seams/ExternalFileDrag.h"

namespace qx
{

static ExternalFileDragger& installedDragger()
{
    static ExternalFileDragger dragger;
    return dragger;
}

void setExternalFileDragger (ExternalFileDragger dragger)
{
    installedDragger() = std::move (dragger);
}

void startExternalFileDrag (const juce::File& file, juce::Component& source, std::function<void()> onFinished)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto& dragger = installedDragger())
    {
        dragger (file, source, std::move (onFinished));
        return;
    }

    juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, &source,
                                                                std::move (onFinished));
}

} // namespace qx

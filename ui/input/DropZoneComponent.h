#pragma once

#include "service/TranscriptionSession.h"
#include "ui/seams/FileChooserLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The input card of the drop input mode: takes one audio or video file by drop or by browsing,
    refuses what cannot be transcribed and anything while a job runs, and hands the file to its
    owner. Reads the processor's session; owned by the editor. */
class DropZoneComponent : public juce::Component,
                          public juce::FileDragAndDropTarget
{
public:
    explicit DropZoneComponent (const qx::TranscriptionSession& session);
    ~DropZoneComponent() override;

    /** The 23 accepted extensions, lower case with their dot. */
    static const juce::StringArray& supportedExtensions();

    /** "*.mp3;*.wav;…;*.wma", the chooser's patterns. */
    static juce::String chooserPatterns();

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void mouseUp (const juce::MouseEvent& e) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The busy test, then onFileChosen; the drop and the browse paths both end here. */
    void handleChosenFile (const juce::File& file);

    //==============================================================================
    std::function<void (juce::String)> onError;
    std::function<void (juce::File)> onFileChosen;

private:
    bool sessionIsBusy() const;
    void report (const juce::String& text) const;

    /** Why a path cannot be taken as an audio file (empty when it can). */
    static juce::String refusalFor (const juce::String& path);

    const qx::TranscriptionSession& session;
    std::unique_ptr<qx::FileChooserHandle> chooser;

    juce::Path border, arrow;
    juce::Rectangle<float> card, iconTile;
    juce::Rectangle<int> titleArea, lineArea;
    bool showIcon = false;
    const juce::Font titleFont, lineFont;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DropZoneComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropZoneComponent)
};

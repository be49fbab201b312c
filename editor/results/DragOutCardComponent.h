#pragma once

#include "editor/results/PianoRollComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The card under the result that the user grabs to drag the MIDI file into the host: the
    instrument tile, a headline, the variant line and the "⠿ Drag out" pill, and for a band the
    file's tracks with a small picture of each. The editor owns it and hands it the file of the
    variant shown. */
class DragOutCardComponent : public juce::Component,
                             public juce::DragAndDropContainer
{
public:
    /** One listed track of a band file; note times stay in the file's ticks. */
    struct TrackInfo
    {
        juce::String name;
        std::vector<PianoRollComponent::Note> notes;
    };

    static constexpr const char* bandApp = "bandmorv";

    DragOutCardComponent();
    ~DragOutCardComponent() override;

    /** The file to drag and the result's app; the band app lists the file's tracks. The same
        file and app again change nothing. */
    void setMidiFile (const juce::File& file, const juce::String& appName);

    /** The tracks of a file that hold notes, named by their first track name or numbered. */
    static std::vector<TrackInfo> readTracks (const juce::File& file);

    /** The line under the headline. */
    juce::String detailText() const;

    const juce::File& getMidiFile() const { return midiFile; }
    const std::vector<TrackInfo>& getTracks() const { return tracks; }

    /** The file is the quantized variant; the editor repaints the card when it changes it. */
    bool quantized = false;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct TrackRow
    {
        juce::Rectangle<float> row, bar, name, roll, count;
        juce::Path notes; // the mini roll's notes
        juce::String countText;
    };

    juce::File midiFile;
    juce::String appName;
    std::vector<TrackInfo> tracks;

    // Geometry, made by resized and by each new file.
    float cardHeight = 0.0f;
    juce::Rectangle<float> tile, pill, headline, detail, listPanel;
    std::vector<TrackRow> rows;
    bool dragOffered = false; // one drag per press

    bool isBand() const { return appName == bandApp; }
    void updateLayout();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragOutCardComponent)
};

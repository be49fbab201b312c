#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/SoundFontWriter.h"
#include "ui/Palette.h"

namespace qx::test
{

/** A component painted on the window's background, as the editor shows it. */
inline juce::Image renderOnBackground (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (Palette::background);
    c.paintEntireComponent (g, false);
    return image;
}

/** A SoundFont of one looped sine under preset 0:0, enough for the engine to play. */
inline bool writeSineFont (const juce::File& file)
{
    using W = SoundFontWriter;
    W writer;
    const auto sample = writer.addSample ("sine", W::sine (4800, 48), 48000, 60, 0, 0, 4800);
    writer.addSimplePreset ("p0", 0, 0, sample, { W::gen (54, 1) }); // 54: sample modes, looped
    const auto bytes = writer.build();
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

} // namespace qx::test

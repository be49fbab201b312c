/*
 * Paints a small hand from overlapping rounded shapes into a transparent image and wraps that
 * image, with its scale, as a mouse cursor.
 */
#include "ui/DragHandCursor.h"

static constexpr float cursorScale = 2.0f;

juce::Image dragHandCursorImage()
{
    // 16 px at twice the density, so it stays sharp on a scaled display.
    constexpr int size = 32;
    constexpr float scale = cursorScale;
    juce::Image image (juce::Image::ARGB, size, size, true);

    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));

        juce::Path hand;
        hand.addRoundedRectangle (3.5f, 6.0f, 9.0f, 8.5f, 2.5f);
        // The left edges fall at 3.5, 5.75, 8 and 10.25, so the last finger ends at 12.5, flush
        // with the palm.
        for (int i = 0; i < 4; ++i)
            hand.addEllipse (3.5f + 2.25f * (float) i, 4.5f, 2.25f, 3.5f);
        hand.addRoundedRectangle (1.5f, 8.0f, 3.0f, 4.5f, 1.5f);

        g.setColour (juce::Colours::black);
        // Stroked before the fill, which then covers the inner half of the line and the edges
        // where shapes overlap, leaving 0.8 outside.
        g.strokePath (hand, juce::PathStrokeType (1.6f));
        g.setColour (juce::Colours::white);
        g.fillPath (hand);

        g.setColour (juce::Colours::black);
        for (int i = 1; i < 4; ++i)
            g.fillRect (3.5f + 2.25f * (float) i - 0.25f, 6.0f, 0.5f, 2.0f);
    }

    return image;
}

juce::MouseCursor dragHandCursor()
{
    return juce::MouseCursor (juce::ScaledImage (dragHandCursorImage(), cursorScale), { 8, 7 });
}

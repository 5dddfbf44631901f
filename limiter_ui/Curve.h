#pragma once

#include "engine/audio/Signal.h"

#include <juce_graphics/juce_graphics.h>

namespace vexo
{
/**
    One polyline for the curve display, in proportions of the display (x left to right, y bottom to top,
    0 … 1 for what is visible), with a line style and an optional area filled between the line and a
    horizontal baseline. A plain value: copies are independent.
*/
class Curve
{
public:
    /** An empty curve: no points, transparent fill, a black line 1.5 pixels wide, baseline 0. */
    Curve() = default;

    /**
        One point per sample of the signal's first channel, spread evenly from x = 0 to x = 1; the sample
        values become the y proportions unchanged. A single sample sits at x = 0. The channel argument is
        kept for the callers' sake; the points always come from the first channel.
    */
    Curve (const audio::Signal<float>& signal, int channel, juce::Colour lineColour, juce::Colour fillColour,
           float lineThickness);

    Curve (const Curve&) = default;
    Curve& operator= (const Curve&) = default;
    virtual ~Curve() = default;

    juce::Array<juce::Point<float>> points;
    juce::Colour fillColour { 0x00000000 };    ///< nothing is filled when its alpha is 0
    juce::Colour lineColour { 0xff000000 };    ///< no line is drawn when its alpha is 0
    float lineThickness = 1.5f;                ///< pixels
    float fillBaseline = 0.0f;                 ///< y proportion the fill reaches: 0 the bottom edge, 1 the top
};
} // namespace vexo

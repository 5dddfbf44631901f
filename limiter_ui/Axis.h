#pragma once

#include "engine/core/BaseValueMapping.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace vexo
{
/**
    A value scale beside a display: short tick lines along one edge, a label at each tick and a caption.
    It turns its value range into ticks whose positions are proportions (0 … 1) of the axis length, and
    hands the positions out so that a display can draw its grid at the same places.

    Ticks come in three kinds: 1-2-5 steps through a value mapping (the default), decibel marks over a
    linear amplitude range, and a given list of labelled values, thinned where the labels would crowd.
    The tick builders are static functions of the range and the smallest allowed spacing, so the tables
    can be checked without drawing. Message thread only.
*/
class Axis : public juce::Component
{
public:
    struct Tick
    {
        juce::String label;
        float position = 0.0f; ///< proportion along the axis: 0 at the range start, 1 at its end
    };

    enum TickMode
    {
        mappedTicks = 0,   ///< 1-2-5 steps through the value mapping
        decibelTicks = 1,  ///< decibel marks of a linear amplitude range
        labelledTicks = 2  ///< the given labelled values, thinned
    };

    enum Orientation
    {
        verticalLabelsLeft = 0,    ///< vertical, values upwards, ticks on the right edge
        horizontalLabelsAbove = 1, ///< horizontal, values rightwards, ticks on the bottom edge
        verticalLabelsRight = 2,   ///< vertical, values upwards, ticks on the left edge
        horizontalLabelsBelow = 3  ///< horizontal, values rightwards, ticks on the top edge
    };

    enum ColourIds
    {
        tickColourId = 0x2001100,
        labelColourId = 0x2001101
    };

    /** Told about range changes made with the mouse on an interactive axis. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** newRange points at the new start and end. */
        virtual void axisRangeChanged (const double* newRange) = 0;
        virtual void axisDoubleClicked() = 0;
    };

    Axis();
    ~Axis() override;

    void setRange (double start, double end);
    std::pair<double, double> getRange() const noexcept { return { rangeStart, rangeEnd }; }

    void setOrientation (int newOrientation);
    int getOrientation() const noexcept { return orientation; }

    void setMargin (int newMargin);
    int getMargin() const noexcept { return margin; }

    void setCaption (const juce::String& newCaption);
    const juce::String& getCaption() const noexcept { return caption; }

    /** Switches to labelled ticks made from these labels (position in proportions, in the order given). */
    void setTickLabels (const std::list<Tick>& labels);

    /** Switches to decibel marks of the range read as linear amplitudes. */
    void setDecibelTicks();

    /** The mapping of the 1-2-5 step ticks; null means the identity. */
    void setMapping (std::shared_ptr<BaseValueMapping> newMapping);

    int getTickMode() const noexcept { return tickMode; }
    const std::list<Tick>& getTicks() const noexcept { return ticks; }
    const juce::Font& getFont() const noexcept { return font; }
    float getFontHeight() const noexcept { return fontHeight; }

    /** Rebuilds the ticks from the range, the size and the tick mode. */
    void updateTicks();

    /** The tick positions in order: the grid lines of a display beside this axis. */
    std::vector<float> getTickPositions() const;

    /** Mouse panning and zooming between the bounds (unmapped values); off by default. */
    void setInteractive (bool shouldBeInteractive, double lowerBoundValue, double upperBoundValue,
                         double minimumMappedSpan = 1.0);
    bool isInteractive() const noexcept { return interactive; }

    void addListener (Listener* listener);
    /** Removes every registration of the listener. */
    void removeListener (Listener* listener);

    //==============================================================================================
    // Tick tables: pure functions of the range and the smallest allowed distance of neighbouring ticks
    // (a proportion of the axis length).

    /** The value as label text: decimals enough for the step, else a rounded integer. */
    static juce::String formatTickValue (double value, double step);

    /** The smallest 1-2-5 step near value whose neighbouring ticks are at least minSpacing apart, the
        position of a value being (mapping.map (value) - mappedStart) / (mappedEnd - mappedStart). */
    static double findStep (const BaseValueMapping& mapping, double value, double minSpacing, double mappedStart,
                            double mappedEnd);

    static std::list<Tick> createMappedTicks (double start, double end, const BaseValueMapping& mapping,
                                              double minSpacing);
    static std::list<Tick> createLabelledTicks (const std::list<Tick>& labels, double minSpacing);
    static std::list<Tick> createDecibelTicks (double start, double end, double minSpacing);

    /** The smallest tick spacing: for a horizontal axis 2.5 widths of the sample label, for a vertical one
        two label heights, as a proportion of the length. */
    static double getMinSpacing (int orientation, int width, int height, float sampleLabelWidth, float fontHeight);

    //==============================================================================================
    // Geometry of this axis at its current size.

    static bool isHorizontal (int orientation) noexcept { return orientation == 1 || orientation == 3; }

    /** Pixel coordinate along the axis (y for a vertical axis, x for a horizontal one) of a position. */
    float getPixelPosition (float position) const noexcept;

    /** The tick line of a position. */
    juce::Line<float> getTickLine (float position) const noexcept;

    /** The label box of a position for a label this wide, before truncation to whole pixels. */
    juce::Rectangle<float> getLabelBox (float position, float labelWidth) const noexcept;

    /** The caption's centre and baseline: in the graphics rotated by -90° for a vertical axis. */
    juce::Point<int> getCaptionAnchor() const noexcept;

    /** The caption's font: the axis font, made smaller where at the language's font scale the caption would be
        longer than the axis or its letters would reach into the tick labels or out of the component. */
    juce::Font getCaptionFont() const;

    /** Where the caption's letters lie (in the component, unrotated) when drawn in a font. */
    juce::Rectangle<float> getCaptionInkBounds (const juce::Font& captionFont) const;

    /** Across the axis (x for a vertical axis, y for a horizontal one), the band the tick labels' boxes take;
        empty without ticks. */
    juce::Range<float> getLabelBand() const;

    /** 0 none, 1 the start end, 2 the far end, 3 the middle: the part a drag from this point moves. */
    int getDragZone (juce::Point<int> point) const noexcept;

    //==============================================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    bool hitTest (int x, int y) override;
    juce::MouseCursor getMouseCursor() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    const BaseValueMapping& getMapping();
    double getMinSpacingFor (float sampleLabelWidth) const;
    void updateFont();

    std::list<Listener*> listeners;
    int tickMode = mappedTicks;
    int orientation = verticalLabelsLeft;
    double rangeStart = 0.0, rangeEnd = 100.0;
    std::list<Tick> ticks;
    std::list<Tick> tickLabels;
    int margin = 17;
    float fontHeight = 12.0f;
    juce::String caption;
    std::shared_ptr<BaseValueMapping> mapping;
    juce::Font font;
    float tickLength = 6.0f;
    float labelGap = 2.0f;
    bool interactive = false;
    int dragZone = 0;
    double mappedStartAtPress = 0.0, mappedEndAtPress = 0.0;
    double lowerBound = 0.0, upperBound = 0.0;
    double minimumSpan = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Axis)
};
} // namespace vexo

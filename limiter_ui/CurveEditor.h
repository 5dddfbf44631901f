#pragma once

#include "limiter_ui/Curve.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vexo
{
class Axis;

/**
    Draws any number of curves over a grid, with editable control points on top: points can be hovered,
    selected (several at once with a rubber band when multi-selection is on), dragged with modifier-key
    constraints and double-clicked, and a crosshair readout can follow the mouse while Alt is held.

    Positions are proportions (x rightwards, y upwards, 0 … 1 on screen). Curves are guarded by a lock, so
    an owner may set them from another thread; everything else belongs to the message thread. Maps are
    walked in increasing key order for the small non-negative keys used here, so curve 1 is drawn over
    curve 0.
*/
class CurveEditor : public juce::Component
{
public:
    struct ControlPoint
    {
        float x = 0.0f, y = 0.0f;  ///< proportions
        float size = 0.0f;         ///< marker size in pixels; half the side of its hit square; label font height
        int shape = 1;             ///< 1 circle, 2 square, 3 triangle, 4 bar with a stem
        int rotation = 2;          ///< quarter turns
        juce::Colour colour { 0xff000000 };
        int guideFlags = 0;        ///< horizontalGuide and/or verticalGuide
        juce::String label;
        bool selected = false;
        bool selectable = false;   ///< may join a multi-selection
    };

    enum GuideFlags
    {
        horizontalGuide = 0x1,
        verticalGuide = 0x10
    };

    enum DragState
    {
        idle = 0,
        pressedOnPoint = 1,
        draggingPoint = 2,
        rubberBand = 3
    };

    enum ColourIds
    {
        backgroundColourId = 0x2001300,
        borderColourId = 0x2001301,
        gridColourId = 0x2001302,
        pointLabelColourId = 0x2001303
    };

    /** Positions handed to listeners are proportions. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pointPressed (CurveEditor*, int /*id*/, const ControlPoint&) {}
        virtual void pointReleased (CurveEditor*, int /*id*/, const ControlPoint&) {}
        virtual void pointChanged (CurveEditor*, int /*id*/, const ControlPoint&) {}
        virtual void selectionChanged (CurveEditor*, int /*selectedId*/) {}
        virtual void pointDoubleClicked (CurveEditor*, int /*id*/, const ControlPoint&) {}
        virtual void backgroundDoubleClicked (CurveEditor*, juce::Point<float> /*position*/) {}
        virtual void backgroundClicked (CurveEditor*, juce::Point<float> /*position*/, juce::ModifierKeys) {}
        virtual void getReadoutText (CurveEditor*, juce::Point<float> /*position*/, juce::String& /*text*/) {}
    };

    CurveEditor();
    ~CurveEditor() override;

    //==============================================================================================
    /** Stores a copy of the curve under this index (a new index adds a curve; none is ever removed).
        Any thread. */
    void setCurve (int index, const Curve& curve);
    /** A copy of the curve of that index, or a default curve. Any thread. */
    Curve getCurve (int index) const;
    int getNumCurves() const;

    void setGridLines (const std::vector<float>& horizontal, const std::vector<float>& vertical);
    /** When set, the grid lines come from these axes' tick positions instead; not owned. */
    void setGridAxes (Axis* xAxis, Axis* yAxis);
    void setBackgroundImage (const juce::Image& image);
    void setMargins (float newMarginX, float newMarginY);

    void setMultiSelectEnabled (bool enabled) noexcept { multiSelectEnabled = enabled; }
    void setReadoutEnabled (bool enabled) noexcept { readoutEnabled = enabled; }

    /** A copy of the point, or a default point when no point has this id. */
    ControlPoint getPoint (int id) const;
    void setPoint (int id, const ControlPoint& point);

    /** The id of the nearest point whose hit square holds the position, or -1. */
    int getPointAt (juce::Point<int> position) const;

    int getSelectedId() const noexcept { return selectedId; }
    int getHoveredId() const noexcept { return hoveredId; }
    int getDragState() const noexcept { return dragState; }
    juce::Rectangle<int> getBandRect() const noexcept { return bandRect; }
    bool isOverlayVisible() const noexcept { return overlayVisible; }
    bool isCrosshairMode() const noexcept { return crosshairMode; }
    juce::Point<float> getOverlayPosition() const noexcept { return overlayPosition; }
    const juce::String& getReadoutText() const noexcept { return readoutText; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    //==============================================================================================
    // Geometry at the current size: what paint and the mouse handlers work from.

    /** Proportions beyond ±2 are held at ±2, so far outliers land just off the component. */
    float proportionToX (float proportion) const noexcept;
    float proportionToY (float proportion) const noexcept;
    /** The inverse mappings, held within 0 … 1. */
    float xToProportion (float x) const noexcept;
    float yToProportion (float y) const noexcept;

    /** The y the fill of a curve reaches: the bottom edge (H) for 0 and y = 1 for 1, through the margin. */
    float getFillBaselineY (float fillBaseline) const noexcept;

    /** The curve's line: its first and last points sit on the left and right edges whatever their x.
        Empty for fewer than two points. */
    juce::Path createLinePath (const Curve& curve) const;
    /** The area between the line and the fill baseline. Empty for fewer than two points. */
    juce::Path createFillPath (const Curve& curve) const;

    /** The x of the vertical and the y of the horizontal grid lines, in pixels. */
    std::vector<float> getVerticalGridX() const;
    std::vector<float> getHorizontalGridY() const;

    /** A marker in a unit box about (0, 0) turned by quarter turns, scaled by size and moved to the centre. */
    static juce::Path createMarkerPath (int shape, int rotation, float size, juce::Point<float> centre);

    /** A third of the way to white, alpha kept: the colour of the hovered point. */
    static juce::Colour getHoverColour (juce::Colour colour) noexcept;

    /** The overlay box for a text this wide, at the current overlay position and mode. */
    juce::Rectangle<int> getOverlayBox (float textWidth) const noexcept;

    //==============================================================================================
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

protected:
    /** Each drag step, before the listeners; may change the point before it is stored. */
    virtual void handlePointMoved (int id, ControlPoint& point);
    virtual void handleSelectionChanged (int selectedId);
    virtual void handlePointDoubleClicked (int hitId, const ControlPoint& current);
    virtual void handleBackgroundDoubleClicked (juce::Point<float> position);
    virtual void handleBackgroundClicked (juce::Point<float> position, juce::ModifierKeys mods);
    /** Fills the readout when no listener did; this editor leaves it empty. */
    virtual void makeReadoutText (juce::Point<float> position, juce::String& text);

private:
    /** The line through the curve's points from the left to the right edge (two points at least). */
    void appendCurveLine (juce::Path& path, const Curve& curve, bool startsPath) const;
    void updateReadout (bool show, juce::Point<float> position);
    void announceSelection();
    void drawGrid (juce::Graphics& g) const;
    void drawCurves (juce::Graphics& g);
    void drawPoints (juce::Graphics& g);
    void drawOverlay (juce::Graphics& g) const;
    void drawInnerShadow (juce::Graphics& g);

    bool multiSelectEnabled = false;
    bool readoutEnabled = false;
    juce::ListenerList<Listener> listeners;
    juce::HashMap<int, Curve> curves;
    juce::CriticalSection curveLock;
    float marginX = 0.0f, marginY = 0.0f;
    juce::HashMap<int, ControlPoint> points;
    int selectedId = -1;
    int hoveredId = -1;
    int dragState = idle;
    juce::Point<int> bandOrigin;
    juce::Rectangle<int> bandRect;
    juce::String readoutText;
    bool overlayVisible = false;
    juce::Point<float> overlayPosition;
    bool crosshairMode = false;
    Axis* xGridAxis = nullptr;
    Axis* yGridAxis = nullptr;
    juce::Image backgroundImage;
    std::vector<float> horizontalGrid;
    std::vector<float> verticalGrid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveEditor)
};
} // namespace vexo

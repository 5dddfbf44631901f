// GCC 12 takes juce::ListenerList's iterator, which unlinks itself when it ends, for a dangling pointer.
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
    #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "limiter_ui/CurveEditor.h"

#include "limiter_ui/Axis.h"
#include "ui/BaseTheme.h"

#include <algorithm>
#include <cmath>

namespace vexo
{
namespace
{
// Takes the keys out first, so that the loops over them can change values or call listeners
// without a live map iterator. The order is the hash table's own, not that of the ids, and it
// decides which of two overlapping points is drawn on top.
template <typename KeyedMap>
std::vector<int> keysInWalkOrder (const KeyedMap& map)
{
    std::vector<int> keys;
    keys.reserve (static_cast<size_t> (map.size()));
    for (typename KeyedMap::Iterator it (map); it.next();)
        keys.push_back (it.getKey());
    return keys;
}

/** Spans of the mapping: the pixels from the proportion 0 to 1 on each axis. */
float spanOf (int length, float margin) noexcept
{
    // With a length of 320 and a margin of 10 the span is 299: the proportion 0 lands on pixel 11
    // and 1 on pixel 310. A length too small for its margins gives zero or less, which the inverse
    // mappings check before they divide.
    return static_cast<float> (length) - 1.0f - 2.0f * margin;
}
} // namespace

CurveEditor::CurveEditor()
{
    // A starting size for use before a parent lays the editor out; at width 0 the span would be
    // negative and xToProportion would answer 0 for any pixel.
    setSize (320, 200);
}

CurveEditor::~CurveEditor() = default;

//==================================================================================================
void CurveEditor::setCurve (int index, const Curve& curve)
{
    // Held for the whole copy, so that drawCurves cannot meet new points with an old style. A
    // field added to Curve has to be added to the assignments below as well. No repaint is
    // requested here, so the change shows with the next one.
    const juce::ScopedLock lock (curveLock);
    // getReference adds an empty curve when the index is new, so the same call creates and
    // replaces.
    auto& stored = curves.getReference (index);
    stored.points = curve.points;
    stored.fillColour = curve.fillColour;
    stored.lineColour = curve.lineColour;
    stored.lineThickness = curve.lineThickness;
    stored.fillBaseline = curve.fillBaseline;
}

Curve CurveEditor::getCurve (int index) const
{
    const juce::ScopedLock lock (curveLock);
    // Returns a copy made under the lock, which the caller can read without holding it; an unknown
    // index gives an empty curve.
    return curves.contains (index) ? curves[index] : Curve();
}

int CurveEditor::getNumCurves() const
{
    const juce::ScopedLock lock (curveLock);
    return curves.size();
}

// Positions are proportions, horizontal ones along y and vertical ones along x. They stay stored
// but unused on an axis for which setGridAxes has given an Axis.
void CurveEditor::setGridLines (const std::vector<float>& horizontal, const std::vector<float>& vertical)
{
    horizontalGrid = horizontal;
    verticalGrid = vertical;
    repaint();
}

void CurveEditor::setGridAxes (Axis* xAxis, Axis* yAxis)
{
    // The pointers are kept as they are and asked for ticks at each paint, so an axis must outlive
    // its use here or be replaced by null first. Null brings back the positions from setGridLines.
    xGridAxis = xAxis;
    yGridAxis = yAxis;
    repaint();
}

void CurveEditor::setBackgroundImage (const juce::Image& image)
{
    // juce::Image shares its pixels between copies, so drawing into the caller's image later also
    // changes this background. An invalid image brings back the plain background colour.
    backgroundImage = image;
    repaint();
}

void CurveEditor::setMargins (float newMarginX, float newMarginY)
{
    marginX = newMarginX;
    marginY = newMarginY;
    repaint();
}

CurveEditor::ControlPoint CurveEditor::getPoint (int id) const
{
    return points.contains (id) ? points[id] : ControlPoint();
}

// Replaces the whole point, its selected flag included, and tells no listener.
void CurveEditor::setPoint (int id, const ControlPoint& point)
{
    points.set (id, point);
    repaint();
}

// Finds the point whose centre is nearest among those whose hit square holds the position, or -1.
// The square reaches point.size to each side, twice the width of the drawn marker: size 8 at pixel
// 100 is drawn from 96 to 104 but hit from 92 to 107, the right and bottom edges being excluded.
int CurveEditor::getPointAt (juce::Point<int> position) const
{
    int nearestId = -1;
    int nearestDistance = 0;
    for (juce::HashMap<int, ControlPoint>::Iterator it (points); it.next();)
    {
        const auto point = it.getValue();
        const auto centreX = static_cast<int> (proportionToX (point.x));
        const auto centreY = static_cast<int> (proportionToY (point.y));
        const auto reach = static_cast<int> (point.size);
        if (position.x < centreX - reach || position.x >= centreX + reach || position.y < centreY - reach
            || position.y >= centreY + reach)
            continue;

        // Cut to whole pixels, so offsets (3, 4) and (5, 3) both count as 5. On such a tie the
        // point met first in the map's walk stays, because a later one must be strictly nearer.
        const auto distance = static_cast<int> (std::hypot (position.x - centreX, position.y - centreY));
        if (nearestId < 0 || distance < nearestDistance)
        {
            nearestId = it.getKey();
            nearestDistance = distance;
        }
    }
    return nearestId;
}

//==================================================================================================
float CurveEditor::proportionToX (float proportion) const noexcept
{
    // The limit of 2 lets a curve leave the display at its true slope for a while but bounds the
    // coordinates that extreme values produce.
    return spanOf (getWidth(), marginX) * juce::jlimit (-2.0f, 2.0f, proportion) + 1.0f + marginX;
}

float CurveEditor::proportionToY (float proportion) const noexcept
{
    // Flipped, because pixels grow downwards: with height 200 and margin 10 the proportion 1 lands
    // on 11 and 0 on 190.
    return spanOf (getHeight(), marginY) * (1.0f - juce::jlimit (-2.0f, 2.0f, proportion)) + 1.0f + marginY;
}

float CurveEditor::xToProportion (float x) const noexcept
{
    // A component one pixel wide (plus margins) has no span to divide by: everything is at 0.
    const auto span = spanOf (getWidth(), marginX);
    // Limited to 0 … 1, unlike the forward mapping, so a point dragged outside the component stops
    // at the edge of the range.
    return span > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - 1.0f - marginX) / span) : 0.0f;
}

float CurveEditor::yToProportion (float y) const noexcept
{
    const auto span = spanOf (getHeight(), marginY);
    return span > 0.0f ? juce::jlimit (0.0f, 1.0f, 1.0f - (y - 1.0f - marginY) / span) : 0.0f;
}

float CurveEditor::getFillBaselineY (float fillBaseline) const noexcept
{
    // The fill runs through the margin to the very edge: y = H for 0, y = 1 for 1.
    return proportionToY (fillBaseline) - (2.0f * fillBaseline - 1.0f) * marginY;
}

// Adds the curve as line segments, from the left edge of the component to the right one. The x of
// the first and last point is ignored: they are placed at 0 and at the full width, so the line
// crosses the margins too. Needs at least two points, which both callers check; with exactly two
// the loop adds nothing.
void CurveEditor::appendCurveLine (juce::Path& path, const Curve& curve, bool startsPath) const
{
    const auto& curvePoints = curve.points;
    const auto count = curvePoints.size();
    const juce::Point<float> first (0.0f, proportionToY (curvePoints.getReference (0).y));
    if (startsPath)
        path.startNewSubPath (first);
    else
        path.lineTo (first);
    for (int i = 1; i < count - 1; ++i)
        path.lineTo (proportionToX (curvePoints.getReference (i).x), proportionToY (curvePoints.getReference (i).y));
    path.lineTo (static_cast<float> (getWidth()), proportionToY (curvePoints.getReference (count - 1).y));
}

juce::Path CurveEditor::createLinePath (const Curve& curve) const
{
    juce::Path path;
    if (curve.points.size() >= 2)
        appendCurveLine (path, curve, true);
    return path;
}

juce::Path CurveEditor::createFillPath (const Curve& curve) const
{
    juce::Path path;
    if (curve.points.size() < 2)
        return path;

    const auto baselineY = getFillBaselineY (curve.fillBaseline);
    // Starts on the baseline at the left edge. The curve is then appended with lineTo, so that
    // baseline, curve and the right-hand drop form one closed outline; a new sub-path would cut
    // the left side off.
    path.startNewSubPath (0.0f, baselineY);
    appendCurveLine (path, curve, false);
    path.lineTo (static_cast<float> (getWidth()), baselineY);
    path.closeSubPath();
    return path;
}

std::vector<float> CurveEditor::getVerticalGridX() const
{
    // A copy in either case, so the stored proportions stay as they are and the pixels are worked
    // out afresh for the current size.
    auto positions = xGridAxis != nullptr ? xGridAxis->getTickPositions() : verticalGrid;
    for (auto& position : positions)
        position = proportionToX (position);
    return positions;
}

std::vector<float> CurveEditor::getHorizontalGridY() const
{
    auto positions = yGridAxis != nullptr ? yGridAxis->getTickPositions() : horizontalGrid;
    for (auto& position : positions)
        position = proportionToY (position);
    return positions;
}

// Builds each shape one unit wide around the origin, so that it can be turned and scaled about its
// own centre. An unknown shape gives an empty path: no marker is drawn, though the point can still
// be hit and its label is still drawn.
juce::Path CurveEditor::createMarkerPath (int shape, int rotation, float size, juce::Point<float> centre)
{
    juce::Path path;
    switch (shape)
    {
        case 1: path.addEllipse (-0.5f, -0.5f, 1.0f, 1.0f); break;
        case 2: path.addRectangle (-0.5f, -0.5f, 1.0f, 1.0f); break;
        // y grows downwards, so the tip at +0.25 points down when the rotation is 0.
        case 3: path.addTriangle (-0.5f, -0.25f, 0.0f, 0.25f, 0.5f, -0.25f); break;
        case 4:
        {
            // A T shape: a crossbar one unit wide and 0.2 thick, with a stem 0.2 wide below its
            // middle.
            static constexpr float bar[][2] { { -0.5f, -0.25f }, { 0.5f, -0.25f }, { 0.5f, -0.05f }, { 0.1f, -0.05f },
                                              { 0.1f, 0.25f },   { -0.1f, 0.25f }, { -0.1f, -0.05f }, { -0.5f, -0.05f } };
            path.startNewSubPath (bar[0][0], bar[0][1]);
            for (size_t i = 1; i < std::size (bar); ++i)
                path.lineTo (bar[i][0], bar[i][1]);
            path.closeSubPath();
            break;
        }
        default: return path;
    }

    // Rotation counts clockwise quarter turns. Moving to the centre has to come last, since
    // rotating or scaling afterwards would shift the marker away from its point. A triangle of
    // size 12 and rotation 1 has its tip 3 pixels left of the centre.
    path.applyTransform (juce::AffineTransform::rotation (static_cast<float> (rotation) * juce::MathConstants<float>::halfPi)
                             .scaled (size)
                             .translated (centre));
    return path;
}

juce::Colour CurveEditor::getHoverColour (juce::Colour colour) noexcept
{
    // Moves the channel a third of the way to white: 0 becomes 85 and 255 stays. The alpha is
    // passed on unchanged.
    const auto lighten = [] (juce::uint8 channel)
    { return static_cast<juce::uint8> (255.0f - static_cast<float> (255 - channel) * 0.6666667f); };
    return juce::Colour (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()), colour.getAlpha());
}

// Gives the readout's box in pixels; a text 47.3 wide takes 48 + 2 = 50. The height matches the 13
// pixel font of drawOverlay, so the two have to change together.
juce::Rectangle<int> CurveEditor::getOverlayBox (float textWidth) const noexcept
{
    const auto width = static_cast<int> (std::ceil (textWidth)) + 2;
    const auto height = 13;
    const auto anchorX = static_cast<int> (overlayPosition.x);

    if (crosshairMode)
    {
        // Right of the crosshair while it fits, else left of it.
        const auto x = static_cast<float> (getWidth()) > static_cast<float> (width) + overlayPosition.x ? anchorX + 1 : anchorX - width;
        return { x, 1, width, height };
    }

    auto x = anchorX - width / 2;
    if (x + width > getWidth())
        x = getWidth() - width;
    // Tested after the right edge, so a text wider than the component starts at 0 and loses its
    // end rather than its beginning.
    if (x < 0)
        x = 0;
    return { x, static_cast<int> (overlayPosition.y - 6.5f), width, height };
}

//==================================================================================================
void CurveEditor::paint (juce::Graphics& g)
{
    // Paints from back to front. The guides lie under the curves, and the points over them.
    const auto width = getWidth(), height = getHeight();

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, juce::Rectangle<float> (1.0f, 1.0f, static_cast<float> (std::max (width - 2, 0)),
                                                              static_cast<float> (std::max (height - 2, 0))),
                     juce::RectanglePlacement::stretchToFit);
    else
        g.fillAll (findColour (backgroundColourId));

    drawGrid (g);

    if (dragState == rubberBand)
    {
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (26)));
        g.fillRect (bandRect);
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (76)));
        g.drawRect (bandRect, 1);
    }

    for (juce::HashMap<int, ControlPoint>::Iterator it (points); it.next();)
    {
        const auto point = it.getValue();
        g.setColour (point.colour);
        if ((point.guideFlags & horizontalGuide) != 0)
        {
            const auto y = proportionToY (point.y);
            g.drawLine (0.0f, y, static_cast<float> (width), y, 1.0f);
        }
        if ((point.guideFlags & verticalGuide) != 0)
        {
            const auto x = proportionToX (point.x);
            g.drawLine (x, 0.0f, x, static_cast<float> (height), 1.0f);
        }
    }

    drawCurves (g);
    // Has to run before overlayVisible is tested: during a drag it switches the overlay on and
    // places it beside the dragged point.
    drawPoints (g);

    if (overlayVisible)
        drawOverlay (g);

    // Drawn after the curves, because their lines and fills run to the very edges and would cover
    // the border.
    g.setColour (findColour (borderColourId));
    g.drawRect (getLocalBounds(), 1);

    drawInnerShadow (g);
}

void CurveEditor::drawGrid (juce::Graphics& g) const
{
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    g.setColour (findColour (gridColourId));
    for (const auto x : getVerticalGridX())
        g.drawLine (x, 0.0f, x, height, 0.5f);
    for (const auto y : getHorizontalGridY())
        g.drawLine (0.0f, y, width, y, 0.5f);
}

void CurveEditor::drawCurves (juce::Graphics& g)
{
    // Held until the last curve is drawn, so a setCurve on another thread waits that long.
    const juce::ScopedLock lock (curveLock);
    for (juce::HashMap<int, Curve>::Iterator it (curves); it.next();)
    {
        // By reference, because the iterator's getValue would copy the whole array of points at
        // each paint.
        const auto& curve = curves.getReference (it.getKey());
        if (curve.points.size() < 2)
            continue;

        if (curve.lineColour.getAlpha() != 0)
        {
            g.setColour (curve.lineColour);
            g.strokePath (createLinePath (curve),
                          juce::PathStrokeType (curve.lineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }

        // Drawn over the line.
        if (curve.fillColour.getAlpha() != 0)
        {
            g.setColour (curve.fillColour);
            g.fillPath (createFillPath (curve));
        }
    }
}

void CurveEditor::drawPoints (juce::Graphics& g)
{
    for (const auto id : keysInWalkOrder (points))
    {
        const auto point = points[id];
        const juce::Point<float> centre (proportionToX (point.x), proportionToY (point.y));
        const auto marker = createMarkerPath (point.shape, point.rotation, point.size, centre);

        if (point.selected)
        {
            // The fill below covers the inner half of this stroke, so with an opaque colour about
            // 1.25 pixels of white remain around the marker.
            g.setColour (juce::Colours::white);
            g.strokePath (marker, juce::PathStrokeType (2.5f));
        }
        g.setColour (id == hoveredId ? getHoverColour (point.colour) : point.colour);
        g.fillPath (marker);

        if (point.label.isNotEmpty())
        {
            g.setColour (findColour (pointLabelColourId));
            g.setFont (juce::Font (point.size));
            g.drawText (point.label,
                        juce::Rectangle<float> (centre.x - point.size / 2.0f, centre.y - point.size / 2.0f, point.size, point.size),
                        juce::Justification::centred, false);
        }

        // The drag readout follows the point: below it in the upper half, above it in the lower half.
        if (dragState != idle && id == selectedId)
        {
            // Mouse events switch the overlay off, so it is set again at each paint of a drag.
            // With size 10 and the centre at y = 60, the readout is centred on 88 and its box
            // begins at 81, clear of the marker's end at 65.
            overlayVisible = true;
            overlayPosition = point.y > 0.5f ? juce::Point<float> (centre.x, centre.y + 2.0f * point.size + 8.0f)
                                             : juce::Point<float> (centre.x, centre.y - 2.0f * point.size);
        }
    }
}

void CurveEditor::drawOverlay (juce::Graphics& g) const
{
    if (readoutText.isEmpty())
        return;

    const juce::Font font (13.0f);
    g.setFont (font);
    // Measured with the same font that draws the text, or the box would not fit it.
    const auto box = getOverlayBox (font.getStringWidthFloat (readoutText));

    if (crosshairMode)
    {
        g.setColour (juce::Colour (0xff808080));
        g.fillRect (0, static_cast<int> (overlayPosition.y), getWidth(), 1);
        g.fillRect (static_cast<int> (overlayPosition.x), 0, 1, getHeight());
        g.fillRect (box);
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.fillRect (box);
    }

    g.setColour (juce::Colours::black);
    g.drawText (readoutText, box, juce::Justification::topLeft, false);
}

void CurveEditor::drawInnerShadow (juce::Graphics& g)
{
    // The shadow colour comes from BaseTheme; under another look and feel no shadow is drawn.
    const auto* theme = dynamic_cast<const BaseTheme*> (&getLookAndFeel());
    if (theme == nullptr)
        return;
    const auto shadow = theme->getShadowColour();
    if (shadow.getAlpha() == 0)
        return;

    const juce::Colour transparent (0x00000000);
    // Two strips 6 pixels wide, along the top and the left edge, each fading to transparent. They
    // overlap in the corner, which is therefore darker.
    g.setGradientFill (juce::ColourGradient (shadow, 0.0f, 0.0f, transparent, 0.0f, 6.0f, false));
    g.fillRect (0, 0, getWidth(), 6);
    g.setGradientFill (juce::ColourGradient (shadow, 0.0f, 0.0f, transparent, 6.0f, 0.0f, false));
    g.fillRect (0, 0, 6, getHeight());
}

//==================================================================================================
void CurveEditor::updateReadout (bool show, juce::Point<float> position)
{
    if (! show || ! readoutEnabled)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        crosshairMode = false;
        overlayVisible = false;
        repaint();
        return;
    }

    // JUCE expects a component to be showing when it takes the focus.
    if (isShowing())
        grabKeyboardFocus(); // Alt changes reach modifierKeysChanged only with the focus
    crosshairMode = true;
    overlayVisible = true;
    setMouseCursor (juce::MouseCursor::NoCursor);
    overlayPosition = position;

    // Asked afresh at each position: a text from the last one would be wrong here.
    readoutText.clear();
    const juce::Point<float> proportions (xToProportion (position.x), yToProportion (position.y));
    // The listeners share one string, so a later one sees what an earlier one wrote.
    // makeReadoutText is the fallback when it is still empty.
    listeners.call ([this, proportions] (Listener& l) { l.getReadoutText (this, proportions, readoutText); });
    if (readoutText.isEmpty())
        makeReadoutText (proportions, readoutText);
    repaint();
}

void CurveEditor::announceSelection()
{
    handleSelectionChanged (selectedId);
    // A copy, so that each listener hears the same id even if selectedId changes during the calls.
    // The class's own hook has run before them.
    const auto id = selectedId;
    listeners.call ([this, id] (Listener& l) { l.selectionChanged (this, id); });
}

void CurveEditor::mouseMove (const juce::MouseEvent& e)
{
    // Hover and crosshair rest while a gesture is under way, which places its own readout in
    // drawPoints.
    if (dragState == idle)
    {
        const auto hit = getPointAt (e.getPosition());
        if (hit != hoveredId)
        {
            hoveredId = hit;
            repaint();
        }
        updateReadout (e.mods.isAltDown(), e.position);
    }

    if (overlayVisible)
        repaint();
}

void CurveEditor::mouseEnter (const juce::MouseEvent&) {}

void CurveEditor::mouseExit (const juce::MouseEvent&)
{
    dragState = idle;
    overlayVisible = false;
    repaint();
}

// Makes the point under the mouse current, or none, and then starts one of two gestures: pressing
// a point or drawing a selection band. The choice is kept in dragState, which mouseDrag continues
// and mouseUp ends.
void CurveEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto hit = getPointAt (e.getPosition());
    if (hit != selectedId)
    {
        selectedId = hit;
        const auto point = getPoint (hit);
        // A plain click on a point outside the selection starts a new selection.
        if (! point.selected && point.selectable && ! e.mods.isShiftDown() && ! e.mods.isCtrlDown() && multiSelectEnabled)
            for (const auto id : keysInWalkOrder (points))
                points.getReference (id).selected = false;
        announceSelection();
    }

    if (selectedId >= 0)
    {
        dragState = pressedOnPoint;
        auto point = getPoint (selectedId);
        point.selected = point.selectable && multiSelectEnabled;
        const auto id = selectedId;
        // Listeners work on a local copy that is stored after both rounds. Until then getPoint
        // returns the old values, and a setPoint for the same id from a listener is overwritten.
        listeners.call ([this, id, &point] (Listener& l) { l.pointPressed (this, id, point); });
        listeners.call ([this, id, &point] (Listener& l) { l.pointChanged (this, id, point); });
        points.set (id, point);
    }
    else if (multiSelectEnabled)
    {
        dragState = rubberBand;
        selectedId = -1;
        announceSelection();
        for (const auto id : keysInWalkOrder (points))
            points.getReference (id).selected = false;
        // The fixed corner of the band; the rectangle starts empty and is rebuilt from this corner
        // at each drag.
        bandOrigin = e.getPosition();
        bandRect = { e.x, e.y, 0, 0 };
    }
    else
    {
        // With multi-selection off a press on the background starts no gesture and leaves a
        // visible readout alone. mouseUp still reports the click, because selectedId is negative.
        return;
    }

    setMouseCursor (juce::MouseCursor::NormalCursor);
    crosshairMode = false;
    overlayVisible = false;
    repaint();
}

void CurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (selectedId >= 0)
    {
        if (dragState == pressedOnPoint)
        {
            // Small wobbles of a click do not move the point; the switch itself moves nothing yet.
            if (e.getDistanceFromDragStart() >= 4)
                dragState = draggingPoint;
        }
        else if (dragState == draggingPoint)
        {
            auto point = getPoint (selectedId);
            const auto alt = e.mods.isAltDown(), shift = e.mods.isShiftDown();
            // Alt alone holds x and moves only y; Alt with Shift holds y and moves only x;
            // otherwise both follow the mouse. The point's centre jumps to the mouse, whatever
            // part of it was pressed.
            if (! alt || ! shift)
                point.y = yToProportion (static_cast<float> (e.y));
            if (! alt || shift)
                point.x = xToProportion (static_cast<float> (e.x));

            const auto id = selectedId;
            // Takes the point by reference and runs first, so a limit applied there reaches both
            // the listeners and the stored point.
            handlePointMoved (id, point);
            listeners.call ([this, id, &point] (Listener& l) { l.pointChanged (this, id, point); });
            points.set (id, point);
            repaint();
        }
    }

    if (dragState == rubberBand)
    {
        // Works for a drag in any direction: from (100, 80) to (60, 120) the band is x 60, y 80,
        // width 40, height 40.
        bandRect = { std::min (bandOrigin.x, e.x), std::min (bandOrigin.y, e.y), std::abs (bandOrigin.x - e.x),
                     std::abs (bandOrigin.y - e.y) };

        for (const auto id : keysInWalkOrder (points))
        {
            auto& point = points.getReference (id);
            const juce::Point<int> centre (juce::roundToInt (proportionToX (point.x)), juce::roundToInt (proportionToY (point.y)));
            const auto inside = bandRect.contains (centre);
            // Set afresh at each drag step, so a point is deselected when the band shrinks away
            // from it.
            point.selected = inside && point.selectable;
            // The first point caught becomes the current one and is announced; after that
            // selectedId is no longer -1, so later points only get their flag. The reference to
            // the point is not used after the announcement, since a listener may change the map.
            if (inside && selectedId == -1)
            {
                selectedId = id;
                announceSelection();
            }
        }
        repaint();
    }
}

void CurveEditor::mouseUp (const juce::MouseEvent& e)
{
    overlayVisible = false;

    // Goes by the current point, not by what lies under the mouse: a band that caught a point ends
    // with pointReleased, and one that caught nothing counts as a background click.
    if (selectedId < 0)
    {
        const juce::Point<float> proportions (xToProportion (static_cast<float> (e.x)), yToProportion (static_cast<float> (e.y)));
        handleBackgroundClicked (proportions, e.mods);
        listeners.call ([this, proportions, &e] (Listener& l) { l.backgroundClicked (this, proportions, e.mods); });
    }
    else
    {
        const auto id = selectedId;
        const auto point = getPoint (id);
        listeners.call ([this, id, &point] (Listener& l) { l.pointReleased (this, id, point); });
        repaint();
    }

    if (dragState != idle)
    {
        dragState = idle;
        repaint();
    }
}

void CurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    // JUCE calls this again for the third and later clicks of a quick series; those would repeat
    // the action.
    if (e.getNumberOfClicks() > 2)
        return;

    const auto hit = getPointAt (e.getPosition());
    if (selectedId < 0)
    {
        const juce::Point<float> proportions (xToProportion (static_cast<float> (e.x)), yToProportion (static_cast<float> (e.y)));
        handleBackgroundDoubleClicked (proportions);
        listeners.call ([this, proportions] (Listener& l) { l.backgroundDoubleClicked (this, proportions); });
    }
    else
    {
        const auto id = selectedId;
        const auto point = getPoint (id);
        handlePointDoubleClicked (hit, point);
        listeners.call ([this, id, &point] (Listener& l) { l.pointDoubleClicked (this, id, point); });
    }
}

void CurveEditor::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // Lets Alt show or hide the crosshair while the mouse rests, so the position is asked for
    // rather than taken from an event. A change during a gesture takes the hiding branch, which
    // also restores the normal cursor.
    updateReadout (modifiers.isAltDown() && dragState == idle, getMouseXYRelative().toFloat());
}

void CurveEditor::focusGained (FocusChangeType) {}
void CurveEditor::focusLost (FocusChangeType) {}

//==================================================================================================
void CurveEditor::handlePointMoved (int, ControlPoint&) {}
void CurveEditor::handleSelectionChanged (int) {}
void CurveEditor::handlePointDoubleClicked (int, const ControlPoint&) {}
void CurveEditor::handleBackgroundDoubleClicked (juce::Point<float>) {}
void CurveEditor::handleBackgroundClicked (juce::Point<float>, juce::ModifierKeys) {}

void CurveEditor::makeReadoutText (juce::Point<float>, juce::String& text)
{
    // Leaves the readout empty, and drawOverlay then draws nothing unless a listener supplied a
    // text.
    text.clear();
}
} // namespace vexo

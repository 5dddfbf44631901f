/*
 * Checks CurveEditor by calling its mouse handlers with made-up events and by reading pixels from
 * snapshots. The geometry tests pin the mapping between proportions, with y pointing up, and
 * pixels, on which the expected positions of the hit, drag and readout tests are based. The
 * interaction tests share a fixture whose EventLog turns listener calls into text, so their order
 * is checked too; take empties the log, so each check covers only what happened since the one
 * before. The last tests cover stored curves, the stacking of what is painted, and painting while
 * another thread sets curves.
 */
#include "limiter_ui/CurveEditor.h"

#include "limiter_ui/Axis.h"
#include "tests/support/DisplayTestSupport.h"
#include "tests/ui/TestTheme.h"
#include "ui/DarkTheme.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vexo
{
namespace
{
using test::mouseEventOn;
using ControlPoint = CurveEditor::ControlPoint;

// All three are opaque and differ from each other, so a pixel read back tells which layer painted
// it.
const juce::Colour background (0xff102030), border (0xff405060), grid (0xff708090);

/** An editor with colours of its own, so that no theme is needed to read pixels back. */
void giveColours (CurveEditor& editor)
{
    editor.setColour (CurveEditor::backgroundColourId, background);
    editor.setColour (CurveEditor::borderColourId, border);
    editor.setColour (CurveEditor::gridColourId, grid);
}

// A default juce::Colour is transparent, so without a line colour only the filled area can show.
Curve curveThrough (std::initializer_list<juce::Point<float>> points, juce::Colour fill, juce::Colour line = juce::Colour())
{
    Curve curve;
    for (const auto& p : points)
        curve.points.add (p);
    curve.fillColour = fill;
    curve.lineColour = line;
    return curve;
}

// Keeps only the start and line points in path order. Closing a sub-path adds no vertex, so a
// closed area lists its corners once.
std::vector<juce::Point<float>> verticesOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> vertices;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            vertices.emplace_back (it.x1, it.y1);
    return vertices;
}

// The selected flag is left at its default; a test that needs a selected point sets it on the
// result.
ControlPoint pointAt (float x, float y, float size = 6.0f, bool selectable = true)
{
    ControlPoint point;
    point.x = x;
    point.y = y;
    point.size = size;
    point.selectable = selectable;
    return point;
}

/** Everything the editor tells its listeners, one line per call. */
struct EventLog : CurveEditor::Listener
{
    void pointPressed (CurveEditor*, int id, const ControlPoint&) override { add ("pressed", id); }
    void pointReleased (CurveEditor*, int id, const ControlPoint&) override { add ("released", id); }
    void pointChanged (CurveEditor*, int id, const ControlPoint& p) override
    {
        // The point is copied, so a test can look at it after the call has returned.
        add ("changed", id);
        lastPoint = p;
    }
    void selectionChanged (CurveEditor*, int id) override { add ("selection", id); }
    void pointDoubleClicked (CurveEditor*, int id, const ControlPoint&) override { add ("point double", id); }
    void backgroundDoubleClicked (CurveEditor*, juce::Point<float> p) override
    {
        // Background calls carry no id, so -1 stands in; "selection -1" in the same log means that
        // no point is current.
        add ("background double", -1);
        lastPosition = p;
    }
    void backgroundClicked (CurveEditor*, juce::Point<float> p, juce::ModifierKeys mods) override
    {
        add ("background", -1);
        lastPosition = p;
        lastMods = mods;
    }
    // The text is handed back through the reference. No line is added to the log, so asking for a
    // readout never disturbs an expected sequence of calls.
    void getReadoutText (CurveEditor*, juce::Point<float> p, juce::String& text) override
    {
        lastPosition = p;
        text = readout;
    }

    void add (const char* what, int id) { calls.add (juce::String (what) + " " + juce::String (id)); }
    juce::String take()
    {
        // The text is joined before the list is cleared, so the next take starts from nothing.
        const auto text = calls.joinIntoString (", ");
        calls.clear();
        return text;
    }

    juce::StringArray calls;
    ControlPoint lastPoint;
    juce::Point<float> lastPosition;
    juce::ModifierKeys lastMods;
    juce::String readout;
};

/** 321 × 201 with no margins: one pixel per 1/320 and 1/200, so marker centres fall on whole pixels. */
struct PointEditorFixture : testing::Test
{
    PointEditorFixture()
    {
        editor.setSize (321, 201);
        // From here on every call the editor makes lands in the log, which is why some tests throw
        // away a take before the step they check.
        editor.addListener (&log);
    }

    CurveEditor editor;
    EventLog log;
};
} // namespace

//==================================================================================================
TEST (CurveEditorGeometry, MappingClampsAndInvertsWithAndWithoutMargins)
{
    // The editor has a size of its own from construction, and several tests below count on these
    // 320 × 200 pixels.
    CurveEditor editor;
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 320, 200));

    struct Case
    {
        float marginX, marginY, proportion, x, y;
    };
    // Without margins x = 1 + p * 319 and y = 200 - p * 199, so 0.5 lands on 160.5 and 100.5. A
    // margin shortens the span at both ends: 10 pixels give 11 + p * 299, from 11 to 310.
    // Proportions are held at ±2 first, so 5 becomes 2 and gives x = 1 + 638 = 639.
    const Case cases[] {
        { 0.0f, 0.0f, 0.0f, 1.0f, 200.0f },    { 0.0f, 0.0f, 1.0f, 320.0f, 1.0f },   { 0.0f, 0.0f, 0.5f, 160.5f, 100.5f },
        { 0.0f, 0.0f, 5.0f, 639.0f, -198.0f }, { 0.0f, 0.0f, -3.0f, -637.0f, 598.0f }, // held at ±2: just off the component
        { 10.0f, 5.0f, 0.0f, 11.0f, 195.0f },  { 10.0f, 5.0f, 1.0f, 310.0f, 6.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "margins " << c.marginX << ", " << c.marginY << ", proportion " << c.proportion);
        editor.setMargins (c.marginX, c.marginY);
        EXPECT_FLOAT_EQ (editor.proportionToX (c.proportion), c.x);
        EXPECT_FLOAT_EQ (editor.proportionToY (c.proportion), c.y);
        // The inverse clamps to 0 … 1, so only a proportion inside that range can survive the way
        // there and back.
        const auto inside = juce::jlimit (0.0f, 1.0f, c.proportion);
        EXPECT_FLOAT_EQ (editor.xToProportion (editor.proportionToX (inside)), inside);
        EXPECT_FLOAT_EQ (editor.yToProportion (editor.proportionToY (inside)), inside);
        EXPECT_EQ (editor.xToProportion (-50.0f), 0.0f);
        EXPECT_EQ (editor.xToProportion (1000.0f), 1.0f);
        // y is turned over: a position above the component is the highest value, 1, and one below
        // it is 0.
        EXPECT_EQ (editor.yToProportion (-50.0f), 1.0f);
        EXPECT_EQ (editor.yToProportion (1000.0f), 0.0f);
    }

    // One pixel wide or high leaves nothing to divide by: 0, never NaN.
    editor.setMargins (0.0f, 0.0f);
    editor.setSize (1, 1);
    EXPECT_EQ (editor.xToProportion (0.5f), 0.0f);
    EXPECT_EQ (editor.yToProportion (0.5f), 0.0f);
}

TEST (CurveEditorGeometry, FillBaselineReachesTheEdgesThroughTheMargin)
{
    CurveEditor editor;
    // The baseline ignores the margin: y = 200 - baseline * 199 for both margins, so 0 stays at
    // 200, where a curve point with a margin of 5 would sit at 195. Otherwise a strip would stay
    // unfilled between the area and the edge.
    const struct
    {
        float marginY, baseline, y;
    } cases[] { { 0.0f, 0.0f, 200.0f }, { 0.0f, 1.0f, 1.0f }, { 0.0f, 0.5f, 100.5f },
                { 5.0f, 0.0f, 200.0f }, { 5.0f, 1.0f, 1.0f }, { 5.0f, 0.5f, 100.5f } };
    for (const auto& c : cases)
    {
        editor.setMargins (0.0f, c.marginY);
        EXPECT_FLOAT_EQ (editor.getFillBaselineY (c.baseline), c.y) << "margin " << c.marginY << ", baseline " << c.baseline;
    }
}

TEST (CurveEditorGeometry, CurvePathsRunFromEdgeToEdge)
{
    CurveEditor editor; // 320 × 200
    // Neither end of the curve has an x of 0 or 1, so a path that used the mapped x throughout
    // would fail below: 0.3 would start it at 96.7 instead of 0.
    auto curve = curveThrough ({ { 0.3f, 0.5f }, { 0.5f, 1.0f }, { 0.9f, 0.0f } }, juce::Colours::red);

    // The first and last points sit on the edges whatever their x.
    using P = juce::Point<float>;
    EXPECT_EQ (verticesOf (editor.createLinePath (curve)), (std::vector<P> { { 0.0f, 100.5f }, { 160.5f, 1.0f }, { 320.0f, 200.0f } }));
    // The area is the line with a baseline point put before and after it. The last curve point has
    // y = 0 and so falls on the baseline, which is why 320, 200 appears twice.
    EXPECT_EQ (verticesOf (editor.createFillPath (curve)),
               (std::vector<P> { { 0.0f, 200.0f }, { 0.0f, 100.5f }, { 160.5f, 1.0f }, { 320.0f, 200.0f }, { 320.0f, 200.0f } }));
    curve.fillBaseline = 1.0f;
    EXPECT_EQ (verticesOf (editor.createFillPath (curve)).front(), P (0.0f, 1.0f));
    EXPECT_EQ (verticesOf (editor.createFillPath (curve)).back(), P (320.0f, 1.0f));

    // Fewer than two points make no line and no area; the path comes back empty.
    EXPECT_TRUE (editor.createLinePath (curveThrough ({ { 0.5f, 0.5f } }, juce::Colours::red)).isEmpty());
    EXPECT_TRUE (editor.createFillPath (curveThrough ({}, juce::Colours::red)).isEmpty());
}

TEST (CurveEditorGeometry, GridComesFromTheAxesWhenSet)
{
    CurveEditor editor;
    // The levels of the horizontal lines come first and the positions of the vertical ones second,
    // so the single 0.5 turns up as a y and the pair 0, 1 as x values.
    editor.setGridLines ({ 0.5f }, { 0.0f, 1.0f });
    EXPECT_EQ (editor.getVerticalGridX(), (std::vector<float> { 1.0f, 320.0f }));
    EXPECT_EQ (editor.getHorizontalGridY(), (std::vector<float> { 100.5f }));

    Axis timeAxis, levelAxis;
    timeAxis.setOrientation (Axis::horizontalLabelsAbove);
    timeAxis.setBounds (0, 0, 320, 30);
    timeAxis.setRange (-10.0, 0.0);
    levelAxis.setBounds (0, 0, 40, 200);
    levelAxis.setRange (-30.0, 0.0);
    // The axes take over from the lines set above: the first gives the vertical lines, the second
    // the horizontal ones.
    editor.setGridAxes (&timeAxis, &levelAxis);

    std::vector<float> expectedX, expectedY;
    for (const auto p : timeAxis.getTickPositions())
        expectedX.push_back (editor.proportionToX (p));
    for (const auto p : levelAxis.getTickPositions())
        expectedY.push_back (editor.proportionToY (p));
    // Without this, two empty lists would compare equal and the test would pass without a single
    // tick.
    ASSERT_FALSE (expectedX.empty());
    EXPECT_EQ (editor.getVerticalGridX(), expectedX);
    EXPECT_EQ (editor.getHorizontalGridY(), expectedY);
}

TEST (CurveEditorGeometry, MarkersHoverColourAndOverlayBox)
{
    // Unit shapes scaled by the size about the centre; the default half turn points the triangle up.
    EXPECT_EQ (CurveEditor::createMarkerPath (1, 2, 10.0f, { 50.0f, 60.0f }).getBounds(), juce::Rectangle<float> (45.0f, 55.0f, 10.0f, 10.0f));
    // The arguments are shape, quarter turns, size and centre. A size of 4 around 10, 10 reaches 2
    // pixels to each side.
    EXPECT_EQ (CurveEditor::createMarkerPath (2, 0, 4.0f, { 10.0f, 10.0f }).getBounds(), juce::Rectangle<float> (8.0f, 8.0f, 4.0f, 4.0f));
    const auto up = CurveEditor::createMarkerPath (3, 2, 10.0f, { 50.0f, 50.0f });
    // Both points lie 4 pixels left of the centre, one 2 below it and one 2 above. Near the tip
    // the triangle is too narrow to reach that far out, so only the wide half contains its point.
    EXPECT_TRUE (up.contains (46.0f, 52.0f) && ! up.contains (46.0f, 48.0f)) << "wide at the bottom";
    const auto down = CurveEditor::createMarkerPath (3, 0, 10.0f, { 50.0f, 50.0f });
    EXPECT_TRUE (down.contains (46.0f, 48.0f) && ! down.contains (46.0f, 52.0f)) << "wide at the top";
    // The bar is half as thick as it is long, and the turn swaps width and height. Turning leaves
    // small rounding errors, hence the tolerance.
    const auto bar = CurveEditor::createMarkerPath (4, 1, 10.0f, { 0.0f, 0.0f }).getBounds(); // a quarter turn: upright
    EXPECT_NEAR (bar.getWidth(), 5.0f, 1.0e-4f);
    EXPECT_NEAR (bar.getHeight(), 10.0f, 1.0e-4f);
    // A shape number without a shape gives an empty path.
    EXPECT_TRUE (CurveEditor::createMarkerPath (7, 2, 10.0f, { 5.0f, 5.0f }).isEmpty());

    // Each channel goes a third of the way to white and alpha stays: 0x30 is 48, and 48 + (255 -
    // 48) / 3 = 117, which is 0x75. White has nowhere left to go.
    const std::pair<juce::uint32, juce::uint32> hover[] { { 0xff000000, 0xff555555 }, { 0xffffffff, 0xffffffff },
                                                          { 0x80306090, 0x807595b5 } };
    for (const auto& [colour, lighter] : hover)
        EXPECT_EQ (CurveEditor::getHoverColour (juce::Colour (colour)).getARGB(), lighter) << std::hex << colour;
}

//==================================================================================================
TEST_F (PointEditorFixture, HitTestFindsTheNearestPointWithinItsSquare)
{
    editor.setPoint (0, pointAt (0.5f, 0.5f)); // centre (161, 101), reach 155 … 166 and 95 … 106
    // The square reaches the point's size to each side, with the right and bottom edges left out:
    // 161 - 6 = 155 is inside, 161 + 6 = 167 is not.
    const std::pair<juce::Point<int>, int> cases[] { { { 161, 101 }, 0 }, { { 155, 95 }, 0 }, { { 166, 106 }, 0 },
                                                     { { 167, 101 }, -1 }, { { 154, 101 }, -1 }, { { 161, 107 }, -1 } };
    for (const auto& [position, id] : cases)
        EXPECT_EQ (editor.getPointAt (position), id) << position.toString();

    // At equal distances the first in walk order (the lower key here) wins, whatever was added first.
    editor.setPoint (7, pointAt (0.5f, 0.5f));
    // Added after 7 although its key is lower, so the order of adding and the order of keys
    // differ.
    editor.setPoint (3, pointAt (0.5f, 0.5f));
    EXPECT_EQ (editor.getPointAt ({ 161, 101 }), 0);

    // The nearer of two reaching points wins; a point of size 0 is never hit.
    editor.setPoint (12, pointAt (0.53125f, 0.5f, 20.0f)); // centre (171, 101)
    // 164 is 3 pixels from the first centre and 7 from the second, and both squares cover it. 168
    // lies past the first square, which ends at 166, so only point 12 is left.
    EXPECT_EQ (editor.getPointAt ({ 164, 101 }), 0);
    EXPECT_EQ (editor.getPointAt ({ 168, 101 }), 12);
    editor.setPoint (20, pointAt (0.9f, 0.9f, 0.0f));
    EXPECT_EQ (editor.getPointAt ({ 289, 21 }), -1);
}

TEST_F (PointEditorFixture, DraggingAPointNeedsFourPixelsThenFollowsTheModifierRules)
{
    struct ClampingEditor : CurveEditor
    {
        // The hook gets the point by reference and may change it before it is stored and reported.
        void handlePointMoved (int, ControlPoint& point) override { point.x = std::min (point.x, 0.75f); }
    };
    ClampingEditor clamping;
    clamping.setSize (321, 201);
    clamping.addListener (&log);
    clamping.setPoint (4, pointAt (0.5f, 0.5f));
    const juce::Point<int> press (161, 101);

    // The press alone makes the point current and reports it, before any movement. The current id
    // and the selected flag are separate: without multi-selection only the id is set.
    clamping.mouseDown (mouseEventOn (clamping, press));
    EXPECT_EQ (clamping.getSelectedId(), 4);
    EXPECT_EQ (clamping.getDragState(), CurveEditor::pressedOnPoint);
    EXPECT_EQ (log.take(), "selection 4, pressed 4, changed 4");
    EXPECT_FALSE (clamping.getPoint (4).selected) << "multi-selection is off";

    clamping.mouseDrag (mouseEventOn (clamping, { 164, 101 }, press));
    EXPECT_EQ (clamping.getDragState(), CurveEditor::pressedOnPoint) << "3 pixels";
    // The distance is measured from the press, not from the previous event, which was only one
    // pixel away. This event only changes the state; the next one moves the point.
    clamping.mouseDrag (mouseEventOn (clamping, { 165, 101 }, press));
    EXPECT_EQ (clamping.getDragState(), CurveEditor::draggingPoint) << "4 pixels";
    EXPECT_EQ (log.take(), "") << "the switch to dragging moves nothing";
    EXPECT_EQ (clamping.getPoint (4).x, 0.5f);

    struct Step
    {
        juce::Point<int> to;
        juce::ModifierKeys mods;
        float x, y;
    };
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    const auto altShift = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier);
    // Positions map back through x = 1 + p * 320 and y = 201 - p * 200, so 81, 51 is 0.25, 0.75. A
    // held axis keeps its value from the step before, not from the press: with Alt, x stays at
    // 0.25 although the pointer is at 0.75 and the point started at 0.5. The last step would give
    // x = 1 without the hook.
    const Step steps[] {
        { { 81, 51 }, {}, 0.25f, 0.75f },
        { { 241, 151 }, alt, 0.25f, 0.25f },     // Alt: only y
        { { 201, 1 }, altShift, 0.625f, 0.25f }, // Alt and Shift: only x
        { { 321, 201 }, {}, 0.75f, 0.0f },       // the owner's hook holds x at 0.75
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.to.toString());
        clamping.mouseDrag (mouseEventOn (clamping, s.to, press, s.mods));
        EXPECT_EQ (log.take(), "changed 4");
        EXPECT_EQ (clamping.getPoint (4).x, s.x);
        EXPECT_EQ (clamping.getPoint (4).y, s.y);
        EXPECT_EQ (log.lastPoint.x, s.x) << "listeners see the point after the hook";
    }

    // The release reports no background click and does not clear the current point.
    clamping.mouseUp (mouseEventOn (clamping, { 321, 201 }, press));
    EXPECT_EQ (log.take(), "released 4");
    EXPECT_EQ (clamping.getDragState(), CurveEditor::idle);
    EXPECT_EQ (clamping.getSelectedId(), 4) << "the point stays current";
}

TEST_F (PointEditorFixture, PressOnEmptySpaceWithoutMultiSelection)
{
    editor.setPoint (1, pointAt (0.5f, 0.5f));
    // Makes point 1 current, so that the press on empty space has something to clear.
    editor.mouseDown (mouseEventOn (editor, { 161, 101 }));
    editor.mouseUp (mouseEventOn (editor, { 161, 101 }));
    log.take();

    editor.mouseDown (mouseEventOn (editor, { 21, 21 }));
    EXPECT_EQ (log.take(), "selection -1");
    EXPECT_EQ (editor.getDragState(), CurveEditor::idle) << "no rubber band";

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // The click is reported on release, not on the press, and carries the modifiers held at that
    // moment. 81, 151 is 80 / 320 and 50 / 200, so 0.25 for both.
    editor.mouseUp (mouseEventOn (editor, { 81, 151 }, { 21, 21 }, shift));
    EXPECT_EQ (log.take(), "background -1");
    EXPECT_EQ (log.lastPosition, juce::Point<float> (0.25f, 0.25f)) << "the release position, in proportions";
    EXPECT_TRUE (log.lastMods.isShiftDown());
}

TEST_F (PointEditorFixture, RubberBandSelectsTheSelectablePointsInside)
{
    editor.setMultiSelectEnabled (true);
    editor.setPoint (0, pointAt (0.25f, 0.5f));        // centre (81, 101)
    editor.setPoint (1, pointAt (0.5f, 0.5f, 6, false)); // (161, 101), not selectable
    editor.setPoint (2, pointAt (0.75f, 0.5f));        // (241, 101)
    const juce::Point<int> press (100, 50);

    // The press is reported as selection -1 although no point has been pressed before, and it
    // starts a band without width or height.
    editor.mouseDown (mouseEventOn (editor, press));
    EXPECT_EQ (editor.getDragState(), CurveEditor::rubberBand);
    EXPECT_EQ (editor.getBandRect(), juce::Rectangle<int> (100, 50, 0, 0));
    EXPECT_EQ (log.take(), "selection -1");

    // Dragged up and left: the band is normalised; the first point inside becomes the current one.
    editor.mouseDrag (mouseEventOn (editor, { 60, 150 }, press));
    // The band runs from 60, 50 to 100, 150 whatever the direction of the drag, and a point counts
    // as inside by its centre, here 81, 101.
    EXPECT_EQ (editor.getBandRect(), juce::Rectangle<int> (60, 50, 40, 100));
    EXPECT_TRUE (editor.getPoint (0).selected);
    EXPECT_EQ (editor.getSelectedId(), 0);
    EXPECT_EQ (log.take(), "selection 0");

    // Right and bottom edges are outside the band: x = 241 is not inside 100 … 240.
    editor.mouseDrag (mouseEventOn (editor, { 241, 150 }, press));
    EXPECT_FALSE (editor.getPoint (0).selected);
    EXPECT_FALSE (editor.getPoint (1).selected) << "not selectable";
    EXPECT_FALSE (editor.getPoint (2).selected);
    // One pixel further the band covers 100 … 241 and takes in the centre at 241. Point 0 stays
    // current although its flag is gone, so the current id need not belong to a selected point.
    editor.mouseDrag (mouseEventOn (editor, { 242, 150 }, press));
    EXPECT_TRUE (editor.getPoint (2).selected);
    EXPECT_EQ (editor.getSelectedId(), 0) << "the current point only changes from none";

    editor.mouseUp (mouseEventOn (editor, { 242, 150 }, press));
    EXPECT_EQ (editor.getDragState(), CurveEditor::idle);
}

TEST_F (PointEditorFixture, APlainClickOnAnUnselectedPointStartsANewSelection)
{
    editor.setMultiSelectEnabled (true);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // The second value says whether point 2 keeps its flag: a plain click on an unselected point
    // drops the rest of the selection, Shift adds to it.
    for (const auto& [mods, otherStaysSelected] : { std::pair { juce::ModifierKeys(), false }, std::pair { shift, true } })
    {
        auto other = pointAt (0.75f, 0.5f);
        other.selected = true;
        // Setting the point again clears the flag it got in the round before.
        editor.setPoint (0, pointAt (0.25f, 0.5f));
        editor.setPoint (2, other);
        editor.mouseDown (mouseEventOn (editor, { 21, 21 })); // nothing current
        editor.mouseUp (mouseEventOn (editor, { 21, 21 }));
        // Put back with its flag after the press on empty space, so that the click below is the
        // only step that can clear it.
        editor.setPoint (2, other);

        editor.mouseDown (mouseEventOn (editor, { 81, 101 }, mods));
        EXPECT_TRUE (editor.getPoint (0).selected);
        EXPECT_EQ (editor.getPoint (2).selected, otherStaysSelected) << (mods.isShiftDown() ? "with Shift" : "plain");
        editor.mouseUp (mouseEventOn (editor, { 81, 101 }));
    }
}

TEST_F (PointEditorFixture, DoubleClicksGoToThePointOrTheBackground)
{
    editor.setPoint (5, pointAt (0.5f, 0.5f));
    // The double click is reported with its position in proportions: 80 / 320 = 0.25 and 150 / 200
    // = 0.75.
    editor.mouseDoubleClick (mouseEventOn (editor, { 81, 51 }, {}, 2));
    EXPECT_EQ (log.take(), "background double -1");
    EXPECT_EQ (log.lastPosition, juce::Point<float> (0.25f, 0.75f));

    // The press makes point 5 current, as in a real double click; its own calls are taken out of
    // the log so that only the double click is checked.
    editor.mouseDown (mouseEventOn (editor, { 161, 101 }));
    log.take();
    editor.mouseDoubleClick (mouseEventOn (editor, { 161, 101 }, {}, 2));
    EXPECT_EQ (log.take(), "point double 5");
    // The last argument is the number of clicks, and only a count of 2 is reported.
    editor.mouseDoubleClick (mouseEventOn (editor, { 161, 101 }, {}, 3));
    EXPECT_EQ (log.take(), "") << "a third click is ignored";
}

TEST_F (PointEditorFixture, AltShowsTheReadoutOnlyWhenEnabled)
{
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    log.readout = "-6 dB";

    // The listener already has a text ready here, so it is the switch alone that keeps the overlay
    // hidden.
    editor.mouseMove (mouseEventOn (editor, { 81, 51 }, alt));
    EXPECT_FALSE (editor.isOverlayVisible()) << "readout off";

    editor.setReadoutEnabled (true);
    editor.mouseMove (mouseEventOn (editor, { 81, 51 }, alt));
    EXPECT_TRUE (editor.isOverlayVisible());
    EXPECT_TRUE (editor.isCrosshairMode());
    EXPECT_EQ (editor.getOverlayPosition(), juce::Point<float> (81.0f, 51.0f));
    EXPECT_EQ (editor.getReadoutText(), "-6 dB");
    EXPECT_EQ (log.lastPosition, juce::Point<float> (0.25f, 0.75f));

    // Right of the crosshair while the box fits, else left of it.
    EXPECT_EQ (editor.getOverlayBox (30.0f), juce::Rectangle<int> (82, 1, 32, 13));
    editor.mouseMove (mouseEventOn (editor, { 300, 51 }, alt));
    EXPECT_EQ (editor.getOverlayBox (30.0f), juce::Rectangle<int> (268, 1, 32, 13));

    // Without a listener's text the editor's own hook leaves it empty: nothing stale from the last position.
    log.readout = {};
    editor.mouseMove (mouseEventOn (editor, { 100, 51 }, alt));
    EXPECT_TRUE (editor.getReadoutText().isEmpty());

    // The same position without Alt: letting go of the key is enough to hide the overlay at the
    // next move.
    editor.mouseMove (mouseEventOn (editor, { 100, 51 }));
    EXPECT_FALSE (editor.isOverlayVisible());
    EXPECT_FALSE (editor.isCrosshairMode());
}

TEST_F (PointEditorFixture, DragReadoutSitsBesideThePointAndStaysInside)
{
    editor.setPoint (0, pointAt (0.5f, 0.25f, 5.0f)); // centre (161, 151): lower half, readout above
    editor.setPoint (1, pointAt (0.0f, 0.75f, 5.0f)); // centre (1, 51): upper half, readout below, at the left edge
    editor.setPoint (2, pointAt (1.0f, 0.75f, 5.0f)); // centre (321, 51): at the right edge

    // The anchor lies 10 pixels above a point in the lower half and 18 below one in the upper
    // half. The box is centred on it: 161 - 16 = 145. At the left edge 1 - 16 = -15 is held at 0,
    // and at the right edge 321 - 16 = 305 is held at 321 - 32 = 289, so the box stays inside.
    const struct
    {
        int id;
        juce::Point<int> press;
        juce::Point<float> anchor;
        juce::Rectangle<int> box; // for a text 30 wide
    } cases[] {
        { 0, { 161, 151 }, { 161.0f, 141.0f }, { 145, 134, 32, 13 } },
        { 1, { 1, 51 }, { 1.0f, 69.0f }, { 0, 62, 32, 13 } },
        { 2, { 320, 51 }, { 321.0f, 69.0f }, { 289, 62, 32, 13 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The readout switch is left alone in this test: a pressed point shows its overlay without
        // it and without Alt. The last press is at 320 because the centre, 321, lies just past the
        // last pixel column.
        editor.mouseDown (mouseEventOn (editor, c.press));
        ASSERT_EQ (editor.getSelectedId(), c.id);
        test::snapshot (editor); // the overlay follows the point as it is drawn
        EXPECT_TRUE (editor.isOverlayVisible());
        EXPECT_EQ (editor.getOverlayPosition(), c.anchor);
        EXPECT_EQ (editor.getOverlayBox (30.0f), c.box);
        editor.mouseUp (mouseEventOn (editor, c.press));
        EXPECT_FALSE (editor.isOverlayVisible());
    }
}

//==================================================================================================
TEST (CurveEditor, CurvesAreStoredByIndexAndNeverRemoved)
{
    CurveEditor editor;
    auto curve = curveThrough ({ { 0.0f, 0.2f }, { 1.0f, 0.4f } }, juce::Colours::red, juce::Colours::blue);
    curve.lineThickness = 4.0f;
    curve.fillBaseline = 1.0f;
    editor.setCurve (0, curve);
    editor.setCurve (1, Curve());
    // An index past the end adds one curve and does not fill up the gap: the count is 3, not 6.
    editor.setCurve (5, Curve());
    EXPECT_EQ (editor.getNumCurves(), 3);

    curve.points.clear(); // the editor holds its own copy
    const auto stored = editor.getCurve (0);
    EXPECT_EQ (stored.points.size(), 2);
    EXPECT_EQ (stored.fillColour, juce::Colours::red);
    EXPECT_EQ (stored.lineColour, juce::Colours::blue);
    EXPECT_EQ (stored.lineThickness, 4.0f);
    EXPECT_EQ (stored.fillBaseline, 1.0f);

    // An empty curve takes the place of the old one and the count stays, so the way to clear a
    // curve is to set an empty one.
    editor.setCurve (0, Curve());
    EXPECT_EQ (editor.getNumCurves(), 3);
    EXPECT_TRUE (editor.getCurve (0).points.isEmpty());
}

TEST (CurveEditorRendering, FillsStackByIndexAndHangFromTheirBaseline)
{
    CurveEditor editor; // 320 × 200
    giveColours (editor);
    // Opaque colours, so an upper area hides the lower one completely and the pixels can be
    // compared exactly.
    const auto red = juce::Colour (0xffd02020), blue = juce::Colour (0xff2040d0), green = juce::Colour (0xff20c040);

    // Set in reverse: index 1 is still drawn over index 0. Lines transparent: only the areas show.
    editor.setCurve (1, curveThrough ({ { 0.0f, 0.5f }, { 1.0f, 0.5f } }, blue));
    editor.setCurve (0, curveThrough ({ { 0.0f, 0.8f }, { 1.0f, 0.8f } }, red));
    auto image = test::snapshot (editor);
    EXPECT_EQ (image.getPixelAt (160, 150), blue) << "below both";
    EXPECT_EQ (image.getPixelAt (160, 70), red) << "between 0.5 and 0.8";
    EXPECT_EQ (image.getPixelAt (160, 20), background) << "above both";

    // Baseline 1: the area hangs from the top edge down to the line.
    auto hanging = curveThrough ({ { 0.0f, 0.5f }, { 1.0f, 0.5f } }, green);
    hanging.fillBaseline = 1.0f;
    editor.setCurve (2, hanging);
    image = test::snapshot (editor);
    EXPECT_EQ (image.getPixelAt (160, 20), green);
    // The green area has the highest index but ends at 100.5, so the blue one still shows below
    // it.
    EXPECT_EQ (image.getPixelAt (160, 150), blue);
}

TEST (CurveEditorRendering, LinesAndCurvesTooShortToDraw)
{
    CurveEditor editor;
    giveColours (editor);
    const auto yellow = juce::Colour (0xffe0e020);

    // The point would sit in the middle of the component with a fill and a line colour, so
    // anything drawn for it would show in the two pixels below.
    editor.setCurve (0, curveThrough ({ { 0.5f, 0.5f } }, yellow, yellow)); // one point
    editor.setCurve (1, curveThrough ({}, yellow, yellow));
    auto image = test::snapshot (editor);
    EXPECT_EQ (image.getPixelAt (160, 100), background);
    EXPECT_EQ (image.getPixelAt (160, 150), background);

    // A line without fill: drawn on the line, nothing below it.
    auto line = curveThrough ({ { 0.0f, 0.5f }, { 1.0f, 0.5f } }, juce::Colour(), yellow);
    // Centred on 100.5, a thickness of 3 covers 99 to 102, so row 100 is fully covered and shows
    // the pure line colour instead of a blend.
    line.lineThickness = 3.0f;
    editor.setCurve (0, line);
    image = test::snapshot (editor);
    EXPECT_EQ (image.getPixelAt (160, 100), yellow);
    EXPECT_EQ (image.getPixelAt (160, 150), background);
    EXPECT_EQ (image.getPixelAt (0, 150), border);
}

TEST (CurveEditorRendering, InnerShadowOnlyWithAShadowColour)
{
    DarkTheme dark (localization::English); // shadow 0x32000000
    test::TestTheme plain (localization::English); // transparent shadow
    CurveEditor editor;
    giveColours (editor);

    // The list type is spelled out because the three entries have different types and none could
    // be deduced. With nullptr the editor has no look and feel of its own; its colours are set on
    // the editor itself, so they stay the same under each entry.
    for (auto* theme : std::initializer_list<juce::LookAndFeel*> { nullptr, &plain, &dark })
    {
        editor.setLookAndFeel (theme);
        const auto image = test::snapshot (editor);
        // Two pixels in from the edge lies past the border but within reach of the shadow; the
        // middle is out of its reach.
        const auto edge = image.getPixelAt (2, 100), top = image.getPixelAt (100, 2), inside = image.getPixelAt (100, 100);
        EXPECT_EQ (inside, background);
        if (theme == &dark)
        {
            EXPECT_LT (edge.getBrightness(), inside.getBrightness());
            EXPECT_LT (top.getBrightness(), inside.getBrightness());
        }
        else
        {
            EXPECT_EQ (edge, background);
            EXPECT_EQ (top, background);
        }
    }
    // The editor does not own its look and feel, so it lets go of the theme before that is
    // destroyed.
    editor.setLookAndFeel (nullptr);
}

TEST (CurveEditorRendering, BackgroundImageStretchesInsideTheBorder)
{
    CurveEditor editor;
    giveColours (editor);
    juce::Image picture (juce::Image::RGB, 2, 2, true);
    picture.clear (picture.getBounds(), juce::Colours::orange);
    editor.setBackgroundImage (picture);
    // The vertical list is empty, so in column 200 only the horizontal line at y = 150.25 can
    // cover the picture.
    editor.setGridLines ({ 0.25f }, {});

    const auto image = test::snapshot (editor);
    EXPECT_EQ (image.getPixelAt (200, 20), juce::Colours::orange);
    EXPECT_EQ (image.getPixelAt (0, 20), border);
    // Asks only for a difference, so the check also holds where the grid line is blended with the
    // picture.
    EXPECT_NE (image.getPixelAt (200, static_cast<int> (editor.proportionToY (0.25f))), juce::Colours::orange) << "grid over it";
}

TEST (CurveEditor, CurvesSetFromAnotherThreadWhileItPaints)
{
    CurveEditor editor;
    giveColours (editor);
    // Both are shared by the two threads and therefore atomic. The random generator lives in the
    // writer alone.
    std::atomic<bool> done { false };
    std::atomic<int> written { 0 };
    std::thread writer ([&editor, &done, &written]
    {
        juce::Random random (7);
        for (int i = 0; ! done.load(); ++i, ++written)
        {
            Curve curve;
            // The number of points changes with every curve, from 50 to 99, so the stored arrays
            // keep changing size while the other thread paints. A read without protection could
            // meet an array that is being replaced.
            for (int p = 0; p < 50 + i % 50; ++p)
                curve.points.add ({ static_cast<float> (p) / 50.0f, random.nextFloat() });
            curve.fillColour = juce::Colours::red;
            editor.setCurve (i % 3, curve);
        }
    });

    // Goes on until there have been at least 40 paints and at least 200 curves, so a writer that
    // starts late cannot leave the two without overlap. By then each of the three indices has been
    // set.
    for (int paints = 0; paints < 40 || written.load() < 200; ++paints)
        test::snapshot (editor);
    // The flag has to be set before the join, because the writer runs until it sees it.
    done = true;
    writer.join();
    EXPECT_EQ (editor.getNumCurves(), 3);
}
} // namespace vexo

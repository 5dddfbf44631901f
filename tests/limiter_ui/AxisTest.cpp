#include "limiter_ui/Axis.h"

#include "tests/support/DisplayTestSupport.h"

#include "engine/core/IdentityValueMapping.h"
#include "ui/DarkTheme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexo
{
namespace
{
using Ticks = std::vector<std::pair<juce::String, float>>;

Ticks asPairs (const std::list<Axis::Tick>& ticks)
{
    Ticks pairs;
    for (const auto& tick : ticks)
        pairs.emplace_back (tick.label, tick.position);
    return pairs;
}

void expectTicks (const std::list<Axis::Tick>& actual, const Ticks& expected)
{
    const auto pairs = asPairs (actual);
    ASSERT_EQ (pairs.size(), expected.size()) << "labels: " << [&] {
        juce::StringArray labels;
        for (const auto& p : pairs)
            labels.add (p.first);
        return labels.joinIntoString (" ");
    }();
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        EXPECT_EQ (pairs[i].first, expected[i].first) << "tick " << i;
        EXPECT_NEAR (pairs[i].second, expected[i].second, 1.0e-6f) << "tick " << i;
    }
}

/** Evenly spaced labels from a start value by a step, positions over the range. */
Ticks evenTicks (const juce::StringArray& labels, double start, double step, double rangeStart, double rangeEnd)
{
    Ticks ticks;
    for (int i = 0; i < labels.size(); ++i)
        ticks.emplace_back (labels[i], static_cast<float> ((start + i * step - rangeStart) / (rangeEnd - rangeStart)));
    return ticks;
}

const juce::String minusInfinity (juce::CharPointer_UTF8 ("-\xe2\x88\x9e"));
} // namespace

//==================================================================================================
TEST (AxisTicks, MappedTicksFollowTheOneTwoFiveSeries)
{
    const IdentityValueMapping identity;
    struct Case
    {
        double start, end, minSpacing;
        Ticks expected;
    };
    const Case cases[] {
        // 200 pixels high: 2 × 12 / 200; the search runs 0.1, 0.2, 0.5, 1, 2 and stops at 5.
        { -30.0, 0.0, 0.12, evenTicks ({ "-30", "-25", "-20", "-15", "-10", "-5", "0" }, -30.0, 5.0, -30.0, 0.0) },
        // 120 pixels high.
        { -30.0, 0.0, 0.2, evenTicks ({ "-30", "-20", "-10", "0" }, -30.0, 10.0, -30.0, 0.0) },
        // The first candidate is trunc (-3.3) × 10: the range start gets no tick.
        { -33.0, 0.0, 0.2, evenTicks ({ "-30", "-20", "-10", "0" }, -30.0, 10.0, -33.0, 0.0) },
        // The step 0.5 gives exactly the minimum spacing; the search at -4.0 falls just short and grows to 1.
        { -5.0, 0.0, 0.1,
          { { "-5.0", 0.0f }, { "-4.5", 0.1f }, { "-4.0", 0.2f }, { "-3", 0.4f }, { "-2", 0.6f }, { "-1", 0.8f }, { "0", 1.0f } } },
        { 0.0, 100.0, 0.08, evenTicks ({ "0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100" }, 0.0, 10.0, 0.0, 100.0) },
        // Fractional steps carry as many decimals as the step needs.
        { 0.5, 2.5, 0.12, evenTicks ({ "0.5", "1.0", "1.5", "2.0", "2.5" }, 0.5, 0.5, 0.5, 2.5) },
        { -0.3, 0.7, 0.15, evenTicks ({ "-0.2", "0.0", "0.2", "0.4", "0.6" }, -0.2, 0.2, -0.3, 0.7) },
        { -0.1, 0.7, 0.15, evenTicks ({ "0.0", "0.2", "0.4", "0.6" }, 0.0, 0.2, -0.1, 0.7) }, // first tick at -0
        { 5.0, 5.0, 0.1, {} },
        { 10.0, 0.0, 0.1, {} }, // falling range
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.start << " … " << c.end << ", spacing " << c.minSpacing);
        expectTicks (Axis::createMappedTicks (c.start, c.end, identity, c.minSpacing), c.expected);
    }
}

TEST (AxisTicks, TickValuesAreFormattedForTheirStep)
{
    const struct
    {
        double value, step;
        const char* text;
    } cases[] {
        { -30.0, 5.0, "-30" },  { 1234.0, 100.0, "1234" }, { 2.5, 1.0, "3" },     { -2.5, 1.0, "-3" }, // halves away from zero
        { 2.5, 0.5, "2.5" },    { 0.25, 0.05, "0.25" },    { -0.0, 0.5, "0.0" },  // no "-0.0"
        { 7.0, 0.0, "7" },                                                         // a step with no decimals to count
    };
    for (const auto& c : cases)
        EXPECT_EQ (Axis::formatTickValue (c.value, c.step), c.text) << c.value << " by " << c.step;
}

TEST (AxisTicks, LabelledTicksAreThinnedWhereTheyWouldCrowd)
{
    std::list<Axis::Tick> labels;
    for (int i = 0; i <= 10; ++i)
        labels.push_back ({ juce::String (i), static_cast<float> (i) / 10.0f });

    // 0.1 apart with 0.15 needed: the first label stays, then every other one.
    expectTicks (Axis::createLabelledTicks (labels, 0.15),
                 { { "0", 0.0f }, { "2", 0.2f }, { "4", 0.4f }, { "6", 0.6f }, { "8", 0.8f }, { "10", 1.0f } });
    EXPECT_EQ (Axis::createLabelledTicks (labels, 0.05).size(), labels.size());

    // Positions are taken as given, also outside 0 … 1.
    expectTicks (Axis::createLabelledTicks ({ { "a", -0.5f }, { "b", 1.5f } }, 0.1), { { "a", -0.5f }, { "b", 1.5f } });
}

TEST (AxisTicks, DecibelTicksOverARangeThroughZero)
{
    // -1 … 1 with 0.12: each side keeps the integer marks from -96 dB up that clear the last kept one.
    const auto position = [] (float value) { return static_cast<float> ((value + 1.0) / 2.0); };
    const auto gain = [] (float decibels) { return std::pow (10.0f, decibels / 20.0f); };
    expectTicks (Axis::createDecibelTicks (-1.0, 1.0, 0.12),
                 { { minusInfinity, 0.5f },
                   { "-12", position (-gain (-12.0f)) }, { "-6", position (-gain (-6.0f)) }, { "-2", position (-gain (-2.0f)) },
                   { "-12", position (gain (-12.0f)) },  { "-6", position (gain (-6.0f)) },  { "-2", position (gain (-2.0f)) } });

    // Room enough: each side ends with "0" at its end; every kept mark clears the one before it on its side.
    const auto ticks = asPairs (Axis::createDecibelTicks (-1.0, 1.0, 0.02));
    ASSERT_GE (ticks.size(), 5u);
    EXPECT_EQ (ticks.front().first, minusInfinity);
    const auto zeroMarks = std::count_if (ticks.begin(), ticks.end(), [] (const auto& t) { return t.first == "0"; });
    EXPECT_EQ (zeroMarks, 2);
    float last = 0.5f;
    for (size_t i = 1; i < ticks.size(); ++i)
    {
        if (ticks[i].second > 0.5f && ticks[i - 1].second < 0.5f)
            last = 0.5f; // the positive side starts again from the infinity mark
        EXPECT_GT (std::abs (ticks[i].second - last), 0.02f) << ticks[i].first;
        last = ticks[i].second;
    }
    EXPECT_FLOAT_EQ (std::find_if (ticks.begin(), ticks.end(), [] (const auto& t) { return t.first == "0"; })->second, 0.0f);
    EXPECT_FLOAT_EQ (ticks.back().second, 1.0f);

    // A range ending at zero has the infinity mark at that end.
    EXPECT_EQ (asPairs (Axis::createDecibelTicks (0.0, 1.0, 0.12)).front(), (std::pair<juce::String, float> (minusInfinity, 0.0f)));
}

TEST (AxisTicks, DecibelTicksOverARangeOnOneSideOfZero)
{
    const auto position = [] (float decibels) { return static_cast<float> ((std::pow (10.0f, decibels / 20.0f) - 0.001) / 0.999); };
    Ticks expected;
    for (const auto decibels : { -60, -18, -12, -8, -5, -3, -1 })
        expected.emplace_back (juce::String (decibels), position (static_cast<float> (decibels)));
    expectTicks (Axis::createDecibelTicks (0.001, 1.0, 0.12), expected);

    // Below zero the walk starts at the range start (-1, 0 dB) and falls: other marks survive the thinning.
    Ticks negative;
    for (const auto decibels : { 0, -2, -4, -6, -9, -13, -20 })
        negative.emplace_back (juce::String (decibels),
                               static_cast<float> ((1.0 - std::pow (10.0f, static_cast<float> (decibels) / 20.0f)) / 0.999));
    expectTicks (Axis::createDecibelTicks (-1.0, -0.001, 0.12), negative);

    // Levels falling from start to end give none; equal levels give none instead of an endless walk.
    EXPECT_TRUE (Axis::createDecibelTicks (1.0, 0.001, 0.12).empty());
    EXPECT_TRUE (Axis::createDecibelTicks (0.5, 0.5 + 1.0e-12, 0.12).empty());
}

TEST (AxisTicks, DegenerateMappingsEndTheWalk)
{
    struct ConstantMapping : BaseValueMapping
    {
        double map (double) const override { return 1.0; }
        double unmap (double value) const override { return value; }
    };
    struct LogMapping : BaseValueMapping
    {
        double map (double value) const override { return std::log10 (value); }
        double unmap (double value) const override { return std::pow (10.0, value); }
    };

    EXPECT_TRUE (Axis::createMappedTicks (0.0, 10.0, ConstantMapping(), 0.1).empty());
    EXPECT_TRUE (Axis::createMappedTicks (0.0, 10.0, LogMapping(), 0.1).empty()) << "log of 0 is not finite";
    EXPECT_TRUE (Axis::createMappedTicks (1.0e300, 1.0e300 * 1.0000001, IdentityValueMapping(), 0.1).size() < 100);

    // A non-linear mapping changes the step on the way: the decades 10, 100, 1000 stay at least 0.1 apart.
    const auto ticks = asPairs (Axis::createMappedTicks (10.0, 10000.0, LogMapping(), 0.1));
    ASSERT_FALSE (ticks.empty());
    EXPECT_EQ (ticks.front(), (std::pair<juce::String, float> ("10", 0.0f)));
    EXPECT_EQ (ticks.back().first, "10000");
    for (size_t i = 1; i < ticks.size(); ++i)
        EXPECT_GE (ticks[i].second - ticks[i - 1].second, 0.1f - 1.0e-6f) << ticks[i].first;
}

//==================================================================================================
TEST (Axis, ComponentTicksDependOnItsSizeAndOrientation)
{
    Axis axis;
    axis.setRange (-30.0, 0.0);
    EXPECT_TRUE (axis.getTicks().empty()) << "no ticks at size 0";

    axis.setSize (40, 200); // vertical by default: 2 × 12 / 200
    expectTicks (axis.getTicks(), evenTicks ({ "-30", "-25", "-20", "-15", "-10", "-5", "0" }, -30.0, 5.0, -30.0, 0.0));
    EXPECT_EQ (axis.getTickPositions().size(), axis.getTicks().size());

    axis.setSize (40, 120);
    expectTicks (axis.getTicks(), evenTicks ({ "-30", "-20", "-10", "0" }, -30.0, 10.0, -30.0, 0.0));

    // Horizontal: 2.5 widths of the wider range label ("-30"), as a proportion of the width.
    for (const auto width : { 150, 300, 600 })
    {
        axis.setOrientation (Axis::horizontalLabelsAbove);
        axis.setSize (width, 30);
        const auto minSpacing = axis.getFont().getStringWidthFloat ("-30") * 2.5 / width;
        const auto expected = Axis::createMappedTicks (-30.0, 0.0, IdentityValueMapping(), minSpacing);
        SCOPED_TRACE (testing::Message() << "width " << width);
        expectTicks (axis.getTicks(), asPairs (expected));
        EXPECT_GE (axis.getTicks().size(), 3u);
    }

    axis.setRange (1.0, 1.0);
    EXPECT_TRUE (axis.getTicks().empty());

    // Labelled ticks spaced by the label height on a vertical axis: 0.12 for 200 pixels.
    axis.setOrientation (Axis::verticalLabelsRight);
    axis.setSize (40, 200);
    std::list<Axis::Tick> labels;
    for (int i = 0; i <= 10; ++i)
        labels.push_back ({ juce::String (-i * 6), 1.0f - static_cast<float> (i) / 10.0f });
    axis.setTickLabels (labels);
    EXPECT_EQ (axis.getTickMode(), Axis::labelledTicks);
    expectTicks (axis.getTicks(), { { "0", 1.0f }, { "-12", 0.8f }, { "-24", 0.6f }, { "-36", 0.4f }, { "-48", 0.2f }, { "-60", 0.0f } });
}

TEST (Axis, GeometryOfEachOrientation)
{
    Axis axis;
    axis.setSize (60, 200); // margin 17, tick length 6, label gap 2, label height 12
    struct Case
    {
        int orientation;
        float pixelAt0, pixelAt1;
        juce::Line<float> tickAtHalf;
        juce::Rectangle<float> labelBoxAtHalf; // for a label 20 wide
        juce::Point<int> caption;
    };
    const Case cases[] {
        { 0, 183.0f, 17.0f, { 60.0f, 100.0f, 54.0f, 100.0f }, { 32.0f, 94.0f, 20.0f, 12.0f }, { -100, 12 } },
        { 1, 17.0f, 43.0f, { 30.0f, 194.0f, 30.0f, 200.0f }, { 20.0f, 182.0f, 20.0f, 12.0f }, { 30, 19 } },
        { 2, 183.0f, 17.0f, { 0.0f, 100.0f, 6.0f, 100.0f }, { 8.0f, 94.0f, 20.0f, 12.0f }, { -100, 48 } },
        { 3, 17.0f, 43.0f, { 30.0f, 0.0f, 30.0f, 6.0f }, { 20.0f, 6.0f, 20.0f, 12.0f }, { 30, 188 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "orientation " << c.orientation);
        axis.setOrientation (c.orientation);
        EXPECT_FLOAT_EQ (axis.getPixelPosition (0.0f), c.pixelAt0);
        EXPECT_FLOAT_EQ (axis.getPixelPosition (1.0f), c.pixelAt1);
        EXPECT_EQ (axis.getTickLine (0.5f).getStart(), c.tickAtHalf.getStart());
        EXPECT_EQ (axis.getTickLine (0.5f).getEnd(), c.tickAtHalf.getEnd());
        EXPECT_EQ (axis.getLabelBox (0.5f, 20.0f), c.labelBoxAtHalf);
        EXPECT_EQ (axis.getCaptionAnchor(), c.caption);
    }
}

TEST (Axis, PaintsTicksWhereTheGeometrySaysAndNothingForAFallingRange)
{
    Axis axis;
    axis.setColour (Axis::tickColourId, juce::Colours::red);
    axis.setColour (Axis::labelColourId, juce::Colours::lime);
    axis.setSize (40, 200);
    axis.setRange (-30.0, 0.0);

    // The "0" tick at y = 17 (the margin), from x = 34 to 40: a hairline over rows 16 and 17.
    const auto image = test::snapshot (axis);
    const auto redAt = [&image] (int x, int y) { return image.getPixelAt (x, y).getRed() > 0 && image.getPixelAt (x, y).getGreen() == 0; };
    EXPECT_TRUE (redAt (37, 16) || redAt (37, 17));
    EXPECT_FALSE (redAt (37, 40)) << "no tick between -5 and 0";
    EXPECT_FALSE (redAt (30, 17)) << "the tick is 6 pixels long";

    // A falling range draws nothing, also with labelled ticks at hand.
    axis.setTickLabels ({ { "a", 0.0f }, { "b", 1.0f } });
    axis.setRange (1.0, 0.0);
    ASSERT_EQ (axis.getTicks().size(), 2u);
    const auto blank = test::snapshot (axis);
    for (int y = 0; y < blank.getHeight(); ++y)
        for (int x = 0; x < blank.getWidth(); ++x)
            ASSERT_EQ (blank.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (Axis, FontFollowsTheThemesScale)
{
    DarkTheme japanese (localization::Japanese), english (localization::English);
    {
        const test::ScopedDefaultLookAndFeel scope (japanese);
        Axis axis;
        EXPECT_FLOAT_EQ (axis.getFont().getHeight(), 12.0f * 1.2f);
        EXPECT_EQ (axis.getFontHeight(), 12.0f) << "spacing and label boxes keep the plain height";
        axis.setLookAndFeel (&english);
        EXPECT_FLOAT_EQ (axis.getFont().getHeight(), 12.0f);
        axis.setLookAndFeel (nullptr);
    }
    EXPECT_FLOAT_EQ (Axis().getFont().getHeight(), 12.0f) << "no theme";
}

TEST (Axis, ClicksPassThroughUnlessInteractive)
{
    juce::Component parent;
    parent.setSize (100, 100);
    parent.setVisible (true);
    Axis axis;
    parent.addAndMakeVisible (axis);
    axis.setBounds (0, 0, 100, 100);
    EXPECT_EQ (parent.getComponentAt (50, 50), &parent);
    axis.setInteractive (true, 0.0, 100.0);
    EXPECT_EQ (parent.getComponentAt (50, 50), &axis);
}

TEST (Axis, InteractiveDragsPanAndMoveTheEndsWithinTheBounds)
{
    struct Recorder : Axis::Listener
    {
        void axisRangeChanged (const double* newRange) override { ranges.emplace_back (newRange[0], newRange[1]); }
        void axisDoubleClicked() override { ++doubleClicks; }
        std::vector<std::pair<double, double>> ranges;
        int doubleClicks = 0;
    };

    Axis axis;
    axis.setOrientation (Axis::horizontalLabelsAbove);
    axis.setSize (134, 30); // 100 pixels between the margins: one pixel is one unit
    axis.setInteractive (true, 0.0, 200.0, 10.0);
    Recorder recorder;
    axis.addListener (&recorder);

    // Zones along x: the tick area (17 … 117) is the middle, the 8 pixels beyond each of its ends move that end.
    const std::pair<int, int> zones[] { { 0, 0 }, { 8, 0 }, { 9, 1 }, { 16, 1 }, { 17, 3 }, { 117, 3 }, { 118, 2 }, { 124, 2 }, { 125, 0 } };
    for (const auto& [x, zone] : zones)
        EXPECT_EQ (axis.getDragZone ({ x, 15 }), zone) << "x " << x;

    struct Case
    {
        int pressX, dragBy;
        std::pair<double, double> range; // starting from 0 … 100
    };
    const Case cases[] {
        { 67, 10, { 10.0, 110.0 } },   // pan
        { 67, 150, { 100.0, 200.0 } }, // pan held at the upper bound, span kept
        { 67, -30, { 0.0, 100.0 } },   // held at the lower bound
        { 12, 40, { 40.0, 100.0 } },   // start end
        { 12, 95, { 90.0, 100.0 } },   // start end, the minimum span kept
        { 120, -30, { 0.0, 70.0 } },   // far end
        { 120, 500, { 0.0, 200.0 } },  // far end, held at the upper bound
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "press " << c.pressX << ", drag " << c.dragBy);
        axis.setRange (0.0, 100.0);
        recorder.ranges.clear();
        axis.mouseDown (test::mouseEventOn (axis, { c.pressX, 15 }));
        axis.mouseDrag (test::mouseEventOn (axis, { c.pressX + c.dragBy, 15 }, { c.pressX, 15 }));
        axis.mouseUp (test::mouseEventOn (axis, { c.pressX + c.dragBy, 15 }, { c.pressX, 15 }));
        EXPECT_EQ (axis.getRange(), c.range);
        ASSERT_EQ (recorder.ranges.size(), 1u);
        EXPECT_EQ (recorder.ranges.front(), c.range);
        EXPECT_FALSE (axis.getTicks().empty()) << "ticks follow the new range";
    }

    axis.mouseDoubleClick (test::mouseEventOn (axis, { 50, 15 }, {}, 2));
    EXPECT_EQ (recorder.doubleClicks, 1);

    axis.removeListener (&recorder);
    axis.setInteractive (false, 0.0, 200.0);
    axis.mouseDown (test::mouseEventOn (axis, { 67, 15 }));
    axis.mouseDrag (test::mouseEventOn (axis, { 90, 15 }, { 67, 15 }));
    EXPECT_EQ (axis.getRange(), (std::pair<double, double> (0.0, 200.0))) << "a plain axis ignores the mouse";
}
} // namespace vexo

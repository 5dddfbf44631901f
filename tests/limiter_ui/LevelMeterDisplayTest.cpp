/*
 * Pins down how a level meter presents what it measures: where an amplitude lands on the scale,
 * which marks and texts go with it, how the component is laid out, which settings it offers and
 * which pixels it paints. Tables of cases drive the scale, layout and text checks, while the paint
 * checks feed levels, take a snapshot image and probe single pixels. Measured levels go in as
 * linear amplitudes, so dBFS converts the tables' decibel figures first. The last check runs
 * writing, preparing and painting at the same time, and there a new layout arrives through the
 * message loop.
 */
#include "engine/core/MultipleChoiceRepresentation.h"
#include "engine/core/TextEditorRepresentation.h"
#include "engine/core/TranslateHook.h"
#include "tests/support/DisplayTestSupport.h"
#include "tests/limiter_ui/MeterTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <mutex>
#include <thread>
#include <limits>
#include <tuple>

namespace vexo
{
namespace
{
using test::FedMeter;
using Rect = juce::Rectangle<int>;

// Inverse of 20 * log10 (gain), so -20 gives 0.1 and 0 gives 1. Even -300 gives about 1e-15, which
// a float still holds above zero, so that case tests a tiny level and not the zero amplitude.
float dBFS (float decibels)
{
    return std::pow (10.0f, decibels / 20.0f);
}

// Keeps the order of the list, so comparing the result with a table also checks that the marks run
// from the lowest to the highest.
std::vector<std::string> labelsOf (const std::list<Axis::Tick>& ticks)
{
    std::vector<std::string> labels;
    for (const auto& tick : ticks)
        labels.push_back (tick.label.toStdString());
    return labels;
}
} // namespace

// Levels above the threshold count in full and those below it count a quarter, and the sum is
// divided by the span. With threshold -20 and bottom -100 the span is 20 + 80 / 4 = 40, so -90
// dBFS lies 10 / 4 = 2.5 above the bottom and lands at 2.5 / 40 = 0.0625.
TEST (LevelMeterScale, LevelsLandWhereTheScalePutsThem)
{
    const struct
    {
        LevelMeter::LevelMeterMode mode;
        // The threshold and bottom are in the units of the scale, but levelDb is in dBFS. On K-20
        // the two differ by 20: a threshold of -20 is met at -40 dBFS.
        float threshold, bottom, levelDb, expected;
    } cases[] = {
        // Digital full scale, 20 dB below -20 squeezed to a quarter: span 40 "scale dB".
        { LevelMeter::DigitalFullScale, -20.0f, -100.0f, -20.0f, 0.5f },
        { LevelMeter::DigitalFullScale, -20.0f, -100.0f, -90.0f, 0.0625f },
        { LevelMeter::DigitalFullScale, -20.0f, -100.0f, 0.0f, 1.0f },
        { LevelMeter::DigitalFullScale, -20.0f, -100.0f, -10.0f, 0.75f },
        { LevelMeter::DigitalFullScale, -20.0f, -100.0f, -100.0f, 0.0f },
        { LevelMeter::DigitalFullScale, -20.0f, -100.0f, -300.0f, 0.0f },
        // K-20: 0 dBFS is the top, -120 dBFS the bottom, the threshold at -40 dBFS; span 60.
        { LevelMeter::K20, -20.0f, -100.0f, 0.0f, 1.0f },
        { LevelMeter::K20, -20.0f, -100.0f, -40.0f, 20.0f / 60.0f },
        { LevelMeter::K20, -20.0f, -100.0f, -20.0f, 40.0f / 60.0f },
        { LevelMeter::K20, -20.0f, -100.0f, -120.0f, 0.0f },
        // Threshold at the bottom: linear in dB, nothing below the bottom.
        { LevelMeter::DigitalFullScale, -60.0f, -60.0f, -30.0f, 0.5f },
        { LevelMeter::DigitalFullScale, -60.0f, -60.0f, -90.0f, 0.0f },
        // Values below the bottom are no marks: they would all sit at 0, the lowest label on the bottom tick.
        { LevelMeter::GainChange, -24.0f, -24.0f, -6.0f, 0.75f },
        // A threshold below the bottom becomes the bottom; one above the top becomes the top (no squeeze
        // above it is possible, so the scale is squeezed throughout).
        { LevelMeter::DigitalFullScale, -80.0f, -60.0f, -30.0f, 0.5f },
        { LevelMeter::DigitalFullScale, 6.0f, -100.0f, -50.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " threshold " << c.threshold << " bottom " << c.bottom
                                         << " level " << c.levelDb);
        // A fresh meter for each row, so a scale set by one case cannot hide a value that the next
        // case fails to set.
        FedMeter meter;
        meter.setMeterScale (c.mode, c.threshold, c.bottom);
        // The level goes through a power here and comes back to decibels in the meter, so the
        // result is compared with a tolerance.
        EXPECT_NEAR (meter.levelToProportion (dBFS (c.levelDb)), c.expected, 1e-5f);
    }

    // These amplitudes have no finite logarithm. The comparison with 0 is exact and also rules out
    // a NaN result, since NaN compares unequal to everything, itself included.
    FedMeter meter;
    EXPECT_EQ (meter.levelToProportion (0.0f), 0.0f);
    EXPECT_EQ (meter.levelToProportion (-1.0f), 0.0f) << "negative amplitudes are no level";
    EXPECT_EQ (meter.levelToProportion (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (LevelMeterScale, MarksPerScaleReachTheAxis)
{
    const struct
    {
        LevelMeter::LevelMeterMode mode;
        float threshold, bottom;
        // Marks stand ten apart up to -20 and two apart from there to the top. The gain-change row
        // has its bottom at -24, so -30 and lower drop out and its first mark is -20.
        std::vector<std::string> labels;
        // Worked out like the level positions, with the label read in scale units. On K-12 there
        // are 32 dB from the threshold to the top and 80 / 4 = 20 below it, which puts -20 at 20 /
        // 52. On the gain-change row nothing is squeezed: -20 is 4 above the bottom of -24, out of
        // 24.
        float positionOfMinus20;
    } cases[] = {
        { LevelMeter::DigitalFullScale, -20.0f, -100.0f,
          { "-100", "-90", "-80", "-70", "-60", "-50", "-40", "-30", "-20", "-18", "-16", "-14", "-12", "-10", "-8",
            "-6", "-4", "-2", "0" },
          0.5f },
        { LevelMeter::K20, -20.0f, -100.0f,
          { "-100", "-90", "-80", "-70", "-60", "-50", "-40", "-30", "-20", "-18", "-16", "-14", "-12", "-10", "-8",
            "-6", "-4", "-2", "0", "2", "4", "6", "8", "10", "12", "14", "16", "18", "20" },
          20.0f / 60.0f },
        { LevelMeter::K12, -20.0f, -100.0f,
          { "-100", "-90", "-80", "-70", "-60", "-50", "-40", "-30", "-20", "-18", "-16", "-14", "-12", "-10", "-8",
            "-6", "-4", "-2", "0", "2", "4", "6", "8", "10", "12" },
          20.0f / 52.0f },
        // Values below the bottom are no marks: they would all sit at 0, the lowest label on the bottom tick.
        { LevelMeter::GainChange, -24.0f, -24.0f,
          { "-20", "-18", "-16", "-14", "-12", "-10", "-8", "-6", "-4", "-2", "0" }, 4.0f / 24.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode);
        FedMeter meter;
        meter.setMeterScale (c.mode, c.threshold, c.bottom);
        const auto marks = meter.getScale().createMarks();
        EXPECT_EQ (labelsOf (marks), c.labels);
        for (const auto& mark : marks)
        {
            // Labels are in scale units while levelToProportion takes an amplitude relative to
            // full scale, so the reference is subtracted first. The K-20 label "0" becomes -20
            // dBFS, an amplitude of 0.1, at 40 / 60 of the scale. This ties the marks to the same
            // mapping as the levels, so the two cannot drift apart unnoticed.
            const auto value = mark.label.getFloatValue();
            EXPECT_FLOAT_EQ (mark.position, meter.levelToProportion (dBFS (value - meter.getReference()))) << mark.label;
            if (mark.label == "-20")
            {
                EXPECT_NEAR (mark.position, c.positionOfMinus20, 1e-5f);
            }
        }
        // The gain-change row is left out because its lowest mark, -20, sits at 4 / 24 and not at
        // the bottom.
        if (c.mode != LevelMeter::GainChange)
        {
            EXPECT_EQ (marks.front().position, 0.0f);
            EXPECT_NEAR (marks.back().position, 1.0f, 1e-6f);
        }

        // The meter's axis shows the scale's range as labelled ticks.
        const auto& axis = meter.getScaleAxis();
        EXPECT_EQ (axis.getTickMode(), Axis::labelledTicks);
        // The top of the axis is the reference: 0 on the full-scale row, 20 on K-20 and 12 on
        // K-12. The range has to follow setMeterScale alone, as this test neither sizes nor
        // prepares the meter.
        EXPECT_EQ (axis.getRange(), std::make_pair (static_cast<double> (c.bottom), static_cast<double> (meter.getReference())));
    }
}

// The layout comes from a static function of the size, channel count, orientation and button
// state, so the exact pixels can be checked without building a meter.
TEST (LevelMeterLayout, RectanglesForEachOrientationAndButtonState)
{
    const struct
    {
        const char* name;
        int width, height, channels, orientation;
        bool buttonShown, vertical;
        // One rectangle per channel in each list. Without the button, the clip boxes and texts
        // come out with a zero or negative width or height, which JUCE treats as empty. The
        // comparison still covers their exact coordinates, so a change in the arithmetic shows up
        // even where nothing would be drawn.
        std::vector<Rect> bars, clipBoxes, texts;
        // The axis reaches past the bars at both ends, leaving room for the outermost labels. In
        // the 100 x 300 row with a button it runs from 8 to 274 and the bars from 20 to 262, 12
        // pixels at each end. Without the button the overhang is 1 pixel.
        Rect axis, caption;
    } cases[] = {
        { "narrow vertical, no button", 16, 300, 2, LevelMeter::automatic, false, true,
          { { 1, 1, 6, 298 }, { 8, 1, 6, 298 } }, { { 1, 1, 6, 0 }, { 8, 1, 6, 0 } },
          { { -2, 299, 12, 0 }, { 5, 299, 12, 0 } }, { 1, 0, 0, 300 }, {} },
        { "vertical with button", 100, 300, 2, LevelMeter::automatic, true, true,
          { { 42, 20, 17, 242 }, { 71, 20, 17, 242 } }, { { 42, 12, 17, 4 }, { 71, 12, 17, 4 } },
          { { 39, 262, 23, 18 }, { 68, 262, 23, 18 } }, { 12, 8, 30, 266 }, { 30, 282, 70, 18 } },
        { "wide, one channel, with button", 200, 100, 1, LevelMeter::automatic, true, false,
          { { 48, 12, 132, 50 } }, { { 184, 12, 4, 50 } }, { { 12, 12, 32, 50 } }, { 36, 62, 156, 18 }, { 18, 82, 182, 18 } },
        { "wide, two channels, no button", 300, 40, 2, LevelMeter::automatic, false, false,
          { { 1, 1, 298, 18 }, { 1, 20, 298, 18 } }, { { 303, 1, 0, 18 }, { 303, 20, 0, 18 } },
          { { 1, 1, -4, 18 }, { 1, 20, -4, 18 } }, { 0, 39, 300, 0 }, {} },
        { "tall but set horizontal", 100, 300, 1, LevelMeter::horizontal, false, false,
          { { 1, 1, 98, 298 } }, { { 103, 1, 0, 298 } }, { { 1, 1, -4, 298 } }, { 0, 299, 100, 0 }, {} },
        { "wide but set vertical", 200, 100, 1, LevelMeter::vertical, false, true,
          { { 1, 1, 198, 98 } }, { { 1, 1, 198, 0 } }, { { -2, 99, 204, 0 } }, { 1, 0, 0, 100 }, {} },
        { "unknown orientation lays out horizontally", 100, 300, 1, 7, false, false,
          { { 1, 1, 98, 298 } }, { { 103, 1, 0, 298 } }, { { 1, 1, -4, 298 } }, { 0, 299, 100, 0 }, {} },
        { "no channels", 100, 300, 0, LevelMeter::automatic, true, true, {}, {}, {}, { 12, 8, 30, 266 }, { 30, 282, 70, 18 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = LevelMeter::computeLayout (c.width, c.height, c.channels, c.orientation, c.buttonShown);
        EXPECT_EQ (layout.isVertical, c.vertical);
        EXPECT_EQ (layout.bars, c.bars);
        EXPECT_EQ (layout.clipBoxes, c.clipBoxes);
        EXPECT_EQ (layout.texts, c.texts);
        EXPECT_EQ (layout.axisBounds, c.axis);
        EXPECT_EQ (layout.caption, c.caption);
        EXPECT_EQ (layout.axisOrientation, c.vertical ? Axis::verticalLabelsLeft : Axis::horizontalLabelsBelow);
    }
}

// Follows one meter through several changes, so the order of the steps matters: each expectation
// builds on the size, button state and channel count left by the step before.
TEST (LevelMeterLayout, MeterLaysItselfOutAndKeepsItsLayoutWhenShrunkToNothing)
{
    FedMeter meter;
    test::setUpMeter (meter, LevelMeter::DigitalFullScale, 1, 200, 100, true);
    auto expected = LevelMeter::computeLayout (200, 100, 1, LevelMeter::automatic, true);
    EXPECT_EQ (meter.getLayout().bars, expected.bars);
    EXPECT_EQ (meter.getScaleAxis().getBounds(), expected.axisBounds);
    // One more than the 12 pixels by which the axis overhangs the bar in this layout (36 against
    // 48 on the left). Without the button the overhang is 1 and the margin 2.
    EXPECT_EQ (meter.getScaleAxis().getMargin(), 13);
    EXPECT_EQ (meter.getScaleAxis().getOrientation(), Axis::horizontalLabelsBelow);
    EXPECT_TRUE (meter.getScaleAxis().isVisible());
    EXPECT_TRUE (meter.getSettingsButton().isVisible());

    meter.setSize (0, 100);
    EXPECT_EQ (meter.getLayout().bars, expected.bars) << "a meter without width keeps its last layout";

    meter.setSize (16, 300);
    // The size was changed first, with the button still shown, so the layout has to be computed
    // again here for the bars to match a button-less 16 x 300 meter.
    meter.setSettingsButtonHidden (1);
    expected = LevelMeter::computeLayout (16, 300, 1, LevelMeter::automatic, false);
    EXPECT_EQ (meter.getLayout().bars, expected.bars);
    EXPECT_FALSE (meter.getScaleAxis().isVisible());
    EXPECT_FALSE (meter.getSettingsButton().isVisible());
    EXPECT_EQ (meter.getScaleAxis().getMargin(), 2);

    // A new channel count reaches the layout through prepare.
    meter.prepare (test::makeLayout (2, 48000.0));
    // The new count is expected straight away, with no message loop run in between, unlike when
    // prepare is called on another thread.
    EXPECT_EQ (meter.getLayout().bars.size(), 2u);
}

// The scale's marks sit beside the bar's levels, upright and lying (within the pixel the axis's own margin adds).
TEST (LevelMeterLayout, ScaleMarksLineUpWithTheBars)
{
    for (const auto& [width, height] : { std::pair { 100, 300 }, std::pair { 300, 100 } })
    {
        SCOPED_TRACE (testing::Message() << width << " x " << height);
        FedMeter meter;
        test::setUpMeter (meter, LevelMeter::DigitalFullScale, 1, width, height, true);
        const auto& axis = meter.getScaleAxis();
        const auto bar = meter.getLayout().bars[0];
        const bool vertical = meter.getLayout().isVertical;
        // Stops the test if there are too few ticks; with an empty list the loop below would pass
        // without checking anything.
        ASSERT_GE (axis.getTicks().size(), 4u);
        for (const auto& tick : axis.getTicks())
        {
            // Tick pixels are relative to the axis component, so its own origin is added to get
            // the meter coordinates that the bar rectangle uses.
            const float onAxis = static_cast<float> (vertical ? axis.getY() : axis.getX()) + axis.getPixelPosition (tick.position);
            // Pixel rows count downwards while levels rise, so the upright case flips the
            // position. On a bar at y 20 that is 242 high, position 0.75 lies at 20 + 0.25 * 242 =
            // 80.5.
            const float onBar = vertical ? static_cast<float> (bar.getY()) + (1.0f - tick.position) * static_cast<float> (bar.getHeight())
                                         : static_cast<float> (bar.getX()) + tick.position * static_cast<float> (bar.getWidth());
            EXPECT_NEAR (onAxis, onBar, 1.5f) << tick.label;
        }
    }
}

TEST (LevelMeterText, NumbersAndCaption)
{
    // The cut-off lies just below -192: that value still prints as a number, while -192.01, minus
    // infinity and NaN all give the infinity text. Values are rounded to two decimals, so 3.456
    // reads 3.46.
    const struct
    {
        float decibels;
        const char* text;
    } levels[] = { { 0.0f, "0.00" }, { -6.0206f, "-6.02" }, { 3.456f, "3.46" }, { -192.0f, "-192.00" },
                   { -192.01f, "-\xe2\x88\x9e" }, { -std::numeric_limits<float>::infinity(), "-\xe2\x88\x9e" },
                   { std::numeric_limits<float>::quiet_NaN(), "-\xe2\x88\x9e" } };
    // The expected text is wrapped as UTF-8 because the infinity sign is not ASCII, and a plain
    // char pointer is not a valid source for such a juce::String.
    for (const auto& level : levels)
        EXPECT_EQ (LevelMeter::formatLevel (level.decibels), juce::String (juce::CharPointer_UTF8 (level.text))) << level.decibels;

    const auto infinity = juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e"));
    FedMeter meter;
    meter.setMeterScale (LevelMeter::DigitalFullScale, -20.0f, -100.0f);
    EXPECT_EQ (meter.getNumberText (0.0f), infinity);
    EXPECT_EQ (meter.getNumberText (1.0f), "0.00");
    EXPECT_TRUE (meter.isNumberHighlighted (1.0f));
    EXPECT_FALSE (meter.isNumberHighlighted (0.99f));
    // Clipping is a static test on the amplitude alone, so unlike the number's highlight it cannot
    // depend on the scale in use.
    EXPECT_TRUE (LevelMeter::isClipped (1.0f));
    EXPECT_FALSE (LevelMeter::isClipped (0.999f));

    // On K-20 the numbers read in K units and light at the scale's 0 (-20 dBFS); the clip box still at full scale.
    meter.setMeterScale (LevelMeter::K20, -20.0f, -100.0f);
    // The number is the dBFS value plus the reference: 0 + 20 = 20 for full scale and -20 + 20 = 0
    // for an amplitude of 0.1. An amplitude of 0.09 is about -20.9 dBFS, just under the scale's 0,
    // so it is not highlighted.
    EXPECT_EQ (meter.getNumberText (1.0f), "20.00");
    EXPECT_EQ (meter.getNumberText (0.1f), "0.00");
    EXPECT_TRUE (meter.isNumberHighlighted (0.1f));
    EXPECT_FALSE (meter.isNumberHighlighted (0.09f));

    // The caption's prefix needs more than 96 pixels and names the measurement.
    meter.setOversamplingFactor (1);
    // The meter is still on K-20 here, yet 0.5 reads -6.02 and not 13.98: the caption stays in
    // dBFS and does not add the reference as the channel numbers do.
    EXPECT_EQ (meter.getCaptionText (97, 0.5f), "Peak: -6.02");
    EXPECT_EQ (meter.getCaptionText (96, 0.5f), "-6.02");
    EXPECT_EQ (meter.getCaptionText (96, 0.0f), infinity);
    meter.setOversamplingFactor (LevelMeter::truePeakFactor);
    EXPECT_EQ (meter.getCaptionText (182, 1.0f), "True peak: 0.00");
}

TEST (LevelMeterSettings, PageHasSixRowsInOrder)
{
    localization::setTranslateFunction ([] (const std::string& text) { return "<" + text + ">"; });
    FedMeter meter;
    const auto properties = meter.createSettingsProperties();
    // The hook is shared by the whole program, so it is replaced with an empty function before the
    // first assertion. A failing ASSERT returns from the test at once and would otherwise leave
    // the brackets in place for later tests.
    localization::setTranslateFunction ({});

    const struct
    {
        int id;
        const char* caption;
        std::vector<std::string> options; ///< choice texts or suggestions
    } rows[] = {
        { LevelMeter::meterScaleId, "<Meter scales>",
          { "Digital full-scale", "K-20 (K-System large theater)", "K-14 (K-System home theater)", "K-12 (K-System broadcast)" } },
        { LevelMeter::measurementModeId, "<Measurement mode>", { "Sample peak", "True peak" } },
        { LevelMeter::peakHoldTimeId, "<Peak hold time (s)>", { "3", "5", "10", "30", "60" } },
        { LevelMeter::dropRateId, "<Level drop rate (dB/s)>", { "24", "48", "72", "96" } },
        { LevelMeter::midLevelId, "<Level Scale Threshold (dB)>", { "-16", "-20", "-24", "-28", "-32", "-36", "-40", "-48" } },
        { LevelMeter::lowLevelScaleId, "<Downscaling factor for low levels>", { "1", "2", "4", "6", "8" } },
    };
    // Has to stop the test on a mismatch, because the loop steps an iterator through the
    // properties once per row and would run past the end of a shorter list.
    ASSERT_EQ (properties.size(), std::size (rows));
    auto property = properties.begin();
    for (const auto& row : rows)
    {
        const auto& representation = **property++;
        SCOPED_TRACE (row.caption);
        EXPECT_EQ (representation.propertyId, row.id);
        EXPECT_EQ (representation.caption, row.caption);
        std::vector<std::string> options;
        // Choices and free text fields keep their options in different members, so the concrete
        // type decides where to read them. Another type counts as a failure instead of leaving the
        // list empty without a reason.
        if (const auto* choice = dynamic_cast<const MultipleChoiceBase*> (&representation))
            for (const auto& option : choice->choices)
                options.push_back (option.text);
        else if (const auto* text = dynamic_cast<const TextEditorRepresentation*> (&representation))
            options.assign (text->suggestions.begin(), text->suggestions.end());
        else
            ADD_FAILURE() << "unexpected representation";
        EXPECT_EQ (options, row.options);
    }

    // The choices stand for the values the meter reads back; the gain-change scale is not offered.
    const auto* scales = dynamic_cast<const MultipleChoiceRepresentation<LevelMeter::LevelMeterMode>*> (properties.front().get());
    // The cast also checks that the choice is built on the mode's enum type. A null result must
    // end the test here, since the pointer is used below.
    ASSERT_NE (scales, nullptr);
    // Choice indices start at 1 and follow the order of the rows shown, so K-14, the third text,
    // is index 3.
    for (const auto& [index, mode] : std::initializer_list<std::pair<int, LevelMeter::LevelMeterMode>> { { 1, LevelMeter::DigitalFullScale }, { 2, LevelMeter::K20 },
                                       { 3, LevelMeter::K14 }, { 4, LevelMeter::K12 } })
        EXPECT_EQ (scales->getChoiceValue (index).get<LevelMeter::LevelMeterMode>(), mode);
    // Written without notification: the selected index is worked out from the stored settings, so
    // the meter does not have to apply the change first.
    meter.getSettings().setProperty (LevelMeter::meterScaleId, Variant (LevelMeter::K14), false);
    EXPECT_EQ (scales->getSelectedIndex (meter.getSettings()), 3);
    const auto* measurement = dynamic_cast<const MultipleChoiceRepresentation<LevelMeter::MeasurementMode>*> (
        std::next (properties.begin())->get());
    ASSERT_NE (measurement, nullptr);
    EXPECT_EQ (measurement->getSelectedIndex (meter.getSettings()), 2) << "true peak by default";
}

// Pixel probes: zone colours along a bar, the clip box, and no bars while the counts disagree.
TEST (LevelMeterPaint, BarsZonesAndClipBoxes)
{
    FedMeter meter;
    test::setUpMeter (meter, LevelMeter::DigitalFullScale, 2, 100, 300, true);
    // Five distinct colours, so that a probe can tell bare background from an unlit bar, and one
    // zone from another.
    meter.setColour (LevelMeter::backgroundColourId, juce::Colours::black);
    meter.setColour (LevelMeter::barColourId, juce::Colour (0xff202020));
    meter.setColour (LevelMeter::lowZoneColourId, juce::Colours::green);
    meter.setColour (LevelMeter::midZoneColourId, juce::Colours::yellow);
    meter.setColour (LevelMeter::topZoneColourId, juce::Colours::red);
    meter.feedLevels ({ 1.0f, dBFS (-30.0f) });

    const auto image = test::snapshot (meter);
    const auto& layout = meter.getLayout();
    // Turns a proportion of the scale into a pixel on the bar's centre line, counted down from the
    // top. With the bar at y 20 and 242 high, 0.9 gives 20 + 24 = row 44.
    const auto at = [&] (size_t channel, float proportion) {
        const auto bar = layout.bars[channel];
        return image.getPixelAt (bar.getCentreX(), bar.getY() + static_cast<int> ((1.0f - proportion) * bar.getHeight()));
    };
    // Channel 0 is at full scale, so its probes see the three zones. Channel 1, at -30 dBFS, has
    // to end somewhere between its lit probe at 0.2 and its unlit one at 0.6.
    const std::tuple<int, float, juce::Colour> probes[] { { 0, 0.2f, juce::Colours::green }, { 0, 0.7f, juce::Colours::yellow },
                          { 0, 0.9f, juce::Colours::red }, { 1, 0.2f, juce::Colours::green },
                          { 1, 0.6f, juce::Colour (0xff202020) } };
    for (const auto& [channel, proportion, colour] : probes)
        EXPECT_EQ (at (static_cast<size_t> (channel), proportion), colour) << "channel " << channel << " at " << proportion;

    const auto clip = [&] (size_t channel) { return image.getPixelAt (layout.clipBoxes[channel].getCentreX(), layout.clipBoxes[channel].getCentreY()); };
    EXPECT_EQ (clip (0), juce::Colours::red);
    EXPECT_EQ (clip (1), juce::Colour (0xff202020));

    // A window of another channel count leaves levels that do not match the bars: background only.
    meter.feedLevels ({ 1.0f });
    const auto mismatched = test::snapshot (meter);
    // The fed level is full scale, so the centre of this bar would be lit if it were drawn. Black
    // therefore shows that the bar itself was skipped, not just its level.
    EXPECT_EQ (mismatched.getPixelAt (layout.bars[0].getCentreX(), layout.bars[0].getCentreY()), juce::Colours::black);
    EXPECT_EQ (mismatched.getPixelAt (layout.clipBoxes[0].getCentreX(), layout.clipBoxes[0].getCentreY()), juce::Colours::black);
}

// A gain change lights the bar from the top, where there is no change, down to the current gain.
// With -12 dB the probe a quarter of the way down is lit and the one at three quarters is not, the
// reverse of a bar that grows from the bottom.
TEST (LevelMeterPaint, GainChangeHangsFromTheTop)
{
    FedMeter meter;
    test::setUpMeter (meter, LevelMeter::GainChange, 1, 16, 240, false);
    meter.setColour (LevelMeter::barColourId, juce::Colour (0xff202020));
    meter.setColour (LevelMeter::topZoneColourId, juce::Colours::red);
    meter.feedLevels ({ dBFS (-12.0f) }, true);

    const auto image = test::snapshot (meter);
    const auto bar = meter.getLayout().bars[0];
    EXPECT_EQ (image.getPixelAt (bar.getCentreX(), bar.getY() + bar.getHeight() / 4), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (bar.getCentreX(), bar.getY() + bar.getHeight() * 3 / 4), juce::Colour (0xff202020));
}

// The meter drawn and laid out on the message thread while another thread prepares it for one or two channels
// (holding a lock as a processor would) and an audio thread writes: the layout follows through the message
// loop, paint never reads a bar the levels lack, and the ThreadSanitizer build sees no race.
TEST (LevelMeterPaint, PaintsWhilePreparedFromAnotherThread)
{
    FedMeter meter;
    test::setUpMeter (meter, LevelMeter::DigitalFullScale, 2, 100, 300, true);
    // Only the preparing thread takes this lock. It keeps it through the sleep as well, so a
    // foreign mutex is held for nearly the whole run.
    std::mutex processorLock;
    std::atomic<bool> stop { false };
    std::atomic<int> prepares { 0 };
    std::thread audioThread ([&] {
        // The block keeps two channels while the meter switches between one and two, so write also
        // meets a meter prepared for a different count.
        audio::Signal<float> block (2, 480, 0.5f);
        while (! stop)
        {
            meter.write (block);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    std::thread preparingThread ([&] {
        for (int round = 0; ! stop; ++round)
        {
            const std::lock_guard<std::mutex> guard (processorLock);
            meter.prepare (test::makeLayout (1 + round % 2, 48000.0));
            ++prepares;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // Blocks of 480 samples, 10 ms at 48 kHz, arrive roughly every 200 microseconds, far faster
    // than real time, so overflows are to be expected.
    test::CapturedErrorStream overflowReports;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    // Runs for at least 150 rounds and 40 prepares, so that painting really overlaps with layout
    // changes. The deadline bounds the loop on a slow machine, and too few prepares then fail the
    // check after the joins.
    for (int round = 0; (round < 150 || prepares < 40) && std::chrono::steady_clock::now() < deadline; ++round)
    {
        // Levels are drained and painted before the message loop runs, so paint can meet levels of
        // a new channel count while the layout still has the old one.
        meter.timerCallback();
        test::snapshot (meter);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    // Has to come before the joins, since both threads loop until they see it. The joins in turn
    // have to come before the end of the test, because the threads use its local variables by
    // reference.
    stop = true;
    audioThread.join();
    preparingThread.join();
    EXPECT_GE (prepares.load(), 40);

    // No prepare can follow once the threads are joined, but the layout change from the last one
    // may still be queued. The loop runs once more to deliver it before bars and levels are
    // compared.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (meter.getLayout().bars.size(), meter.getLevels().peak.size()) << "the last prepare's layout arrived";
}
} // namespace vexo

/*
 * Checks how a Curve is built from a signal: x runs evenly from 0 to 1, y is the sample unchanged,
 * and the style comes from the constructor arguments. signalOf writes the samples to channel 0
 * alone, and xsOf extracts the x values so that they can be compared as one vector.
 */
#include "limiter_ui/Curve.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexo
{
namespace
{
audio::Signal<float> signalOf (const std::vector<float>& samples, int numChannels = 1)
{
    audio::Signal<float> signal (numChannels, static_cast<int> (samples.size()), -7.0f);
    // An empty list still gives a signal with channels but zero samples, so there is nothing to
    // copy.
    if (! samples.empty())
        std::copy (samples.begin(), samples.end(), signal.getWritePointer (0));
    return signal;
}

std::vector<float> xsOf (const Curve& curve)
{
    std::vector<float> xs;
    for (const auto& point : curve.points)
        xs.push_back (point.x);
    return xs;
}
} // namespace

TEST (Curve, PointsSpreadEvenlyAcrossTheWidthWithSampleValuesUnchanged)
{
    struct Case
    {
        std::vector<float> samples;
        std::vector<float> expectedX;
    };
    // Point i of n belongs at i / (n - 1), so five samples step by 0.25. These fractions are exact
    // in float, which allows the comparison without a tolerance.
    const Case cases[] {
        { {}, {} },
        { { 0.3f }, { 0.0f } }, // a lone sample: x would be 0 / 0
        { { 0.1f, 0.9f }, { 0.0f, 1.0f } },
        { { -3.0f, 0.0f, 0.5f, 1.0f, 1.5f }, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.samples.size() << " samples");
        const Curve curve (signalOf (c.samples), 0, juce::Colours::red, juce::Colours::blue, 2.0f);
        // Comparing whole vectors also checks the number of points.
        EXPECT_EQ (xsOf (curve), c.expectedX);
        for (int i = 0; i < curve.points.size(); ++i)
            EXPECT_EQ (curve.points[i].y, c.samples[static_cast<size_t> (i)]) << "values outside 0 … 1 are kept";
    }
}

TEST (Curve, StyleComesFromTheArgumentsAndCopiesAreIndependent)
{
    const Curve empty;
    // Alpha is the top byte: the default fill is fully transparent, the default line opaque black.
    EXPECT_EQ (empty.fillColour.getARGB(), 0x00000000u);
    EXPECT_EQ (empty.lineColour.getARGB(), 0xff000000u);
    EXPECT_EQ (empty.lineThickness, 1.5f);
    EXPECT_EQ (empty.fillBaseline, 0.0f);

    // Two channels, channel argument 1: the points still come from the first channel (the second holds -7).
    const Curve curve (signalOf ({ 0.25f, 0.75f }, 2), 1, juce::Colour (0x80ff0000), juce::Colour (0x4000ff00), 3.0f);
    // The line colour is passed before the fill colour; two distinct values reveal a swap.
    EXPECT_EQ (curve.lineColour.getARGB(), 0x80ff0000u);
    EXPECT_EQ (curve.fillColour.getARGB(), 0x4000ff00u);
    EXPECT_EQ (curve.lineThickness, 3.0f);
    EXPECT_EQ (curve.fillBaseline, 0.0f);
    ASSERT_EQ (curve.points.size(), 2);
    EXPECT_EQ (curve.points[1].y, 0.75f);

    // Edits to the copy's points must not reach the original's array.
    auto copy = curve;
    copy.points.set (0, { 0.5f, 0.5f });
    copy.fillBaseline = 1.0f;
    EXPECT_EQ (curve.points[0], juce::Point<float> (0.0f, 0.25f));
    EXPECT_EQ (curve.fillBaseline, 0.0f);
}

TEST (Curve, ASignalWithoutChannelsGivesAnEmptyCurve)
{
    audio::Signal<float> noChannels;
    noChannels.numSamples = 4; // a shape without storage
    // The sample count of 4 must not lead the constructor to read channel 0, which does not exist
    // here.
    EXPECT_TRUE (Curve (noChannels, 0, juce::Colours::red, juce::Colours::blue, 1.0f).points.isEmpty());
}
} // namespace vexo

#include "engine/dsp/Limiter.h"
#include "limiter_ui/LevelMeter.h"
#include "tests/limiter_ui/AnalyzerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace vexo
{
namespace
{
using test::makeLayout;

/** A meter whose windows the test hands over one by one, as the analyser's timer would. */
class TestMeter : public LevelMeter
{
public:
    bool analyseWindow (const audio::Signal<float>& window)
    {
        const std::lock_guard<std::recursive_mutex> guard (getLock());
        return analyse (window, 0);
    }

    /** One 20 ms window at 48 kHz of a constant per channel. */
    bool analyseConstant (std::vector<float> channelValues, int numSamples = 960)
    {
        audio::Signal<float> window (static_cast<int> (channelValues.size()), numSamples);
        for (size_t c = 0; c < channelValues.size(); ++c)
            std::fill_n (window.getWritePointer (static_cast<int> (c)), numSamples, channelValues[c]);
        return analyseWindow (window);
    }

    void setSetting (int id, const Variant& value) { getSettings().setProperty (id, value, false); }
};

std::unique_ptr<TestMeter> preparedMeter (LevelMeter::MeasurementMode measurement, int numChannels = 2,
                                          double sampleRate = 48000.0)
{
    auto meter = std::make_unique<TestMeter>();
    meter->setOversamplingFactor (measurement == LevelMeter::TruePeak ? LevelMeter::truePeakFactor : 1);
    meter->prepare (makeLayout (numChannels, sampleRate));
    return meter;
}

float decibelsAsGain (float decibels)
{
    return std::pow (10.0f, decibels / 20.0f);
}
} // namespace

TEST (LevelMeter, ConstantReadsItsRmsAndPeakPerChannel)
{
    auto meter = preparedMeter (LevelMeter::SamplePeak);
    EXPECT_TRUE (meter->analyseConstant ({ 0.5f, -0.25f }));

    const auto levels = meter->getLevels();
    ASSERT_EQ (levels.rms.size(), 2u);
    EXPECT_NEAR (levels.rms[0], 0.7071f, 1e-4f);
    EXPECT_FLOAT_EQ (levels.peak[0], 0.5f);
    EXPECT_NEAR (levels.rms[1], 0.3536f, 1e-4f);
    EXPECT_FLOAT_EQ (levels.peak[1], 0.25f);
    EXPECT_FLOAT_EQ (levels.heldPeak[0], 0.5f);
    EXPECT_FLOAT_EQ (levels.overallMaximum, 0.5f);
}

// A quarter-rate sine sampled 45 degrees off its crests: every sample is 0.707, the wave reaches 1.
TEST (LevelMeter, TruePeakFindsTheCrestBetweenSamples)
{
    const struct
    {
        LevelMeter::MeasurementMode measurement;
        float expectedPeak, tolerance;
    } cases[] = { { LevelMeter::SamplePeak, 0.7071f, 1e-4f }, { LevelMeter::TruePeak, 1.0f, 0.01f } };

    for (const auto& c : cases)
    {
        auto meter = preparedMeter (c.measurement, 1);
        meter->setSetting (LevelMeter::measurementModeId, c.measurement);
        meter->setSetting (LevelMeter::dropRateId, 2000.0f); // the display settles on the current window at once
        meter->applySettings();

        audio::Signal<float> window (1, 960);
        for (int i = 0; i < 960; ++i)
            window.getWritePointer (0)[i] = std::sin (juce::MathConstants<float>::halfPi * static_cast<float> (i)
                                                      + juce::MathConstants<float>::pi / 4.0f);
        for (int round = 0; round < 10; ++round)
            meter->analyseWindow (window);

        const auto levels = meter->getLevels();
        EXPECT_NEAR (levels.peak[0], c.expectedPeak, c.tolerance) << c.measurement;
        EXPECT_NEAR (levels.rms[0], 1.0f, 0.01f) << c.measurement << ": a full-scale sine reads 1";
    }
}

TEST (LevelMeter, DisplaysFallAtTheDropRatePerWindowAndPerSecond)
{
    const struct
    {
        LevelMeter::MeasurementMode measurement;
        float dropRate;
    } cases[] = { { LevelMeter::SamplePeak, 48.0f }, { LevelMeter::SamplePeak, 12.0f }, { LevelMeter::TruePeak, 48.0f } };

    for (const auto& c : cases)
    {
        auto meter = preparedMeter (c.measurement, 1);
        meter->setSetting (LevelMeter::dropRateId, c.dropRate);
        meter->setSetting (LevelMeter::measurementModeId, c.measurement);
        meter->applySettings();

        // A full-scale 1 kHz sine with a sample on each crest: peak 1 in both modes.
        audio::Signal<float> loud (1, 960);
        for (int i = 0; i < 960; ++i)
            loud.getWritePointer (0)[i] = std::sin (juce::MathConstants<float>::twoPi * static_cast<float> (i) / 48.0f);
        for (int window = 0; window < 4; ++window)
            meter->analyseWindow (loud);
        const float peakBefore = meter->getLevels().peak[0];
        EXPECT_NEAR (peakBefore, 1.0f, 0.01f);

        // One silent window: down by dropRate × 20 ms.
        meter->analyseConstant ({ 0.0f });
        const float afterOneWindow = meter->getLevels().peak[0];
        if (c.measurement == LevelMeter::SamplePeak)
        {
            EXPECT_NEAR (afterOneWindow, decibelsAsGain (-c.dropRate * 0.02f) * peakBefore, 1e-5f) << c.dropRate;
        }

        // A second of silence in all: down by dropRate.
        for (int window = 1; window < 50; ++window)
            meter->analyseConstant ({ 0.0f });
        const float decibelsFallen = 20.0f * std::log10 (meter->getLevels().peak[0] / afterOneWindow);
        EXPECT_NEAR (decibelsFallen, -c.dropRate * 49.0f / 50.0f, 0.05f) << c.measurement << " " << c.dropRate;
    }
}

TEST (LevelMeter, GainChangeModeFollowsTheDeepestGain)
{
    auto meter = preparedMeter (LevelMeter::SamplePeak);
    meter->setMeterScale (LevelMeter::GainChange, -20.0f, -20.0f);
    auto levels = meter->getLevels();
    EXPECT_EQ (levels.peak, (std::vector<float> { 1.0f, 1.0f })) << "rest is no change";
    EXPECT_EQ (levels.heldPeak, (std::vector<float> { 1.0f, 1.0f }));

    EXPECT_TRUE (meter->analyseConstant ({ 0.5f, 0.8f }));
    levels = meter->getLevels();
    EXPECT_FLOAT_EQ (levels.peak[0], 0.5f) << "a deeper reduction shows at once";
    EXPECT_FLOAT_EQ (levels.peak[1], 0.8f);
    // The sine factor of the audio meter has no place here: a constant gain of 0.5 is -6 dB, not -3 dB.
    EXPECT_NEAR (levels.rms[0], 0.5f, 1e-5f);
    EXPECT_NEAR (levels.rms[1], 0.8f, 1e-5f);

    EXPECT_TRUE (meter->analyseConstant ({ 1.0f, 1.0f }));
    levels = meter->getLevels();
    const float fall = decibelsAsGain (-48.0f * 0.02f);
    EXPECT_NEAR (levels.peak[0], 1.0f * (1.0f - fall) + 0.5f * fall, 1e-5f) << "moves back at the fall rate";
    EXPECT_FLOAT_EQ (levels.heldPeak[0], 0.5f) << "the smallest gain is held";
    EXPECT_FLOAT_EQ (levels.overallMaximum, 1.0f) << "the overall figure stays a maximum";

    // Silence means full reduction here, and a gain-change meter never runs out of things to show.
    EXPECT_TRUE (meter->analyseConstant ({ 0.0f, 0.0f }));
    EXPECT_FLOAT_EQ (meter->getLevels().peak[0], 0.0f);
}

TEST (LevelMeter, HistoryHoldsThePeakHoldTimeAndLetsOldPeaksGo)
{
    auto meter = preparedMeter (LevelMeter::SamplePeak, 1);
    meter->analyseConstant ({ 0.9f });
    for (int window = 1; window < 150; ++window)
        meter->analyseConstant ({ 0.1f });
    EXPECT_EQ (meter->getLevels().historyLength, 150u) << "150 × 20 ms is not above 3 s";
    EXPECT_FLOAT_EQ (meter->getLevels().heldPeak[0], 0.9f);

    // The 151st window pushes the loud one out; a window that shows nothing then makes the meter idle.
    meter->analyseConstant ({ 0.1f });
    EXPECT_EQ (meter->getLevels().historyLength, 150u);
    EXPECT_FLOAT_EQ (meter->getLevels().heldPeak[0], 0.1f);
    for (int window = 0; window < 149; ++window)
        EXPECT_TRUE (meter->analyseConstant ({ 0.0f }));
    EXPECT_FALSE (meter->analyseConstant ({ 0.0f })) << "nothing above silence held any more";
}

TEST (LevelMeter, PeakHistoryIsPaddedToTheHoldTime)
{
    TestMeter unprepared;
    EXPECT_TRUE (unprepared.getPeakHistory().isEmpty());

    // A hold time set directly is limited like the setting, so the padding stays bounded.
    auto longHold = preparedMeter (LevelMeter::SamplePeak, 1);
    longHold->setPeakHoldTime (3.0e7f);
    EXPECT_EQ (longHold->getPeakHistory().numSamples, 3000);

    for (auto mode : { LevelMeter::DigitalFullScale, LevelMeter::GainChange })
    {
        auto meter = preparedMeter (LevelMeter::SamplePeak);
        meter->setMeterScale (mode, -20.0f, -20.0f);
        meter->setPeakHoldTime (5.0f);
        const float rest = mode == LevelMeter::GainChange ? 1.0f : 0.0f;

        auto history = meter->getPeakHistory();
        ASSERT_EQ (history.numChannels, 2);
        ASSERT_EQ (history.numSamples, 250);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 250; ++i)
                ASSERT_EQ (history.getReadPointer (c)[i], rest) << mode;

        // Padding stays in the history; new peaks come after it, oldest first.
        meter->analyseConstant ({ 0.3f, 0.6f });
        history = meter->getPeakHistory();
        EXPECT_EQ (history.numSamples, 250);
        EXPECT_EQ (history.getReadPointer (0)[0], rest);
        EXPECT_EQ (history.getReadPointer (1)[0], rest);

        // A measurement change restarts the history; the next read pads it back.
        meter->setOversamplingFactor (1);
        EXPECT_EQ (meter->getLevels().historyLength, 0u);
        EXPECT_EQ (meter->getPeakHistory().numSamples, 250);
    }
}

TEST (LevelMeter, UnpreparedMeterIsAwakeButMeasuresNothing)
{
    TestMeter meter;
    EXPECT_FALSE (meter.isIdle()) << "the constructor resets, which wakes it";
    EXPECT_FALSE (meter.analyseConstant ({ 0.5f, 0.5f }));
    const auto levels = meter.getLevels();
    EXPECT_TRUE (levels.peak.empty());
    EXPECT_EQ (levels.overallMaximum, 0.0f);
    EXPECT_EQ (levels.historyLength, 0u);
}

TEST (LevelMeter, SettingsAreReadWithTheirDefaultsAndLimits)
{
    const struct
    {
        int id;
        Variant value;
        float dropRate, holdTime, lowLevelFactor;
        int factor;
    } cases[] = {
        { LevelMeter::lowLevelScaleId, Variant (0), 48.0f, 3.0f, 1.0f, 4 },
        { LevelMeter::lowLevelScaleId, Variant (-5), 48.0f, 3.0f, 1.0f, 4 },
        { LevelMeter::lowLevelScaleId, Variant (100), 48.0f, 3.0f, 1.0f / 64.0f, 4 },
        { LevelMeter::lowLevelScaleId, Variant (8), 48.0f, 3.0f, 0.125f, 4 },
        { LevelMeter::dropRateId, Variant (-3.0f), 0.0f, 3.0f, 0.25f, 4 },
        { LevelMeter::dropRateId, Variant (20), 48.0f, 3.0f, 0.25f, 4 }, // an int where a float belongs
        { LevelMeter::peakHoldTimeId, Variant (100.0f), 48.0f, 60.0f, 0.25f, 4 },
        { LevelMeter::peakHoldTimeId, Variant (-1.0f), 48.0f, 0.0f, 0.25f, 4 },
        { LevelMeter::peakHoldTimeId, Variant (std::numeric_limits<float>::quiet_NaN()), 48.0f, 0.0f, 0.25f, 4 },
        { LevelMeter::dropRateId, Variant (std::numeric_limits<float>::quiet_NaN()), 0.0f, 3.0f, 0.25f, 4 },
        { LevelMeter::measurementModeId, Variant (LevelMeter::SamplePeak), 48.0f, 3.0f, 0.25f, 1 },
        { LevelMeter::measurementModeId, Variant (std::string ("x")), 48.0f, 3.0f, 0.25f, 4 },
    };

    for (const auto& c : cases)
    {
        TestMeter meter;
        meter.setSetting (c.id, c.value);
        meter.applySettings();
        EXPECT_EQ (meter.getDropRate(), c.dropRate) << c.id;
        EXPECT_EQ (meter.getPeakHoldTime(), c.holdTime) << c.id;
        EXPECT_EQ (meter.getLowLevelFactor(), c.lowLevelFactor) << c.id;
        EXPECT_EQ (meter.getOversamplingFactor(), c.factor) << c.id;
    }

    // The scale: a K scale's reference, and the mid level never above it.
    TestMeter meter;
    meter.setSetting (LevelMeter::meterScaleId, LevelMeter::K14);
    meter.setSetting (LevelMeter::midLevelId, 30.0f);
    meter.applySettings();
    EXPECT_EQ (meter.getMode(), LevelMeter::K14);
    EXPECT_EQ (meter.getReference(), 14.0f);
    EXPECT_EQ (meter.getThreshold(), 14.0f);
    EXPECT_EQ (meter.getBottom(), -100.0f);

    // The meter listens to its settings: a change written with notification applies at once.
    meter.getSettings().setProperty (LevelMeter::dropRateId, Variant (6.0f), true);
    EXPECT_EQ (meter.getDropRate(), 6.0f);
}

TEST (LevelMeter, MeasuresWhatTheAnalyserQueued)
{
    auto meter = preparedMeter (LevelMeter::SamplePeak);
    meter->write (audio::Signal<float> (2, 2000, 0.25f));
    meter->timerCallback();
    const auto levels = meter->getLevels();
    EXPECT_EQ (levels.historyLength, 2u);
    EXPECT_FLOAT_EQ (levels.peak[1], 0.25f);
    EXPECT_EQ (meter->getNumPendingSamples(), 80);
}

// The limiter prepares its meters from whatever thread prepares it, with its lock held; the audio thread
// writes with that lock held; the message thread drains the meter and takes the limiter's lock to change
// its writers. Taken in the one order, none of them ever waits for another for good.
TEST (LevelMeter, PreparingUnderTheLimitersLockNeverDeadlocks)
{
    audio::Limiter limiter;
    TestMeter output, gain;
    gain.setMeterScale (LevelMeter::GainChange, -20.0f, -20.0f);

    struct MeterPreparer : audio::BaseAudioProcessor::Listener
    {
        std::vector<TestMeter*> meters;
        void channelLayoutsChanged (const audio::ChannelLayout& input, const audio::ChannelLayout&) override
        {
            for (auto* meter : meters)
                meter->prepare (input);
        }
    } preparer;
    preparer.meters = { &output, &gain };
    limiter.addListener (&preparer);
    ASSERT_TRUE (limiter.prepare (makeLayout (2, 48000.0), makeLayout (2, 48000.0)));
    limiter.addOutputWriter (&output);

    std::atomic<bool> stop { false };
    std::atomic<int> blocksProcessed { 0 }, preparesDone { 0 };
    std::thread audioThread ([&] {
        audio::Signal<float> block (2, 256, 0.9f);
        while (! stop)
        {
            limiter.process (block, false);
            ++blocksProcessed;
        }
    });
    std::thread preparingThread ([&] {
        for (int round = 0; ! stop; ++round)
        {
            const double rate = round % 2 == 0 ? 44100.0 : 48000.0;
            limiter.prepare (makeLayout (2, rate), makeLayout (2, rate));
            ++preparesDone;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // This audio thread runs faster than real time, so the meters may overflow now and then.
    test::CapturedErrorStream overflowReports;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    int rounds = 0;
    while ((blocksProcessed < 400 || preparesDone < 40 || rounds < 100) && std::chrono::steady_clock::now() < deadline)
    {
        output.timerCallback();
        gain.timerCallback();
        output.getPeakHistory();
        limiter.addGainWriter (&gain);
        limiter.removeGainWriter (&gain);
        ++rounds;
    }
    const bool progressed = blocksProcessed >= 400 && preparesDone >= 40;
    stop = true;
    if (! progressed)
    {
        // A deadlock leaves threads that cannot be joined: report it and end the program.
        ADD_FAILURE() << "no progress: blocks " << blocksProcessed << ", prepares " << preparesDone;
        std::abort();
    }
    audioThread.join();
    preparingThread.join();

    limiter.removeOutputWriter (&output);
    limiter.removeListener (&preparer);
}
} // namespace vexo

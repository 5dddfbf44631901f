#pragma once

#include "limiter_ui/LevelMeter.h"
#include "tests/limiter_ui/AnalyzerTestSupport.h"

#include <cmath>
#include <vector>

namespace vexo::test
{
/** A meter that measures the windows a test hands it, as the analyser's timer would. */
class FedMeter : public LevelMeter
{
public:
    bool feed (const audio::Signal<float>& window)
    {
        const std::lock_guard<std::recursive_mutex> guard (getLock());
        return analyse (window, 0);
    }

    /** One 20 ms window at 48 kHz per channel: a tone of this peak whose RMS reads 0.79 of it, or a
        constant where asked (the gain-change meter is fed gains). */
    bool feedLevels (const std::vector<float>& peaks, bool constant = false)
    {
        constexpr int length = 960;
        audio::Signal<float> window (static_cast<int> (peaks.size()), length);
        for (size_t c = 0; c < peaks.size(); ++c)
        {
            auto* samples = window.getWritePointer (static_cast<int> (c));
            for (int i = 0; i < length; ++i)
            {
                // 1 kHz and 3 kHz at 48 kHz: the sum peaks at exactly 1 (i = 12), every window alike.
                const double phase = 2.0 * juce::MathConstants<double>::pi * i / 48.0;
                const double tone = (0.75 * std::sin (phase) - 0.25 * std::sin (3.0 * phase));
                samples[i] = constant ? peaks[c] : static_cast<float> (peaks[c] * tone);
            }
        }
        return feed (window);
    }
};

/** A meter of this scale and size, prepared for 48 kHz, measuring sample peaks. */
inline void setUpMeter (FedMeter& meter, LevelMeter::LevelMeterMode scale, int numChannels, int width, int height,
                        bool buttonShown)
{
    meter.setOversamplingFactor (1);
    meter.setMeterScale (scale, scale == LevelMeter::GainChange ? -24.0f : -20.0f, scale == LevelMeter::GainChange ? -24.0f : -100.0f);
    meter.setSettingsButtonHidden (buttonShown ? 0 : 1);
    meter.setSize (width, height);
    meter.prepare (makeLayout (numChannels, 48000.0));
}
} // namespace vexo::test

#include "limiter_ui/LevelMeter.h"

#include "engine/audio/EmptySignal.h"
#include "engine/audio/VectorPrimitives.h"
#include "engine/dsp/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace vexo
{
namespace
{
audio::ChannelLayout atRate (audio::ChannelLayout layout, double sampleRate)
{
    layout.sampleRate = sampleRate;
    return layout;
}

/** Hold times beyond a minute would make the padded history huge; NaN holds nothing. */
float holdTimeWithinLimits (float seconds)
{
    return seconds > 0.0f ? std::min (seconds, 60.0f) : 0.0f;
}

/** The setting's value, or the fallback when it is missing or holds another type. */
template <typename T>
T settingOr (const PropertyContainer& settings, int id, T fallback)
{
    return settings.getProperty<T> (id, fallback);
}
} // namespace

LevelMeter::LevelMeter()
{
    title = "Level Meter";
    setName (juce::translate ("Level Meter"));

    settings.setProperty (meterScaleId, Variant (DigitalFullScale), false);
    settings.setProperty (measurementModeId, Variant (TruePeak), false);
    settings.setProperty (peakHoldTimeId, Variant (3.0f), false);
    settings.setProperty (dropRateId, Variant (48.0f), false);
    settings.setProperty (midLevelId, Variant (-20.0f), false);
    settings.setProperty (lowLevelScaleId, Variant (4), false);
    settingsKeys = { { "METERSCALE-ID", meterScaleId },     { "MEASUREMENT-MODE", measurementModeId },
                     { "PEAKHOLDTIME", peakHoldTimeId },    { "DROPRATE", dropRateId },
                     { "MIDLEVEL", midLevelId },            { "LOWLEVELSCALE", lowLevelScaleId } };

    scaleAxis = std::make_unique<Axis>();
    addAndMakeVisible (*scaleAxis);

    setMeterScale (DigitalFullScale, -100.0f, -100.0f);
    updateLayout();
}

LevelMeter::~LevelMeter()
{
    cancelPendingUpdate();
}

void LevelMeter::prepare (const audio::ChannelLayout& newLayout)
{
    // One hold of the analyser's lock for all of it, so the timer never sees a half-prepared meter.
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    BaseAnalyzer::prepare (newLayout);
    updateLayoutOnMessageThread();

    if (oversamplingFactor > 1)
    {
        const std::lock_guard<std::mutex> meterGuard (meterLock);
        prepareTruePeakConverter();
    }
    reset();
}

void LevelMeter::prepareTruePeakConverter()
{
    truePeakConverter.prepare (layout, atRate (layout, layout.sampleRate * oversamplingFactor));
    using Converter = audio::SampleRateConversion;
    truePeakConverter.setParameterValue (Converter::linearInterpolationIndex, 0.0f, nullptr, true);
    truePeakConverter.setParameterValue (Converter::upSamplingFactorIndex, static_cast<float> (oversamplingFactor), nullptr, true);
    truePeakConverter.setParameterValue (Converter::cutOffScalingIndex, 100.0f, nullptr, true);
}

void LevelMeter::reset()
{
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    BaseAnalyzer::reset();
    {
        const std::lock_guard<std::mutex> meterGuard (meterLock);
        const auto numChannels = static_cast<size_t> (layout.getNumChannels());
        rmsLevels.assign (numChannels, restLevel());
        peakLevels.assign (numChannels, restLevel());
        heldPeaks.assign (numChannels, restLevel());
        peakHistory.clear();
        if (oversamplingFactor > 1)
            truePeakConverter.reset();
        overallMaximum = 0.0f;
    }
    updateLayoutOnMessageThread();
}

void LevelMeter::setOversamplingFactor (int factor)
{
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    const std::lock_guard<std::mutex> meterGuard (meterLock);
    oversamplingFactor = std::max (factor, 1);
    peakHistory.clear();
    if (oversamplingFactor > 1 && layout.getNumChannels() > 0 && layout.sampleRate > 0.0)
        prepareTruePeakConverter();
}

void LevelMeter::applySettings()
{
    // The page's rows reach this without the analyser's lock; the settings are read under it all the same.
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    const float rate = settingOr (settings, dropRateId, 48.0f);
    dropRate = rate > 0.0f ? rate : 0.0f; // NaN too: a display that does not fall rather than one that turns NaN
    peakHoldTime = holdTimeWithinLimits (settingOr (settings, peakHoldTimeId, 3.0f));
    setOversamplingFactor (settingOr (settings, measurementModeId, TruePeak) == TruePeak ? truePeakFactor : 1);
    lowLevelFactor = 1.0f / static_cast<float> (std::clamp (settingOr (settings, lowLevelScaleId, 1), 1, 64));
    setMeterScale (settingOr (settings, meterScaleId, DigitalFullScale), settingOr (settings, midLevelId, -20.0f), -100.0f);
}

void LevelMeter::setMeterScale (LevelMeterMode newMode, float newThreshold, float newBottom)
{
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    mode = newMode;
    const struct
    {
        float reference, mark1, mark2;
    } scales[] = { { 0.0f, -14.0f, -10.0f }, { 20.0f, 0.0f, 4.0f }, { 14.0f, 0.0f, 4.0f }, { 12.0f, 0.0f, 4.0f },
                   { 0.0f, newBottom, newBottom } };
    if (newMode >= DigitalFullScale && newMode <= GainChange)
    {
        const auto& scale = scales[static_cast<int> (newMode)];
        reference = scale.reference;
        mark1 = scale.mark1;
        mark2 = scale.mark2;
        threshold = newThreshold;
        bottom = newBottom;
    }
    threshold = bottom > threshold ? bottom : std::min (reference, threshold);
    reset();
}

void LevelMeter::setPeakHoldTime (float seconds)
{
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    peakHoldTime = holdTimeWithinLimits (seconds);
}

void LevelMeter::clearOverallMaximum (int, int what)
{
    if (what != 0)
        return;
    {
        const std::lock_guard<std::mutex> meterGuard (meterLock);
        overallMaximum = 0.0f;
    }
    repaint();
}

bool LevelMeter::analyse (const audio::Signal<float>& window, int64_t)
{
    const std::lock_guard<std::mutex> meterGuard (meterLock);
    if (layout.getNumChannels() == 0 || ! (layout.sampleRate > 0.0))
        return false;

    if (oversamplingFactor > 1)
    {
        // A window the converter was not prepared for is not measured rather than ending the message loop.
        try
        {
            measureBlock (truePeakConverter.process (window, false));
        }
        catch (const std::invalid_argument&)
        {
        }
    }
    else
    {
        measureBlock (window);
    }

    if (mode == GainChange)
        return true;
    return ! heldPeaks.empty() && *std::max_element (heldPeaks.begin(), heldPeaks.end()) > silentPeak;
}

void LevelMeter::measureBlock (const audio::Signal<float>& block)
{
    if (block.isEmpty() || block.numChannels < 1)
        return;

    const int n = block.numSamples;
    const auto numChannels = static_cast<size_t> (block.numChannels);
    const bool followMinima = mode == GainChange;

    magnitudes.resize (static_cast<size_t> (n));
    blockPeaks.resize (numChannels);
    rmsLevels.resize (numChannels, 0.0f);
    peakLevels.resize (numChannels, 0.0f);

    // The window's duration decides the fall, so true-peak windows fall as fast as sample-peak ones.
    const float fall = audio::decibelsToGain (-static_cast<float> (n) * dropRate
                                              / static_cast<float> (oversamplingFactor * layout.sampleRate));
    const auto follow = [followMinima, fall] (float newValue, float& displayed) {
        const bool jumps = followMinima ? newValue < displayed : newValue > displayed;
        displayed = jumps ? newValue : newValue * (1.0f - fall) + displayed * fall;
    };

    for (size_t c = 0; c < numChannels; ++c)
    {
        const float* samples = block.getReadPointer (static_cast<int> (c));
        // √2 so that a full-scale sine reads 1.
        const float rms = audio::primitives::l2Norm (samples, n) / std::sqrt (static_cast<float> (n)) * std::sqrt (2.0f);
        audio::primitives::abs (samples, magnitudes.data(), n);
        blockPeaks[c] = followMinima ? audio::primitives::minimum (magnitudes.data(), n)
                                     : audio::primitives::maximum (magnitudes.data(), n);
        follow (blockPeaks[c], peakLevels[c]);
        follow (rms, rmsLevels[c]);
    }
    overallMaximum = std::max (overallMaximum, *std::max_element (blockPeaks.begin(), blockPeaks.end()));

    // Every entry stands for one 20 ms window, whatever the window's sample count.
    peakHistory.push_back (blockPeaks);
    const auto heldDuration = [this] {
        const auto samples = static_cast<uint32_t> (static_cast<int64_t> (blockLength) * static_cast<int64_t> (peakHistory.size()));
        return static_cast<double> (samples) / layout.sampleRate;
    };
    while (! peakHistory.empty() && heldDuration() > static_cast<double> (peakHoldTime))
        peakHistory.pop_front();

    heldPeaks = blockPeaks;
    for (const auto& entry : peakHistory)
        for (size_t c = 0; c < std::min (entry.size(), heldPeaks.size()); ++c)
            heldPeaks[c] = followMinima ? std::min (heldPeaks[c], entry[c]) : std::max (heldPeaks[c], entry[c]);
}

audio::Signal<float> LevelMeter::getPeakHistory()
{
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    const std::lock_guard<std::mutex> meterGuard (meterLock);
    if (blockLength == 0)
        return audio::emptySignal;

    const int numChannels = layout.getNumChannels();
    const auto count = static_cast<size_t> (std::max (0.0, static_cast<double> (peakHoldTime) * layout.sampleRate / blockLength));
    while (peakHistory.size() < count)
        peakHistory.push_front (std::vector<float> (static_cast<size_t> (numChannels), restLevel()));

    audio::Signal<float> history (numChannels, static_cast<int> (count), restLevel());
    auto entry = peakHistory.begin();
    for (int i = 0; i < static_cast<int> (count); ++i, ++entry)
        for (int c = 0; c < std::min (numChannels, static_cast<int> (entry->size())); ++c)
            history.getWritePointer (c)[i] = (*entry)[static_cast<size_t> (c)];
    return history;
}

LevelMeter::Levels LevelMeter::getLevels()
{
    const std::lock_guard<std::mutex> meterGuard (meterLock);
    return { rmsLevels, peakLevels, heldPeaks, overallMaximum, peakHistory.size() };
}

void LevelMeter::updateLayout()
{
    // The bars, clip boxes, numbers and scale are laid out with the meter's drawing; for now the scale
    // axis fills the component.
    if (scaleAxis != nullptr)
        scaleAxis->setBounds (getLocalBounds());
}

void LevelMeter::updateLayoutOnMessageThread()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate(); // posts and returns: the caller may hold the processor's lock
}

void LevelMeter::handleAsyncUpdate()
{
    updateLayout();
    repaint();
}
} // namespace vexo

/*
 * Measures sample or true peaks, RMS and a peak hold per channel and draws them as bars with a
 * scale, numbers and clip boxes. analyse receives a window of audio, upsamples it when true peak
 * is on and hands it to measureBlock, which updates the levels that paint reads. applySettings
 * turns stored settings into rates, oversampling and the scale, and ends in reset, which clears
 * the levels and has axis and layout rebuilt on the message thread. lock covers configuration and
 * layout, meterLock the levels, history and converter; where both are needed, lock comes first.
 */
#include "limiter_ui/LevelMeter.h"

#include "engine/audio/EmptySignal.h"
#include "engine/core/MultipleChoiceRepresentation.h"
#include "engine/core/TextEditorRepresentation.h"
#include "engine/core/TranslateHook.h"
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
// The layout is taken by value, so only the returned copy carries the new rate.
audio::ChannelLayout atRate (audio::ChannelLayout layout, double sampleRate)
{
    layout.sampleRate = sampleRate;
    return layout;
}

/** Hold times beyond a minute would make the padded history huge; NaN holds nothing. */
float holdTimeWithinLimits (float seconds)
{
    // Zero and negative times give 0; the comparison is false for NaN, which takes the same path.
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
    readColours();

    // Threshold and bottom both at -100 leave no compressed low zone, so this first scale is
    // linear in dB. The axis must already exist, since the reset inside this call puts the marks
    // on it.
    setMeterScale (DigitalFullScale, -100.0f, -100.0f);
    updateLayout();
}

LevelMeter::~LevelMeter()
{
    // An update posted from another thread may still be queued; it must not reach
    // handleAsyncUpdate once the members are gone.
    cancelPendingUpdate();
}

void LevelMeter::prepare (const audio::ChannelLayout& newLayout)
{
    // One hold of the analyser's lock for all of it, so the timer never sees a half-prepared meter.
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    BaseAnalyzer::prepare (newLayout);
    updateLayoutOnMessageThread();

    // meterLock is not recursive and reset takes it as well, so this block has to release it
    // before reset runs.
    if (oversamplingFactor > 1)
    {
        const std::lock_guard<std::mutex> meterGuard (meterLock);
        prepareTruePeakConverter();
    }
    reset();
}

// Both callers hold meterLock, because analyse uses the converter under it. The target rate is the
// layout's rate times the factor: 48 kHz and a factor of 4 give 192 kHz.
void LevelMeter::prepareTruePeakConverter()
{
    truePeakConverter.prepare (layout, atRate (layout, layout.sampleRate * oversamplingFactor));
    using Converter = audio::SampleRateConversion;
    truePeakConverter.setParameterValue (Converter::linearInterpolationIndex, 0.0f, nullptr, true);
    truePeakConverter.setParameterValue (Converter::upSamplingFactorIndex, static_cast<float> (oversamplingFactor), nullptr, true);
    truePeakConverter.setParameterValue (Converter::cutOffScalingIndex, 100.0f, nullptr, true);
}

// May be called with lock held, which is recursive, but not with meterLock held.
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
        // A maximum of 0 shows as minus infinity in the caption until a window has been measured.
        overallMaximum = 0.0f;
    }
    updateLayoutOnMessageThread();
}

void LevelMeter::setOversamplingFactor (int factor)
{
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    const std::lock_guard<std::mutex> meterGuard (meterLock);
    // Factors below 1 become 1, which means no conversion. The history is emptied so that one hold
    // never compares sample peaks with oversampled ones.
    oversamplingFactor = std::max (factor, 1);
    peakHistory.clear();
    // Without channels or a sample rate there is nothing to prepare the converter for; prepare
    // does it once a layout is there.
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
    // Shrinks the part of the scale below the threshold: a setting of 4 gives 0.25, so 4 dB there
    // take the room of 1 dB above it. The clamp rules out a division by zero.
    lowLevelFactor = 1.0f / static_cast<float> (std::clamp (settingOr (settings, lowLevelScaleId, 1), 1, 64));
    // Comes last because its reset rebuilds the marks, whose positions depend on the low-level
    // factor set just before.
    setMeterScale (settingOr (settings, meterScaleId, DigitalFullScale), settingOr (settings, midLevelId, -20.0f), -100.0f);
}

void LevelMeter::setMeterScale (LevelMeterMode newMode, float newThreshold, float newBottom)
{
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    mode = newMode;
    // The mode is the index, so the rows must keep the order of its values. reference is the
    // reading at full scale, and the marks are where the middle and top colour zones begin. With
    // K-20 a level of -20 dBFS reads 0, where the middle zone starts; the top zone starts at 4.
    const struct
    {
        float reference, mark1, mark2;
    } scales[] = { { 0.0f, -14.0f, -10.0f }, { 20.0f, 0.0f, 4.0f }, { 14.0f, 0.0f, 4.0f }, { 12.0f, 0.0f, 4.0f },
                   { 0.0f, newBottom, newBottom } };
    // A mode outside the table must not index it; reference, marks, threshold and bottom then stay
    // as they were.
    if (newMode >= DigitalFullScale && newMode <= GainChange)
    {
        const auto& scale = scales[static_cast<int> (newMode)];
        reference = scale.reference;
        mark1 = scale.mark1;
        mark2 = scale.mark2;
        threshold = newThreshold;
        bottom = newBottom;
    }
    // Holds the threshold between bottom and reference: with -100 and 0, a threshold of -120
    // becomes -100 and one of 6 becomes 0.
    threshold = bottom > threshold ? bottom : std::min (reference, threshold);
    reset();
}

void LevelMeter::setPeakHoldTime (float seconds)
{
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    // Nothing is trimmed here; the next measureBlock drops the entries that a shorter time no
    // longer covers.
    peakHoldTime = holdTimeWithinLimits (seconds);
}

// Clears on a what of 0 and ignores other values. The held peaks and their history stay, so only
// the caption's maximum starts afresh.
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

// Holds meterLock from conversion to result, so paint and getLevels see whole windows. The result
// is always true in GainChange mode once a window was handled; otherwise it tells whether a held
// peak lies above silentPeak, so it stays true through silence until the hold has run out.
bool LevelMeter::analyse (const audio::Signal<float>& window, int64_t)
{
    const std::lock_guard<std::mutex> meterGuard (meterLock);
    // Written as a negated comparison so that a NaN rate is turned away too; measureBlock divides
    // by the rate.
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
    // The empty check must come first: on an empty vector max_element returns the end, which
    // cannot be dereferenced.
    return ! heldPeaks.empty() && *std::max_element (heldPeaks.begin(), heldPeaks.end()) > silentPeak;
}

// The caller holds meterLock. Displayed levels jump at once when the signal rises (when it falls,
// for GainChange) and drift back at the drop rate, while the held peaks are recomputed from the
// window peaks in peakHistory.
void LevelMeter::measureBlock (const audio::Signal<float>& block)
{
    if (block.isEmpty() || block.numChannels < 1)
        return;

    const int n = block.numSamples;
    const auto numChannels = static_cast<size_t> (block.numChannels);
    const bool followMinima = mode == GainChange;

    // Members rather than locals, so that windows of an unchanged size need no new memory.
    magnitudes.resize (static_cast<size_t> (n));
    blockPeaks.resize (numChannels);
    rmsLevels.resize (numChannels, 0.0f);
    peakLevels.resize (numChannels, 0.0f);

    // The window's duration decides the fall, so true-peak windows fall as fast as sample-peak ones.
    const float fall = audio::decibelsToGain (-static_cast<float> (n) * dropRate
                                              / static_cast<float> (oversamplingFactor * layout.sampleRate));
    // fall is the share of the old value kept over one window. 960 samples at 48 kHz last 20 ms;
    // at 48 dB/s that is 0.96 dB, a gain of about 0.895. A displayed 1.0 then goes to 0.895 when
    // the new value is 0, and to about 0.948 when it is 0.5, so it nears the signal without
    // passing it. A drop rate of 0 gives a fall of 1 and the display stays put.
    const auto follow = [followMinima, fall] (float newValue, float& displayed) {
        const bool jumps = followMinima ? newValue < displayed : newValue > displayed;
        displayed = jumps ? newValue : newValue * (1.0f - fall) + displayed * fall;
    };

    // √2 so that a full-scale sine reads 1. A gain is no waveform: a constant gain of 0.5 reads 0.5 (-6 dB).
    const float rmsFactor = followMinima ? 1.0f : std::sqrt (2.0f);

    for (size_t c = 0; c < numChannels; ++c)
    {
        const float* samples = block.getReadPointer (static_cast<int> (c));
        // Dividing the norm by the root of n gives the root mean square, so the reading does not
        // grow with the window's length or the oversampling.
        const float rms = audio::primitives::l2Norm (samples, n) / std::sqrt (static_cast<float> (n)) * rmsFactor;
        audio::primitives::abs (samples, magnitudes.data(), n);
        blockPeaks[c] = followMinima ? audio::primitives::minimum (magnitudes.data(), n)
                                     : audio::primitives::maximum (magnitudes.data(), n);
        follow (blockPeaks[c], peakLevels[c]);
        follow (rms, rmsLevels[c]);
    }
    // Independent of the hold time: it can only grow until reset or clearOverallMaximum puts it
    // back to 0. The channel check at the top ensures there is an element to dereference.
    overallMaximum = std::max (overallMaximum, *std::max_element (blockPeaks.begin(), blockPeaks.end()));

    // Every entry stands for one 20 ms window, whatever the window's sample count.
    peakHistory.push_back (blockPeaks);
    // Counts blockLength samples at the layout's rate rather than n, which grows with
    // oversampling. With 960 samples at 48 kHz and a hold of 3 s, 150 entries last exactly 3 s and
    // stay; one more pushes out the oldest.
    const auto heldDuration = [this] {
        const auto samples = static_cast<uint32_t> (static_cast<int64_t> (blockLength) * static_cast<int64_t> (peakHistory.size()));
        return static_cast<double> (samples) / layout.sampleRate;
    };
    while (! peakHistory.empty() && heldDuration() > static_cast<double> (peakHoldTime))
        peakHistory.pop_front();

    // Starts from the current window because a hold time of 0 has just emptied the history, this
    // window's entry included. The held peak is then simply the window's own peak.
    heldPeaks = blockPeaks;
    for (const auto& entry : peakHistory)
        for (size_t c = 0; c < std::min (entry.size(), heldPeaks.size()); ++c)
            heldPeaks[c] = followMinima ? std::min (heldPeaks[c], entry[c]) : std::max (heldPeaks[c], entry[c]);
}

// Returns one value per channel and window, oldest first, for the length of the hold time. Missing
// entries are padded at the front with the rest level and remain in peakHistory, so they also
// count in the size that getLevels returns.
audio::Signal<float> LevelMeter::getPeakHistory()
{
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    const std::lock_guard<std::mutex> meterGuard (meterLock);
    // blockLength is a divisor below.
    if (blockLength == 0)
        return audio::emptySignal;

    const int numChannels = layout.getNumChannels();
    // A hold of 3 s at 48 kHz with a blockLength of 960 gives 150 entries.
    const auto count = static_cast<size_t> (std::max (0.0, static_cast<double> (peakHoldTime) * layout.sampleRate / blockLength));
    while (peakHistory.size() < count)
        peakHistory.push_front (std::vector<float> (static_cast<size_t> (numChannels), restLevel()));

    audio::Signal<float> history (numChannels, static_cast<int> (count), restLevel());
    // The padding guarantees at least count entries, so the iterator stays within the history. The
    // channel limit covers entries narrower or wider than the layout.
    auto entry = peakHistory.begin();
    for (int i = 0; i < static_cast<int> (count); ++i, ++entry)
        for (int c = 0; c < std::min (numChannels, static_cast<int> (entry->size())); ++c)
            history.getWritePointer (c)[i] = (*entry)[static_cast<size_t> (c)];
    return history;
}

LevelMeter::Levels LevelMeter::getLevels()
{
    // One hold for the whole result, so that RMS, peaks and maximum belong to the same window.
    // Code already holding meterLock, such as paintBar, must not call this.
    const std::lock_guard<std::mutex> meterGuard (meterLock);
    return { rmsLevels, peakLevels, heldPeaks, overallMaximum, peakHistory.size() };
}

// Maps a linear level to a height on a scale with two slopes. With bottom -100, threshold -20,
// reference 0 and a factor of 0.25, the 80 dB below the threshold count as 20 and span is 40: -60
// dB lands at 0.25, -20 dB at 0.5, -10 dB at 0.75 and 0 dB at 1.
float LevelMeter::Scale::levelToProportion (float level) const noexcept
{
    // Negative levels become 0, and so does NaN, because max returns its first argument when the
    // comparison fails.
    const float db = audio::gainToDecibels (std::max (0.0f, level), bottom - reference) + reference;
    const float lowSpan = (threshold - bottom) * lowLevelFactor;
    const float span = reference + lowSpan - threshold;
    if (! (span > 0.0f))
        return 0.0f; // a scale without height shows everything at its bottom
    // Both branches give lowSpan / span at the threshold, so the slopes meet without a jump.
    // Levels above the reference come out greater than 1, and callers have to cut them off.
    return db <= threshold ? (db - bottom) * lowLevelFactor / span : (db - threshold + lowSpan) / span;
}

std::list<Axis::Tick> LevelMeter::Scale::createMarks() const
{
    std::list<Axis::Tick> marks;
    const auto addMark = [&] (int value) {
        // Values below the bottom would all land at 0 with the wrong label on the bottom tick.
        if (static_cast<float> (value) < bottom)
            return;
        // value is a reading on the scale, so the reference is taken off to get the gain: on K-20
        // the label 0 belongs to -20 dB, a gain of 0.1. Readings above the reference exceed 1 and
        // are dropped.
        const float position = levelToProportion (audio::decibelsToGain (static_cast<float> (value) - reference));
        if (position >= 0.0f && position <= 1.0f)
            marks.push_back ({ juce::String (value), position });
    };
    // Steps of 10 dB up to -20, then of 2 dB from -18, so that no label is added twice.
    for (int value = -100; value <= -20; value += 10)
        addMark (value);
    for (int value = -18; value <= 20; value += 2)
        addMark (value);
    return marks;
}

// In automatic mode a square component counts as vertical. computeLayout and paint both decide
// through this, so bars are drawn the way they were laid out.
bool LevelMeter::isVerticalFor (int orientationToResolve, int width, int height) noexcept
{
    return orientationToResolve == automatic ? width <= height : orientationToResolve == vertical;
}

// Works from its arguments alone. Without the settings button there is no room for numbers, scale
// or caption, and the bars fill nearly the whole component. In a very small component a bar's
// length can drop to zero or below; paint skips such bars.
LevelMeter::Layout LevelMeter::computeLayout (int width, int height, int numChannels, int orientationToUse,
                                              bool settingsButtonShown)
{
    Layout result;
    result.isVertical = isVerticalFor (orientationToUse, width, height);
    const bool isVertical = result.isVertical;
    const int margin = settingsButtonShown ? 12 : 1;
    const int top = settingsButtonShown ? 8 : 0;                         // room for the clip boxes
    const int numberSpace = settingsButtonShown ? (isVertical ? 18 : 36) : 0;
    const int scaleSize = settingsButtonShown ? (isVertical ? 30 : 18) : 0;
    const int gap = settingsButtonShown ? 8 : 1;
    result.margin = margin;
    result.scaleSize = scaleSize;
    if (settingsButtonShown)
        result.caption = { scaleSize, height - 18, width - scaleSize, 18 };

    const int n = std::max (numChannels, 0);
    for (int i = 0; i < n; ++i)
    {
        juce::Rectangle<int> bar, clipBox, text;
        if (isVertical)
        {
            // Each channel's share includes one margin: a width of 130 with the button and 2
            // channels gives (130 - 12 - 30) / 2 = 44, so the bars are 32 wide and start at 42 and
            // 86.
            const int barWidth = (width - margin - scaleSize) / std::max (n, 1);
            const int barHeight = height - 2 * top - margin - numberSpace;
            bar = { i * barWidth + margin + scaleSize, top + margin, std::max (barWidth - margin, 1), barHeight - margin };
            clipBox = { bar.getX(), margin, bar.getWidth(), std::max (top - 4, 0) };
            // Three pixels wider than the bar on either side, to give the number more room.
            text = { bar.getX() - 3, bar.getBottom(), std::max (bar.getWidth() + 6, 0), numberSpace };
        }
        else
        {
            const int barLength = width - 2 * margin - numberSpace - top;
            // Only n - 1 gaps lie between n bars: a height of 100 with the button and 2 channels
            // gives (100 - 24 - 8 - 8 - 18) / 2 = 21.
            const int barHeight = (height - 2 * margin - (n - 1) * gap - top - scaleSize) / std::max (n, 1);
            bar = { numberSpace + margin, i * (gap + barHeight) + margin, barLength, std::max (barHeight, 1) };
            clipBox = { width - top - margin + 4, bar.getY(), std::max (top - 4, 0), bar.getHeight() };
            text = { margin, bar.getY(), numberSpace - 4, bar.getHeight() };
        }
        result.bars.push_back (bar);
        result.clipBoxes.push_back (clipBox);
        result.texts.push_back (text);
    }

    if (isVertical)
    {
        // Reaches one margin beyond the bars at both ends: at a height of 200 with the button the
        // axis runs from 8 to 174 and the bars from 20 to 162. updateLayout hands the axis a
        // matching margin, so changes here must keep the two in step.
        result.axisBounds = { margin, top, scaleSize, height - 2 * top - numberSpace };
        result.axisOrientation = Axis::verticalLabelsLeft;
    }
    else
    {
        const int barLength = width - 2 * margin - numberSpace - top;
        result.axisBounds = { numberSpace, height - margin - scaleSize - top, barLength + 2 * margin, scaleSize };
        result.axisOrientation = Axis::horizontalLabelsBelow;
    }
    return result;
}

// Minus infinity, from the logarithm of 0, and NaN both fail the comparison and show as the
// infinity text.
juce::String LevelMeter::formatLevel (float decibels)
{
    return decibels >= -192.0f ? juce::String::formatted ("%.2f", static_cast<double> (decibels))
                               : juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e"));
}

// Adds the reference, so the number agrees with the scale: a held peak of 0.1 reads 0.00 on K-20
// and -20.00 on the full-scale meter.
juce::String LevelMeter::getNumberText (float heldPeak) const
{
    return formatLevel (20.0f * std::log10 (heldPeak) + reference);
}

// Equivalent to a reading of 0 or more: from 0.1 upwards on K-20, from 1.0 on the full-scale
// meter.
bool LevelMeter::isNumberHighlighted (float heldPeak) const noexcept
{
    return heldPeak >= audio::decibelsToGain (-reference);
}

// Unlike the channel numbers, the caption adds no reference: a maximum of 0.5 reads -6.02 on every
// scale. The leading words are left out when the caption is 96 pixels wide or less.
juce::String LevelMeter::getCaptionText (int captionWidth, float overallMaximumLevel) const
{
    juce::String text;
    if (captionWidth > 96)
        text << juce::translate (oversamplingFactor >= truePeakFactor ? "True peak" : "Peak") << ": ";
    return text + formatLevel (20.0f * std::log10 (overallMaximumLevel));
}

void LevelMeter::setOrientation (int newOrientation)
{
    // The marks need no update, as their positions are proportions that hold for either direction.
    orientation = newOrientation;
    updateLayout();
    repaint();
}

void LevelMeter::setSettingsButtonHidden (int hidden)
{
    settingsButtonHidden = hidden;
    // Goes through resized rather than updateLayout alone, so the base class lays out its part
    // again as well.
    resized();
}

// The ids are those that applySettings reads. The longest hold offered, 60 s, is also the ceiling
// of holdTimeWithinLimits.
std::list<std::shared_ptr<BasePropertyRepresentation>> LevelMeter::createSettingsProperties()
{
    const auto caption = [] (const char* text) { return localization::translateText (text); };
    const auto choice = [] (const char* text) { return juce::translate (text).toStdString(); };
    using ScaleChoice = MultipleChoiceRepresentation<LevelMeterMode>;
    using MeasurementChoice = MultipleChoiceRepresentation<MeasurementMode>;
    // The gain-change scale belongs to the gain-change meter and is not offered here.
    return {
        std::make_shared<ScaleChoice> (meterScaleId, caption ("Meter scales"),
                                       ScaleChoice::Choices { { choice ("Digital full-scale"), DigitalFullScale },
                                                              { choice ("K-20 (K-System large theater)"), K20 },
                                                              { choice ("K-14 (K-System home theater)"), K14 },
                                                              { choice ("K-12 (K-System broadcast)"), K12 } }),
        std::make_shared<MeasurementChoice> (measurementModeId, caption ("Measurement mode"),
                                             MeasurementChoice::Choices { { choice ("Sample peak"), SamplePeak },
                                                                          { choice ("True peak"), TruePeak } }),
        std::make_shared<TextEditorRepresentation> (peakHoldTimeId, caption ("Peak hold time (s)"),
                                                    std::list<std::string> { "3", "5", "10", "30", "60" }),
        std::make_shared<TextEditorRepresentation> (dropRateId, caption ("Level drop rate (dB/s)"),
                                                    std::list<std::string> { "24", "48", "72", "96" }),
        std::make_shared<TextEditorRepresentation> (midLevelId, caption ("Level Scale Threshold (dB)"),
                                                    std::list<std::string> { "-16", "-20", "-24", "-28", "-32", "-36", "-40", "-48" }),
        std::make_shared<TextEditorRepresentation> (lowLevelScaleId, caption ("Downscaling factor for low levels"),
                                                    std::list<std::string> { "1", "2", "4", "6", "8" })
    };
}

void LevelMeter::updateScaleMarks()
{
    if (scaleAxis == nullptr)
        return;
    scaleAxis->setRange (bottom, reference);
    // The tick positions come from the same mapping as the bars; spacing the labels evenly between
    // bottom and reference would be wrong wherever the low zone is compressed.
    scaleAxis->setTickLabels (getScale().createMarks());
}

void LevelMeter::updateLayout()
{
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    // Covers the call from the constructor, when the component has no size yet.
    if (getWidth() < 1 || getHeight() < 1 || scaleAxis == nullptr)
        return; // keeps the previous layout

    const bool buttonShown = settingsButtonHidden == 0;
    currentLayout = computeLayout (getWidth(), getHeight(), layout.getNumChannels(), orientation, buttonShown);
    settingsButton->setVisible (buttonShown);
    scaleAxis->setVisible (buttonShown);
    scaleAxis->setOrientation (currentLayout.axisOrientation);
    scaleAxis->setBounds (currentLayout.axisBounds);
    scaleAxis->setMargin (currentLayout.margin + 1);
    scaleAxis->repaint();
}

void LevelMeter::resized()
{
    BaseAnalyzer::resized();
    updateLayout();
}

// Keeps the colours in members for paint, so whatever changes them has to call this before
// repainting.
void LevelMeter::readColours()
{
    backgroundColour = findColour (backgroundColourId);
    barColour = findColour (barColourId);
    midZoneColour = findColour (midZoneColourId);
    topZoneColour = findColour (topZoneColourId);
    lowZoneColour = findColour (lowZoneColourId);
}

void LevelMeter::colourChanged()
{
    readColours();
    repaint();
}

void LevelMeter::lookAndFeelChanged()
{
    // A theme change brings other colours as well.
    readColours();
    repaint();
}

// Holds both locks until the last bar is drawn, so the layout and levels cannot change midway;
// paintBar relies on this.
void LevelMeter::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    const std::lock_guard<std::mutex> meterGuard (meterLock);
    const auto& bars = currentLayout.bars;
    // Between a layout change and the next analysis the counts differ: only the background shows.
    if (peakLevels.size() != bars.size() || heldPeaks.size() != bars.size() || rmsLevels.size() != bars.size())
        return;

    const bool isVertical = isVerticalFor (orientation, getWidth(), getHeight());
    for (size_t i = 0; i < bars.size(); ++i)
        if (bars[i].getWidth() > 0 && bars[i].getHeight() > 0)
            paintBar (g, i, isVertical);

    const auto& caption = currentLayout.caption;
    if (! caption.isEmpty())
    {
        g.setColour (20.0f * std::log10 (overallMaximum) >= reference ? topZoneColour : juce::Colours::white);
        g.drawText (getCaptionText (caption.getWidth(), overallMaximum), caption, juce::Justification::centredTop, true);
    }
}

// The bar's background goes first, then the peak fill, the held line, the RMS line on top, the
// clip box and the number.
void LevelMeter::paintBar (juce::Graphics& g, size_t channel, bool isVertical)
{
    const auto bar = currentLayout.bars[channel];
    g.setColour (barColour);
    g.fillRect (bar);

    // Pixel position of a proportion: from the bottom up on a vertical bar, from the left on a horizontal one.
    const auto positionOf = [&] (float level) {
        // Pixels count downwards, hence 1 - p: on a bar at y 20 with height 142, a proportion of
        // 0.5 gives 91.
        const float p = levelToProportion (level);
        return isVertical ? bar.getY() + static_cast<int> ((1.0f - p) * static_cast<float> (bar.getHeight()))
                          : bar.getX() + static_cast<int> (p * static_cast<float> (bar.getWidth()));
    };
    // The part of the bar between two positions (in either order), kept within the bar.
    const auto fillBetween = [&] (int from, int to) {
        const auto low = std::min (from, to), high = std::max (from, to);
        const auto part = isVertical ? juce::Rectangle<int> (bar.getX(), low, bar.getWidth(), high - low)
                                     : juce::Rectangle<int> (low, bar.getY(), high - low, bar.getHeight());
        // Levels above the reference lie past the bar's end; the intersection cuts them off.
        g.fillRect (part.getIntersection (bar));
    };
    // A 2-pixel line at a level, inside the bar: below the position on a vertical bar, before it on a
    // horizontal one (the end of a fill that reaches the position). Levels at the scale's bottom show none.
    const auto drawLine = [&] (float level) {
        if (! (levelToProportion (level) > 0.0f))
            return;
        const int at = positionOf (level);
        if (isVertical)
            g.fillRect (bar.getX(), std::clamp (at, bar.getY(), bar.getBottom() - 2), bar.getWidth(), 2);
        else
            g.fillRect (std::clamp (at - 2, bar.getX(), bar.getRight() - 2), bar.getY(), 2, bar.getHeight());
    };

    const float peak = peakLevels[channel], held = heldPeaks[channel], rms = rmsLevels[channel];
    const int low = isVertical ? bar.getBottom() : bar.getX();
    const int high = isVertical ? bar.getY() : bar.getRight();
    const int peakAt = positionOf (peak);

    if (mode == GainChange)
    {
        // Gain reduction hangs from the scale's top (no change) down to the gain.
        g.setColour (topZoneColour);
        fillBetween (high, peakAt);
        drawLine (held);
    }
    else
    {
        // With the full-scale marks at -14 and -10, a threshold of -20, a bottom of -100 and a
        // factor of 0.25, the marks sit at 0.65 and 0.75. A peak of -12 dB at 0.7 fills the low
        // zone up to 0.65 and the middle zone from there to 0.7, and leaves the top zone empty.
        const float peakP = levelToProportion (peak), heldP = levelToProportion (held);
        const float mark1Level = audio::decibelsToGain (mark1 - reference), mark2Level = audio::decibelsToGain (mark2 - reference);
        const float mark1P = levelToProportion (mark1Level), mark2P = levelToProportion (mark2Level);
        const int mark1At = positionOf (mark1Level), mark2At = positionOf (mark2Level);
        // "Beyond" a position: higher up on a vertical bar, further right on a horizontal one.
        const auto notBeyond = [isVertical] (int at, int limit) { return isVertical ? std::max (at, limit) : std::min (at, limit); };

        g.setColour (lowZoneColour);
        fillBetween (low, notBeyond (peakAt, mark1At));
        if (peakP > mark1P)
        {
            g.setColour (midZoneColour);
            fillBetween (mark1At, notBeyond (peakAt, mark2At));
        }
        if (peakP > mark2P)
        {
            g.setColour (topZoneColour);
            fillBetween (mark2At, peakAt);
        }
        // The held line takes the colour of the zone it stands in; a peak exactly on a mark still
        // belongs to the zone below.
        g.setColour (heldP > mark2P ? topZoneColour : (heldP <= mark1P ? lowZoneColour : midZoneColour));
        drawLine (held);
    }

    g.setColour (juce::Colours::white);
    drawLine (rms);

    if (mode != GainChange)
    {
        // Follows the held peak, so a lit box goes dark once the clipped window has left the hold.
        g.setColour (isClipped (held) ? topZoneColour : barColour);
        g.fillRect (currentLayout.clipBoxes[channel]);
    }

    const auto text = currentLayout.texts[channel];
    if (text.getWidth() > 0 && text.getHeight() > 0)
    {
        g.setColour (isNumberHighlighted (held) ? topZoneColour : juce::Colours::white);
        // Squeezed rather than cut when a narrow bar's number does not fit: "-13.98" cut to "-1." would misread.
        g.drawFittedText (getNumberText (held), text,
                          isVertical ? juce::Justification::centredBottom : juce::Justification::centredRight, 1, 0.5f);
    }
}

// Runs the update at once on the message thread. Elsewhere it is posted, and several posts before
// delivery become one, so handleAsyncUpdate reads the current state instead of relying on
// arguments.
void LevelMeter::updateLayoutOnMessageThread()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate(); // posts and returns: the caller may hold the processor's lock
}

void LevelMeter::handleAsyncUpdate()
{
    const std::lock_guard<std::recursive_mutex> analyserGuard (lock);
    updateScaleMarks();
    updateLayout();
    repaint();
}
} // namespace vexo

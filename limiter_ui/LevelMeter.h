#pragma once

#include "engine/dsp/SampleRateConversion.h"
#include "limiter_ui/Axis.h"
#include "limiter_ui/BaseAnalyzer.h"

#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace vexo
{
/**
    The level display: per channel an RMS and a peak level that jump up at once and fall at a set rate, a
    peak held over a set time, the block peaks of the recent windows and the largest peak since the last
    reset. Peaks are sample peaks or true peaks taken from a 4x oversampled copy. In the gain-change mode
    the meter is fed a gain (1 = no change) and follows its minima instead.

    Threads: analyse runs on the message thread inside the analyser's lock. prepare may come from the
    thread that prepares the processor while the processor holds its own lock: the measurement state has
    a lock of its own (taken after the analyser's, never before), and the layout work is posted to the
    message thread, never waited for. Settings and scale change under the analyser's lock.
*/
class LevelMeter : public BaseAnalyzer,
                   private juce::AsyncUpdater
{
public:
    enum LevelMeterMode : int
    {
        DigitalFullScale = 0,
        K20 = 1,
        K14 = 2,
        K12 = 3,
        GainChange = 4
    };

    enum MeasurementMode : int
    {
        SamplePeak = 0,
        TruePeak = 1
    };

    enum SettingId : int
    {
        meterScaleId = 0,
        measurementModeId,
        peakHoldTimeId,
        dropRateId,
        midLevelId,
        lowLevelScaleId
    };

    enum ColourIds
    {
        backgroundColourId = 0x2002000,
        barColourId = 0x2002001,      ///< the empty bar; clip boxes while not clipped
        midZoneColourId = 0x2002002,  ///< between mark1 and mark2
        topZoneColourId = 0x2002003,  ///< above mark2, clipped boxes, highlighted numbers, gain change
        lowZoneColourId = 0x2002004   ///< below mark1
    };

    enum Orientation : int
    {
        horizontal = 0,
        vertical = 1,
        automatic = 2 ///< vertical when the width is at most the height
    };

    /** The scale a level is shown on (dB on the meter's own scale, the reference standing for 0 dBFS). */
    struct Scale
    {
        float reference = 0.0f, threshold = -100.0f, bottom = -100.0f, lowLevelFactor = 0.25f;

        /** 0 at the bottom, 1 at the reference for a linear amplitude; below the threshold each dB takes
            lowLevelFactor of the height of a dB above it. */
        float levelToProportion (float level) const noexcept;

        /** The labelled ticks: every 10 dB from -100 to -20, every 2 dB from -18 to 20, those within the scale. */
        std::list<Axis::Tick> createMarks() const;
    };

    /** Where bars, clip boxes, numbers, caption and scale go in a meter of one size. */
    struct Layout
    {
        bool isVertical = true;
        int margin = 1, scaleSize = 0;
        std::vector<juce::Rectangle<int>> bars, clipBoxes, texts;
        juce::Rectangle<int> caption, axisBounds;
        int axisOrientation = Axis::verticalLabelsLeft;
    };

    /** Orientation automatic resolved for this size; any value but vertical means horizontal. */
    static bool isVerticalFor (int orientation, int width, int height) noexcept;

    /** The layout of numChannels bars in width x height pixels. */
    static Layout computeLayout (int width, int height, int numChannels, int orientation, bool settingsButtonShown);

    /** A level in dB as the meter writes it: two decimals, "-∞" below -192 dB (and for NaN). */
    static juce::String formatLevel (float decibels);

    /** Peaks at or below this count as nothing to show. */
    static constexpr float silentPeak = 1e-10f;
    static constexpr int truePeakFactor = 4;

    LevelMeter();
    ~LevelMeter() override;

    /** Window length, oversampling converter and displays for the layout, then a reset. Any thread; the
        layout of the bars follows on the message thread. */
    void prepare (const audio::ChannelLayout& newLayout) override;

    /** Queue emptied, displays back to rest (0, or 1 in the gain-change mode), history emptied. */
    void reset() override;

    /** 1 measures sample peaks; more measures true peaks on a copy oversampled by that factor. Empties
        the history. */
    void setOversamplingFactor (int factor);

    /** Reads the settings container; a setting that is missing or of another type gives its default. */
    void applySettings() override;

    bool hasSettingsButton() const override { return settingsButtonHidden == 0; }

    /** Stores the scale: mode, its reference and colour-zone marks, the threshold below which the scale is
        compressed and its bottom (dB); then resets the meter. */
    void setMeterScale (LevelMeterMode newMode, float newThreshold, float newBottom);

    /** The scale at the moment: reference, threshold, bottom and the low-level factor. */
    Scale getScale() const noexcept { return { reference, threshold, bottom, lowLevelFactor }; }
    float levelToProportion (float level) const noexcept { return getScale().levelToProportion (level); }

    /** The held peak's number on this scale, and whether it has reached the scale's 0. */
    juce::String getNumberText (float heldPeak) const;
    bool isNumberHighlighted (float heldPeak) const noexcept;
    /** A clip box lights once the held peak reaches full scale. */
    static bool isClipped (float heldPeak) noexcept { return heldPeak >= 1.0f; }

    /** The caption for the largest peak since the reset: a "Peak: " or "True peak: " prefix only when the
        caption is wider than 96 pixels. */
    juce::String getCaptionText (int captionWidth, float overallMaximumLevel) const;

    /** 0 horizontal, 1 vertical, 2 automatic. */
    void setOrientation (int newOrientation);
    int getOrientation() const noexcept { return orientation; }

    void setSettingsButtonHidden (int hidden);

    /** The layout made by the last layout pass. Message thread. */
    const Layout& getLayout() const noexcept { return currentLayout; }
    const Axis& getScaleAxis() const noexcept { return *scaleAxis; }

    std::list<std::shared_ptr<BasePropertyRepresentation>> createSettingsProperties() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void colourChanged() override;
    void lookAndFeelChanged() override;

    /** Seconds, limited to 0 … 60 like the setting. */
    void setPeakHoldTime (float seconds);

    /** The held block peaks of the last peak-hold time, oldest first, one sample per 20 ms window, padded
        at the old end with rest values; empty before the meter is prepared. */
    audio::Signal<float> getPeakHistory();

    /** A copy of the measurement state, taken under the meter's lock. */
    struct Levels
    {
        std::vector<float> rms, peak, heldPeak;
        float overallMaximum = 0.0f;
        size_t historyLength = 0;
    };
    Levels getLevels();

    LevelMeterMode getMode() const noexcept { return mode; }
    int getOversamplingFactor() const noexcept { return oversamplingFactor; }
    float getDropRate() const noexcept { return dropRate; }
    float getPeakHoldTime() const noexcept { return peakHoldTime; }
    float getLowLevelFactor() const noexcept { return lowLevelFactor; }
    float getReference() const noexcept { return reference; }
    float getThreshold() const noexcept { return threshold; }
    float getBottom() const noexcept { return bottom; }

    /** A second argument of 0 clears the overall maximum. */
    void clearOverallMaximum (int channel, int what);

protected:
    bool analyse (const audio::Signal<float>& window, int64_t position) override;

private:
    /** Measures one window (upsampled in true-peak mode); meter lock held. */
    void measureBlock (const audio::Signal<float>& block);

    /** Prepares the true-peak converter for the layout at oversamplingFactor times its rate; meter lock held. */
    void prepareTruePeakConverter();

    /** Layout of bars and scale for the current channels and size; message thread. */
    void updateLayout();

    /** The scale axis's range and labelled ticks from the scale; message thread. */
    void updateScaleMarks();

    void readColours();
    void paintBar (juce::Graphics& g, size_t channel, bool isVertical);

    /** Runs the layout work now on the message thread, otherwise posts it there. */
    void updateLayoutOnMessageThread();
    void handleAsyncUpdate() override;

    float restLevel() const noexcept { return mode == GainChange ? 1.0f : 0.0f; }

    float dropRate = 48.0f;
    float lowLevelFactor = 0.25f;
    float reference = 0.0f, threshold = -100.0f, bottom = -100.0f, mark1 = -14.0f, mark2 = -10.0f;

    /** Guards the measurement state below (levels, history, maximum, converter). Taken after the
        analyser's lock, never before it. */
    std::mutex meterLock;
    LevelMeterMode mode = DigitalFullScale;
    int settingsButtonHidden = 0;
    std::vector<float> rmsLevels, peakLevels, heldPeaks;
    std::list<std::vector<float>> peakHistory;
    float overallMaximum = 0.0f;
    float peakHoldTime = 3.0f;
    int oversamplingFactor = truePeakFactor;
    audio::SampleRateConversion truePeakConverter;
    /** Per-channel block peaks and absolute values of one window, kept to reuse their storage. */
    std::vector<float> blockPeaks;
    std::vector<float> magnitudes;

    std::unique_ptr<Axis> scaleAxis;
    int orientation = automatic;
    Layout currentLayout;
    juce::Colour backgroundColour, barColour, midZoneColour, topZoneColour, lowZoneColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
} // namespace vexo

#pragma once

#include "engine/audio/BaseAudioProcessor.h"
#include "engine/audio/BaseAudioWriter.h"
#include "engine/audio/BoolProcessorParameter.h"
#include "engine/audio/TypedProcessorParameter.h"
#include "engine/dsp/Delay.h"
#include "engine/dsp/HannSmoother.h"
#include "engine/dsp/LimiterGainComputer.h"
#include "engine/dsp/SampleRateConversion.h"
#include "engine/dsp/SignalRecycler.h"
#include "engine/dsp/SlidingFilter.h"

#include <VexoIdentity.h>

#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexo::audio
{
/**
    Look-ahead peak limiter with an optional oversampled path.

    Per block it takes the level of the (oversampled) undelayed input, turns it into a smooth
    "compressor" gain and an instantaneous gain that brings every remaining sample down to full
    scale, links both across channels, holds the product's minimum over the look-ahead window,
    smooths it with a Hann window of the same length and applies it to the input delayed by that
    length; then it clips at full scale and applies the output gain.

    process, prepare, reset and the writer lists are serialised by one recursive lock (prepare
    calls reset). Parameter values and their changed flags are atomics: any thread may set them, and
    the next block acts on them. Writers are called on the audio thread with the lock held.
*/
class Limiter : public BaseAudioProcessor
{
public:
    enum ParameterIndex
    {
        inputLevelIndex = 0,
        outputLevelIndex,
        attackTimeIndex,
        releaseTimeIndex,
        lookAheadTimeIndex,
        peakChannelLinkingIndex,
        compressorChannelLinkingIndex,
        oversamplingIndex,
        autoReleaseIndex,
        numLimiterParameters
    };

    Limiter();
    ~Limiter() override;

    /** Fails (false) when the input and output sample rates differ; the layouts are stored anyway. Makes all the
        storage that any block up to the maximum block size needs at any "Oversampling" and "Look-ahead time":
        from then on neither processing nor a change of those two allocates. */
    bool prepare (const ChannelLayout& input, const ChannelLayout& output) override;

    /** Stores the size; after a successful prepare, a new size remakes the storage for it and resets. */
    void setMaximumBlockSize (int blockSize) override;

    /** No lock: the look-ahead in host samples and, for an "Oversampling" of 2 or more, both
        converters' latency, for the values the parameters hold now. */
    LatencyInfo getLatencyInfo() override;

    /** The converters' latency at the largest "Oversampling" and the look-ahead at the longest "Look-ahead time",
        for the current preparation. */
    LatencyInfo getMaximumLatencyInfo() override;

    /** Empties the look-ahead line and the converters, restarts the gain state. */
    void reset() override;

    /** One block of the input layout's channels. The result has the input's channels; while
        oversampling, its length varies around the input's. Needs a successful prepare: before it,
        after a failed one, or for a block whose channel count is not the prepared one, the result is
        silence. Non-finite
        input samples count as silence unless bypassed, where they pass through the delay unchanged
        but are kept out of the level detection. */
    Signal<float> process (const Signal<float>& input, bool bypassed) override;

    std::string getName() override { return identity::productName; }

    /** Output writers receive the limited signal, gain writers the smoothed gain, at the input rate.
        Adding appends (no duplicate check); removing removes every registration. Take the lock. */
    void addOutputWriter (BaseAudioWriter* writer);
    void removeOutputWriter (BaseAudioWriter* writer);
    void addGainWriter (BaseAudioWriter* writer);
    void removeGainWriter (BaseAudioWriter* writer);

    /** How many registrations each list holds; takes the lock. */
    int getNumOutputWriters();
    int getNumGainWriters();

    /** The compressor gain of a level signal, with the current attack, release and auto-release. */
    Signal<float> computeGain (const Signal<float>& level);

    /** Each channel moved linkPercent of the way towards the smallest gain of all channels. */
    Signal<float> linkChannels (float linkPercent, const Signal<float>& gain);

    /** The look-ahead L in samples at the operating rate. */
    int getLookAheadLength() const noexcept { return lookAheadLength.load(); }

    /** The input rate times the oversampling factor in use. */
    double getOperatingRate() const noexcept { return operatingRate; }

    /** The lock that guards processing and the writer lists. */
    std::recursive_mutex& getLock() noexcept { return lock; }

    /** The gain computer's per-channel state (follower, mean level, gain). */
    const LimiterGainComputer& getGainComputer() const noexcept { return gainComputer; }

protected:
    std::recursive_mutex lock;

    TypedProcessorParameter<float> inputLevel { "Input level", "dB", 0.0f, 32.0f, 0.0f, 2 };
    TypedProcessorParameter<float> outputLevel { "Output level", "dB", -32.0f, 0.0f, -1.0f, 2 };
    TypedProcessorParameter<float> attackTime { "Attack time", "ms", 0.01f, 500.0f, 2.0f, 2 };
    TypedProcessorParameter<float> releaseTime { "Release time", "ms", 1.0f, 5000.0f, 1000.0f, 2 };
    TypedProcessorParameter<float> lookAheadTime { "Look-ahead time", "ms", 0.0f, 30.0f, 7.5f, 2 };
    TypedProcessorParameter<float> peakChannelLinking { "Peak channel linking", "%", 0.0f, 100.0f, 50.0f, 1 };
    TypedProcessorParameter<float> compressorChannelLinking { "Compressor channel linking", "%", 0.0f, 100.0f, 100.0f, 1 };
    TypedProcessorParameter<int> oversampling { "Oversampling", "", 1, 4, 4, 0 };
    BoolProcessorParameter autoRelease { "Auto-Release", "", true };

    std::list<BaseAudioWriter*> outputWriters;
    std::list<BaseAudioWriter*> gainWriters;

private:
    /** The largest factor "Oversampling" offers; prepare sizes everything for it. */
    static constexpr int maximumFactor = 4;

    void updateOversampling();
    void updateLookAhead();

    /** A look-ahead of that many milliseconds in samples at the input rate (at least 3). */
    int lookAheadSamplesAtInputRate (float milliseconds) const noexcept;

    /** The announced maximum block size (at most largestBlockSize), or the default when none was announced. */
    int hostBlockSize() const noexcept;
    /** The most samples a host block becomes at the given factor. */
    int longestOperatingBlock (int factor) const noexcept;

    /** Prepares the converters for factor at the input layout's rate (layouts made by prepare). */
    void prepareConverters (int factor);

    /** Makes every storage the largest factor, look-ahead and block need. */
    void reserveForWorstCase();

    LimiterGainComputer::Settings currentGainSettings() const noexcept;

    /** Appends writer to, or removes every registration of it from, writers under the lock. */
    void changeWriters (std::list<BaseAudioWriter*>& writers, BaseAudioWriter* writer, bool add);

    /** Hands writers every factor-th sample of block. The samples go through recycled storage whenever
        the block is decimated or is a working signal that the next block overwrites, so a writer that
        keeps the block it got never makes the next block allocate. */
    void feedWriters (const std::list<BaseAudioWriter*>& writers, const Signal<float>& block, int factor,
                      bool blockIsReused, SignalRecycler& copies);

    int numInputChannels() const noexcept { return inputLayout.getNumChannels(); }

    LimiterGainComputer gainComputer;

    /** False until prepare succeeds, and again after one fails: blocks then come out silent. */
    bool prepared = false;

    double operatingRate = 0.0;
    /** The oversampling factor the converters, L and the smoother were built for. */
    int factorInUse = 1;
    /** The Hann-window FIR that smooths the held gain; length 0 until the look-ahead is set up. */
    HannSmoother smoother;
    std::atomic<int> lookAheadLength { 0 };
    SlidingFilter<float> holdFilter;
    Delay<float> delay;
    SampleRateConversion upConverter;
    SampleRateConversion downConverter;
    /** The input layout at the input rate times each factor (index F), made by prepare, so that a change of the
        factor while blocks run copies no layout. */
    std::array<ChannelLayout, maximumFactor + 1> operatingLayouts;
    LatencyInfo maximumLatency;
    /** Both converters' latency at each factor (index F), noted by prepare. */
    std::array<std::atomic<int>, maximumFactor + 1> filterLatencyAt {};

    // Per-block working storage, reused across blocks while no one else holds it.
    Signal<float> level, compressorGain, combinedGain, heldGain, smoothedGain;
    /** Passed on as the output when bypassed. */
    SignalRecycler delayedInputs;
    /** Held on by the look-ahead line or the up-converter's queue for a block or more. */
    SignalRecycler gainedInputs;
    /** Held on by the down-converter's queue, the output writers or the caller. */
    SignalRecycler limitedOutputs;
    /** What the output and gain writers get when it is not one of the blocks above; writers may keep it. */
    SignalRecycler outputsForWriters;
    SignalRecycler gainsForWriters;
};
} // namespace vexo::audio

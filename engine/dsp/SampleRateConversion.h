#pragma once

#include "engine/audio/BaseAudioProcessor.h"
#include "engine/audio/TypedProcessorParameter.h"
#include "engine/audio/Signal.h"
#include "engine/dsp/ConvolutionKernels.h"
#include "engine/dsp/SignalQueue.h"
#include "engine/dsp/SignalRecycler.h"

#include <mutex>
#include <string>

namespace vexo::audio
{
/** Resamples a float signal from the input layout's rate to the output layout's with a Gaussian-
    windowed sinc evaluated on a polyphase table of "UpSamplingFactor" rows. Blocks of any length go
    in; each call returns as many samples as the queued input allows, so output blocks vary in length
    and lag the input by N/2 + 1 input samples (N the filter length in input samples).

    prepare, reset and process take one recursive lock (prepare resets while holding it); process
    runs on the owner's thread. Parameter changes take effect at the next block. */
class SampleRateConversion : public BaseAudioProcessor
{
public:
    enum ParameterIndex
    {
        pitchScaleIndex = 0,
        filterLengthIndex,
        cutOffScalingIndex,
        upSamplingFactorIndex,
        linearInterpolationIndex
    };

    SampleRateConversion();
    ~SampleRateConversion() override;

    /** Layouts of equal channel count are stored, the filter designed and the state reset (true);
        any other pair changes nothing (false). Storage made for a larger preparation is kept, and the queue
        and the outputs get room for input blocks up to the maximum block size (when one is set), so that a
        later preparation that fits, and every block, allocate nothing. */
    bool prepare (const ChannelLayout& input, const ChannelLayout& output) override;

    /** {0, N/2 + 1, 0, output rate / (pitch scale × input rate), 0, 0}. */
    LatencyInfo getLatencyInfo() override;

    /** Queue emptied and primed with N/2 zeros; position 0. */
    void reset() override;

    /** The samples the queued input allows (possibly none). An empty input gives an empty signal and
        touches nothing. Throws std::invalid_argument when the input's channel count differs from
        the input layout's. Before a successful prepare the result is empty. */
    Signal<float> process (const Signal<float>& input, bool bypassed) override;

    std::string getName() override;

    /** Input samples advanced per output sample. */
    double getStep() const noexcept;

    TypedProcessorParameter<float> pitchScale { "PitchScale", "%", 0.0f, 1000.0f, 100.0f, 2 };
    TypedProcessorParameter<float> filterLengthMs { "FilterLength", "ms", 0.1f, 100.0f, 1.5f, 2 };
    TypedProcessorParameter<float> cutOffScaling { "CutOffScaling", "%", 50.0f, 100.0f, 100.0f, 2 };
    TypedProcessorParameter<int> upSamplingFactor { "UpSamplingFactor", "", 1, 4096, 64, 0 };
    TypedProcessorParameter<bool> linearInterpolation;

    // State, readable by tests and owners; guarded by the lock.
    int filterLength = 0;
    int zeroPhase = -1;
    Signal<double> table;
    SignalQueue queue;
    double position = 0.0;

private:
    void designFilter();

    /** Room for the queued input and the output of the largest block the owner announced. */
    void reserveForMaximumBlock();

    std::recursive_mutex lock;
    /** The table as applied: designed in double, filtered in single precision. */
    Signal<float> appliedTable;
    /** What the filtering loops work out from the applied table, once per design. */
    kernels::ResamplingPlan plan;
    SignalRecycler recycledOutputs;
};
} // namespace vexo::audio

/*
 * Resamples a stream of blocks by a rate ratio and a pitch percentage, through a table of
 * Gaussian-windowed sinc filters, one row per fractional offset. Preparing designs that table and
 * primes the queue with silence; each block is then appended to the queue, as many outputs as the
 * queued samples allow are computed, and the whole input samples passed are discarded. The queue
 * and the fractional read position carry over between blocks, so the output runs on without a
 * seam. The lock keeps preparing, resetting and processing apart.
 */
#include "engine/dsp/SampleRateConversion.h"

#include "engine/audio/RoundToNearest.h"
#include "engine/dsp/ConvolutionKernels.h"
#include "engine/audio/EmptySignal.h"
#include "engine/audio/VectorPrimitives.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vexo::audio
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// A pitch scale of 0 would ask for endless output from every input sample; below 1 % the converter
// works as if it were 1 %, which bounds the output at 100 times the input's length (times the rate
// ratio).
constexpr float minimumPitchPercent = 1.0f;

bool isUsableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate > 0.0;
}
} // namespace

SampleRateConversion::SampleRateConversion()
{
    linearInterpolation.name = "LinearInterpolation";
    linearInterpolation.minValue = false;
    linearInterpolation.maxValue = true;
    linearInterpolation.defaultValue = false;
    linearInterpolation.value.store (false);

    parameters = { &pitchScale, &filterLengthMs, &cutOffScaling, &upSamplingFactor, &linearInterpolation };
}

SampleRateConversion::~SampleRateConversion() = default;

// Channel counts must match, as nothing here mixes channels. The order matters: reserving and
// resetting both use the filterLength that designFilter sets.
bool SampleRateConversion::prepare (const ChannelLayout& input, const ChannelLayout& output)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (input.getNumChannels() != output.getNumChannels())
        return false;

    BaseAudioProcessor::prepare (input, output);
    designFilter();
    reserveForMaximumBlock();
    reset();
    return true;
}

void SampleRateConversion::reserveForMaximumBlock()
{
    const int numChannels = inputLayout.getNumChannels();
    if (maximumBlockSize < 1 || numChannels < 1 || ! isUsableRate (inputLayout.sampleRate)
        || ! isUsableRate (outputLayout.sampleRate))
        return;

    // What a block leaves queued is the filter and less than one step; the output of a block is what that and
    // the block allow, at most the block over the step and one more.
    queue.reserve (numChannels, filterLength + maximumBlockSize + 2);
    // With a maximum block of 512 and a step of 0.5 this is 514 / 0.5 + 1 = 1029 samples. It stays
    // a double until the check below, because a tiny step could exceed int.
    const double longestOutput = std::ceil (double (maximumBlockSize + 2) / getStep()) + 1.0;
    if (longestOutput < double (std::numeric_limits<int>::max() / 2))
        recycledOutputs.reserve (numChannels, int (longestOutput));
}

// Input samples advanced per output sample: 96000 to 48000 Hz at 100 % gives 2, and at 50 % gives
// 1.
double SampleRateConversion::getStep() const noexcept
{
    const float pitch = std::max (pitchScale.value.load(), minimumPitchPercent);
    return double (pitch) * inputLayout.sampleRate / (outputLayout.sampleRate * 100.0);
}

LatencyInfo SampleRateConversion::getLatencyInfo()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    LatencyInfo info;
    info.filterLatency = filterLength / 2 + 1;
    info.rateRatio = 1.0 / getStep();
    return info;
}

void SampleRateConversion::reset()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    position = 0.0;
    queue.clear();
    const int numChannels = inputLayout.getNumChannels();
    // Half a filter of silence puts the centre tap on the first real sample when position is 0.
    if (numChannels > 0 && filterLength / 2 > 0)
        queue.pushSilence (numChannels, filterLength / 2);
}

std::string SampleRateConversion::getName()
{
    return "ReSample";
}

void SampleRateConversion::designFilter()
{
    const double inputRate = inputLayout.sampleRate;
    const double outputRate = outputLayout.sampleRate;
    // Length in taps at the input rate: 1 ms at 48000 Hz gives 48. A negative length becomes 0.
    filterLength = std::max (0, roundToNearest (float (double (filterLengthMs.value.load()) * inputRate / 1000.0)));

    const float pitch = std::max (pitchScale.value.load(), minimumPitchPercent);
    // Cutoff as a fraction of half the input rate, lowered when the step exceeds 1 to limit
    // aliasing: 96000 to 48000 Hz at 100 % gives 0.5. Two zero rates give NaN, replaced by 1
    // below.
    float cutoff = float (std::min (outputRate * 100.0 / (double (pitch) * inputRate), 1.0));
    if (! std::isfinite (cutoff))
        cutoff = 1.0f;
    cutoff *= cutOffScaling.value.load() / 100.0f;

    const int rows = std::max (1, upSamplingFactor.value.load());
    const int taps = filterLength;
    const int centre = taps / 2;
    // The Gaussian's standard deviation is a tenth of the length, so the ends lie about five
    // deviations out, where the window has fallen to about 4e-6.
    const float width = 0.1f * float (taps);
    // Storage of an earlier, larger design is kept: switching between designs then allocates nothing.
    table.setSize (rows, taps);
    zeroPhase = -1;

    for (int row = 0; row < rows; ++row)
    {
        double* coefficients = table.getWritePointer (row);
        const double fraction = double (row) / double (rows);
        for (int j = 0; j < taps; ++j)
        {
            const double x = double (j - centre) - fraction;
            const double a = pi * double (cutoff) * x;
            // The limit at x = 0, where the quotient would be 0 / 0.
            const double sinc = a == 0.0 ? 1.0 : std::sin (a) / a;
            const double relative = x / double (width);
            const double window = std::exp (-0.5 * relative * relative);
            coefficients[j] = window * double (cutoff) * sinc;
        }

        const double phase = fraction - double (centre);
        // Holds only for row 0 at full cutoff: the sinc then meets its zeros at every tap but the
        // centre, so the row passes the centre sample through. Otherwise zeroPhase stays -1.
        if (phase == std::floor (phase) && cutoff == 1.0f)
            zeroPhase = row;
    }

    appliedTable.setSize (rows, taps);
    for (int row = 0; row < rows && taps > 0; ++row)
        primitives::convert (table.getReadPointer (row), appliedTable.getWritePointer (row), taps);
    // The plan is built for the current step, so a pitch change has to come through here even when
    // the cutoff stays the same.
    kernels::prepareResampling (plan, appliedTable.getReadPointer (0), appliedTable.getStride(), taps, rows, zeroPhase, getStep());
}

Signal<float> SampleRateConversion::process (const Signal<float>& input, bool bypassed)
{
    if (input.isEmpty())
        return {};

    const std::lock_guard<std::recursive_mutex> guard (lock);

    bool redesign = false;
    // takeChange stands left of the || so that it runs for all four parameters, even once a
    // redesign is certain.
    for (ProcessorParameter* shaping : { static_cast<ProcessorParameter*> (&pitchScale), static_cast<ProcessorParameter*> (&filterLengthMs),
                                         static_cast<ProcessorParameter*> (&cutOffScaling), static_cast<ProcessorParameter*> (&upSamplingFactor) })
        redesign = shaping->takeChange() || redesign;
    // Needs no redesign: the value is read afresh for each block below.
    linearInterpolation.takeChange();
    if (redesign)
        designFilter();

    const int numChannels = inputLayout.getNumChannels();
    if (! isUsableRate (inputLayout.sampleRate) || ! isUsableRate (outputLayout.sampleRate))
        return {};
    if (input.numChannels != numChannels)
        throw std::invalid_argument ("SampleRateConversion input channel count differs from its layout's");

    const double step = getStep();
    // A bypassed block is a plain copy at the input rate: counting it at another step would read
    // past the queued samples.
    const bool copies = bypassed || step == 1.0;
    queue.push (input);
    // One filter length stays queued, plus one sample for the fractional position. With 48 taps,
    // 24 samples of silence and a first block of 512, 536 - 49 = 487 outputs are possible at step
    // 1 and 243 at step 2. Below one output the input simply waits in the queue.
    const double possible = double (queue.total - filterLength - 1) / (copies ? 1.0 : step);
    if (possible < 1.0)
        return {};
    const int count = int (std::min (possible, double (std::numeric_limits<int>::max())));

    // Earlier outputs serve again once their receivers have let go of them.
    Signal<float>& output = recycledOutputs.next (numChannels, count);

    if (copies)
    {
        // Reading from the centre tap gives the copy the same delay as the filtered path, so
        // switching between them keeps the timing.
        const int centre = filterLength / 2;
        for (int c = 0; c < numChannels; ++c)
            primitives::copy (queue.getReadPointer (c) + centre, output.getWritePointer (c), count);
        position += double (count);
    }
    else
    {
        kernels::ResamplingBlock block {};
        block.samples = queue.getReadPointer (0);
        // The kernel addresses channels by a constant distance, taken from the first two rows; a
        // single channel has no second row to measure.
        block.sampleStride = numChannels > 1 ? queue.getReadPointer (1) - queue.getReadPointer (0) : 0;
        block.destination = output.getWritePointer (0);
        block.destinationStride = numChannels > 1 ? output.getWritePointer (1) - output.getWritePointer (0) : 0;
        block.numChannels = numChannels;
        block.table = appliedTable.getReadPointer (0);
        block.tableStride = appliedTable.getStride();
        block.numTaps = filterLength;
        block.rows = appliedTable.numChannels;
        block.zeroPhase = zeroPhase;
        block.startPosition = position;
        block.step = step;
        block.count = count;
        block.interpolate = linearInterpolation.value.load();
        position = kernels::resample (block, plan);
    }

    // Only whole samples leave the queue: a position of 487.25 discards 487 and keeps 0.25 as the
    // next block's starting phase.
    const double consumed = std::floor (position);
    position -= consumed;
    queue.discard (int (consumed));

    return output;
}
} // namespace vexo::audio

#include "engine/dsp/Limiter.h"

#include "engine/audio/RoundToNearest.h"
#include "engine/dsp/LimiterKernels.h"
#include "engine/dsp/LimiterScratch.h"
#include "engine/dsp/NumericHelpers.h"
#include "engine/dsp/SignalFunctions.h"
#include "engine/audio/VectorPrimitives.h"

#include <algorithm>
#include <cmath>

namespace vexo::audio
{
namespace
{
constexpr int upSamplingFactorIndex = SampleRateConversion::upSamplingFactorIndex;
constexpr int linearInterpolationIndex = SampleRateConversion::linearInterpolationIndex;

ChannelLayout atRate (ChannelLayout layout, double sampleRate)
{
    layout.sampleRate = sampleRate;
    return layout;
}

} // namespace

Limiter::Limiter()
{
    lookAheadTime.isAutomatable = false;
    parameters = { &inputLevel,  &outputLevel,        &attackTime,
                   &releaseTime, &lookAheadTime,      &peakChannelLinking,
                   &compressorChannelLinking, &oversampling, &autoRelease };

    upConverter.setParameterValue (linearInterpolationIndex, 0.0f, nullptr, true);
    downConverter.setParameterValue (linearInterpolationIndex, 0.0f, nullptr, true);
    downConverter.setParameterValue (upSamplingFactorIndex, 1.0f, nullptr, true);
    holdFilter.mode = SlidingFilter<float>::minimumMode;
    factorInUse = oversampling.value.load();
}

Limiter::~Limiter() = default;

bool Limiter::prepare (const ChannelLayout& input, const ChannelLayout& output)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    BaseAudioProcessor::prepare (input, output);
    prepared = inputLayout.sampleRate == outputLayout.sampleRate;
    if (! prepared)
        return false;

    gainComputer.resetState (numInputChannels());
    reserveForWorstCase();
    updateOversampling();
    reset();
    return true;
}

void Limiter::setMaximumBlockSize (int blockSize)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    const bool changed = blockSize != maximumBlockSize;
    BaseAudioProcessor::setMaximumBlockSize (blockSize);
    if (! prepared || ! changed)
        return;

    reserveForWorstCase();
    updateOversampling();
    reset();
}

void Limiter::reserveForWorstCase()
{
    const int channels = numInputChannels();
    const double inputRate = inputLayout.sampleRate;
    for (int factor = 1; factor <= maximumFactor; ++factor)
        operatingLayouts[static_cast<size_t> (factor)] = atRate (inputLayout, factor * inputRate);

    const int block = hostBlockSize();
    const int operatingBlock = longestOperatingBlock (maximumFactor);

    // Prepared once at every factor, the converters keep the storage of their largest design and queues.
    maximumLatency.filterLatency = 0;
    for (int factor = 2; factor <= maximumFactor; ++factor)
    {
        prepareConverters (factor);
        const int latency = upConverter.getLatencyInfo().filterLatency + downConverter.getLatencyInfo().filterLatency;
        filterLatencyAt[static_cast<size_t> (factor)] = latency;
        maximumLatency.filterLatency = std::max (maximumLatency.filterLatency, latency);
    }
    prepareConverters (1);
    const int longestLength = maximumFactor * lookAheadSamplesAtInputRate (lookAheadTime.maxValue);
    maximumLatency.lookAheadLatency = longestLength / maximumFactor;

    delay.reserve (channels, longestLength, operatingBlock);
    holdFilter.reserve (channels, longestLength);
    smoother.reserve (longestLength, std::max (1, channels));
    for (auto* scratch : { &level, &compressorGain, &combinedGain, &heldGain, &smoothedGain })
        if (scratch->storage == nullptr || scratch->storage->numChannels < channels || scratch->storage->numSamples < operatingBlock)
            *scratch = Signal<float> (channels, operatingBlock);
    gainedInputs.reserve (channels, block);
    delayedInputs.reserve (channels, operatingBlock);
    limitedOutputs.reserve (channels, operatingBlock);
    // Decimated to the input rate, or a copy of the gain at factor 1.
    outputsForWriters.reserve (channels, block + 2);
    gainsForWriters.reserve (channels, block + 2);
}

LatencyInfo Limiter::getLatencyInfo()
{
    // From the settings as they are, like the host sees them, even before the next block rebuilds the look-ahead
    // and the converters for them: L / F does not depend on F, and prepare noted each factor's filter latency.
    LatencyInfo info;
    const int factor = std::clamp (oversampling.value.load(), 1, maximumFactor);
    info.lookAheadLatency = lookAheadSamplesAtInputRate (lookAheadTime.value.load());
    if (factor >= 2)
        info.filterLatency = filterLatencyAt[static_cast<size_t> (factor)].load();
    return info;
}

int Limiter::lookAheadSamplesAtInputRate (float milliseconds) const noexcept
{
    const auto samples = static_cast<float> (static_cast<double> (milliseconds) * inputLayout.sampleRate / 1000.0);
    return std::max (3, roundToNearest (samples));
}

LatencyInfo Limiter::getMaximumLatencyInfo()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return maximumLatency;
}

void Limiter::reset()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    delay.numChannels = 0;
    if (smoother.getLength() > 0)
        smoother.prime (decibelsToGain (inputLevel.value.load()));
    holdFilter.reset();
    upConverter.reset();
    downConverter.reset();
    gainComputer.resetState (numInputChannels());
}

int Limiter::hostBlockSize() const noexcept
{
    return blockSizeToPrepare (static_cast<int> (maximumBlockSize));
}

int Limiter::longestOperatingBlock (int factor) const noexcept
{
    // The up-converter may hold back a sample of one block and hand it on with the next.
    return factor * (hostBlockSize() + 2);
}

void Limiter::prepareConverters (int factor)
{
    upConverter.setMaximumBlockSize (hostBlockSize());
    downConverter.setMaximumBlockSize (longestOperatingBlock (factor));
    upConverter.prepare (inputLayout, operatingLayouts[static_cast<size_t> (factor)]);
    upConverter.setParameterValue (upSamplingFactorIndex, static_cast<float> (factor), nullptr, true);
    downConverter.prepare (operatingLayouts[static_cast<size_t> (factor)], inputLayout);
}

void Limiter::updateOversampling()
{
    const int factor = std::clamp (oversampling.value.load(), 1, maximumFactor);
    operatingRate = factor * inputLayout.sampleRate;
    factorInUse = factor;
    prepareConverters (factor);
    updateLookAhead();
}

void Limiter::updateLookAhead()
{
    const int length = factorInUse * lookAheadSamplesAtInputRate (lookAheadTime.value.load());
    lookAheadLength = length;

    // A Hann window scaled so its taps sum to 1: the smoothed gain keeps the held gain's level.
    smoother.setLength (length, std::max (1, numInputChannels()));
    // Channels the gain state lacks start from unity gain.
    smoother.prime (gainComputer.gainState);

    holdFilter.windowLength = length;
    delay.delayLength = length;
}

Signal<float> Limiter::process (const Signal<float>& input, bool bypassed)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);

    if (oversampling.takeChange())
        updateOversampling();
    if (lookAheadTime.takeChange())
        updateLookAhead();
    for (auto* parameter : { static_cast<ProcessorParameter*> (&inputLevel), static_cast<ProcessorParameter*> (&outputLevel),
                             static_cast<ProcessorParameter*> (&attackTime), static_cast<ProcessorParameter*> (&releaseTime),
                             static_cast<ProcessorParameter*> (&peakChannelLinking),
                             static_cast<ProcessorParameter*> (&compressorChannelLinking),
                             static_cast<ProcessorParameter*> (&autoRelease) })
        parameter->takeChange();

    const int factor = factorInUse;
    const int numChannels = input.numChannels;
    const int numSamples = input.numSamples;

    if (input.isEmpty())
        return Signal<float>();
    if (! prepared || numChannels != numInputChannels() || numChannels < 1)
        return Signal<float> (numChannels, numSamples, 0.0f);

    // Input gain, with every sample that is not finite counted as silence, so that neither the level
    // path nor the look-ahead line ever carries NaN or infinity. Without oversampling the level is
    // taken in the same pass.
    Signal<float> x = input;
    const bool levelTaken = ! bypassed && factor < 2;
    if (! bypassed)
    {
        Signal<float>& gained = gainedInputs.next (numChannels, numSamples);
        if (levelTaken)
            prepareScratch (level, numChannels, numSamples);
        const float inputGain = decibelsToGain (inputLevel.value.load());
        for (int c = 0; c < numChannels; ++c)
        {
            const float* source = input.getReadPointer (c);
            float* destination = gained.getWritePointer (c);
            if (levelTaken)
                kernels::finiteGainAndMagnitude (source, inputGain, destination, level.getWritePointer (c), numSamples);
            else
                kernels::finiteGain (source, inputGain, destination, numSamples);
        }
        x = gained;
    }

    const Signal<float> u = factor >= 2 ? upConverter.process (x, false) : x;
    if (u.isEmpty())
        return Signal<float>(); // the up-converter is still filling: nothing to limit yet
    const int n = u.numSamples;
    // The signal to limit, L samples late, is read in place: the look-ahead line's first samples, then u's.
    delay.beginBlock (u.numChannels);
    const int fromLine = std::min (n, delay.getLineLength());

    if (! levelTaken)
    {
        prepareScratch (level, numChannels, n);
        for (int c = 0; c < numChannels; ++c)
            kernels::finiteMagnitude (u.getReadPointer (c), level.getWritePointer (c), n);
    }

    // Compressor gain, linked; times the gain that brings what the compressor leaves over full scale down to
    // it, linked: one pass over the block for both.
    gainComputer.computeGain (level, compressorGain, currentGainSettings());
    prepareScratch (combinedGain, numChannels, n);
    kernels::combineGains ({ level.getReadPointer (0), level.getStride() },
                           { compressorGain.getWritePointer (0), compressorGain.getStride() },
                           { combinedGain.getWritePointer (0), combinedGain.getStride() }, numChannels, n,
                           compressorChannelLinking.value.load(), peakChannelLinking.value.load());

    // Hold every reduction for the whole look-ahead, then fade into it over the same window.
    holdFilter.process (combinedGain, heldGain);
    smoother.process (heldGain, smoothedGain);
    const Signal<float>& gain = smoothedGain;

    Signal<float> y;
    if (bypassed)
    {
        Signal<float>& delayed = delayedInputs.next (numChannels, n);
        delay.copyBlock (u, delayed);
        y = delayed;
    }
    else
    {
        Signal<float>& limitedOutput = limitedOutputs.next (numChannels, n);
        const float outputGain = decibelsToGain (outputLevel.value.load());
        for (int c = 0; c < numChannels; ++c)
        {
            const float* channelGain = gain.getReadPointer (c);
            float* output = limitedOutput.getWritePointer (c);
            kernels::limit (channelGain, delay.getLine (c), outputGain, output, fromLine);
            kernels::limit (channelGain + fromLine, u.getReadPointer (c), outputGain, output + fromLine, n - fromLine);
        }
        y = limitedOutput;
    }
    delay.endBlock (u);

    // The limited block comes from a recycler already; the gain is a working signal of this limiter.
    feedWriters (outputWriters, y, factor, false, outputsForWriters);
    feedWriters (gainWriters, gain, factor, true, gainsForWriters);

    if (factor < 2)
        return y;

    Signal<float> result = downConverter.process (y, false);
    if (! bypassed)
    {
        // Audio that passed bypassed may still sit in the converter's filter; it must not leave
        // a limited block as NaN or infinity. The converter keeps a handle to its output for
        // reuse, so writing detaches it: only a channel that needs it is written.
        for (int c = 0; c < result.numChannels && ! result.isEmpty(); ++c)
        {
            if (kernels::allFinite (result.getReadPointer (c), result.numSamples))
                continue;
            float* samples = result.getWritePointer (c);
            kernels::finiteGain (samples, 1.0f, samples, result.numSamples);
        }
    }
    return result;
}

void Limiter::feedWriters (const std::list<BaseAudioWriter*>& writers, const Signal<float>& block, int factor,
                           bool blockIsReused, SignalRecycler& copies)
{
    if (writers.empty())
        return;

    if (factor < 2 && ! blockIsReused)
    {
        for (auto* writer : writers)
            writer->write (block);
        return;
    }

    const int step = std::max (factor, 1);
    Signal<float>& decimated = copies.next (block.numChannels, block.numSamples / step);
    for (int c = 0; c < block.numChannels; ++c)
        primitives::downSample (block.getReadPointer (c), decimated.numSamples * step, decimated.getWritePointer (c), step, 0);
    const Signal<float> handedOn = decimated;
    for (auto* writer : writers)
        writer->write (handedOn);
}

LimiterGainComputer::Settings Limiter::currentGainSettings() const noexcept
{
    LimiterGainComputer::Settings settings;
    settings.attackMs = attackTime.value.load();
    settings.releaseMs = releaseTime.value.load();
    settings.autoRelease = autoRelease.value.load();
    settings.operatingRate = operatingRate;
    return settings;
}

Signal<float> Limiter::computeGain (const Signal<float>& levelSignal)
{
    return gainComputer.computeGain (levelSignal, currentGainSettings());
}

Signal<float> Limiter::linkChannels (float linkPercent, const Signal<float>& gain)
{
    return LimiterGainComputer::linkChannels (linkPercent, gain);
}

void Limiter::changeWriters (std::list<BaseAudioWriter*>& writers, BaseAudioWriter* writer, bool add)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (add)
        writers.push_back (writer);
    else
        writers.remove (writer);
}

void Limiter::addOutputWriter (BaseAudioWriter* writer) { changeWriters (outputWriters, writer, true); }
void Limiter::removeOutputWriter (BaseAudioWriter* writer) { changeWriters (outputWriters, writer, false); }
void Limiter::addGainWriter (BaseAudioWriter* writer) { changeWriters (gainWriters, writer, true); }
void Limiter::removeGainWriter (BaseAudioWriter* writer) { changeWriters (gainWriters, writer, false); }

int Limiter::getNumOutputWriters()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return static_cast<int> (outputWriters.size());
}

int Limiter::getNumGainWriters()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return static_cast<int> (gainWriters.size());
}
} // namespace vexo::audio

#pragma once

#include "engine/dsp/FFT.h"
#include "engine/audio/Signal.h"
#include "engine/dsp/SignalQueue.h"

#include <complex>
#include <memory>
#include <vector>

namespace vexo::audio
{
/** Convolves every channel of a float signal with long impulse responses, block by block, with no
    added latency: output t = sum over j of h[j]·x[t − j]. The first 128 taps run directly in the time
    domain (or, for power-of-two blocks of at least 128 samples, in one FFT partition as large as the
    block); the rest is split into overlap-save FFT partitions of growing size that compute their
    share ahead of time into output queues, so the cost per sample grows with the logarithm of the
    response length.

    Response k filters channel c of the input with its own channel c; every input has as many
    channels as the first response. Used from one thread at a time. */
class FirFilter
{
public:
    /** One overlap-save segment: taps offset … offset + h − 1 of every response, h = fftSize / 2. */
    class Partition
    {
    public:
        Partition (int offset, int halfSize, int responseCount, int numChannels);

        /** Takes the partition's segment of each response into the frequency domain. */
        void setResponses (const std::vector<Signal<float>>& responses);

        /** Computes as many whole segments as the history allows into the output queues, then pops
            outputs[k].numSamples samples of response k into outputs[k]. */
        void process (const FirFilter& owner, std::vector<Signal<float>>& outputs);

        /** Drops every queued sample. */
        void clearQueues();

        int getHalfSize() const noexcept { return fftSize / 2; }

        int responseCount;
        int numChannels;
        int fftSize;
        bool active = true;
        Signal<float> inputBlock;
        Signal<std::complex<float>> inputSpectrum;
        Signal<std::complex<float>> productSpectrum;
        Signal<float> outputBlock;
        std::vector<SignalQueue> outputQueues;
        /** Already scaled by 1 / fftSize, which undoes the unscaled transform pair exactly. */
        std::vector<Signal<std::complex<float>>> responseSpectra;
        int offset;
        FFT fft;

    private:
        /** A numChannels × numSamples block for response k's queue, reusing storage the queue has let go. */
        Signal<float> takeAccumulator (int response, int numSamples);
        void returnAccumulator (int response, const Signal<float>& accumulator);

        std::vector<std::vector<Signal<float>>> spareAccumulators;
        std::vector<Signal<float>> accumulators; // per response, while a block is computed
    };

    FirFilter();
    ~FirFilter();

    FirFilter (const FirFilter&) = delete;
    FirFilter& operator= (const FirFilter&) = delete;

    /** Stores the responses and schedules the partitions. Called once, on a new filter, before its
        first block. Throws std::invalid_argument for an empty list. */
    void setImpulseResponse (const std::vector<Signal<float>>& responses);

    /** One output per response, responseChannels × input.numSamples. The input must have
        responseChannels channels (std::invalid_argument otherwise). */
    std::vector<Signal<float>> process (const Signal<float>& input);

    /** Past input becomes silence and precomputed output is dropped, to be computed again from the
        history at the next block; the ring positions (the timing) stay. */
    void reset();

    /** Writes x into the ring at writePos (sizing the ring on first use and growing it for long blocks). */
    void writeHistory (const Signal<float>& x);

    /** destination.numSamples samples of each of its channels from ring position readPos + offset. */
    void readHistory (int offset, Signal<float>& destination) const;

    /** Grows the ring to length samples, keeping the order of the samples behind writePos. */
    void resizeHistory (int length);

    /** Makes x count as past input: after reset, the owner may prime the history with it. */
    void primeHistory (const Signal<float>& x);

    /** Builds ahead of time the first partition that blocks of blockSize samples would use, so the
        first such block does not build it on the audio thread. Sizes that use no first partition
        do nothing. */
    void prepareForBlockSize (int blockSize);

    /** The half-sizes of the scheduled partitions for a response of length samples. */
    static std::vector<int> computePartitionSizes (int length);

    // The fields below are read by the owner and the tests; readPos may be advanced by the owner
    // when it primes the history.
    Signal<float> history;
    int blockCapacity = 4096;
    int ringLength = 4096;
    int writePos = 0;
    int readPos = 0;
    int numChannels = -1;
    std::vector<Signal<float>> impulseResponses;
    std::vector<std::unique_ptr<Partition>> partitions;
    std::shared_ptr<Partition> firstPartition;
    std::vector<Signal<float>> partitionOutput;
    int responseChannels = 0;
    int responseCount = 0;
    int lastBlockSize = -1;
    int firstPartitionSize = -1;
    int scheduledLength = 0;
    std::vector<Signal<float>> heads;
    Signal<float> directInput;
    std::vector<int> partitionSizes;

private:
    /** destination.numSamples samples of each of its channels from ring position start, wrapping. */
    void readRing (int start, Signal<float>& destination) const;
    void updateFirstPartition (int blockSize);
    void processDirect (std::vector<Signal<float>>& outputs, int blockSize);
    std::vector<Signal<float>> takeOutputs (int blockSize);

    std::vector<Signal<float>> recycledOutputs;

    /** First partitions not in use, kept with their transforms and spectra: blocks that alternate
        between lengths (as the up-converter's first and later blocks do) then rebuild nothing. */
    std::vector<std::shared_ptr<Partition>> spareFirstPartitions;

    /** A first partition of the given half-size with empty queues, from the spares or new. */
    std::shared_ptr<Partition> takeFirstPartition (int halfSize);
};

/** A new filter with the given response (one response; its channels filter the input's channels). */
std::unique_ptr<FirFilter> makeFirFilter (const Signal<float>& response);
} // namespace vexo::audio

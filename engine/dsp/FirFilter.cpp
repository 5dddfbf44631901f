/*
 * Convolves blocks of audio with one or more impulse responses and returns one output per
 * response. The start of a response is handled by direct dot products or, for power-of-two blocks
 * of at least 128 samples, by one FFT partition as large as the block; further FFT partitions
 * handle the rest. All stages read one shared ring of past input, which process fills first, and
 * readPos stays at the block's first sample until they are done. Partitions queue output ahead of
 * time, so their queues are emptied when they stop running or the history is reset.
 */
#include "engine/dsp/FirFilter.h"

#include "engine/dsp/ConvolutionKernels.h"
#include "engine/audio/EmptySignal.h"
#include "engine/dsp/NumericHelpers.h"
#include "engine/audio/VectorPrimitives.h"

#include <algorithm>
#include <stdexcept>

namespace vexo::audio
{
namespace
{
// Taps covered by the direct part. It is also the offset of the first scheduled partition and the
// smallest block size that replaces the direct part with an FFT.
constexpr int directTaps = 128;
constexpr int maximumSpareAccumulators = 4;
constexpr size_t maximumSpareFirstPartitions = 2;

/** The first-partition half-size that blocks of blockSize samples use, or -1 for the direct part. */
int firstPartitionSizeFor (int blockSize) noexcept
{
    // 256 gives 256, while 64 is too short and 480 is not a power of two, so both give -1.
    return blockSize >= directTaps && blockSize == nearestPowerOfTwo (blockSize) ? blockSize : -1;
}

int wrap (int position, int length) noexcept
{
    // The remainder takes the sign of position: −3 % 10 is −3, which becomes 7.
    const int wrapped = position % length;
    return wrapped < 0 ? wrapped + length : wrapped;
}

int responseLength (const std::vector<Signal<float>>& responses) noexcept
{
    return responses.empty() ? 0 : responses.front().numSamples;
}

/** Reuses handle's storage when nobody else holds it and it is large enough; a fresh one otherwise. */
void reshapeUnshared (Signal<float>& handle, int numChannels, int numSamples)
{
    if (handle.storage != nullptr && handle.storage.use_count() > 1)
        handle = Signal<float> (numChannels, numSamples);
    else
        handle.setSize (numChannels, numSamples);
}
} // namespace

//==============================================================================
FirFilter::Partition::Partition (int partitionOffset, int halfSize, int responses, int channels)
    : responseCount (responses),
      numChannels (channels),
      fftSize (2 * halfSize),
      inputBlock (channels, 2 * halfSize),
      inputSpectrum (channels, halfSize + 1),
      productSpectrum (channels, halfSize + 1),
      outputBlock (channels, 2 * halfSize),
      outputQueues (size_t (std::max (responses, 0))),
      responseSpectra (size_t (std::max (responses, 0))),
      offset (partitionOffset),
      spareAccumulators (size_t (std::max (responses, 0)))
{
    // Setting up here means that the transforms in process already find their size and do not
    // allocate.
    fft.init (fftSize);
}

void FirFilter::Partition::setResponses (const std::vector<Signal<float>>& responses)
{
    const int halfSize = getHalfSize();
    const float scale = 1.0f / float (fftSize);
    Signal<float> segment (numChannels, fftSize);

    for (int k = 0; k < responseCount && k < int (responses.size()); ++k)
    {
        const Signal<float>& response = responses[size_t (k)];
        // With offset 128 and halfSize 128, a 200-tap response gives 72 taps, numbers 128 to 199.
        // One that ends before offset gives 0, and its segment stays silent.
        const int taps = std::clamp (response.numSamples - offset, 0, halfSize);
        // The previous response may have had more taps, so leftovers must go. The second half
        // always stays zero, which is what makes the second half of each inverse transform in
        // process a true linear convolution.
        segment.clear();
        for (int c = 0; c < numChannels && c < response.numChannels; ++c)
            primitives::copy (response.getReadPointer (c) + offset, segment.getWritePointer (c), taps);

        // 1/fftSize is a power of two, so folding it in here is exact and saves a pass per block.
        segment.multiplyBy (scale);
        Signal<std::complex<float>> spectrum (numChannels, halfSize + 1);
        fft.forward (segment, spectrum);
        responseSpectra[size_t (k)] = spectrum;
    }
}

Signal<float> FirFilter::Partition::takeAccumulator (int response, int numSamples)
{
    // Taken out of the pool while it is written (a shared handle would detach on every write) and
    // put back after it is queued; the queue letting go of it makes it free again.
    auto& spares = spareAccumulators[size_t (response)];
    for (auto spare = spares.begin(); spare != spares.end(); ++spare)
        if (spare->storage.use_count() == 1 && spare->storage->numSamples >= numSamples
            && spare->storage->numChannels >= numChannels)
        {
            Signal<float> accumulator = std::move (*spare);
            spares.erase (spare);
            accumulator.setSize (numChannels, numSamples);
            return accumulator;
        }

    return Signal<float> (numChannels, numSamples);
}

void FirFilter::Partition::returnAccumulator (int response, const Signal<float>& accumulator)
{
    auto& spares = spareAccumulators[size_t (response)];
    // An accumulator turned away by a full pool is freed when its last handle goes.
    if (int (spares.size()) < maximumSpareAccumulators)
        spares.push_back (accumulator);
}

// Fills outputs with this partition's share of the block. Whole runs of halfSize samples are
// computed as soon as their input is in the ring, and what the block does not use waits in the
// queues. The block size comes from the first output, so the caller has to shape the outputs
// beforehand. The first queue stands for all of them, since they are pushed and popped together,
// so at least one response is needed.
void FirFilter::Partition::process (const FirFilter& owner, std::vector<Signal<float>>& outputs)
{
    const int halfSize = getHalfSize();
    const int blockSize = outputs.empty() ? 0 : outputs.front().numSamples;
    const int queued = int (outputQueues.front().total);
    // The next sample to compute lies queued samples after readPos, and its transform starts
    // offset + halfSize before that, which is back samples behind readPos. With offset 128,
    // halfSize 128, an empty queue and a block of 64, back is 256 and blocks is 320 / 128 − 1 = 1:
    // the transform reads the 256 samples that end at readPos. The − 1 accounts for each transform
    // spanning two halves while advancing by one.
    const int back = offset + halfSize - queued;
    const int blocks = (back + blockSize) / halfSize - 1;

    // Otherwise the queues already hold this block's samples from an earlier call.
    if (blocks > 0)
    {
        accumulators.clear();
        for (int k = 0; k < responseCount; ++k)
            accumulators.push_back (takeAccumulator (k, halfSize * blocks));

        for (int b = 0; b < blocks; ++b)
        {
            owner.readRing (wrap (owner.readPos + b * halfSize - back, owner.ringLength), inputBlock);
            // One forward transform serves all responses; the product and the inverse transform
            // are what each response adds in cost.
            fft.forward (inputBlock, inputSpectrum);

            for (int k = 0; k < responseCount; ++k)
            {
                const auto& responseSpectrum = responseSpectra[size_t (k)];
                for (int c = 0; c < numChannels; ++c)
                    primitives::complexMultiply (inputSpectrum.getReadPointer (c), responseSpectrum.getReadPointer (c),
                                                 productSpectrum.getWritePointer (c), halfSize + 1);
                fft.inverse (productSpectrum, outputBlock);

                // The first half of each block is spoiled by the circular wrap-around.
                auto& accumulator = accumulators[size_t (k)];
                for (int c = 0; c < numChannels; ++c)
                    primitives::copy (outputBlock.getReadPointer (c) + halfSize,
                                      accumulator.getWritePointer (c) + b * halfSize, halfSize);
            }
        }

        for (int k = 0; k < responseCount; ++k)
        {
            outputQueues[size_t (k)].push (accumulators[size_t (k)]);
            returnAccumulator (k, accumulators[size_t (k)]);
        }
        accumulators.clear(); // the queue and the pool hold them now
    }

    for (int k = 0; k < responseCount && k < int (outputs.size()); ++k)
        outputQueues[size_t (k)].pop (outputs[size_t (k)]);
}

void FirFilter::Partition::clearQueues()
{
    for (auto& queue : outputQueues)
        queue.clear();
}

//==============================================================================
FirFilter::FirFilter() = default;
FirFilter::~FirFilter() = default;

// Sizes double from 128, so a partition's offset is never below its own size, and its output for a
// block never has to wait for later input. The last size is halved while it still reaches the end:
// 1000 taps give 128, 256 and 512, but 700 give 128, 256 and 256, which end at 768. Up to 128 taps
// need no partition.
std::vector<int> FirFilter::computePartitionSizes (int length)
{
    std::vector<int> sizes;
    int covered = directTaps;
    int size = directTaps;
    while (covered < length)
    {
        if (length < covered + size)
        {
            while (length < covered + size / 2)
                size /= 2;
            sizes.push_back (size);
            break;
        }
        sizes.push_back (size);
        covered += size;
        size *= 2;
    }
    return sizes;
}

// The first response alone sets the channel count and the partition schedule. When the count of
// responses and channels stays the same, the history and the fitting partitions survive, so the
// new response is applied to input already received, though samples already queued still come from
// the old one.
void FirFilter::setImpulseResponse (const std::vector<Signal<float>>& responses)
{
    if (responses.empty())
        throw std::invalid_argument ("FirFilter needs at least one impulse response");

    impulseResponses = responses;
    const int newCount = int (responses.size());
    const int newChannels = responses.front().numChannels;

    // Queues, spectra and history are shaped for these two numbers, so a change starts over.
    // Setting numChannels to -1 lets the next block fix the history's channel count.
    if (newCount != responseCount || newChannels != responseChannels)
    {
        history = emptySignal;
        readPos = 0;
        writePos = 0;
        numChannels = -1;
        partitions.clear();
        firstPartition.reset();
    }

    responseCount = newCount;
    responseChannels = newChannels;
    partitionOutput.assign (size_t (responseCount), emptySignal);

    // process makes a first partition just when the block size changes, so one dropped above has
    // to be rebuilt here for the size in use.
    if (firstPartitionSize > 0 && firstPartition == nullptr)
        firstPartition = std::make_shared<Partition> (0, firstPartitionSize, responseCount, responseChannels);
    if (firstPartition != nullptr)
        firstPartition->setResponses (impulseResponses);
    // The spares hold spectra of the previous responses.
    spareFirstPartitions.clear();

    // Every head has the first response's length, so the direct part runs one dot-product length.
    const int headLength = std::min (responseLength (impulseResponses), directTaps);
    heads.clear();
    for (const auto& response : impulseResponses)
    {
        Signal<float> head (responseChannels, headLength, 0.0f);
        const int taps = std::min (headLength, response.numSamples);
        for (int c = 0; c < responseChannels && c < response.numChannels; ++c)
        {
            float* destination = head.getWritePointer (c);
            const float* source = response.getReadPointer (c);
            // Reversed so that the dot product can run forward through the input: taps a, b, c are
            // stored as c, b, a, and output n is c·x[n−2] + b·x[n−1] + a·x[n].
            for (int j = 0; j < taps; ++j)
                destination[headLength - 1 - j] = source[j];
        }
        heads.push_back (head);
    }

    partitionSizes = computePartitionSizes (responseLength (impulseResponses));
    scheduledLength = directTaps;
    for (int size : partitionSizes)
        scheduledLength += size;
    // The partitions may reach past the response: 700 taps are covered up to 768, and the result
    // here is 700. Short responses still count as 128.
    scheduledLength = std::max (directTaps, std::min (scheduledLength, responseLength (impulseResponses)));

    int offset = directTaps;
    for (size_t i = 0; i < partitionSizes.size(); ++i)
    {
        const int halfSize = partitionSizes[i];
        // A partition with the same place and size is kept along with its buffers and queued
        // output; its spectra are renewed below.
        if (i >= partitions.size() || partitions[i] == nullptr || partitions[i]->getHalfSize() != halfSize
            || partitions[i]->offset != offset)
        {
            auto partition = std::make_unique<Partition> (offset, halfSize, responseCount, responseChannels);
            if (i < partitions.size())
                partitions[i] = std::move (partition);
            else
                partitions.push_back (std::move (partition));
        }
        // The first partition covers taps 0 to firstPartitionSize − 1. Scheduled partitions inside
        // that range must rest, or their taps would be counted twice.
        partitions[i]->active = offset >= firstPartitionSize;
        partitions[i]->setResponses (impulseResponses);
        offset += halfSize;
    }
    partitions.resize (partitionSizes.size());

    resizeHistory (std::max (firstPartitionSize, directTaps) + scheduledLength + blockCapacity);
}

std::vector<Signal<float>> FirFilter::process (const Signal<float>& input)
{
    const int blockSize = input.storage != nullptr ? input.numSamples : 0;
    if (blockSize == 0)
        return std::vector<Signal<float>> (size_t (responseCount), Signal<float> (responseChannels, 0));
    if (input.numChannels != responseChannels)
        throw std::invalid_argument ("FirFilter input channel count differs from the response's");

    // The ring has to hold the furthest look-back and the block itself: 700 taps and a block of
    // 256 need 1024 + 256 = 1280 samples. Growing it comes before the write, while readPos still
    // equals writePos, because resizeHistory does not shift readPos.
    const int need = std::max (nextPowerOfTwo (blockSize), nextPowerOfTwo (scheduledLength))
                     + std::max (nextPowerOfTwo (blockSize), directTaps);
    if (ringLength < need)
        resizeHistory (need + blockCapacity);

    writeHistory (input);
    if (blockSize != lastBlockSize)
        updateFirstPartition (blockSize);

    auto outputs = takeOutputs (blockSize);
    // Partition::process reads its block size from these signals, so they are shaped even though
    // their samples are about to be replaced.
    for (auto& scratch : partitionOutput)
        reshapeUnshared (scratch, responseChannels, blockSize);

    // This stage goes first because it writes straight into outputs, whereas the partitions below
    // add to what is there.
    if (firstPartition != nullptr)
        firstPartition->process (*this, outputs);
    else
        processDirect (outputs, blockSize);

    for (auto& partition : partitions)
    {
        if (! partition->active)
            continue;

        partition->process (*this, partitionOutput);
        for (int k = 0; k < responseCount; ++k)
        {
            auto& output = outputs[size_t (k)];
            const auto& share = partitionOutput[size_t (k)];
            for (int c = 0; c < responseChannels; ++c)
            {
                float* destination = output.getWritePointer (c);
                primitives::add (destination, share.getReadPointer (c), destination, blockSize);
            }
        }
    }

    // readPos may move only after all stages have run, since they address the ring relative to the
    // block's first sample. It now equals writePos again.
    readPos = (readPos + blockSize) % ringLength;
    // These are second handles to the returned signals. If the caller still holds its own at the
    // next block, the use count is above 1 and takeOutputs provides fresh storage.
    recycledOutputs = outputs;
    return outputs;
}

std::vector<Signal<float>> FirFilter::takeOutputs (int blockSize)
{
    // The caller usually lets go of the previous block's outputs, so their storage serves again;
    // they are moved out so that no second handle makes the writes detach.
    std::vector<Signal<float>> outputs = std::move (recycledOutputs);
    recycledOutputs.clear();
    outputs.resize (size_t (responseCount));
    for (auto& output : outputs)
        reshapeUnshared (output, responseChannels, blockSize);
    return outputs;
}

// Chooses the stage for the first taps. A block of 512 gives taps 0 to 511 to the first partition
// and rests the partitions at offsets 128 and 256; a block of 480 goes back to the direct part
// with all partitions active.
void FirFilter::updateFirstPartition (int blockSize)
{
    lastBlockSize = blockSize;
    const int size = firstPartitionSizeFor (blockSize);
    if (size == firstPartitionSize)
        return;

    if (firstPartition != nullptr)
    {
        // Output queued now belongs to this point in the stream and would be out of place when the
        // spare is used again.
        firstPartition->clearQueues();
        if (spareFirstPartitions.size() >= maximumSpareFirstPartitions)
            spareFirstPartitions.erase (spareFirstPartitions.begin());
        spareFirstPartitions.push_back (std::move (firstPartition));
    }
    firstPartition = size == -1 ? nullptr : takeFirstPartition (size);

    for (auto& partition : partitions)
    {
        const bool nowActive = partition->offset >= size;
        if (nowActive != partition->active)
        {
            partition->active = nowActive;
            // A resting partition is not run, so its queue would fall behind the stream. Starting
            // empty, it computes what it needs from the history once it is active again.
            partition->clearQueues();
        }
    }
    firstPartitionSize = size;
}

std::shared_ptr<FirFilter::Partition> FirFilter::takeFirstPartition (int halfSize)
{
    for (auto spare = spareFirstPartitions.begin(); spare != spareFirstPartitions.end(); ++spare)
        if ((*spare)->getHalfSize() == halfSize)
        {
            auto partition = std::move (*spare);
            spareFirstPartitions.erase (spare);
            return partition;
        }

    auto partition = std::make_shared<Partition> (0, halfSize, responseCount, responseChannels);
    partition->setResponses (impulseResponses);
    return partition;
}

// Making a first partition allocates memory and transforms all responses. Doing it ahead leaves a
// spare for updateFirstPartition to pick up when the block size changes. Nothing is made for sizes
// that use the direct part, for the size in use, or before a response is set.
void FirFilter::prepareForBlockSize (int blockSize)
{
    const int size = firstPartitionSizeFor (blockSize);
    if (size == -1 || size == firstPartitionSize || responseCount < 1)
        return;
    for (const auto& spare : spareFirstPartitions)
        if (spare->getHalfSize() == size)
            return;

    if (spareFirstPartitions.size() >= maximumSpareFirstPartitions)
        spareFirstPartitions.erase (spareFirstPartitions.begin());
    spareFirstPartitions.push_back (takeFirstPartition (size));
}

void FirFilter::processDirect (std::vector<Signal<float>>& outputs, int blockSize)
{
    const int headLength = heads.empty() ? 0 : heads.front().numSamples;
    reshapeUnshared (directInput, responseChannels, blockSize + headLength);
    // The block's first output also needs the headLength − 1 samples before it: with 128 taps,
    // reading starts 127 samples behind readPos.
    readHistory (1 - headLength, directInput);

    for (int k = 0; k < responseCount; ++k)
    {
        const auto& head = heads[size_t (k)];
        auto& output = outputs[size_t (k)];
        for (int c = 0; c < responseChannels; ++c)
        {
            kernels::slidingDotProducts (directInput.getReadPointer (c), head.getReadPointer (c), headLength,
                                         output.getWritePointer (c), blockSize);
        }
    }
}

void FirFilter::reset()
{
    // Dropping the precomputed output (rather than zeroing it) makes each partition compute it
    // again from the history at the next block: the same silence after a plain reset, and the
    // right values when the owner primes the history before that block.
    history.clear();
    for (auto& partition : partitions)
        partition->clearQueues();
    if (firstPartition != nullptr)
        firstPartition->clearQueues();
}

//==============================================================================
void FirFilter::writeHistory (const Signal<float>& x)
{
    if (x.isEmpty())
        return;
    if (numChannels == -1)
        numChannels = x.numChannels;
    if (x.numChannels != numChannels)
        throw std::invalid_argument ("FirFilter history channel count differs from the block's");

    // The ring grows by as much as blockCapacity does, so the room for looking back is unchanged.
    // With a capacity of 256, a block of 300 raises it to 512 and a block of 2000 to 2000.
    if (x.numSamples > blockCapacity)
    {
        const int newCapacity = 2 * blockCapacity > x.numSamples ? 2 * blockCapacity : x.numSamples;
        resizeHistory (newCapacity + ringLength - blockCapacity);
        blockCapacity = newCapacity;
    }

    // resizeHistory just records the length while the channel count is unknown, so the storage is
    // made here, at the first block.
    if (history.storage == nullptr)
        history = Signal<float> (numChannels, ringLength, 0.0f);

    // With a ring of 10, writePos at 8 and 5 samples, 2 go to the end and 3 to the start, leaving
    // writePos at 3.
    const int firstPart = std::min (x.numSamples, ringLength - writePos);
    for (int c = 0; c < numChannels; ++c)
    {
        const float* source = x.getReadPointer (c);
        float* ring = history.getWritePointer (c);
        primitives::copy (source, ring + writePos, firstPart);
        primitives::copy (source + firstPart, ring, x.numSamples - firstPart);
    }
    writePos = (writePos + x.numSamples) % ringLength;
}

void FirFilter::readHistory (int offset, Signal<float>& destination) const
{
    readRing (wrap (readPos + offset, ringLength), destination);
}

void FirFilter::readRing (int start, Signal<float>& destination) const
{
    const int count = destination.numSamples;
    // Before any input has been stored, the past reads as silence.
    if (history.storage == nullptr)
    {
        destination.clear();
        return;
    }

    for (int c = 0; c < destination.numChannels; ++c)
    {
        const float* ring = history.getReadPointer (c);
        float* target = destination.getWritePointer (c);
        int position = start;
        int written = 0;
        while (written < count)
        {
            // start must lie within the ring, which is why callers pass it through wrap. A read
            // that reaches the end goes on from position 0.
            const int run = std::min (count - written, ringLength - position);
            primitives::copy (ring + position, target + written, run);
            written += run;
            position = 0;
        }
    }
}

void FirFilter::resizeHistory (int length)
{
    if (length <= ringLength)
        return; // the ring only grows

    if (numChannels != -1)
    {
        Signal<float> grown (numChannels, length, 0.0f);
        if (history.storage != nullptr)
        {
            // The samples before writePos are the newest and those from it onwards the oldest, so
            // the extra room is inserted as zeros between them. Growing from 10 to 16 with
            // writePos at 4 moves samples 4 to 9 to 10 to 15; reading backwards from 4 still
            // passes 3 to 0 and then the old tail.
            const int gap = length - ringLength;
            for (int c = 0; c < numChannels; ++c)
            {
                const float* old = history.getReadPointer (c);
                float* ring = grown.getWritePointer (c);
                primitives::copy (old, ring, writePos);
                primitives::copy (old + writePos, ring + writePos + gap, ringLength - writePos);
            }
        }
        history = grown;
    }

    ringLength = length;
    writePos %= ringLength;
    readPos %= ringLength;
}

// Stores x as past input without producing output. readPos moves along with writePos, so the next
// block sees x as what came just before it. Output already queued does not take x into account,
// hence the use after reset.
void FirFilter::primeHistory (const Signal<float>& x)
{
    writeHistory (x);
    readPos = (readPos + x.numSamples) % ringLength;
}

// With a single response, process returns a vector of one signal.
std::unique_ptr<FirFilter> makeFirFilter (const Signal<float>& response)
{
    auto filter = std::make_unique<FirFilter>();
    filter->setImpulseResponse ({ response });
    return filter;
}
} // namespace vexo::audio

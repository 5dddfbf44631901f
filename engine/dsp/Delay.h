#pragma once

#include "engine/audio/Signal.h"
#include "engine/dsp/SignalQueue.h"

namespace vexo::audio
{
/** Delays audio by delayLength samples. When the length changes while audio runs, the line is
    crossfaded from the old to the new delay over the new length instead of jumping. */
template <typename T>
class Delay
{
public:
    virtual ~Delay() = default;

    /** Makes room for delays up to maximumLength and blocks up to maximumBlockSize samples of numChannels
        channels: within them no block allocates, whatever the delay is changed to in between. */
    void reserve (int numChannels, int maximumLength, int maximumBlockSize);

    /** The input delayed by delayLength samples, with the input's shape. The first block after
        construction, a channel change or numChannels set to 0 starts from a line of zeros. */
    Signal<T> process (const Signal<T>& input);

    /** The same into output, whose storage is reused when it is unshared and large enough: a caller
        that keeps its output handle runs without allocating an output block. */
    void process (const Signal<T>& input, Signal<T>& output);

    /** A block read in place instead of copied out, in two steps. beginBlock readies the line for a block of
        numChannels channels (emptying it on a channel change, crossfading to a new length as process does);
        then the block of n samples delayed is the line's first min (n, getLineLength()) samples (getLine)
        followed by the input's first samples; endBlock (input) takes the input in. process is beginBlock,
        a copy of that, and endBlock. */
    void beginBlock (int channelCount);
    int getLineLength() const noexcept { return static_cast<int> (queue.total); }
    /** The line's samples of a channel, oldest first; nullptr while it is empty. */
    const T* getLine (int channel) const noexcept { return queue.total > 0 ? queue.getReadPointer (channel) : nullptr; }
    /** Between beginBlock and endBlock: the input's block delayed, copied into output (reused as process
        does); the input must not share output's storage. */
    void copyBlock (const Signal<T>& input, Signal<T>& output) const;
    void endBlock (const Signal<T>& input);

    /** The samples in the line; in steady state exactly delayLength between blocks. */
    SignalQueue queue;
    /** Channel count of the last block; the owner sets 0 to make the next block empty the line. */
    int numChannels = 0;
    /** The delay in samples, written by the owner. */
    int delayLength = 0;

private:
    void shortenTo (int newLength);
    void lengthenTo (int newLength);

    /** The two halves of a crossfade over length samples: fadeOut × what leaves, fadeIn × what comes. */
    void prepareCrossfade (int length);

    // Working storage of the crossfades, kept between them.
    Signal<T> fadeOutRamp, fadeInRamp, leaving, arriving;
};
} // namespace vexo::audio

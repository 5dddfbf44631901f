#pragma once

#include "engine/audio/Signal.h"

#include <array>

namespace vexo::audio
{
/** Output storage for a stage whose blocks are held a while downstream (by a delay line's or a
    converter's queue, a meter, the caller). It keeps the last few signals it handed out and gives
    back one that nobody holds any more, so once as many are in circulation as are held at once, a
    steady stream of blocks allocates nothing. Used from one thread at a time. */
class SignalRecycler
{
public:
    /** How many handed-out signals are kept. */
    static constexpr int capacity = 3;

    /** A signal of this shape that no one else shares (samples undefined): a kept one whose other
        holders have let go, its storage reused when large enough, else new storage in place of the
        oldest kept one. The reference stays valid until the next call. */
    Signal<float>& next (int numChannels, int numSamples);

    /** Gives every kept signal storage for at least this shape, so that the first blocks allocate nothing
        either. */
    void reserve (int numChannels, int numSamples);

private:
    std::array<Signal<float>, capacity> kept;
    int newest = 0;
};
} // namespace vexo::audio

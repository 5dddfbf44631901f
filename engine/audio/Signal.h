#pragma once

#include "engine/audio/SignalData.h"

#include <cstddef>
#include <memory>

namespace vexo::audio
{
/** A block of samples in several channels, passed by value. Copies share one storage; every writing
    operation first detaches this handle (makeUnique), so a block handed on (to a queue, a meter, a
    writer) never changes under its new holder. The shape (numChannels × numSamples) may be smaller
    than the storage's, which lets a stage keep one storage across blocks of varying length.

    A handle is used by one thread at a time; handles on different threads may share a storage. */
template <typename T>
class Signal
{
public:
    /** No channels, no samples, no storage. */
    constexpr Signal() noexcept = default;

    /** New storage of exactly this shape; the samples are undefined. */
    Signal (int numChannels, int numSamples);

    /** New storage of this shape with every sample set to value. */
    Signal (int numChannels, int numSamples, T value);

    Signal (const Signal&) = default;
    Signal& operator= (const Signal&) = default;

    /** Takes other's storage and shape; other is left empty. */
    Signal (Signal&& other) noexcept;
    Signal& operator= (Signal&& other) noexcept;

    ~Signal() = default;

    /** Gives this handle its own copy of the storage when another handle shares it. */
    void makeUnique();

    /** Keeps the storage when it holds at least this shape (result false; the samples stay where
        they are); otherwise makes new storage of exactly this shape (result true; samples undefined). */
    bool setSize (int newNumChannels, int newNumSamples);

    /** For a block that is about to be overwritten whole: like setSize, but a storage that another
        handle shares is replaced instead of copied. Returns true when new storage was made. */
    bool setSizeForOverwrite (int newNumChannels, int newNumSamples);

    /** Every sample of the shape set to 0. */
    void clear();

    /** Channel c of source (all its samples) goes to channel c of this signal from destStart on, for
        every channel of this signal. An empty source changes nothing. Throws std::out_of_range when
        the source has fewer channels or this signal has no room. */
    void copyFrom (int destStart, const Signal& source);

    /** The same for the source samples sourceStart … sourceEnd − 1. */
    void copyFrom (int destStart, const Signal& source, int sourceStart, int sourceEnd);

    /** Every sample of the shape multiplied by gain. */
    void multiplyBy (float gain);

    /** True without storage or without samples. */
    bool isEmpty() const noexcept { return storage == nullptr || numSamples == 0; }

    /** Elements from one channel's start to the next. */
    int getStride() const noexcept { return storage != nullptr ? storage->stride : 0; }

    /** Samples of one channel, for reading; channel < numChannels, storage present. */
    const T* getReadPointer (int channel) const noexcept
    {
        return storage->data + static_cast<std::ptrdiff_t> (channel) * storage->stride;
    }

    /** Samples of one channel, for writing: detaches the storage first. */
    T* getWritePointer (int channel)
    {
        makeUnique();
        return storage->data + static_cast<std::ptrdiff_t> (channel) * storage->stride;
    }

    /** The same shape converted to double precision, or back to single precision. */
    static Signal<double> toDouble (const Signal<float>& x);
    static Signal<float> toFloat (const Signal<double>& x);

    int numChannels = 0;
    int numSamples = 0;
    std::shared_ptr<SignalData<T>> storage;
};
} // namespace vexo::audio

/*
 * Allocates, copies and frees one aligned block that holds all channels as padded rows. The stride
 * fixes where each row starts, so allocation, copying and the channel pointers all depend on it.
 */
#include "engine/audio/SignalData.h"

#include "engine/audio/VectorPrimitives.h"

#include <algorithm>
#include <complex>
#include <new>

namespace vexo::audio
{
namespace
{
template <typename T>
T* allocateRows (int numChannels, int stride)
{
    // Widened before multiplying, so the product is not limited to int.
    const auto numElements = static_cast<size_t> (numChannels) * static_cast<size_t> (stride);
    void* block = primitives::allocateAligned (numElements * sizeof (T));
    if (block == nullptr)
        throw std::bad_alloc();
    return static_cast<T*> (block);
}
} // namespace

// Initialisers depend on member declaration order: stride needs numSamples, and data needs
// numChannels and stride.
template <typename T>
SignalData<T>::SignalData (int channels, int samples)
    : numSamples (std::max (samples, 0)),
      numChannels (std::max (channels, 0)),
      stride (strideFor (numSamples)),
      alignment (static_cast<unsigned> (primitives::alignment)),
      data (allocateRows<T> (numChannels, stride))
{
}

template <typename T>
SignalData<T>::SignalData (const SignalData& other)
    : numSamples (other.numSamples),
      numChannels (other.numChannels),
      stride (other.stride),
      alignment (other.alignment),
      data (allocateRows<T> (numChannels, stride))
{
    // Only samples are copied; channelPointers stays empty, as the other object's pointers would
    // lead into its own block.
    primitives::copy (other.data, data, numChannels * stride);
}

template <typename T>
SignalData<T>::~SignalData()
{
    primitives::freeAligned (data);
}

template <typename T>
int SignalData<T>::strideFor (int samples) noexcept
{
    constexpr int elementsPerLine = static_cast<int> (primitives::alignment / sizeof (T));
    // 100 floats at 16 per line: 115 / 16 = 7 lines, giving a stride of 112.
    return (std::max (samples, 0) + elementsPerLine - 1) / elementsPerLine * elementsPerLine;
}

template <typename T>
T* const* SignalData<T>::getChannelPointers()
{
    if (channelPointers.empty())
        for (int channel = 0; channel < numChannels; ++channel)
            channelPointers.push_back (data + static_cast<size_t> (channel) * static_cast<size_t> (stride));

    return channelPointers.data();
}

template class SignalData<float>;
template class SignalData<double>;
template class SignalData<std::complex<float>>;
} // namespace vexo::audio

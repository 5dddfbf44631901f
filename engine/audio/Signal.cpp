#include "engine/audio/Signal.h"

#include "engine/audio/EmptySignal.h"
#include "engine/audio/VectorPrimitives.h"

#include <algorithm>
#include <atomic>
#include <complex>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace vexo::audio
{
namespace
{
// Every binary that uses signals links this file; the reference pulls in the translation unit that
// holds the module-wide empty signal and starts the vector primitives when the module loads.
[[maybe_unused]] __attribute__ ((used)) const Signal<float>* const moduleStartUpAnchor = &emptySignal;

template <typename T>
void setElements (T* destination, int n, T value) noexcept
{
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        primitives::set (value, destination, n);
    else
        std::fill (destination, destination + std::max (n, 0), value);
}

template <typename T>
void scaleElements (T* samples, int n, float gain) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        primitives::multiplyByConstant (samples, gain, samples, n);
    else if constexpr (std::is_same_v<T, double>)
        primitives::multiplyByConstant (samples, static_cast<double> (gain), samples, n);
    else
        primitives::multiplyByConstant (reinterpret_cast<float*> (samples), gain, reinterpret_cast<float*> (samples), 2 * n);
}
/** How many handles share the storage, read with acquire ordering, so that a holder that let go on another
    thread has finished with the samples before the caller writes them. A relaxed read and a fence would order
    it as well, but ThreadSanitizer does not follow fences; an acquire load on the count itself it does. */
template <typename T>
long acquireUseCount (const std::shared_ptr<T>& pointer) noexcept
{
#if defined(__GLIBCXX__)
    // libstdc++'s ABI: a shared_ptr is the element pointer and the control-block pointer; the control block is
    // a vtable pointer followed by the shared count, which every reference change updates atomically.
    static_assert (sizeof (std::shared_ptr<T>) == 2 * sizeof (void*));
    void* parts[2];
    std::memcpy (parts, static_cast<const void*> (&pointer), sizeof (parts));
    if (parts[1] == nullptr)
        return 0;
    const auto* sharedCount = reinterpret_cast<const _Atomic_word*> (static_cast<const char*> (parts[1]) + sizeof (void*));
    return __atomic_load_n (sharedCount, __ATOMIC_ACQUIRE);
#else
    const long count = pointer.use_count();
    std::atomic_thread_fence (std::memory_order_acquire);
    return count;
#endif
}

template <typename To, typename From>
Signal<To> convertSamples (const Signal<From>& x)
{
    if (x.storage == nullptr)
        return {};

    Signal<To> result (x.numChannels, x.numSamples);
    for (int channel = 0; channel < x.numChannels; ++channel)
        primitives::convert (x.getReadPointer (channel), result.getWritePointer (channel), x.numSamples);
    return result;
}
} // namespace

template <typename T>
Signal<T>::Signal (int channels, int samples)
    : numChannels (std::max (channels, 0)),
      numSamples (std::max (samples, 0)),
      storage (std::make_shared<SignalData<T>> (channels, samples))
{
}

template <typename T>
Signal<T>::Signal (int channels, int samples, T value)
    : Signal (channels, samples)
{
    for (int channel = 0; channel < numChannels; ++channel)
        setElements (getWritePointer (channel), numSamples, value);
}

template <typename T>
Signal<T>::Signal (Signal&& other) noexcept
    : numChannels (other.numChannels),
      numSamples (other.numSamples),
      storage (std::move (other.storage))
{
    other.numChannels = 0;
    other.numSamples = 0;
}

template <typename T>
Signal<T>& Signal<T>::operator= (Signal&& other) noexcept
{
    if (this != &other)
    {
        numChannels = other.numChannels;
        numSamples = other.numSamples;
        storage = std::move (other.storage);
        other.numChannels = 0;
        other.numSamples = 0;
    }
    return *this;
}

template <typename T>
void Signal<T>::makeUnique()
{
    if (storage != nullptr && acquireUseCount (storage) > 1)
        storage = std::make_shared<SignalData<T>> (*storage);
}

template <typename T>
bool Signal<T>::setSize (int newNumChannels, int newNumSamples)
{
    newNumChannels = std::max (newNumChannels, 0);
    newNumSamples = std::max (newNumSamples, 0);

    if (storage != nullptr && storage->numChannels >= newNumChannels && storage->numSamples >= newNumSamples)
    {
        numChannels = newNumChannels;
        numSamples = newNumSamples;
        return false;
    }

    storage = std::make_shared<SignalData<T>> (newNumChannels, newNumSamples);
    numChannels = newNumChannels;
    numSamples = newNumSamples;
    return true;
}

template <typename T>
bool Signal<T>::setSizeForOverwrite (int newNumChannels, int newNumSamples)
{
    if (storage != nullptr && storage.use_count() > 1)
        storage.reset();

    return setSize (newNumChannels, newNumSamples);
}

template <typename T>
void Signal<T>::clear()
{
    if (storage == nullptr)
        return;

    for (int channel = 0; channel < numChannels; ++channel)
        setElements (getWritePointer (channel), numSamples, T {});
}

template <typename T>
void Signal<T>::copyFrom (int destStart, const Signal& source)
{
    if (source.isEmpty())
        return;

    copyFrom (destStart, source, 0, source.numSamples);
}

template <typename T>
void Signal<T>::copyFrom (int destStart, const Signal& source, int sourceStart, int sourceEnd)
{
    const int count = sourceEnd - sourceStart;
    if (count <= 0 || numChannels == 0)
        return;

    if (source.storage == nullptr || source.numChannels < numChannels || sourceStart < 0
        || sourceEnd > source.numSamples || destStart < 0 || destStart + count > numSamples)
        throw std::out_of_range ("Signal::copyFrom: source or destination range out of bounds");

    // Holding the source keeps its storage alive and intact while this handle detaches from it.
    const Signal sourceCopy = source;
    for (int channel = 0; channel < numChannels; ++channel)
        primitives::copy (sourceCopy.getReadPointer (channel) + sourceStart,
                          getWritePointer (channel) + destStart, count);
}

template <typename T>
void Signal<T>::multiplyBy (float gain)
{
    if (storage == nullptr)
        return;

    for (int channel = 0; channel < numChannels; ++channel)
        scaleElements (getWritePointer (channel), numSamples, gain);
}

template <typename T>
Signal<double> Signal<T>::toDouble (const Signal<float>& x)
{
    return convertSamples<double> (x);
}

template <typename T>
Signal<float> Signal<T>::toFloat (const Signal<double>& x)
{
    return convertSamples<float> (x);
}

template class Signal<float>;
template class Signal<double>;
template class Signal<std::complex<float>>;
} // namespace vexo::audio

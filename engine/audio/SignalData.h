#pragma once

#include <vector>

namespace vexo::audio
{
/** The shared storage behind Signal handles: numChannels rows of stride elements in one 64-byte
    aligned block. Rows are padded so that each starts on a 64-byte boundary (16 floats, 8 doubles or
    complex floats). Samples are not cleared when the storage is made. Throws std::bad_alloc when the
    block cannot be allocated. */
template <typename T>
class SignalData
{
public:
    SignalData (int numChannels, int numSamples);

    /** A block with the same shape and stride, every element (padding included) copied. */
    SignalData (const SignalData& other);

    ~SignalData();

    SignalData& operator= (const SignalData&) = delete;

    /** Row length for numSamples samples: numSamples rounded up to a whole 64-byte line. */
    static int strideFor (int numSamples) noexcept;

    /** data + c × stride for every channel c; built on the first call. Not safe to build from two
        threads at once: call it on a storage the calling thread owns. */
    T* const* getChannelPointers();

    int numSamples = 0;
    int numChannels = 0;
    int stride = 0;
    unsigned alignment = 64;
    T* data = nullptr;
    std::vector<T*> channelPointers;
};
} // namespace vexo::audio

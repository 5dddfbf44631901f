#pragma once

#include <complex>
#include <cstddef>

/** The real-FFT operations of the vector primitives. */
namespace vexo::audio::primitives
{
/** Opaque description of one real transform size; it lives in memory the caller provides. */
struct RealFftDescription;

/** Byte sizes of the three blocks a real transform of 2^order samples is set up in. */
struct RealFftSizes
{
    size_t descriptionBytes = 0;
    size_t setupBytes = 0;
    size_t workBytes = 0;
};

/** The block sizes for a transform of 2^order real samples (unscaled, fast variant); order >= 0. */
RealFftSizes realFftGetSizes (int order) noexcept;

/** Sets a description up in descriptionMemory (descriptionBytes, 64-byte aligned); setupBuffer is
    scratch used only during this call. Returns the description, which lives in descriptionMemory,
    or null for an order outside 0 … 30. Safe on any thread; sizes up to 2^16 were planned at load. */
RealFftDescription* realFftInit (int order, void* descriptionMemory, void* setupBuffer) noexcept;

/** 2^order real samples to 2^(order-1) + 1 bins; bins 0 and size/2 have imaginary part 0.
    Unscaled. The work buffer (workBytes, 64-byte aligned) is scratch, so one thread at a time may
    use it; source and destination must not overlap. */
void realFftForward (const float* source, std::complex<float>* destination,
                     const RealFftDescription& description, void* workBuffer) noexcept;

/** size/2 + 1 bins back to size real samples, unscaled: inverse after forward gives size times the
    input. The imaginary parts of bins 0 and size/2 are ignored; the source is not changed. */
void realFftInverse (const std::complex<float>* source, float* destination,
                     const RealFftDescription& description, void* workBuffer) noexcept;
} // namespace vexo::audio::primitives

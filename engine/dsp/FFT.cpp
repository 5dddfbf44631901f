/*
 * Runs real FFTs through the primitives and keeps their set-up matched to the data. forward and
 * inverse compare the signal's length with the current size and call init when they differ, so
 * callers need not call it first. init fills three aligned memory blocks that the object owns, and
 * release frees them and returns the object to the state without a set-up. Both directions share
 * workBuffer, so one object can run one transform at a time.
 */
#include "engine/dsp/FFT.h"

#include "engine/dsp/NumericHelpers.h"
#include "engine/dsp/RealFftPrimitives.h"
#include "engine/audio/VectorPrimitives.h"

#include <new>
#include <stdexcept>

namespace vexo::audio
{
FFT::~FFT()
{
    release();
}

void FFT::init (int newSize)
{
    // The old set-up goes before the size is checked, so an invalid size leaves the object without
    // any.
    release();
    if (newSize < 1 || nextPowerOfTwo (newSize) != newSize)
        throw std::invalid_argument ("FFT size must be a power of two");

    size = newSize;
    order = integerLog2 (newSize);
    const auto sizes = primitives::realFftGetSizes (order);
    descriptionMemory = primitives::allocateAligned (sizes.descriptionBytes);
    workBuffer = primitives::allocateAligned (sizes.workBytes);
    setupBuffer = primitives::allocateAligned (sizes.setupBytes);
    // Some of the three may have succeeded; release frees those and sets size back to 0.
    if (descriptionMemory == nullptr || workBuffer == nullptr || setupBuffer == nullptr)
    {
        release();
        throw std::bad_alloc();
    }

    description = primitives::realFftInit (order, descriptionMemory, setupBuffer);
    if (description == nullptr)
    {
        release();
        throw std::runtime_error ("FFT set-up failed");
    }
}

void FFT::forward (const Signal<float>& input, Signal<std::complex<float>>& spectrum)
{
    if (input.isEmpty())
        return;
    if (description == nullptr || input.numSamples != size)
        init (input.numSamples);

    const int bins = size / 2 + 1;
    if (spectrum.storage == nullptr || spectrum.numChannels < input.numChannels || spectrum.numSamples < bins)
        throw std::invalid_argument ("FFT spectrum too small");

    for (int channel = 0; channel < input.numChannels; ++channel)
        primitives::realFftForward (input.getReadPointer (channel), spectrum.getWritePointer (channel),
                                    *description, workBuffer);
}

void FFT::inverse (const Signal<std::complex<float>>& spectrum, Signal<float>& output)
{
    if (spectrum.isEmpty())
        return;
    // 5 bins give a size of 2 × 5 − 2 = 8. A single bin gives 0, which init rejects, unless the
    // current size is already 1.
    if (description == nullptr || spectrum.numSamples != size / 2 + 1)
        init (2 * spectrum.numSamples - 2);

    if (output.storage == nullptr || output.numChannels < spectrum.numChannels || output.numSamples < size)
        throw std::invalid_argument ("FFT output too small");

    output.makeUnique();
    for (int channel = 0; channel < spectrum.numChannels; ++channel)
        primitives::realFftInverse (spectrum.getReadPointer (channel), output.getWritePointer (channel),
                                    *description, workBuffer);
}

void FFT::release() noexcept
{
    primitives::freeAligned (descriptionMemory);
    primitives::freeAligned (workBuffer);
    primitives::freeAligned (setupBuffer);
    // The description is just forgotten here; what gets freed is the three blocks.
    description = nullptr;
    descriptionMemory = nullptr;
    workBuffer = nullptr;
    setupBuffer = nullptr;
    size = 0;
}
} // namespace vexo::audio

#pragma once

#include "engine/audio/Signal.h"

#include <complex>

namespace vexo::audio::primitives
{
struct RealFftDescription;
}

namespace vexo::audio
{
/** Real FFT of every channel of a signal, unscaled in both directions (inverse after forward gives
    size times the input). Spectra hold size/2 + 1 bins per channel; bins 0 and size/2 are real.
    Sets itself up for whatever power-of-two size it is handed; memory is allocated only when the
    size changes, so equal-sized blocks run without allocation. */
class FFT
{
public:
    FFT() = default;
    ~FFT();

    FFT (const FFT&) = delete;
    FFT& operator= (const FFT&) = delete;

    /** Sets the transform up for size real samples; size is a power of two (std::invalid_argument
        otherwise). */
    void init (int size);

    /** Spectrum channel c = the transform of input channel c. Sets up again when the input's length
        differs from the current size. The spectrum must hold at least the input's channels and
        size/2 + 1 bins (std::invalid_argument otherwise). An empty input does nothing. */
    void forward (const Signal<float>& input, Signal<std::complex<float>>& spectrum);

    /** Output channel c = the inverse transform of spectrum channel c, 2 × (bins − 1) samples. Sets up
        again when the bin count does not match the current size. The output must have that shape
        (std::invalid_argument otherwise). An empty spectrum does nothing. */
    void inverse (const Signal<std::complex<float>>& spectrum, Signal<float>& output);

    /** Frees the transform's memory; the next transform sets up again. */
    void release() noexcept;

    bool isSetUp() const noexcept { return description != nullptr; }
    int getSize() const noexcept { return size; }

private:
    primitives::RealFftDescription* description = nullptr;
    void* descriptionMemory = nullptr;
    void* workBuffer = nullptr;
    void* setupBuffer = nullptr;
    int size = 0;
    int order = 0;
};
} // namespace vexo::audio

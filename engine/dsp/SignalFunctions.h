#pragma once

#include "engine/audio/Signal.h"

#include <complex>

/** Element-wise functions that compute a new signal from one or two signals. The result has the first
    operand's shape; a second signal operand must have at least as many channels and samples (else
    std::invalid_argument). A first operand without storage gives an empty signal. */
namespace vexo::audio
{
/** low where x < low, high where x > high, else x. */
Signal<float> clip (const Signal<float>& x, float low, float high);

/** ln x × (20 / ln 10) with no floor: 0 gives minus infinity, a negative sample NaN. */
Signal<float> toDecibels (const Signal<float>& x);

Signal<float> divide (const Signal<float>& x, float divisor);
Signal<float> add (const Signal<float>& x, float constant);
Signal<float> multiply (const Signal<float>& x, float constant);
Signal<float> abs (const Signal<float>& x);

Signal<float> multiply (const Signal<float>& a, const Signal<float>& b);
Signal<float> add (const Signal<float>& a, const Signal<float>& b);

/** Element-wise complex product of two spectra. */
Signal<std::complex<float>> multiply (const Signal<std::complex<float>>& a, const Signal<std::complex<float>>& b);

/** a's channels, each holding a's samples followed by b's (b needs at least a's channel count). */
Signal<float> concatenate (const Signal<float>& a, const Signal<float>& b);

/** x itself (shared) when count < 2; otherwise count channels, each a copy of x's channel 0. */
Signal<float> duplicateFirstChannel (const Signal<float>& x, int count);

/** Raised-cosine ramp in every channel: r[n] = start + (end − start) × (1 − cos (π n / length)) / 2
    for n = 0 … length − 1, so r[0] is start and the last sample stops short of end. Empty for a length
    or channel count below 1. */
Signal<float> makeFadeRamp (int numChannels, float start, int length, float end);

/** The same ramp written into one channel of the caller's (length samples); allocates nothing. */
void fillFadeRamp (float* destination, float start, int length, float end) noexcept;

/** One channel: w[i] = 0.5 − 0.5 cos (2π (i + 0.5) / length), symmetric about its centre with no zero
    end points; computed in double precision. Empty for a length below 1. */
Signal<float> makeHannWindow (int length);

Signal<double> toDouble (const Signal<float>& x);
Signal<float> toFloat (const Signal<double>& x);
} // namespace vexo::audio

/*
 * Builds new signals from one or two operands, working one channel at a time. The element-wise
 * functions hand a row operation to mapChannels, which allocates a result of the first operand's
 * shape and runs the operation on each channel; two-signal versions go through combineChannels,
 * which first checks that the second operand covers the first. Concatenation, channel duplication,
 * fade ramps and the Hann window size and fill their results themselves. No state is kept between
 * calls.
 */
#include "engine/dsp/SignalFunctions.h"

#include "engine/audio/VectorPrimitives.h"

#include <cmath>
#include <stdexcept>

namespace vexo::audio
{
namespace
{
// The result of x's shape, each channel computed by operation (source row, result row, count).
template <typename T, typename Operation>
Signal<T> mapChannels (const Signal<T>& x, Operation&& operation)
{
    // An operand without storage has no rows to point into, so it returns before any allocation or
    // call to the operation.
    if (x.storage == nullptr)
        return {};

    Signal<T> result (x.numChannels, x.numSamples);
    // The channel index goes along as a fourth argument because combineChannels needs it to find
    // the matching row of its second operand; single-operand callers leave it unnamed.
    for (int channel = 0; channel < x.numChannels; ++channel)
        operation (x.getReadPointer (channel), result.getWritePointer (channel), x.numSamples, channel);
    return result;
}

// Passes when a has no storage, whatever b is, since nothing of b will then be read. A larger b is
// accepted too: the loops run over a's shape and its surplus is left out.
template <typename T>
void requireCovers (const Signal<T>& a, const Signal<T>& b, const char* message)
{
    if (a.storage != nullptr && (b.storage == nullptr || b.numChannels < a.numChannels || b.numSamples < a.numSamples))
        throw std::invalid_argument (message);
}

template <typename T, typename Operation>
Signal<T> combineChannels (const Signal<T>& a, const Signal<T>& b, const char* message, Operation&& operation)
{
    requireCovers (a, b, message);
    // Capturing by reference is fine here because mapChannels runs the lambda before it returns,
    // while b and operation are still alive.
    return mapChannels (a, [&] (const T* source, T* destination, int n, int channel) {
        operation (source, b.getReadPointer (channel), destination, n);
    });
}
} // namespace

Signal<float> clip (const Signal<float>& x, float low, float high)
{
    return mapChannels (x, [=] (const float* source, float* destination, int n, int) {
        primitives::clampBothSides (source, destination, n, low, low, high, high);
    });
}

Signal<float> toDecibels (const Signal<float>& x)
{
    // 20 / ln 10 is about 8.686, which turns a natural logarithm into decibels: for x = 10, ln x =
    // 2.3026 and the product is 20.
    const auto factor = static_cast<float> (20.0 / std::log (10.0));
    return mapChannels (x, [=] (const float* source, float* destination, int n, int) {
        primitives::naturalLog (source, destination, n);
        // Scales in place: the row already holds the logarithms, so no scratch buffer is needed.
        primitives::multiplyByConstant (destination, factor, destination, n);
    });
}

Signal<float> divide (const Signal<float>& x, float divisor)
{
    return mapChannels (x, [=] (const float* source, float* destination, int n, int) {
        primitives::divideByConstant (source, divisor, destination, n);
    });
}

Signal<float> add (const Signal<float>& x, float constant)
{
    return mapChannels (x, [=] (const float* source, float* destination, int n, int) {
        primitives::addConstant (source, constant, destination, n);
    });
}

Signal<float> multiply (const Signal<float>& x, float constant)
{
    return mapChannels (x, [=] (const float* source, float* destination, int n, int) {
        primitives::multiplyByConstant (source, constant, destination, n);
    });
}

Signal<float> abs (const Signal<float>& x)
{
    return mapChannels (x, [] (const float* source, float* destination, int n, int) {
        primitives::abs (source, destination, n);
    });
}

Signal<float> multiply (const Signal<float>& a, const Signal<float>& b)
{
    return combineChannels (a, b, "multiply: second signal smaller than the first",
                            [] (const float* x, const float* y, float* destination, int n) {
                                primitives::multiply (x, y, destination, n);
                            });
}

Signal<float> add (const Signal<float>& a, const Signal<float>& b)
{
    return combineChannels (a, b, "add: second signal smaller than the first",
                            [] (const float* x, const float* y, float* destination, int n) {
                                primitives::add (x, y, destination, n);
                            });
}

Signal<std::complex<float>> multiply (const Signal<std::complex<float>>& a, const Signal<std::complex<float>>& b)
{
    using Complex = std::complex<float>;
    return combineChannels (a, b, "multiply: second spectrum smaller than the first",
                            [] (const Complex* x, const Complex* y, Complex* destination, int n) {
                                primitives::complexMultiply (x, y, destination, n);
                            });
}

Signal<float> concatenate (const Signal<float>& a, const Signal<float>& b)
{
    if (a.storage == nullptr && b.storage == nullptr)
        return {};

    const int bSamples = b.storage != nullptr ? b.numSamples : 0;
    // The channel check applies only when b has samples to add; an empty b with fewer channels is
    // accepted and the result is just a's samples.
    if (bSamples > 0 && b.numChannels < a.numChannels)
        throw std::invalid_argument ("concatenate: second signal has fewer channels than the first");

    Signal<float> result (a.numChannels, a.numSamples + bSamples);
    // a fills the result from sample 0 and b follows at a.numSamples: with 100 and 28 samples the
    // result has 128 and b begins at index 100.
    result.copyFrom (0, a);
    if (bSamples > 0)
        result.copyFrom (a.numSamples, b, 0, bSamples);
    return result;
}

Signal<float> duplicateFirstChannel (const Signal<float>& x, int count)
{
    if (count < 2)
        return x;
    if (x.storage == nullptr || x.numChannels < 1)
        return {};

    Signal<float> result (count, x.numSamples);
    for (int channel = 0; channel < count; ++channel)
        primitives::copy (x.getReadPointer (0), result.getWritePointer (channel), x.numSamples);
    return result;
}

Signal<float> makeFadeRamp (int numChannels, float start, int length, float end)
{
    if (numChannels < 1 || length < 1)
        return {};

    Signal<float> ramp (numChannels, length);
    // The cosine is computed once, in channel 0, and the other channels receive copies, so all of
    // them carry identical values.
    fillFadeRamp (ramp.getWritePointer (0), start, length, end);
    for (int channel = 1; channel < numChannels; ++channel)
        primitives::copy (ramp.getReadPointer (0), ramp.getWritePointer (channel), length);
    return ramp;
}

void fillFadeRamp (float* destination, float start, int length, float end) noexcept
{
    // Also keeps a zero length away from the division below.
    if (length < 1)
        return;

    // r = (start + half) + half · cos (π n / length + π), with half = (end − start) / 2.
    const float half = (end - start) * 0.5f;
    // A frequency of 0.5 / length cycles per sample spans half a cycle over the ramp, and the
    // phase of π starts it at −half. For start 0, end 1 and length 4, the final values are 0,
    // 0.146, 0.5 and 0.854.
    primitives::tone (destination, length, half, 0.5f / static_cast<float> (length), static_cast<float> (M_PI));
    // Shifts the swing of −half to +half onto start to end. A falling ramp needs no separate case,
    // because half is then negative.
    primitives::addConstant (destination, start + half, destination, length);
}

Signal<float> makeHannWindow (int length)
{
    if (length < 1)
        return {};

    Signal<float> window (1, length);
    float* samples = window.getWritePointer (0);
    // The half-sample offset puts the samples evenly about the centre: length 4 gives 0.146,
    // 0.854, 0.854, 0.146, and length 1 gives 1.
    for (int i = 0; i < length; ++i)
        samples[i] = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * M_PI * (i + 0.5) / length));
    return window;
}

Signal<double> toDouble (const Signal<float>& x)
{
    return Signal<float>::toDouble (x);
}

Signal<float> toFloat (const Signal<double>& x)
{
    return Signal<float>::toFloat (x);
}
} // namespace vexo::audio

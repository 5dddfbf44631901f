// Times the engine's real FFT (forward + inverse pairs) over the sizes the convolution uses, next to
// a plain split-array radix-2 transform of our own, the candidate the engine's library choice was
// measured against; then the partitioned convolution and the resampler per sample, in the shapes
// the limiter uses them. Run: build/<dir>/bench/fft_bench
#include "engine/dsp/FirFilter.h"
#include "engine/dsp/RealFftPrimitives.h"
#include "engine/dsp/SampleRateConversion.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>

namespace radix2
{
// Real transform of N samples as a complex transform of N/2 points over the even/odd pairs, with
// one pass separating the two spectra; split real/imaginary arrays keep every loop vectorisable.
struct Radix2Description
{
    // The transform length is 1 << order, so order 6 gives size 64 and halfSize 32. Order 0 is a
    // single sample with halfSize 0, which the forward and inverse transforms handle before they
    // touch any table.
    int order = 0;
    int size = 0;      // N real samples
    int halfSize = 0;  // M complex points
    const int32_t* bitReversed = nullptr;   // M entries
    const float* stageCos = nullptr;        // M entries: [h, 2h) hold cos(pi j / h) for the stage of half-length h
    const float* stageSin = nullptr;        // M entries: -sin(pi j / h)
    const float* splitCos = nullptr;        // M/2 + 1 entries: cos(2 pi k / N)
    const float* splitSin = nullptr;        // M/2 + 1 entries: -sin(2 pi k / N)
};

namespace
{
constexpr size_t alignment = 64;

// Rounds up to a multiple of 64: 0 stays 0, 1 becomes 64 and 65 becomes 128. Adding rounded sizes
// to a 64-byte aligned address therefore keeps the result aligned.
constexpr size_t roundUp (size_t bytes) noexcept
{
    return (bytes + alignment - 1) / alignment * alignment;
}

// Byte sizes of the parts of one description block, in the order they lie in memory: header,
// bit-reversal table, two stage tables, two split tables. stage and split are the size of one
// table each, so total counts them twice.
struct Layout
{
    size_t header, reversal, stage, split, total;
};

// radix2GetSizes and radix2Init both take their sizes from here, so the memory asked for and the
// offsets used can't drift apart. At order 6 there are 32 points: the reversal table and each
// stage table take 128 bytes, and each split table needs 17 floats, 68 bytes, rounded up to 128.
Layout layoutFor (int order) noexcept
{
    const size_t points = order > 0 ? size_t (1) << (order - 1) : 0;
    Layout layout {};
    layout.header = roundUp (sizeof (Radix2Description));
    layout.reversal = roundUp (points * sizeof (int32_t));
    layout.stage = roundUp (points * sizeof (float));
    layout.split = roundUp ((points / 2 + 1) * sizeof (float));
    layout.total = layout.header + layout.reversal + 2 * layout.stage + 2 * layout.split;
    return layout;
}

// Radix-2 decimation in time on bit-reversed input; the first two stages are fused into one
// twiddle-free radix-4 pass. Calling it with the real and imaginary arrays swapped gives the
// inverse (conjugate) transform.
void complexTransform (float* re, float* im, const Radix2Description& description) noexcept
{
    // Works in place on the two arrays, which must already be in bit-reversed order. Nothing is
    // scaled, so a constant input of 1 gives halfSize in bin 0.
    const int points = description.halfSize;
    int half = 1;

    if (points >= 4)
    {
        for (int s = 0; s < points; s += 4)
        {
            // Bit reversal has put inputs 0, 2, 1, 3 of each four-point group side by side, so the
            // neighbours here are the pairs of the first stage. All eight values are read into
            // locals before any is written back.
            const float r0 = re[s] + re[s + 1], i0 = im[s] + im[s + 1];
            const float r1 = re[s] - re[s + 1], i1 = im[s] - im[s + 1];
            const float r2 = re[s + 2] + re[s + 3], i2 = im[s + 2] + im[s + 3];
            const float r3 = re[s + 2] - re[s + 3], i3 = im[s + 2] - im[s + 3];
            re[s] = r0 + r2;      im[s] = i0 + i2;
            re[s + 2] = r0 - r2;  im[s + 2] = i0 - i2;
            // odd pair: multiply by -i
            re[s + 1] = r1 + i3;  im[s + 1] = i1 - r3;
            re[s + 3] = r1 - i3;  im[s + 3] = i1 + r3;
        }
        // The fused pass has done the stages of half-length 1 and 2, so the loop below goes on at
        // 4. With 2 points the pass is skipped and half stays 1, which leaves one ordinary stage;
        // with 1 point no stage runs at all.
        half = 4;
    }

    // Each round merges neighbouring spectra of length half into one of twice the length. With 32
    // points the rounds are 4, 8 and 16, which together with the two fused stages make the five
    // that 32 points need.
    for (; half < points; half *= 2)
    {
        // The twiddles of a stage start at index half, because the shorter stages before it fill
        // the entries below: 1 + 2 + 4 + ... up to half - 1, plus the entry at 0.
        const float* __restrict cosines = description.stageCos + half;
        const float* __restrict sines = description.stageSin + half;

        for (int s = 0; s < points; s += 2 * half)
        {
            // The four runs must not overlap, as __restrict promises the compiler. Top and bottom
            // are separate halves of one group, and re and im have to be separate arrays; a caller
            // that passed the same array for both would break the promise.
            float* __restrict topRe = re + s;
            float* __restrict topIm = im + s;
            float* __restrict bottomRe = re + s + half;
            float* __restrict bottomIm = im + s + half;

            for (int j = 0; j < half; ++j)
            {
                // The bottom value times its twiddle. The sine table already holds the minus sign,
                // so this ordinary complex product turns by -pi j / half.
                const float tr = bottomRe[j] * cosines[j] - bottomIm[j] * sines[j];
                const float ti = bottomRe[j] * sines[j] + bottomIm[j] * cosines[j];
                // The old top value is kept because both outputs need it, and the next two lines
                // overwrite it.
                const float ar = topRe[j], ai = topIm[j];
                topRe[j] = ar + tr;
                topIm[j] = ai + ti;
                bottomRe[j] = ar - tr;
                bottomIm[j] = ai - ti;
            }
        }
    }
}
} // namespace

// Tells the caller how many bytes to provide for each block before radix2Init and the transforms
// are called. An order of 0 or below counts as zero points and still gives non-empty sizes.
vexo::audio::primitives::RealFftSizes radix2GetSizes (int order) noexcept
{
    const size_t points = order > 0 ? size_t (1) << (order - 1) : 0;
    vexo::audio::primitives::RealFftSizes sizes;
    sizes.descriptionBytes = layoutFor (order).total;
    sizes.setupBytes = alignment; // no scratch needed while setting up; a non-empty block keeps callers simple
    // The transforms start the imaginary array at a rounded-up offset, which can lie past the
    // plain size of two arrays. With 2 points, im starts at byte 64 and ends at 72, while the two
    // arrays alone round up to 64; the extra 64 bytes cover that.
    sizes.workBytes = roundUp (2 * points * sizeof (float)) + alignment;
    return sizes;
}

// Builds the description and its tables inside the caller's block, which must hold
// descriptionBytes and should be 64-byte aligned. The result points into that block, so it stays
// valid only while the block does, and it needs no release of its own. Orders outside 0 to 30
// return null; 30 is the largest for which 1 << order fits a 32-bit int.
Radix2Description* radix2Init (int order, void* descriptionMemory, void* /*setupBuffer*/) noexcept
{
    if (order < 0 || order > 30 || descriptionMemory == nullptr)
        return nullptr;

    const Layout layout = layoutFor (order);
    auto* bytes = static_cast<unsigned char*> (descriptionMemory);
    auto* description = new (bytes) Radix2Description();
    const int points = order > 0 ? 1 << (order - 1) : 0;
    description->order = order;
    description->size = 1 << order;
    description->halfSize = points;

    auto* reversal = reinterpret_cast<int32_t*> (bytes + layout.header);
    auto* stageCos = reinterpret_cast<float*> (bytes + layout.header + layout.reversal);
    auto* stageSin = reinterpret_cast<float*> (bytes + layout.header + layout.reversal + layout.stage);
    auto* splitCos = reinterpret_cast<float*> (bytes + layout.header + layout.reversal + 2 * layout.stage);
    auto* splitSin = reinterpret_cast<float*> (bytes + layout.header + layout.reversal + 2 * layout.stage
                                               + layout.split);

    // Indices have order - 1 bits. At order 4 there are 8 points and 3 bits, so index 1 (001) goes
    // to 4 (100) and index 3 (011) goes to 6 (110).
    const int bits = order > 1 ? order - 1 : 0;
    for (int k = 0; k < points; ++k)
    {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((k >> b) & 1) << (bits - 1 - b);
        reversal[k] = reversed;
    }

    const double pi = 3.14159265358979323846;
    // No stage has a half-length of 0, so the loop below doesn't fill entry 0. It is set here to
    // keep the whole table initialised.
    if (points > 0)
    {
        stageCos[0] = 1.0f;
        stageSin[0] = 0.0f;
    }
    for (int half = 1; half < points; half *= 2)
        for (int j = 0; j < half; ++j)
        {
            const double angle = pi * j / half;
            stageCos[half + j] = float (std::cos (angle));
            stageSin[half + j] = float (-std::sin (angle));
        }

    // The end is inclusive because the transforms pair bin k with bin points - k and so reach the
    // middle bin. For 64 samples that is k = 16, where the angle is pi / 2.
    for (int k = 0; k <= points / 2; ++k)
    {
        const double angle = 2.0 * pi * k / description->size;
        splitCos[k] = float (std::cos (angle));
        splitSin[k] = float (-std::sin (angle));
    }

    description->bitReversed = reversal;
    description->stageCos = stageCos;
    description->stageSin = stageSin;
    description->splitCos = splitCos;
    description->splitSin = splitSin;
    return description;
}

// Reads size floats and writes halfSize + 1 bins, the non-redundant half of a real signal's
// spectrum, unscaled. The source is copied into the work buffer before the destination is written.
void radix2Forward (const float* source, std::complex<float>* destination,
                     const Radix2Description& description, void* workBuffer) noexcept
{
    const int points = description.halfSize;
    if (points == 0)
    {
        destination[0] = { source[0], 0.0f };
        return;
    }

    auto* re = static_cast<float*> (workBuffer);
    auto* im = re + roundUp (size_t (points) * sizeof (float)) / sizeof (float);
    const int32_t* reversal = description.bitReversed;
    for (int k = 0; k < points; ++k)
    {
        // Even samples become real parts and odd samples imaginary parts, stored straight at their
        // bit-reversed places. Reversing bits twice gives the index back, so writing to
        // reversal[k] equals reading from it.
        re[reversal[k]] = source[2 * k];
        im[reversal[k]] = source[2 * k + 1];
    }

    complexTransform (re, im, description);

    auto* out = reinterpret_cast<float*> (destination);
    // Bin 0 holds the sum of the even samples in its real part and of the odd samples in its
    // imaginary part. For 1, 2, 3, 4 these are 4 and 6, so the first output bin is 10 and the last
    // is -2, both purely real.
    const float dcRe = re[0], dcIm = im[0];
    out[0] = dcRe + dcIm;
    out[1] = 0.0f;
    out[2 * points] = dcRe - dcIm;
    out[2 * points + 1] = 0.0f;

    // X[k] = E + W^k O and X[M-k] = conj(E - W^k O), with E and O the spectra of the even and
    // odd samples recovered from Z[k] and conj(Z[M-k]).
    for (int k = 1; k <= points / 2; ++k)
    {
        // At the middle bin k equals mirror, and both pairs of writes below hit the same place.
        // The twiddle there is -i, so they agree apart from rounding.
        const int mirror = points - k;
        const float evenRe = 0.5f * (re[k] + re[mirror]);
        const float evenIm = 0.5f * (im[k] - im[mirror]);
        const float oddRe = 0.5f * (im[k] + im[mirror]);
        const float oddIm = -0.5f * (re[k] - re[mirror]);
        const float wr = description.splitCos[k], wi = description.splitSin[k];
        const float rotatedRe = oddRe * wr - oddIm * wi;
        const float rotatedIm = oddRe * wi + oddIm * wr;
        out[2 * k] = evenRe + rotatedRe;
        out[2 * k + 1] = evenIm + rotatedIm;
        out[2 * mirror] = evenRe - rotatedRe;
        out[2 * mirror + 1] = rotatedIm - evenIm;
    }
}

void radix2Inverse (const std::complex<float>* source, float* destination,
                     const Radix2Description& description, void* workBuffer) noexcept
{
    const int points = description.halfSize;
    if (points == 0)
    {
        destination[0] = source[0].real();
        return;
    }

    auto* re = static_cast<float*> (workBuffer);
    auto* im = re + roundUp (size_t (points) * sizeof (float)) / sizeof (float);
    const int32_t* reversal = description.bitReversed;
    const auto* in = reinterpret_cast<const float*> (source);

    // 2·Z[k] = (X[k] + conj X[M-k]) + i·conj(W^k)·(X[k] - conj X[M-k]); the factor 2 makes the
    // unscaled inverse come out at N times the signal.
    const float first = in[0], last = in[2 * points];
    re[0] = first + last;
    im[0] = first - last;

    for (int k = 1; k <= points / 2; ++k)
    {
        const int mirror = points - k;
        const float xr = in[2 * k], xi = in[2 * k + 1];
        const float yr = in[2 * mirror], yi = in[2 * mirror + 1];
        const float evenRe = xr + yr, evenIm = xi - yi;
        const float diffRe = xr - yr, diffIm = xi + yi;
        // The forward pass turned the odd spectrum by W^k; flipping the sign of the stored sine
        // gives the conjugate, which turns it back.
        const float wr = description.splitCos[k], wi = -description.splitSin[k];
        const float oddRe = diffRe * wr - diffIm * wi;
        const float oddIm = diffRe * wi + diffIm * wr;
        // Z[k] = E + iO, Z[M-k] = conj(E - iO)
        re[reversal[k]] = evenRe - oddIm;
        im[reversal[k]] = evenIm + oddRe;
        re[reversal[mirror]] = evenRe + oddIm;
        im[reversal[mirror]] = oddRe - evenIm;
    }

    complexTransform (im, re, description);

    for (int k = 0; k < points; ++k)
    {
        destination[2 * k] = re[k];
        destination[2 * k + 1] = im[k];
    }
}
} // namespace radix2

namespace
{
// Owns one 64-byte aligned block and frees it on destruction, hence no copying. std::aligned_alloc
// takes a size that is a multiple of the alignment; 100 bytes become 128 + 64, and the added 64
// keep a request for 0 bytes from being empty.
struct AlignedBlock
{
    explicit AlignedBlock (size_t bytes) : data (std::aligned_alloc (64, (bytes + 63) / 64 * 64 + 64)) {}
    ~AlignedBlock() { std::free (data); }
    AlignedBlock (const AlignedBlock&) = delete;
    AlignedBlock& operator= (const AlignedBlock&) = delete;
    void* data;
};

// Mean wall-clock time of one call. The repeat count shrinks as size grows, to keep the total work
// similar: 262144 calls at size 64, 1024 at size 16384, and no fewer than 200. A tenth as many
// untimed calls run first, so that caches and branch prediction have settled.
template <typename Body>
double nanosecondsPerCall (Body&& body, int size)
{
    const int repeats = std::max (200, (1 << 24) / size);
    for (int i = 0; i < repeats / 10; ++i)
        body();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        body();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano> (end - start).count() / repeats;
}

// Times either library through the same four functions, so both are measured under equal
// conditions. The memory lasts for the whole measurement, and setup and allocation stay outside
// the timed part.
template <typename Sizes, typename Init, typename Forward, typename Inverse>
double timePairs (int order, const float* x, std::complex<float>* spectrum, float* y,
                  Sizes getSizes, Init init, Forward forward, Inverse inverse)
{
    const auto sizes = getSizes (order);
    AlignedBlock description (sizes.descriptionBytes), setup (sizes.setupBytes), work (sizes.workBytes);
    const auto* spec = init (order, description.data, setup.data);
    return nanosecondsPerCall ([&] {
        // Every pair starts again from x, so the gain of an unscaled inverse can't build up from
        // one repeat to the next.
        forward (x, spectrum, *spec, work.data);
        inverse (spectrum, y, *spec, work.data);
    }, 1 << order);
}
} // namespace

namespace
{
constexpr int benchChannels = 2;

// The generator is seeded afresh on each call, so equal channel and sample counts give equal
// noise, run after run.
vexo::audio::Signal<float> noise (int channels, int samples)
{
    std::mt19937 random (5);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    vexo::audio::Signal<float> x (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            x.getWritePointer (c)[i] = uniform (random);
    return x;
}

// A Hann-shaped smoothing response like the limiter's, at look-ahead lengths from 1.5 ms at
// 48 kHz to 10 ms at 192 kHz.
void timeConvolution()
{
    std::printf ("\n%8s %8s %14s\n", "taps", "block", "ns/sample/ch");
    for (int taps : { 72, 288, 1920 })
        for (int block : { 64, 500, 512, 2048 })
        {
            vexo::audio::Signal<float> response (benchChannels, taps);
            // The Hann curve averages 0.5, so the factor 2 / taps makes the coefficients sum to 1.
            // The half-sample offset keeps the curve symmetric and its end values above zero.
            for (int c = 0; c < benchChannels; ++c)
                for (int i = 0; i < taps; ++i)
                    response.getWritePointer (c)[i] = float (0.5 - 0.5 * std::cos (2.0 * M_PI * (i + 0.5) / taps)) * 2.0f / float (taps);
            auto filter = vexo::audio::makeFirFilter (response);
            const auto input = noise (benchChannels, block);
            // The same block is filtered over and over, with the filter built outside the timed
            // part.
            const double ns = nanosecondsPerCall ([&] { filter->process (input); }, block);
            std::printf ("%8d %8d %14.2f\n", taps, block, ns / (block * benchChannels));
        }
}

void timeResampling()
{
    std::printf ("\n%-34s %8s %22s\n", "converter", "block", "ns/input sample/ch");
    struct Case { const char* name; double inputRate; double outputRate; int factor; };
    for (const Case& test : { Case { "48 kHz up x4 (factor 4)", 48000.0, 192000.0, 4 },
                              Case { "192 kHz down x4 (factor 1)", 192000.0, 48000.0, 1 },
                              Case { "48 kHz up x2 (factor 2)", 48000.0, 96000.0, 2 } })
    {
        vexo::audio::SampleRateConversion converter;
        converter.setParameterValue (vexo::audio::SampleRateConversion::upSamplingFactorIndex, float (test.factor), nullptr, false);
        converter.setParameterValue (vexo::audio::SampleRateConversion::linearInterpolationIndex, 0.0f, nullptr, false);
        vexo::audio::ChannelLayout input, output;
        input.setNumChannels (benchChannels);
        output.setNumChannels (benchChannels);
        input.sampleRate = test.inputRate;
        output.sampleRate = test.outputRate;
        converter.prepare (input, output);
        // Both block lengths last the same time at their input rate: 2048 samples at 192 kHz and
        // 512 at 48 kHz are 10.67 ms.
        const int block = test.inputRate > test.outputRate ? 2048 : 512;
        const auto x = noise (benchChannels, block);
        const double ns = nanosecondsPerCall ([&] { converter.process (x, false); }, block);
        // The divisor counts input samples, so the up and down conversions are not compared per
        // output sample.
        std::printf ("%-34s %8d %22.2f\n", test.name, block, ns / (block * benchChannels));
    }
}
} // namespace

int main()
{
    std::mt19937 random (1);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::printf ("%6s %16s %16s %10s\n", "size", "engine ns/pair", "radix-2 ns/pair", "ratio");

    // Sizes from 64 to 16384. Both transforms get the same input and write to the same buffers, so
    // they differ only in their code and their own tables and work memory.
    for (int order = 6; order <= 14; ++order)
    {
        const int size = 1 << order;
        const auto count = size_t (size);
        AlignedBlock input (sizeof (float) * count), output (sizeof (float) * count);
        AlignedBlock spectrum (sizeof (std::complex<float>) * (count / 2 + 1));
        auto* x = static_cast<float*> (input.data);
        auto* y = static_cast<float*> (output.data);
        auto* bins = static_cast<std::complex<float>*> (spectrum.data);
        for (int i = 0; i < size; ++i)
            x[i] = uniform (random);

        const double engine = timePairs (order, x, bins, y, vexo::audio::primitives::realFftGetSizes, vexo::audio::primitives::realFftInit,
                                         vexo::audio::primitives::realFftForward, vexo::audio::primitives::realFftInverse);
        const double own = timePairs (order, x, bins, y, radix2::radix2GetSizes, radix2::radix2Init,
                                      radix2::radix2Forward, radix2::radix2Inverse);
        // The ratio is radix-2 time over engine time: 100 ns against 250 ns prints 2.50, and above
        // 1 the engine is the faster.
        std::printf ("%6d %16.1f %16.1f %10.2f\n", size, engine, own, own / engine);
    }

    timeConvolution();
    timeResampling();
    return 0;
}

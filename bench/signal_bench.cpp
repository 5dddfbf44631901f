// Times the look-ahead stages of the limiter (delay line and sliding minimum) and a few vector
// primitives per sample, and counts heap allocations per block on the steady path.
// Run: build/<dir>/bench/signal_bench
#include "engine/dsp/Delay.h"
#include "engine/dsp/SlidingFilter.h"
#include "engine/audio/VectorPrimitives.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace
{
// Relaxed order is enough here because timeStage uses only the difference between two loads and no
// other data depends on the counter.
std::atomic<long> allocationCount { 0 };
volatile float sink = 0.0f;  // keeps the reductions from being optimised away
} // namespace

// Replaces the allocator for the program, so allocations made inside containers and signal blocks
// are counted too. The default array form calls this one, so arrays are included.
void* operator new (size_t size)
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    // malloc may answer a request for zero bytes with null, which would look like a failure below,
    // so at least one byte is asked for.
    if (void* block = std::malloc (size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

// Must stay paired with the malloc above; both delete forms are replaced because the compiler may
// choose the sized one.
void operator delete (void* block) noexcept
{
    std::free (block);
}

void operator delete (void* block, size_t) noexcept
{
    std::free (block);
}

namespace
{
using vexo::audio::Signal;
namespace primitives = vexo::audio::primitives;

constexpr int numChannels = 2;
constexpr double secondsOfAudio = 60.0;
constexpr double sampleRate = 192000.0;  // 48 kHz, four times oversampled

Signal<float> makeNoise (int numSamples, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (0.0f, 1.0f);
    Signal<float> block (numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            block.getWritePointer (channel)[i] = distribution (generator);
    return block;
}

// Runs one stage over the same noise block again and again, and prints its time and allocations.
// The output block outlives the calls, so a stage that writes into it can reuse its storage.
template <typename Stage>
void timeStage (const char* name, int blockSize, int length, Stage&& stage)
{
    const auto input = makeNoise (blockSize, 1);
    // Rounded down to whole blocks: 60 s at 192 kHz is 11,520,000 samples, giving 180,000 blocks
    // of 64 but 2,812 of 4096. The time per sample is divided by the blocks really run.
    const auto numBlocks = static_cast<long> (secondsOfAudio * sampleRate / blockSize);
    Signal<float> output;

    // These calls are neither timed nor counted, so storage set up on first use stays out of the
    // steady figures.
    for (int warmUp = 0; warmUp < 16; ++warmUp)
        stage (input, output);

    const long allocationsBefore = allocationCount.load();
    const auto start = std::chrono::steady_clock::now();
    for (long block = 0; block < numBlocks; ++block)
        stage (input, output);
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    // Read before printf, whose own allocations would otherwise be added to the stage's.
    const long allocations = allocationCount.load() - allocationsBefore;

    std::printf ("%-28s block %5d length %5d: %7.3f ns/sample/channel, %6.1f x real time, %.2f allocations/block\n",
                 name, blockSize, length, elapsed * 1e9 / (static_cast<double> (numBlocks) * blockSize * numChannels),
                 secondsOfAudio / elapsed, static_cast<double> (allocations) / static_cast<double> (numBlocks));
}

// Takes a plain function pointer, so the lambdas passed in must not capture anything. The result
// is averaged over 4096 x 20,000 = 81,920,000 elements.
void timePrimitive (const char* name, void (*operation) (float*, const float*, int))
{
    constexpr int n = 4096;
    constexpr int repeats = 20000;
    std::vector<float> a (n, 0.5f), b (n, 0.25f);
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r)
        operation (a.data(), b.data(), n);
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::printf ("%-28s %7.3f ns/element\n", name, elapsed * 1e9 / (static_cast<double> (n) * repeats));
}
} // namespace

int main()
{
    primitives::startUp();
    std::printf ("code path: %s\n", primitives::getCodePath());

    // At 192 kHz the lengths 192, 960 and 3840 are 1, 5 and 20 ms. Both objects are built anew for
    // each pair of sizes, so no history carries over from the previous pair.
    for (int blockSize : { 64, 512, 4096 })
        for (int length : { 192, 960, 3840 })
        {
            vexo::audio::Delay<float> delay;
            delay.delayLength = length;
            timeStage ("delay (kept output)", blockSize, length, [&] (const Signal<float>& in, Signal<float>& out) { delay.process (in, out); });

            vexo::audio::SlidingFilter<float> minimum;
            minimum.windowLength = length;
            minimum.mode = 1;
            timeStage ("sliding minimum (kept out)", blockSize, length, [&] (const Signal<float>& in, Signal<float>& out) { minimum.process (in, out); });
            // Uses the overload that returns its result, to compare its time and allocations with
            // the kept output above. It continues with the same object, whose window already holds
            // the earlier input.
            timeStage ("sliding minimum (new out)", blockSize, length, [&] (const Signal<float>& in, Signal<float>& out) { out = minimum.process (in); });
        }

    timePrimitive ("multiply", [] (float* a, const float* b, int n) { primitives::multiply (a, b, a, n); });
    timePrimitive ("clampBothSides", [] (float* a, const float*, int n) { primitives::clampBothSides (a, a, n, -1, -1, 1, 1); });
    timePrimitive ("minimumInPlace", [] (float* a, const float* b, int n) { primitives::minimumInPlace (b, a, n); });
    timePrimitive ("dotProduct", [] (float* a, const float* b, int n) { sink = primitives::dotProduct (a, b, n); });
    timePrimitive ("maximum", [] (float* a, const float*, int n) { sink = primitives::maximum (a, n); });
    return 0;
}

#include "engine/dsp/RealFftPrimitives.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

// The transforms run through FFTW (bench/fft_bench measures it at 3.5 to 5 times our own radix-2
// code), linked into the module privately. Its planner is not thread-safe, allocates and takes tens
// of milliseconds, so plans live in one process-wide table, made under one mutex when the module
// loads (every order up to eagerlyPlannedOrder) and kept while it stays loaded: a transform set up
// on the audio thread, e.g. for a new block size, only reads an atomic. Executing a plan is
// thread-safe.

namespace vexo::audio::primitives
{
struct RealFftDescription
{
    int order = 0;
    int size = 0;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

namespace
{
constexpr size_t blockAlignment = 64;
constexpr int maximumOrder = 30;
constexpr int eagerlyPlannedOrder = 16;

constexpr size_t roundUp (size_t bytes) noexcept
{
    return (bytes + blockAlignment - 1) / blockAlignment * blockAlignment;
}

// Plans are made on fftwf_malloc'ed arrays; new arrays passed at execution must share that alignment.
bool isAligned (const void* pointer) noexcept
{
    return fftwf_alignment_of (static_cast<float*> (const_cast<void*> (pointer))) == 0;
}

class PlanTable
{
public:
    struct Plans
    {
        fftwf_plan forward;
        fftwf_plan inverse;
    };

    static PlanTable& instance()
    {
        static PlanTable table;
        return table;
    }

    Plans get (int order)
    {
        Plans plans { forwardPlans[size_t (order)].load (std::memory_order_acquire),
                      inversePlans[size_t (order)].load (std::memory_order_acquire) };
        if (plans.forward != nullptr && plans.inverse != nullptr)
            return plans;

        const std::lock_guard<std::mutex> lock (plannerMutex);
        for (int o = 0; o <= std::max (order, eagerlyPlannedOrder); ++o)
            makePlans (o);
        return { forwardPlans[size_t (order)].load(), inversePlans[size_t (order)].load() };
    }

private:
    PlanTable() = default;

    ~PlanTable()
    {
        const std::lock_guard<std::mutex> lock (plannerMutex);
        for (auto& plan : forwardPlans)
            if (auto* p = plan.exchange (nullptr))
                fftwf_destroy_plan (p);
        for (auto& plan : inversePlans)
            if (auto* p = plan.exchange (nullptr))
                fftwf_destroy_plan (p);
    }

    // caller holds plannerMutex
    void makePlans (int order)
    {
        if (forwardPlans[size_t (order)].load() != nullptr && inversePlans[size_t (order)].load() != nullptr)
            return;

        const int size = 1 << order;
        auto* real = static_cast<float*> (fftwf_malloc (sizeof (float) * size_t (size)));
        auto* complex = static_cast<fftwf_complex*> (fftwf_malloc (sizeof (fftwf_complex) * size_t (size / 2 + 1)));
        if (real != nullptr && complex != nullptr)
        {
            // estimate only: measuring would take seconds at load and overwrite the arrays
            if (forwardPlans[size_t (order)].load() == nullptr)
                forwardPlans[size_t (order)].store (fftwf_plan_dft_r2c_1d (size, real, complex, FFTW_ESTIMATE),
                                                   std::memory_order_release);
            if (inversePlans[size_t (order)].load() == nullptr)
                inversePlans[size_t (order)].store (fftwf_plan_dft_c2r_1d (size, complex, real,
                                                                            FFTW_ESTIMATE | FFTW_DESTROY_INPUT),
                                                   std::memory_order_release);
        }
        fftwf_free (real);
        fftwf_free (complex);
    }

    std::mutex plannerMutex;
    std::array<std::atomic<fftwf_plan>, maximumOrder + 1> forwardPlans {};
    std::array<std::atomic<fftwf_plan>, maximumOrder + 1> inversePlans {};
};

// Plans the common sizes on the loading thread, before any audio thread can ask for them.
[[maybe_unused]] const bool plannedAtLoad = [] {
    try
    {
        return PlanTable::instance().get (0).forward != nullptr;
    }
    catch (...) // left to the first set-up then
    {
        return false;
    }
}();

// Work buffer: a copy of the spectrum (the inverse destroys its input) followed by a real block
// for callers whose arrays are not aligned for FFTW's vector code.
std::complex<float>* workSpectrum (void* workBuffer) noexcept
{
    return static_cast<std::complex<float>*> (workBuffer);
}

float* workSamples (void* workBuffer, int size) noexcept
{
    return reinterpret_cast<float*> (static_cast<unsigned char*> (workBuffer)
                                      + roundUp (sizeof (std::complex<float>) * size_t (size / 2 + 1)));
}
} // namespace

RealFftSizes realFftGetSizes (int order) noexcept
{
    const size_t size = order >= 0 && order <= maximumOrder ? size_t (1) << order : 1;
    RealFftSizes sizes;
    sizes.descriptionBytes = roundUp (sizeof (RealFftDescription));
    sizes.setupBytes = blockAlignment; // FFTW needs no caller scratch to plan; a non-empty block keeps callers simple
    sizes.workBytes = roundUp (sizeof (std::complex<float>) * (size / 2 + 1)) + roundUp (sizeof (float) * size);
    return sizes;
}

RealFftDescription* realFftInit (int order, void* descriptionMemory, void* /*setupBuffer*/) noexcept
{
    if (order < 0 || order > maximumOrder || descriptionMemory == nullptr)
        return nullptr;

    PlanTable::Plans plans {};
    try
    {
        plans = PlanTable::instance().get (order);
    }
    catch (...) // the mutex may throw; a description without plans is reported as failure
    {
        return nullptr;
    }
    if (plans.forward == nullptr || plans.inverse == nullptr)
        return nullptr;

    auto* description = new (descriptionMemory) RealFftDescription();
    description->order = order;
    description->size = 1 << order;
    description->forward = plans.forward;
    description->inverse = plans.inverse;
    return description;
}

void realFftForward (const float* source, std::complex<float>* destination,
                     const RealFftDescription& description, void* workBuffer) noexcept
{
    const int size = description.size;
    const int bins = size / 2 + 1;
    float* input = const_cast<float*> (source); // r2c leaves its input alone
    if (! isAligned (source))
    {
        input = workSamples (workBuffer, size);
        std::memcpy (input, source, sizeof (float) * size_t (size));
    }

    std::complex<float>* output = isAligned (destination) ? destination : workSpectrum (workBuffer);
    fftwf_execute_dft_r2c (description.forward, input, reinterpret_cast<fftwf_complex*> (output));
    if (output != destination)
        std::memcpy (destination, output, sizeof (std::complex<float>) * size_t (bins));

    destination[0].imag (0.0f);
    destination[bins - 1].imag (0.0f);
}

void realFftInverse (const std::complex<float>* source, float* destination,
                     const RealFftDescription& description, void* workBuffer) noexcept
{
    const int size = description.size;
    const int bins = size / 2 + 1;
    std::complex<float>* spectrum = workSpectrum (workBuffer);
    std::memcpy (spectrum, source, sizeof (std::complex<float>) * size_t (bins));
    spectrum[0].imag (0.0f);
    spectrum[bins - 1].imag (0.0f);

    float* output = isAligned (destination) ? destination : workSamples (workBuffer, size);
    fftwf_execute_dft_c2r (description.inverse, reinterpret_cast<fftwf_complex*> (spectrum), output);
    if (output != destination)
        std::memcpy (destination, output, sizeof (float) * size_t (size));
}
} // namespace vexo::audio::primitives

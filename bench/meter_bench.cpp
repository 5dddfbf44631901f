// Level meter benchmark: 48 kHz stereo programme (pink noise with sine bursts, fixed seed) in 512-sample
// blocks. Prints, per second of audio (median of several runs):
//   - the message thread's CPU for draining and measuring the meter's queue, sample peak and true peak;
//   - the audio thread's CPU for the meter's write;
//   - the limiter's own CPU at its default settings, alone and with a true-peak output meter and a
//     gain-change meter attached.
//
//   meter_bench [--runs N] [--seconds S]

#include "bench/LimiterBenchSupport.h"
#include "engine/dsp/Limiter.h"
#include "limiter_ui/LevelMeter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
using vexo::LevelMeter;
using vexo::audio::ChannelLayout;
using vexo::audio::Limiter;
using vexo::audio::Signal;

constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1e-9 * static_cast<double> (now.tv_nsec);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

ChannelLayout stereo()
{
    ChannelLayout layout;
    layout.setNumChannels (2);
    layout.sampleRate = sampleRate;
    return layout;
}

/** The programme cut into host blocks once, so that copying stays out of the figures. */
std::vector<Signal<float>> makeBlocks (double seconds)
{
    const auto programme = vexo::bench::makeTestSignal (sampleRate, seconds, 0.0, 20261217);
    std::vector<Signal<float>> blocks;
    for (size_t start = 0; start < programme.numFrames(); start += blockSize)
    {
        const int n = static_cast<int> (std::min<size_t> (blockSize, programme.numFrames() - start));
        Signal<float> block (2, n);
        for (int c = 0; c < 2; ++c)
            std::copy_n (programme.channels[static_cast<size_t> (c)].data() + start, n, block.getWritePointer (c));
        blocks.push_back (std::move (block));
    }
    return blocks;
}

struct MeterCost
{
    double messageSecondsPerSecond = 0.0, writeSecondsPerSecond = 0.0;
};

/** Writes the programme block by block and drains the queue every 40 ms of audio as the meter's timer would,
    timing writes and drains apart. Each block is first copied into one reused block, as the limiter hands the
    meter the block it has just made (warm in the cache); each write is timed on its own with the steady clock,
    as the thread's CPU clock costs more to read than a write. */
MeterCost measureMeter (const std::vector<Signal<float>>& blocks, int oversamplingFactor, double seconds)
{
    LevelMeter meter;
    meter.setOversamplingFactor (oversamplingFactor);
    meter.prepare (stereo());
    const int blocksPerDrain = static_cast<int> (sampleRate * 0.04) / blockSize + 1; // about one 40 ms timer tick

    Signal<float> current (2, blockSize);
    double writeTime = 0.0, drainTime = 0.0;
    int sinceDrain = 0;
    for (const auto& block : blocks)
    {
        current.setSize (2, block.numSamples);
        for (int c = 0; c < 2; ++c)
            std::copy_n (block.getReadPointer (c), block.numSamples, current.getWritePointer (c));

        const auto beforeWrite = std::chrono::steady_clock::now();
        meter.write (current);
        writeTime += std::chrono::duration<double> (std::chrono::steady_clock::now() - beforeWrite).count();

        if (++sinceDrain == blocksPerDrain)
        {
            sinceDrain = 0;
            const double beforeDrain = threadCpuSeconds();
            meter.timerCallback();
            drainTime += threadCpuSeconds() - beforeDrain;
        }
    }
    return { drainTime / seconds, writeTime / seconds };
}

/** The limiter at its default settings, optionally feeding a true-peak output meter and a gain-change
    meter; only its process calls are timed, the meters' drains are not. */
double measureLimiter (const std::vector<Signal<float>>& blocks, bool withMeters, double seconds)
{
    Limiter limiter;
    LevelMeter outputMeter, gainMeter;
    gainMeter.setMeterScale (LevelMeter::GainChange, -24.0f, -24.0f);
    limiter.setMaximumBlockSize (blockSize);
    limiter.prepare (stereo(), stereo());
    outputMeter.prepare (stereo());
    gainMeter.prepare (stereo());
    if (withMeters)
    {
        limiter.addOutputWriter (&outputMeter);
        limiter.addGainWriter (&gainMeter);
    }
    limiter.reset();

    double processTime = 0.0;
    int count = 0;
    for (const auto& block : blocks)
    {
        const double before = threadCpuSeconds();
        const auto result = limiter.process (block, false);
        processTime += threadCpuSeconds() - before;
        if (withMeters && ++count % 4 == 0)
        {
            outputMeter.timerCallback();
            gainMeter.timerCallback();
        }
    }
    if (withMeters)
    {
        limiter.removeOutputWriter (&outputMeter);
        limiter.removeGainWriter (&gainMeter);
    }
    return processTime / seconds;
}
} // namespace

int main (int argc, char** argv)
{
    int runs = 5;
    double seconds = 10.0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--runs")
            runs = std::max (1, std::atoi (argv[i + 1]));
        else if (option == "--seconds")
            seconds = std::max (1.0, std::atof (argv[i + 1]));
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto blocks = makeBlocks (seconds);

    std::printf ("Level meter, 48 kHz stereo, %d-sample blocks, %.0f s programme, median of %d runs\n", blockSize, seconds, runs);
    double truePeakWrite = 0.0;
    for (const auto& [name, factor] : { std::pair { "sample peak", 1 }, std::pair { "true peak", LevelMeter::truePeakFactor } })
    {
        std::vector<double> message, write;
        for (int run = 0; run < runs; ++run)
        {
            const auto cost = measureMeter (blocks, factor, seconds);
            message.push_back (cost.messageSecondsPerSecond);
            write.push_back (cost.writeSecondsPerSecond);
        }
        std::printf ("  %-11s  message thread %7.3f ms CPU per second of audio   write (audio thread) %7.2f us per second\n",
                     name, 1e3 * median (message), 1e6 * median (write));
        if (factor > 1)
            truePeakWrite = median (write);
    }

    std::vector<double> alone, metered;
    for (int run = 0; run < runs; ++run)
    {
        alone.push_back (measureLimiter (blocks, false, seconds));
        metered.push_back (measureLimiter (blocks, true, seconds));
    }
    const double limiterCost = median (alone);
    std::printf ("Limiter, default settings: %.3f ms CPU per second alone, %.3f ms with an output and a gain meter attached\n",
                 1e3 * limiterCost, 1e3 * median (metered));
    std::printf ("One meter's write is %.3f %% of the limiter's own cost (target: well under 1 %%)\n",
                 limiterCost > 0.0 ? 100.0 * truePeakWrite / limiterCost : 0.0);
    return 0;
}

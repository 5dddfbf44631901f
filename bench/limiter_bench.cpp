// Limiter benchmark: a fixed 60 s stereo programme at 48 kHz (pink noise with sine bursts, driven
// 12 dB above full scale, fixed seed) through the limiter in 512-sample blocks, the way the host
// adapter runs it (oversampled output evened out by a queue primed with the filter latency).
// For each oversampling factor: CPU time per second of audio (median of several runs; the thread's
// CPU time while it processes blocks that come from and go to buffers in the cache, as a host's do),
// peak memory, the output's sample and true peak, and the latency measured with an impulse next to
// the latency the limiter reports.
//
//   limiter_bench [--runs N] [--seconds S] [--factors 1,2,4] [--write-signal file.wav]
//   limiter_bench --measure file.wav...              sample and true peak of WAV files
//   limiter_bench --process in.wav out.wav [--factor F | --passthrough]
//                                                    one file through the limiter
//   limiter_bench --stages [--seconds S] [--factors 1,2,4]
//                                                    CPU of each stage of the chain on its own

#include "bench/LimiterBenchSupport.h"
#include "engine/dsp/Delay.h"
#include "engine/dsp/HannSmoother.h"
#include "engine/dsp/Limiter.h"
#include "engine/dsp/LimiterGainComputer.h"
#include "engine/dsp/SampleRateConversion.h"
#include "engine/dsp/SignalFunctions.h"
#include "engine/dsp/SignalQueue.h"
#include "engine/dsp/SlidingFilter.h"
#include "engine/audio/VectorPrimitives.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using vexo::audio::ChannelLayout;
using vexo::audio::Limiter;
using vexo::audio::Signal;
using vexo::audio::SignalQueue;
using vexo::bench::PlanarAudio;
using vexo::bench::threadCpuSeconds;

constexpr int blockSize = 512;

double maxResidentMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return static_cast<double> (usage.ru_maxrss) / 1024.0;
}

/** The limiter driven like the host adapter drives it: fixed host blocks in, fixed host blocks out. */
class HostedLimiter
{
public:
    HostedLimiter (int factor, double sampleRate, int numChannels)
    {
        ChannelLayout layout;
        layout.setNumChannels (numChannels);
        layout.sampleRate = sampleRate;
        limiter.setParameterValue (Limiter::oversamplingIndex, static_cast<float> (factor), nullptr, false);
        limiter.setMaximumBlockSize (blockSize);
        limiter.prepare (layout, layout);
        limiter.reset();

        const auto latency = limiter.getLatencyInfo();
        filterLatency = latency.filterLatency;
        reportedLatency = latency.filterLatency + latency.lookAheadLatency;
        if (filterLatency > 0)
            queue.push (Signal<float> (numChannels, filterLatency, 0.0f));
    }

    /** Processes the whole programme into output, which has the input's shape (made before the
        clock starts, so its page faults stay out of the figures), and returns the thread CPU seconds spent on
        it. As in a host, the blocks come from and go to buffers that are in the cache: the programme passes
        through staging buffers of stagingBlocks blocks, and only the work on them is timed (the adapter's
        part included: copying each block in and out, evening out the oversampled blocks). */
    double run (const PlanarAudio& input, PlanarAudio& output)
    {
        const auto numChannels = static_cast<int> (input.channels.size());
        const size_t total = input.numFrames();
        constexpr size_t stagingFrames = size_t (stagingBlocks) * blockSize;
        std::vector<std::vector<float>> stagedInput (input.channels.size(), std::vector<float> (stagingFrames));
        std::vector<std::vector<float>> stagedOutput (stagedInput);

        double spent = 0.0;
        for (size_t chunk = 0; chunk < total; chunk += stagingFrames)
        {
            const size_t frames = std::min (stagingFrames, total - chunk);
            for (size_t c = 0; c < input.channels.size(); ++c)
                std::copy_n (input.channels[c].begin() + std::ptrdiff_t (chunk), frames, stagedInput[c].begin());

            const double before = threadCpuSeconds();
            for (size_t start = 0; start < frames; start += blockSize)
            {
                const int n = static_cast<int> (std::min<size_t> (blockSize, frames - start));
                block.setSize (numChannels, n);
                for (int c = 0; c < numChannels; ++c)
                    vexo::audio::primitives::copy (stagedInput[size_t (c)].data() + start, block.getWritePointer (c), n);

                Signal<float> result = limiter.process (block, false);
                if (filterLatency > 0)
                {
                    queue.push (result);
                    result = Signal<float>();
                    if (queue.total >= n)
                    {
                        delayed.setSize (numChannels, n);
                        queue.pop (delayed);
                        result = delayed;
                    }
                }
                for (int c = 0; c < numChannels; ++c)
                {
                    float* destination = stagedOutput[size_t (c)].data() + start;
                    const int available = result.isEmpty() ? 0 : std::min (n, result.numSamples);
                    if (available > 0)
                        vexo::audio::primitives::copy (result.getReadPointer (c), destination, available);
                    std::fill (destination + available, destination + n, 0.0f); // silent while the queue fills
                }
            }
            spent += threadCpuSeconds() - before;

            for (size_t c = 0; c < input.channels.size(); ++c)
                std::copy_n (stagedOutput[c].begin(), frames, output.channels[c].begin() + std::ptrdiff_t (chunk));
        }
        return spent;
    }

    PlanarAudio run (const PlanarAudio& input)
    {
        PlanarAudio output = silenceLike (input);
        run (input, output);
        return output;
    }

    static PlanarAudio silenceLike (const PlanarAudio& input)
    {
        PlanarAudio silence;
        silence.sampleRate = input.sampleRate;
        silence.channels.assign (input.channels.size(), std::vector<float> (input.numFrames(), 0.0f));
        return silence;
    }

    /** Blocks per staging buffer: 16 blocks of stereo input and output fill 128 kB. */
    static constexpr int stagingBlocks = 16;

    Limiter limiter;
    SignalQueue queue;
    /** The adapter's working signals, reused from block to block. */
    Signal<float> block, delayed;
    int filterLatency = 0;
    int reportedLatency = 0;
};

/** Where an impulse comes out, in host samples. */
int measureLatency (int factor, double sampleRate)
{
    PlanarAudio impulse;
    impulse.sampleRate = sampleRate;
    const size_t impulseAt = 2000;
    impulse.channels.assign (2, std::vector<float> (16384, 0.0f));
    impulse.channels[0][impulseAt] = 0.5f;
    impulse.channels[1][impulseAt] = 0.5f;

    HostedLimiter hosted (factor, sampleRate, 2);
    const auto output = hosted.run (impulse);
    const auto& left = output.channels[0];
    const auto peakAt = static_cast<size_t> (std::max_element (left.begin(), left.end(), [] (float a, float b) {
                                                 return std::abs (a) < std::abs (b);
                                             }) - left.begin());
    return static_cast<int> (peakAt) - static_cast<int> (impulseAt);
}

std::vector<int> parseFactors (const std::string& text)
{
    std::vector<int> factors;
    for (size_t at = 0; at < text.size();)
    {
        const size_t comma = text.find (',', at);
        factors.push_back (std::atoi (text.substr (at, comma - at).c_str()));
        at = comma == std::string::npos ? text.size() : comma + 1;
    }
    return factors;
}

int measureFiles (const std::vector<std::string>& paths)
{
    for (const auto& path : paths)
    {
        const auto audio = vexo::bench::readWav (path);
        std::printf ("%s seconds=%.3f sample_peak_dbfs=%.2f true_peak_dbfs=%.2f\n", path.c_str(),
                     static_cast<double> (audio.numFrames()) / audio.sampleRate,
                     vexo::bench::toDecibels (vexo::bench::samplePeak (audio)),
                     vexo::bench::toDecibels (vexo::bench::truePeak (audio)));
    }
    return 0;
}

int processFile (const std::string& inputPath, const std::string& outputPath, int factor, bool passthrough)
{
    const auto input = vexo::bench::readWav (inputPath);
    if (passthrough)
    {
        vexo::bench::writeFloatWav (outputPath, input);
        return 0;
    }
    HostedLimiter hosted (factor, input.sampleRate, static_cast<int> (input.channels.size()));
    vexo::bench::writeFloatWav (outputPath, hosted.run (input));
    return 0;
}

/** Each stage of the limiter's chain run on its own over the programme, at the operating rate of
    each factor, so a profile of where the time goes needs no profiler. */
int runStages (double seconds, const std::vector<int>& factors)
{
    using namespace vexo::audio;
    const double sampleRate = 48000.0;
    const auto programme = vexo::bench::makeTestSignal (sampleRate, seconds, 12.0, 20261217);
    const int numBlocks = static_cast<int> (programme.numFrames() / blockSize);

    for (int factor : factors)
    {
        const int length = factor * 360, n = factor * blockSize;
        ChannelLayout input;
        input.setNumChannels (2);
        input.sampleRate = sampleRate;
        ChannelLayout oversampled = input;
        oversampled.sampleRate = sampleRate * factor;
        SampleRateConversion up, down;
        up.prepare (input, oversampled);
        up.setParameterValue (SampleRateConversion::upSamplingFactorIndex, static_cast<float> (factor), nullptr, true);
        down.setParameterValue (SampleRateConversion::upSamplingFactorIndex, 1.0f, nullptr, true);
        down.prepare (oversampled, input);

        LimiterGainComputer gainComputer;
        gainComputer.resetState (2);
        LimiterGainComputer::Settings settings;
        settings.operatingRate = sampleRate * factor;
        Delay<float> delay;
        delay.delayLength = length;
        SlidingFilter<float> hold;
        hold.mode = SlidingFilter<float>::minimumMode;
        hold.windowLength = length;
        HannSmoother smoother;
        smoother.setLength (length, 2);
        Signal<float> smoothed;

        enum { conversionUp, level, gain, link, hold_, smooth, delay_, conversionDown, numStages };
        const char* names[numStages] = { "up", "level", "gain", "link", "hold", "smooth", "delay", "down" };
        double spent[numStages] = {};
        Signal<float> block (2, blockSize), levelSignal, gainSignal;
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                primitives::copy (programme.channels[static_cast<size_t> (c)].data() + b * blockSize, block.getWritePointer (c), blockSize);
            double t = threadCpuSeconds();
            auto mark = [&t, &spent] (int stage) { const double now = threadCpuSeconds(); spent[stage] += now - t; t = now; };
            Signal<float> u = factor >= 2 ? up.process (block, false) : block;
            mark (conversionUp);
            if (u.isEmpty() || u.numSamples > n)
                continue;
            levelSignal = abs (u);
            mark (level);
            gainComputer.computeGain (levelSignal, gainSignal, settings);
            mark (gain);
            LimiterGainComputer::linkChannelsInPlace (100.0f, gainSignal);
            LimiterGainComputer::linkChannelsInPlace (50.0f, gainSignal);
            mark (link);
            const auto held = hold.process (gainSignal);
            mark (hold_);
            smoother.process (held, smoothed);
            mark (smooth);
            const auto delayed = delay.process (u);
            mark (delay_);
            if (factor >= 2)
                down.process (delayed, false);
            mark (conversionDown);
        }
        // Reading the thread's CPU clock costs about a microsecond: take it out again.
        const double before = threadCpuSeconds();
        for (int i = 0; i < 1000; ++i)
            threadCpuSeconds();
        const double perReading = (threadCpuSeconds() - before) / 1001.0;

        std::printf ("stages F=%d ms per audio second:", factor);
        double total = 0.0;
        for (int stage = 0; stage < numStages; ++stage)
        {
            const double net = std::max (0.0, spent[stage] - perReading * numBlocks);
            std::printf (" %s=%.3f", names[stage], 1000.0 * net / seconds);
            total += net;
        }
        std::printf (" total=%.3f\n", 1000.0 * total / seconds);
    }
    return 0;
}

int runBenchmark (int runs, double seconds, const std::vector<int>& factors, const std::string& signalPath)
{
    const double sampleRate = 48000.0;
    const auto programme = vexo::bench::makeTestSignal (sampleRate, seconds, 12.0, 20261217);
    if (! signalPath.empty())
        vexo::bench::writeFloatWav (signalPath, programme);

    std::printf ("signal seconds=%.1f rate=%.0f block=%d sample_peak_dbfs=%.2f true_peak_dbfs=%.2f maxrss_mb_before_limiter=%.1f\n",
                 seconds, sampleRate, blockSize, vexo::bench::toDecibels (vexo::bench::samplePeak (programme)),
                 vexo::bench::toDecibels (vexo::bench::truePeak (programme)), maxResidentMegabytes());
    std::fflush (stdout);

    for (int factor : factors)
    {
        // One output buffer for every run (each run gives the same samples), so the memory figure
        // is the programme, one output and the limiter.
        std::vector<double> cpuPerSecond;
        PlanarAudio output = HostedLimiter::silenceLike (programme);
        int reportedLatency = 0;
        for (int run = 0; run < runs; ++run)
        {
            for (auto& channel : output.channels)
                std::fill (channel.begin(), channel.end(), 0.0f);
            HostedLimiter hosted (factor, sampleRate, 2);
            reportedLatency = hosted.reportedLatency;
            cpuPerSecond.push_back (hosted.run (programme, output) / seconds);
        }
        std::sort (cpuPerSecond.begin(), cpuPerSecond.end());

        std::printf ("zentil F=%d cpu_ms_per_s=%.3f min_ms_per_s=%.3f maxrss_mb=%.1f sample_peak_dbfs=%.2f "
                     "true_peak_dbfs=%.2f latency_measured=%d latency_reported=%d\n",
                     factor, 1000.0 * cpuPerSecond[cpuPerSecond.size() / 2], 1000.0 * cpuPerSecond.front(),
                     maxResidentMegabytes(), vexo::bench::toDecibels (vexo::bench::samplePeak (output)),
                     vexo::bench::toDecibels (vexo::bench::truePeak (output)), measureLatency (factor, sampleRate),
                     reportedLatency);
        std::fflush (stdout);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    vexo::audio::primitives::startUp(); // what the module does when it loads: FTZ and DAZ on

    int runs = 5;
    double seconds = 60.0;
    std::vector<int> factors { 1, 2, 4 };
    std::string signalPath, inputPath, outputPath;
    bool stages = false, passthrough = false;
    int factor = 4;
    try
    {
        vexo::bench::Arguments arguments (argc, argv);
        for (std::string argument; arguments.next (argument);)
        {
            if (argument == "--runs")
                runs = std::max (1, std::atoi (arguments.value().c_str()));
            else if (argument == "--seconds")
                seconds = std::max (1.0, std::atof (arguments.value().c_str()));
            else if (argument == "--factors")
                factors = parseFactors (arguments.value());
            else if (argument == "--write-signal")
                signalPath = arguments.value();
            else if (argument == "--stages")
                stages = true;
            else if (argument == "--measure")
                return measureFiles (arguments.rest());
            else if (argument == "--process")
            {
                inputPath = arguments.value();
                outputPath = arguments.value();
            }
            else if (argument == "--factor")
                factor = std::atoi (arguments.value().c_str());
            else if (argument == "--passthrough")
                passthrough = true;
            else
                throw std::runtime_error ("unknown option " + argument);
        }
        if (! inputPath.empty())
            return processFile (inputPath, outputPath, factor, passthrough);
        if (stages)
            return runStages (seconds, factors);
        return runBenchmark (runs, seconds, factors, signalPath);
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "limiter_bench: %s\n", error.what());
        return 1;
    }
}


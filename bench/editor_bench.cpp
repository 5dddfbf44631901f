// Editor benchmark: what an open editor costs the audio thread. The product's processor, made by the plug-in
// factory and driven through the host adapter, plays a 48 kHz stereo programme 12 dB above full scale in
// 512-sample blocks on a thread of its own, at Oversampling 1 and 4, with the editor closed and open. "Open" is
// the editor made with createEditorIfNeeded and left off the desktop (no window, no display, never painted).
// As in a host, the main thread is the message thread and waits for events in JUCE's message loop, so the
// meters' 40 ms and the editor's 20 ms timers run there; plug-in and editor are made and deleted there too.
// The audio thread plays the blocks and drives the measurement.
//
// Two paces:
//   real time  a block every 10.67 ms, as a host plays. The meters keep up with the audio, as they do in use:
//              this is the figure that says what the open editor costs.
//   flat out   no pause between blocks. The audio runs many times faster than real time, so the meters'
//              queues overflow (more than a second of audio waiting); the figure shows throughput, not use.
//
// Per configuration: the audio thread's CPU time per block (around processBlock only; mean, median, 99th
// percentile and maximum; the lowest and highest mean of a single run, to tell a difference from the noise of
// a shared machine), the mean as a share of the block's real-time duration, and the CPU time of the
// main (message) thread and of the process's other threads (JUCE's timer thread among them) per second.
// Runs alternate closed and open; the figures are medians over the runs (the maximum is the largest of all).
//
//   editor_bench [--runs N] [--seconds S] [--flat-out-seconds S] [--real-time-only]

#include "bench/LimiterBenchSupport.h"
#include "engine/audio/VectorPrimitives.h"
#include "engine/dsp/Limiter.h"
#include "engine/host/PluginFactory.h"
#include "engine/host/ProcessorWrapper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace
{
using vexo::bench::PlanarAudio;

constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;
constexpr double blockSeconds = blockSize / sampleRate;
/** Blocks processed before the figures start: the first blocks after opening fill the meters' queues. */
constexpr int warmUpBlocks = 40;

double cpuSeconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return static_cast<double> (now.tv_sec) + 1e-9 * static_cast<double> (now.tv_nsec);
}

double threadCpuSeconds() { return cpuSeconds (CLOCK_THREAD_CPUTIME_ID); }
double processCpuSeconds() { return cpuSeconds (CLOCK_PROCESS_CPUTIME_ID); }

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto at = static_cast<size_t> (fraction * static_cast<double> (values.size() - 1));
    return values[at];
}

/** Swallows what is written to it and counts its lines: the analysers write a line per queue overflow. */
class LineCounter : public std::streambuf
{
public:
    long lines = 0;

protected:
    int_type overflow (int_type character) override
    {
        if (character == '\n')
            ++lines;
        return traits_type::not_eof (character);
    }
};

struct RunFigures
{
    std::vector<double> blockCpu; // seconds per measured block
    double wallSeconds = 0.0;
    double mainThreadCpu = 0.0;
    double otherThreadsCpu = 0.0;
    long overflowLines = 0;
};

/** Runs function on the message thread and waits for it; what it throws is thrown here. */
void onMessageThread (const std::function<void()>& function)
{
    struct Call
    {
        const std::function<void()>& function;
        std::exception_ptr error;
    } call { function, nullptr };

    juce::MessageManager::getInstance()->callFunctionOnMessageThread (
        [] (void* data) -> void* {
            auto& pending = *static_cast<Call*> (data);
            try
            {
                pending.function();
            }
            catch (...)
            {
                pending.error = std::current_exception();
            }
            return nullptr;
        },
        &call);
    if (call.error)
        std::rethrow_exception (call.error);
}

/** The message thread's CPU clock, readable from any thread. */
class MessageThreadClock
{
public:
    /** Call on the message thread. */
    MessageThreadClock()
    {
        if (pthread_getcpuclockid (pthread_self(), &clock) != 0)
            throw std::runtime_error ("no CPU clock for the message thread");
    }

    double seconds() const { return cpuSeconds (clock); }

private:
    clockid_t clock {};
};

/** One run on the calling (audio) thread: numBlocks blocks of the programme, looped, through the plug-in. */
RunFigures playBlocks (juce::AudioProcessor& plugin, const PlanarAudio& programme, int numBlocks, bool realTime,
                       const MessageThreadClock& messageThreadClock)
{
    RunFigures figures;
    figures.blockCpu.reserve (static_cast<size_t> (numBlocks));

    // Swapped on the message thread, where the analysers report overflows.
    LineCounter errorLines;
    std::streambuf* previousErrorStream = nullptr;
    onMessageThread ([&] { previousErrorStream = std::cerr.rdbuf (&errorLines); });

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const size_t programmeBlocks = programme.numFrames() / blockSize;
    const auto blockDuration = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
        std::chrono::duration<double> (blockSeconds));

    const double processBefore = processCpuSeconds();
    const double mainBefore = messageThreadClock.seconds();
    const double audioBefore = threadCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    auto deadline = wallBefore;

    for (int block = 0; block < warmUpBlocks + numBlocks; ++block)
    {
        const size_t start = (static_cast<size_t> (block) % programmeBlocks) * blockSize;
        for (int channel = 0; channel < 2; ++channel)
            std::copy_n (programme.channels[static_cast<size_t> (channel)].data() + start, blockSize,
                         buffer.getWritePointer (channel));

        const double before = threadCpuSeconds();
        plugin.processBlock (buffer, midi);
        const double spent = threadCpuSeconds() - before;
        if (block >= warmUpBlocks)
            figures.blockCpu.push_back (spent);

        if (realTime)
        {
            deadline += blockDuration;
            std::this_thread::sleep_until (deadline);
        }
    }

    const double audioThreadCpu = threadCpuSeconds() - audioBefore;
    figures.wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();
    figures.mainThreadCpu = messageThreadClock.seconds() - mainBefore;
    figures.otherThreadsCpu = std::max (0.0, processCpuSeconds() - processBefore - audioThreadCpu - figures.mainThreadCpu);

    onMessageThread ([&] { std::cerr.rdbuf (previousErrorStream); });
    figures.overflowLines = errorLines.lines;
    return figures;
}

struct Summary
{
    double meanUs = 0.0, medianUs = 0.0, p99Us = 0.0, maxUs = 0.0;
    /** The smallest and largest mean of a single run: how far apart runs of one configuration lie. */
    double lowestRunMeanUs = 0.0, highestRunMeanUs = 0.0;
    double mainMsPerSecond = 0.0, otherMsPerSecond = 0.0;
    long overflowLines = 0;

    double percentOfRealTime() const { return 100.0 * meanUs * 1e-6 / blockSeconds; }
};

Summary summarise (const std::vector<RunFigures>& runs)
{
    Summary summary;
    std::vector<double> means, medians, p99s, mains, others;
    for (const auto& run : runs)
    {
        double sum = 0.0;
        for (double value : run.blockCpu)
            sum += value;
        means.push_back (run.blockCpu.empty() ? 0.0 : sum / static_cast<double> (run.blockCpu.size()));
        medians.push_back (median (run.blockCpu));
        p99s.push_back (percentile (run.blockCpu, 0.99));
        summary.maxUs = std::max (summary.maxUs, 1e6 * percentile (run.blockCpu, 1.0));
        mains.push_back (run.mainThreadCpu / run.wallSeconds);
        others.push_back (run.otherThreadsCpu / run.wallSeconds);
        summary.overflowLines += run.overflowLines;
    }
    summary.meanUs = 1e6 * median (means);
    summary.lowestRunMeanUs = 1e6 * percentile (means, 0.0);
    summary.highestRunMeanUs = 1e6 * percentile (means, 1.0);
    summary.medianUs = 1e6 * median (medians);
    summary.p99Us = 1e6 * median (p99s);
    summary.mainMsPerSecond = 1e3 * median (mains);
    summary.otherMsPerSecond = 1e3 * median (others);
    return summary;
}

/** The plug-in as a host gets it, prepared for 48 kHz stereo at the given oversampling factor. */
std::unique_ptr<juce::AudioProcessor> makePlugin (int factor)
{
    std::unique_ptr<juce::AudioProcessor> plugin (vexo::PluginFactory::createPlugin());
    auto* wrapper = dynamic_cast<vexo::ProcessorWrapper*> (plugin.get());
    if (wrapper == nullptr)
        throw std::runtime_error ("the factory made no processor adapter");
    if (! plugin->hasEditor())
        throw std::runtime_error ("the plug-in has no editor");
    wrapper->getProcessor()->setParameterValue (vexo::audio::Limiter::oversamplingIndex, static_cast<float> (factor), nullptr, true);
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    return plugin;
}

void printRow (const char* pace, int factor, const char* editor, const Summary& summary)
{
    std::printf ("%-9s  %d  %-6s  %8.1f %8.1f %8.1f %8.1f  %6.1f-%-6.1f %8.3f %%   %10.2f  %14.2f", pace, factor, editor,
                 summary.meanUs, summary.medianUs, summary.p99Us, summary.maxUs, summary.lowestRunMeanUs,
                 summary.highestRunMeanUs, summary.percentOfRealTime(), summary.mainMsPerSecond, summary.otherMsPerSecond);
    if (summary.overflowLines > 0)
        std::printf ("  (%ld meter queue overflows)", summary.overflowLines);
    std::printf ("\n");
}

/** Closed and open, alternating, runs times each; prints both rows and the difference. Audio thread. */
void measure (const PlanarAudio& programme, int factor, bool realTime, int runs, double seconds,
              const MessageThreadClock& messageThreadClock)
{
    const int numBlocks = std::max (1, static_cast<int> (seconds / blockSeconds));
    std::unique_ptr<juce::AudioProcessor> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    onMessageThread ([&] { plugin = makePlugin (factor); });

    std::vector<RunFigures> closed, open;
    for (int run = 0; run < runs; ++run)
    {
        closed.push_back (playBlocks (*plugin, programme, numBlocks, realTime, messageThreadClock));

        onMessageThread ([&] {
            editor.reset (plugin->createEditorIfNeeded());
            if (editor == nullptr)
                throw std::runtime_error ("the plug-in made no editor");
        });
        open.push_back (playBlocks (*plugin, programme, numBlocks, realTime, messageThreadClock));
        // Closing saves the editor's settings, into the temporary folder.
        onMessageThread ([&] { editor.reset(); });
    }
    onMessageThread ([&] { plugin.reset(); });

    const char* pace = realTime ? "real time" : "flat out";
    const auto closedSummary = summarise (closed), openSummary = summarise (open);
    printRow (pace, factor, "closed", closedSummary);
    printRow (pace, factor, "open", openSummary);
    const auto change = [] (double before, double after) { return before > 0.0 ? 100.0 * (after - before) / before : 0.0; };
    std::printf ("%-9s  %d  open vs closed: audio thread mean %+.1f %%, median %+.1f %%, p99 %+.1f %%; message thread "
                 "%+.2f ms per s, other threads %+.2f ms per s\n",
                 pace, factor, change (closedSummary.meanUs, openSummary.meanUs),
                 change (closedSummary.medianUs, openSummary.medianUs), change (closedSummary.p99Us, openSummary.p99Us),
                 openSummary.mainMsPerSecond - closedSummary.mainMsPerSecond,
                 openSummary.otherMsPerSecond - closedSummary.otherMsPerSecond);
    std::fflush (stdout);
}

/** The settings the plug-in reads and the editor writes on closing go to a temporary folder, never the
    user's own. */
class TemporarySettingsFolders
{
public:
    TemporarySettingsFolders()
    {
        folder.createDirectory();
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile ("user").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_DIRS", folder.getChildFile ("common").getFullPathName().toRawUTF8(), 1);
    }

    ~TemporarySettingsFolders() { folder.deleteRecursively(); }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vexo-editor-bench", "");
};
} // namespace

int main (int argc, char** argv)
{
    vexo::audio::primitives::startUp(); // what the module does when it loads

    int runs = 3;
    double seconds = 6.0, flatOutSeconds = 60.0;
    bool realTimeOnly = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--real-time-only")
            realTimeOnly = true;
        else if (option == "--runs" && hasValue)
            runs = std::max (1, std::atoi (argv[++i]));
        else if (option == "--seconds" && hasValue)
            seconds = std::max (1.0, std::atof (argv[++i]));
        else if (option == "--flat-out-seconds" && hasValue)
            flatOutSeconds = std::max (1.0, std::atof (argv[++i]));
        else
        {
            std::fprintf (stderr, "usage: editor_bench [--runs N] [--seconds S] [--flat-out-seconds S] [--real-time-only]\n");
            return 2;
        }
    }

    // The same figures with or without an X server around: the editor never goes on the desktop.
    ::unsetenv ("DISPLAY");
    const juce::ScopedJuceInitialiser_GUI juce;
    const TemporarySettingsFolders settingsFolders;
    const MessageThreadClock messageThreadClock;
    const auto programme = vexo::bench::makeTestSignal (sampleRate, 10.0, 12.0, 20261217);

    std::printf ("Editor benchmark: the plug-in through its host adapter, 48 kHz stereo, %d-sample blocks (%.3f ms), "
                 "programme peaking at +12 dBFS; audio-thread CPU per block in us, median of %d runs "
                 "(real time: %.0f s each, flat out: %.0f s of audio each)\n",
                 blockSize, 1e3 * blockSeconds, runs, seconds, flatOutSeconds);
    std::printf ("pace       F  editor      mean   median      p99      max  run means     of real time  message ms/s  timer+other ms/s\n");

    int result = 0;
    std::thread audioThread ([&] {
        try
        {
            for (int factor : { 1, 4 })
            {
                measure (programme, factor, true, runs, seconds, messageThreadClock);
                if (! realTimeOnly)
                    measure (programme, factor, false, runs, flatOutSeconds, messageThreadClock);
            }
        }
        catch (const std::exception& error)
        {
            std::fprintf (stderr, "editor_bench: %s\n", error.what());
            result = 1;
        }
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });
    juce::MessageManager::getInstance()->runDispatchLoop();
    audioThread.join();
    return result;
}

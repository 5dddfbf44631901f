// vexo-host: loads a VST3 or VST2 module the way a host does and lists, renders, measures or stores its state, or
// shows its editor while audio plays.
// Exit status: 0 done, 1 failed (files, module, state), 2 the command line is wrong.

#include "tools/harness/DriveCommand.h"
#include "tools/harness/EditorCommand.h"
#include "tools/harness/HostedPlugin.h"
#include "tools/harness/TestSignal.h"
#include "tools/harness/WavFile.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
// JUCE 7.0.5's VST2 host on Linux never frees the child-window list that XQueryTree returns when it looks for a
// plug-in's editor window: a few bytes each time an editor opens, not ours to mend.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:XQueryTree\n";
}
#endif

namespace
{
const char* usage =
    "usage: vexo-host <command> ...\n"
    "  params   <module>                    list the parameters\n"
    "  programs <module>                    list the program names\n"
    "  latency  <module>                    reported latency and latency measured with an impulse\n"
    "  render   <module> <in.wav> <out.wav> process a WAV file at its own rate; the output lines up with the\n"
    "                                       input (latency removed, tail kept); prints peaks and latency\n"
    "  state    <module> <file>             save the state after the options below were applied\n"
    "  generate <out.wav>                   write a hot test signal\n"
    "  editor   <module>                    open and close the editor in a window while the hot test signal plays\n"
    "                                       in real time (48 kHz stereo) with the options below applied; needs an\n"
    "                                       X display that holds the window (Zentil: 680 x 424, 1360 x 848 at\n"
    "                                       200 %); without one: xvfb-run -a -s \"-screen 0 1600x1000x24\" vexo-host\n"
    "                                       editor ... (xvfb-run's own 1280 x 1024 is too small at 200 %)\n"
    "  drive    <module> <steps.txt>        open the editor at the display's top-left corner while the signal plays,\n"
    "                                       run the steps (one a line: xdotool <arguments>, wait <ms>, await popup,\n"
    "                                       await textbox, await tooltip, screenshot <file.png>, close, open,\n"
    "                                       program <n>, save, restore,\n"
    "                                       automate \"<parameter>=<value>\") and after\n"
    "                                       each print what the host heard (values, gesture begins and ends, latency,\n"
    "                                       program) and whether its values agree with the plug-in's\n"
    "options: --rate <Hz> (render: the file's rate, else 48000)  --block <samples> (512)\n"
    "         --set \"<parameter>=<value>\" (repeatable)  --bypass  --load-state <file>  --save-state <file>\n"
    "         --seconds <s> (generate: 5; editor: 3 per round)  --peak-db <dB> (12)  --channels <n> (2)\n"
    "         --cycles <n> (editor: open/close rounds, 1)  --screenshot <file.png> (editor: picture of the window\n"
    "         after the last round's wait)  --ui-scale <percent> (editor: 50 to 200 for this run; the settings\n"
    "         file keeps its own value)  -h, --help\n"
    "WAV files: read as 8- to 32-bit integer or 32- or 64-bit float; written as 32-bit float\n"
    "exit status: 0 done, 1 failed, 2 wrong command line\n";

constexpr int failed = 1;
constexpr int wrongCommandLine = 2;

struct Command
{
    const char* name;
    int numArguments;
    const char* arguments;
};

const Command commands[] = {
    { "params", 1, "<module>" },         { "programs", 1, "<module>" },
    { "latency", 1, "<module>" },        { "render", 3, "<module> <in.wav> <out.wav>" },
    { "state", 2, "<module> <file>" },   { "generate", 1, "<out.wav>" },
    { "editor", 1, "<module>" },         { "drive", 2, "<module> <steps.txt>" },
};

struct Options
{
    juce::StringArray positional;
    std::optional<double> sampleRate;
    int blockSize = 512;
    juce::StringArray settings;
    bool bypassed = false;
    juce::String loadState, saveState;
    std::optional<double> seconds;
    float peakDecibels = 12.0f;
    int numChannels = 2;
    int cycles = 1;
    juce::String screenshot;
    std::optional<int> uiScale;
    bool help = false;

    double secondsOr (double fallback) const { return seconds.value_or (fallback); }
    double rateOr (double fallback) const { return sampleRate.value_or (fallback); }
};

/** A whole number or a decimal number with a point, nothing around it; read the same in every locale. */
template <typename Number>
std::optional<Number> parseNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    Number value {};
    const auto [end, error] = std::from_chars (utf8.data(), utf8.data() + utf8.size(), value);
    if (utf8.empty() || error != std::errc() || end != utf8.data() + utf8.size())
        return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>)
        if (! std::isfinite (value))
            return std::nullopt;
    return value;
}

/** Reads the command line; the message of a usage error when it is wrong, else empty. */
juce::String parseOptions (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        if (! argument.startsWith ("--") && argument != "-h")
        {
            options.positional.add (argument);
            continue;
        }

        if (argument == "--help" || argument == "-h")
        {
            options.help = true;
            continue;
        }
        if (argument == "--bypass")
        {
            options.bypassed = true;
            continue;
        }

        const bool takesValue = argument == "--rate" || argument == "--block" || argument == "--set"
                                || argument == "--load-state" || argument == "--save-state"
                                || argument == "--seconds" || argument == "--peak-db" || argument == "--channels"
                                || argument == "--cycles" || argument == "--screenshot" || argument == "--ui-scale";
        if (! takesValue)
            return "unknown option " + argument;
        if (i + 1 >= argc)
            return argument + " needs a value";
        const juce::String value (argv[++i]);

        // Each check names the option and the range it takes.
        const auto number = [&] (double low, double high) -> std::optional<double>
        {
            const auto parsed = parseNumber<double> (value);
            if (parsed && *parsed >= low && *parsed <= high)
                return parsed;
            return std::nullopt;
        };
        const auto wholeNumber = [&] (int low, int high) -> std::optional<int>
        {
            const auto parsed = parseNumber<int> (value);
            if (parsed && *parsed >= low && *parsed <= high)
                return parsed;
            return std::nullopt;
        };
        const auto bad = [&] (const juce::String& expected)
        { return argument + " takes " + expected + ", not \"" + value + "\""; };

        if (argument == "--rate")
        {
            options.sampleRate = number (1000.0, 768000.0);
            if (! options.sampleRate)
                return bad ("a sample rate from 1000 to 768000 Hz");
        }
        else if (argument == "--block")
        {
            const auto block = wholeNumber (1, 65536);
            if (! block)
                return bad ("a block size from 1 to 65536 samples");
            options.blockSize = *block;
        }
        else if (argument == "--seconds")
        {
            options.seconds = number (0.001, 3600.0);
            if (! options.seconds)
                return bad ("a duration from 0.001 to 3600 seconds");
        }
        else if (argument == "--peak-db")
        {
            const auto peak = number (-100.0, 60.0);
            if (! peak)
                return bad ("a level from -100 to 60 dB");
            options.peakDecibels = (float) *peak;
        }
        else if (argument == "--channels")
        {
            const auto channels = wholeNumber (1, 8);
            if (! channels)
                return bad ("a channel count from 1 to 8");
            options.numChannels = *channels;
        }
        else if (argument == "--cycles")
        {
            const auto cycles = wholeNumber (1, 10000);
            if (! cycles)
                return bad ("a number of rounds from 1 to 10000");
            options.cycles = *cycles;
        }
        else if (argument == "--ui-scale")
        {
            // The range the editor's own scaling menu offers.
            options.uiScale = wholeNumber (50, 200);
            if (! options.uiScale)
                return bad ("a scale from 50 to 200 percent");
        }
        else if (argument == "--set")
        {
            if (! value.contains ("=") || value.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
                return bad ("\"<parameter>=<value>\"");
            options.settings.add (value);
        }
        else if (value.isEmpty())
        {
            return bad ("a file name");
        }
        else if (argument == "--screenshot")
        {
            options.screenshot = value;
        }
        else
        {
            (argument == "--load-state" ? options.loadState : options.saveState) = value;
        }
    }

    if (options.help)
        return {};
    if (options.positional.isEmpty())
        return "no command given";

    for (const auto& command : commands)
        if (options.positional[0] == command.name)
        {
            const auto given = options.positional.size() - 1;
            if (given < command.numArguments)
                return juce::String (command.name) + " needs " + command.arguments;
            if (given > command.numArguments)
                return "unexpected argument \"" + options.positional[command.numArguments + 1] + "\"";
            return {};
        }
    return "unknown command \"" + options.positional[0] + "\"";
}

juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::String decibelText (float magnitude)
{
    return juce::String (juce::Decibels::gainToDecibels (magnitude, -200.0f), 2) + " dBFS";
}

void note (const juce::String& message)
{
    std::cerr << "vexo-host: " << message << "\n";
}

int fail (const juce::String& message)
{
    note (message);
    return failed;
}

/** Applies --load-state and --set, in that order, to a module just loaded. */
bool applySettings (vexo::harness::HostedPlugin& plugin, const Options& options, juce::String& error)
{
    if (options.loadState.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (! fileArgument (options.loadState).existsAsFile() || ! fileArgument (options.loadState).loadFileAsData (state))
        {
            error = "--load-state: cannot read " + options.loadState;
            return false;
        }
        if (! plugin.loadState (state, error))
        {
            error = "--load-state: " + options.loadState + " is " + error;
            return false;
        }
    }

    for (const auto& setting : options.settings)
        if (! plugin.setParameterFromText (setting.upToFirstOccurrenceOf ("=", false, false).trim(),
                                           setting.fromFirstOccurrenceOf ("=", false, false).trim(), error))
        {
            error = "--set: " + error;
            return false;
        }

    return true;
}

/** Loads the module and applies --load-state and --set. */
std::unique_ptr<vexo::harness::HostedPlugin> loadConfigured (const Options& options, double sampleRate,
                                                             juce::String& error)
{
    auto plugin = vexo::harness::HostedPlugin::load (fileArgument (options.positional[1]), sampleRate,
                                                     options.blockSize, error);
    if (plugin == nullptr || ! applySettings (*plugin, options, error))
        return nullptr;
    return plugin;
}

/** Writes the host's state of the plug-in to path and says so. */
bool saveState (vexo::harness::HostedPlugin& plugin, const juce::String& path, juce::String& error)
{
    const auto state = plugin.getState();
    const auto file = fileArgument (path);
    if (! file.replaceWithData (state.getData(), state.getSize()))
    {
        error = "cannot write state file " + path;
        return false;
    }
    std::cout << "state:            " << file.getFullPathName() << " (" << (plugin.isVst2() ? "VST2" : "VST3")
              << " state of " << plugin.getInstance().getName() << ", " << (int) state.getSize() << " bytes)\n";
    return true;
}

bool saveStateIfAsked (vexo::harness::HostedPlugin& plugin, const juce::String& path, juce::String& error)
{
    return path.isEmpty() || saveState (plugin, path, error);
}

/** The line that names a WAV file written: where, and what it holds. */
juce::String describeWrittenWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    return file.getFullPathName() + " (32-bit float WAV, " + juce::String (samples.getNumChannels()) + " channels, "
           + juce::String (sampleRate) + " Hz, " + juce::String (samples.getNumSamples() / sampleRate, 3) + " s)";
}

/** The speaker layout the plug-in runs for a file with these channels, or nothing when it takes none that fits:
    the file's own layout, else the usual one of its channel count. */
std::optional<juce::AudioChannelSet> chooseLayout (vexo::harness::HostedPlugin& plugin,
                                                   const juce::AudioChannelSet& fileChannels, int numChannels)
{
    for (const auto& candidate : { fileChannels, juce::AudioChannelSet::canonicalChannelSet (numChannels) })
        if (candidate.size() == numChannels && plugin.useMainLayout (candidate))
            return candidate;
    return std::nullopt;
}

struct QuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

int render (const Options& options)
{
    juce::String error;
    vexo::harness::WavContents input;
    if (! vexo::harness::readWavFile (fileArgument (options.positional[2]), input, error))
        return fail (error);

    const auto sampleRate = options.rateOr (input.sampleRate);
    if (! juce::approximatelyEqual (sampleRate, input.sampleRate))
        note ("processing at " + juce::String (sampleRate) + " Hz as asked; the file's rate is "
              + juce::String (input.sampleRate) + " Hz (samples taken as they are, not resampled)");

    auto plugin = loadConfigured (options, sampleRate, error);
    if (plugin == nullptr)
        return fail (error);

    const auto numChannels = input.samples.getNumChannels();
    auto signal = input.samples;
    bool mixToMono = false;
    if (! chooseLayout (*plugin, input.channels, numChannels).has_value())
    {
        if (numChannels != 1 || ! plugin->useMainLayout (juce::AudioChannelSet::stereo()))
            return fail ("the module takes no layout of " + juce::String (numChannels) + " channels ("
                         + input.channels.getDescription() + "); nothing was written");

        // As a host does on a mono track with a stereo-only plug-in: the same signal on both inputs.
        note ("the module takes no mono layout: the mono input was fed to both inputs of its stereo layout and "
              "the output is the mean of its two output channels");
        signal.setSize (2, signal.getNumSamples(), true);
        signal.copyFrom (1, 0, signal, 0, 0, signal.getNumSamples());
        mixToMono = true;
    }

    plugin->prepare();
    const auto latency = plugin->getReportedLatency();
    auto output = plugin->renderAligned (signal, options.bypassed);
    if (mixToMono)
    {
        output.addFrom (0, 0, output, 1, 0, output.getNumSamples());
        output.setSize (1, output.getNumSamples(), true);
        output.applyGain (0.5f);
    }

    // Samples one to one with the input, so the output carries the input's rate.
    const auto outputFile = fileArgument (options.positional[3]);
    if (! vexo::harness::writeWavFile (outputFile, output, input.sampleRate, error, input.channels))
        return fail (error);

    std::cout << "input peak:       " << decibelText (vexo::harness::peakMagnitude (input.samples)) << "\n"
              << "output peak:      " << decibelText (vexo::harness::peakMagnitude (output)) << "\n"
              << "reported latency: " << latency << " samples (removed from the output)\n"
              << "output:           " << describeWrittenWav (outputFile, output, input.sampleRate) << "\n";
    if (! saveStateIfAsked (*plugin, options.saveState, error))
        return fail (error);
    return 0;
}

int run (const Options& options)
{
    const auto& command = options.positional[0];
    constexpr double defaultRate = 48000.0;
    juce::String error;

    if (command == "generate")
    {
        const auto rate = options.rateOr (defaultRate);
        const auto signal = vexo::harness::makeHotTestSignal (rate, options.secondsOr (5.0), options.peakDecibels,
                                                              options.numChannels);
        const auto file = fileArgument (options.positional[1]);
        if (! vexo::harness::writeWavFile (file, signal, rate, error))
            return fail (error);
        std::cout << "hot test signal:  " << describeWrittenWav (file, signal, rate) << ", peak "
                  << decibelText (vexo::harness::peakMagnitude (signal)) << "\n";
        return 0;
    }
    if (command == "render")
        return render (options);
    if (command == "drive")
    {
        const vexo::harness::DriveRequest request { fileArgument (options.positional[1]),
                                                    fileArgument (options.positional[2]), options.blockSize };
        if (! vexo::harness::runDrive (request, std::cout, error))
            return fail (error);
        return 0;
    }
    if (command == "editor")
    {
        vexo::harness::EditorRequest request;
        request.module = fileArgument (options.positional[1]);
        request.secondsPerRound = options.secondsOr (3.0);
        request.rounds = options.cycles;
        request.blockSize = options.blockSize;
        request.bypassed = options.bypassed;
        request.applySettings = [&options] (vexo::harness::HostedPlugin& plugin, juce::String& message)
        { return applySettings (plugin, options, message); };
        if (options.screenshot.isNotEmpty())
            request.screenshot = fileArgument (options.screenshot);
        request.uiScalePercent = options.uiScale;
        if (! vexo::harness::runEditor (request, std::cout, error))
            return fail (error);
        return 0;
    }

    auto plugin = loadConfigured (options, options.rateOr (defaultRate), error);
    if (plugin == nullptr)
        return fail (error);

    if (command == "params")
    {
        for (const auto& description : plugin->describeParameters())
            std::cout << vexo::harness::formatParameterDescription (description) << "\n";
        return 0;
    }
    if (command == "programs")
    {
        for (const auto& name : plugin->getProgramNames())
            std::cout << name << "\n";
        return 0;
    }
    if (command == "latency")
    {
        plugin->prepare();
        const auto reported = plugin->getReportedLatency();
        std::cout << "reported latency: " << reported << " samples\n"
                  << "measured latency: " << plugin->measureLatency (options.bypassed) << " samples\n";
        return 0;
    }
    // state
    if (! saveState (*plugin, options.positional[2], error))
        return fail (error);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    const auto problem = parseOptions (argc, argv, options);
    if (options.help && problem.isEmpty())
    {
        std::cout << usage;
        return 0;
    }
    if (argc < 2)
    {
        std::cerr << usage;
        return wrongCommandLine;
    }
    if (problem.isNotEmpty())
    {
        std::cerr << "vexo-host: " << problem << " (vexo-host --help lists commands and options)\n";
        return wrongCommandLine;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // JUCE's VST2 host logs every load to stderr, where only this program's own messages belong.
    QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    const auto status = run (options);
    juce::Logger::setCurrentLogger (nullptr);
    return status;
}

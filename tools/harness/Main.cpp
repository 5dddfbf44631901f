// vexo-host: loads a VST3 or VST2 module the way a host does and lists, renders, measures or stores its state.

#include "tools/harness/HostedPlugin.h"
#include "tools/harness/TestSignal.h"
#include "tools/harness/WavFile.h"

#include <iostream>

namespace
{
const char* usage =
    "usage: vexo-host <command> ...\n"
    "  params   <module>                    list the parameters\n"
    "  programs <module>                    list the program names\n"
    "  latency  <module>                    reported latency and latency measured with an impulse\n"
    "  render   <module> <in.wav> <out.wav> process a WAV file; prints peaks and latency\n"
    "  state    <module> <file>             save the state after the options below were applied\n"
    "  generate <out.wav>                   write a hot stereo test signal\n"
    "options: --rate <Hz> (48000)  --block <samples> (512)  --set \"<parameter>=<value>\" (repeatable)\n"
    "         --bypass  --load-state <file>  --save-state <file>  --seconds <s> (5)  --peak-db <dB> (12)\n";

struct Options
{
    juce::StringArray positional;
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::StringArray settings;
    bool bypassed = false;
    juce::String loadState, saveState;
    double seconds = 5.0;
    float peakDecibels = 12.0f;
};

bool parseOptions (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        const auto next = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };

        if (argument == "--rate")
            options.sampleRate = next().getDoubleValue();
        else if (argument == "--block")
            options.blockSize = next().getIntValue();
        else if (argument == "--set")
            options.settings.add (next());
        else if (argument == "--bypass")
            options.bypassed = true;
        else if (argument == "--load-state")
            options.loadState = next();
        else if (argument == "--save-state")
            options.saveState = next();
        else if (argument == "--seconds")
            options.seconds = next().getDoubleValue();
        else if (argument == "--peak-db")
            options.peakDecibels = next().getFloatValue();
        else if (argument.startsWith ("--"))
            return false;
        else
            options.positional.add (argument);
    }
    return options.positional.size() >= 2 && options.sampleRate > 0.0 && options.blockSize > 0;
}

juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::String decibelText (float magnitude)
{
    return juce::String (juce::Decibels::gainToDecibels (magnitude, -200.0f), 2) + " dBFS";
}

int fail (const juce::String& message)
{
    std::cerr << "vexo-host: " << message << "\n";
    return 1;
}

/** Loads the module and applies --load-state and --set, in that order. */
std::unique_ptr<vexo::harness::HostedPlugin> loadConfigured (const Options& options, juce::String& error)
{
    auto plugin = vexo::harness::HostedPlugin::load (fileArgument (options.positional[1]), options.sampleRate,
                                                     options.blockSize, error);
    if (plugin == nullptr)
        return nullptr;

    if (options.loadState.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (! fileArgument (options.loadState).loadFileAsData (state))
        {
            error = "cannot read state file " + options.loadState;
            return nullptr;
        }
        plugin->setState (state);
    }

    for (const auto& setting : options.settings)
    {
        if (! setting.contains ("="))
        {
            error = "expected <parameter>=<value>: " + setting;
            return nullptr;
        }
        if (! plugin->setParameterFromText (setting.upToFirstOccurrenceOf ("=", false, false).trim(),
                                            setting.fromFirstOccurrenceOf ("=", false, false).trim(), error))
            return nullptr;
    }

    return plugin;
}

bool saveStateIfAsked (vexo::harness::HostedPlugin& plugin, const juce::String& path, juce::String& error)
{
    if (path.isEmpty())
        return true;
    if (fileArgument (path).replaceWithData (plugin.getState().getData(), plugin.getState().getSize()))
        return true;
    error = "cannot write state file " + path;
    return false;
}

int render (vexo::harness::HostedPlugin& plugin, const Options& options)
{
    if (options.positional.size() < 4)
        return fail (usage);

    juce::String error;
    juce::AudioBuffer<float> input;
    double fileRate = 0.0;
    if (! vexo::harness::readWavFile (fileArgument (options.positional[2]), input, fileRate, error))
        return fail (error);
    if (! juce::approximatelyEqual (fileRate, options.sampleRate))
        return fail ("the file's rate is " + juce::String (fileRate) + " Hz; pass --rate " + juce::String (fileRate));

    plugin.prepare();
    const auto output = plugin.render (input, options.bypassed);
    const auto latency = plugin.getReportedLatency();
    if (! vexo::harness::writeWavFile (fileArgument (options.positional[3]), output, options.sampleRate, error)
        || ! saveStateIfAsked (plugin, options.saveState, error))
        return fail (error);

    std::cout << "input peak:       " << decibelText (vexo::harness::peakMagnitude (input)) << "\n"
              << "output peak:      " << decibelText (vexo::harness::peakMagnitude (output)) << "\n"
              << "reported latency: " << latency << " samples\n";
    return 0;
}

int run (const Options& options)
{
    const auto& command = options.positional[0];
    juce::String error;

    if (command == "generate")
    {
        const auto signal = vexo::harness::makeHotTestSignal (options.sampleRate, options.seconds,
                                                              options.peakDecibels);
        if (! vexo::harness::writeWavFile (fileArgument (options.positional[1]), signal, options.sampleRate, error))
            return fail (error);
        return 0;
    }

    auto plugin = loadConfigured (options, error);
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
    if (command == "render")
        return render (*plugin, options);
    if (command == "state")
    {
        if (options.positional.size() < 3 || ! saveStateIfAsked (*plugin, options.positional[2], error))
            return fail (error.isEmpty() ? juce::String (usage) : error);
        return 0;
    }
    return fail (usage);
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parseOptions (argc, argv, options))
    {
        std::cerr << usage;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return run (options);
}

// A minimal LV2 host for the peer benchmark (bench/peers.sh): runs one open-source LV2 plug-in over a WAV file
// in fixed blocks, the way a host with the plug-in's window closed does, and writes the output (latency
// included, as the plug-in produces it). It offers what hosts commonly give: URID map and unmap, options with
// the sample rate and the block lengths, bounded block lengths; an atom input port gets an empty sequence and
// an atom output port room for one. lv2file and lv2apply either lack those features (some plug-ins then fail
// to instantiate) or run the plug-in one sample at a time.
//
// It prints the thread CPU time spent inside the plug-in's run calls, as limiter_bench does for ours (the file
// passes through buffers in the cache, and the host's copying is not counted). --frames
// stops after the first N frames of the file: a run of one block shows what loading and starting the plug-in
// cost, which a profile of the whole process counts too.
//
//   lv2_peer <plugin-uri> in.wav out.wav [--block N] [--frames N] [--set symbol=value]...

#include "bench/LimiterBenchSupport.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
/** URIDs handed out in order of first request; the plug-in keeps the pointers for its lifetime. */
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        uris.push_back (std::make_unique<std::string> (uri));
        const auto id = static_cast<LV2_URID> (uris.size());
        ids.emplace (*uris.back(), id);
        return id;
    }

    const char* unmap (LV2_URID id) const
    {
        return id >= 1 && id <= uris.size() ? uris[id - 1]->c_str() : nullptr;
    }

    static LV2_URID mapCallback (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); }
    static const char* unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID id) { return static_cast<UridMap*> (handle)->unmap (id); }

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::unique_ptr<std::string>> uris;
};

/** An atom port's buffer: a sequence header followed by room for events, 8-byte aligned. */
struct AtomBuffer
{
    static constexpr uint32_t capacity = 65536;
    std::vector<uint64_t> words = std::vector<uint64_t> ((sizeof (LV2_Atom_Sequence) + capacity) / sizeof (uint64_t));

    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }

    /** An empty sequence for the plug-in to read, or one with free room for it to write. */
    void ready (bool forOutput, LV2_URID sequenceType, LV2_URID chunkType)
    {
        auto* s = sequence();
        s->atom.type = forOutput ? chunkType : sequenceType;
        s->atom.size = forOutput ? capacity : static_cast<uint32_t> (sizeof (LV2_Atom_Sequence_Body));
        s->body.unit = 0;
        s->body.pad = 0;
    }
};

struct Options
{
    std::string uri, inputPath, outputPath;
    int block = 512;
    /** Frames to process from the file's start; all when negative. */
    long frames = -1;
    std::map<std::string, float> controls;
};

Options parse (int argc, char** argv)
{
    Options options;
    std::vector<std::string> positional;
    vexo::bench::Arguments arguments (argc, argv);
    for (std::string argument; arguments.next (argument);)
    {
        if (argument == "--block")
            options.block = std::max (1, std::atoi (arguments.value().c_str()));
        else if (argument == "--frames")
            options.frames = std::max (0L, std::atol (arguments.value().c_str()));
        else if (argument == "--set")
        {
            const std::string assignment = arguments.value();
            const auto equals = assignment.find ('=');
            if (equals == std::string::npos)
                throw std::runtime_error ("--set needs symbol=value, not " + assignment);
            options.controls[assignment.substr (0, equals)] = std::strtof (assignment.c_str() + equals + 1, nullptr);
        }
        else
            positional.push_back (argument);
    }
    if (positional.size() != 3)
        throw std::runtime_error ("usage: lv2_peer <plugin-uri> in.wav out.wav [--block N] [--frames N] [--set symbol=value]...");
    options.uri = positional[0];
    options.inputPath = positional[1];
    options.outputPath = positional[2];
    return options;
}

int run (const Options& options)
{
    const auto input = vexo::bench::readWav (options.inputPath);
    const auto numFrames = options.frames < 0 ? input.numFrames() : std::min (input.numFrames(), size_t (options.frames));

    std::unique_ptr<LilvWorld, decltype (&lilv_world_free)> world (lilv_world_new(), &lilv_world_free);
    lilv_world_load_all (world.get());
    auto node = [&world] (const char* uri) { return lilv_new_uri (world.get(), uri); };
    LilvNode* pluginUri = node (options.uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), pluginUri);
    lilv_node_free (pluginUri);
    if (plugin == nullptr)
        throw std::runtime_error ("no LV2 plug-in " + options.uri);

    UridMap urids;
    LV2_URID_Map mapFeature { &urids, &UridMap::mapCallback };
    LV2_URID_Unmap unmapFeature { &urids, &UridMap::unmapCallback };
    const auto sampleRate = static_cast<float> (input.sampleRate);
    const int32_t block = options.block;
    const LV2_URID floatType = urids.map (LV2_ATOM__Float), intType = urids.map (LV2_ATOM__Int);
    const LV2_Options_Option optionList[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_PARAMETERS__sampleRate), sizeof (float), floatType, &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &block },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &block },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &block },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapEntry { LV2_URID__map, &mapFeature }, unmapEntry { LV2_URID__unmap, &unmapFeature };
    const LV2_Feature optionsEntry { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (optionList) };
    const LV2_Feature boundedEntry { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapEntry, &unmapEntry, &optionsEntry, &boundedEntry, nullptr };

    LilvInstance* instance = lilv_plugin_instantiate (plugin, input.sampleRate, features);
    if (instance == nullptr)
        throw std::runtime_error ("cannot instantiate " + options.uri);

    LilvNode* audioClass = node (LV2_CORE__AudioPort);
    LilvNode* controlClass = node (LV2_CORE__ControlPort);
    LilvNode* atomClass = node (LV2_ATOM__AtomPort);
    LilvNode* inputClass = node (LV2_CORE__InputPort);
    LilvNode* optionalConnection = node (LV2_CORE__connectionOptional);
    const LV2_URID sequenceType = urids.map (LV2_ATOM__Sequence), chunkType = urids.map (LV2_ATOM__Chunk);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> controls (numPorts, 0.0f), minimum (numPorts), maximum (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, minimum.data(), maximum.data(), defaults.data());
    std::vector<std::vector<float>> inputBuffers, outputBuffers;
    std::vector<std::pair<AtomBuffer*, bool>> atomPorts;
    std::vector<std::unique_ptr<AtomBuffer>> atomBuffers;
    std::map<std::string, float> unused = options.controls;
    inputBuffers.reserve (numPorts);
    outputBuffers.reserve (numPorts);

    for (uint32_t index = 0; index < numPorts; ++index)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, index);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            auto& buffers = isInput ? inputBuffers : outputBuffers;
            buffers.emplace_back (static_cast<size_t> (block), 0.0f);
            lilv_instance_connect_port (instance, index, buffers.back().data());
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            controls[index] = std::isnan (defaults[index]) ? 0.0f : defaults[index];
            const auto wanted = unused.find (symbol);
            if (isInput && wanted != unused.end())
            {
                controls[index] = wanted->second;
                unused.erase (wanted);
            }
            lilv_instance_connect_port (instance, index, &controls[index]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            atomBuffers.push_back (std::make_unique<AtomBuffer>());
            atomPorts.emplace_back (atomBuffers.back().get(), ! isInput);
            lilv_instance_connect_port (instance, index, atomBuffers.back()->sequence());
        }
        else if (! lilv_port_has_property (plugin, port, optionalConnection))
            throw std::runtime_error ("port " + symbol + " is of a kind this host does not offer");
    }
    for (auto* n : { audioClass, controlClass, atomClass, inputClass, optionalConnection })
        lilv_node_free (n);
    if (! unused.empty())
        throw std::runtime_error ("no control input port " + unused.begin()->first);

    vexo::bench::PlanarAudio output;
    output.sampleRate = input.sampleRate;
    output.channels.assign (outputBuffers.size(), std::vector<float> (numFrames, 0.0f));

    // The file passes through staging buffers that stay in the cache, as a host's buffers do; only the work on
    // them is timed: the run calls and copying each block into and out of the port buffers, then, to take
    // that copying off again, the same loop without the run calls.
    constexpr size_t stagingBlocks = 16;
    const size_t stagingFrames = stagingBlocks * static_cast<size_t> (block);
    std::vector<std::vector<float>> stagedInput (inputBuffers.size(), std::vector<float> (stagingFrames));
    std::vector<std::vector<float>> stagedOutput (outputBuffers.size(), std::vector<float> (stagingFrames));
    auto processStaged = [&] (size_t frames, bool running) {
        for (size_t start = 0; start < frames; start += static_cast<size_t> (block))
        {
            const auto n = static_cast<uint32_t> (std::min<size_t> (static_cast<size_t> (block), frames - start));
            for (size_t c = 0; c < inputBuffers.size(); ++c)
                std::copy_n (stagedInput[c].begin() + static_cast<std::ptrdiff_t> (start), n, inputBuffers[c].begin());
            for (auto& [buffer, forOutput] : atomPorts)
                buffer->ready (forOutput, sequenceType, chunkType);
            if (running)
                lilv_instance_run (instance, n);
            for (size_t c = 0; c < outputBuffers.size(); ++c)
                std::copy_n (outputBuffers[c].begin(), n, stagedOutput[c].begin() + static_cast<std::ptrdiff_t> (start));
        }
    };

    lilv_instance_activate (instance);
    double inside = 0.0;
    for (size_t chunk = 0; chunk < numFrames; chunk += stagingFrames)
    {
        const size_t frames = std::min (stagingFrames, numFrames - chunk);
        for (size_t c = 0; c < inputBuffers.size(); ++c)
        {
            // A file with fewer channels than the plug-in's inputs feeds the rest from its last.
            const auto& source = input.channels[std::min (c, input.channels.size() - 1)];
            std::copy_n (source.begin() + static_cast<std::ptrdiff_t> (chunk), frames, stagedInput[c].begin());
        }

        const double before = vexo::bench::threadCpuSeconds();
        processStaged (frames, true);
        const double between = vexo::bench::threadCpuSeconds();
        for (size_t c = 0; c < outputBuffers.size(); ++c)
            std::copy_n (stagedOutput[c].begin(), frames, output.channels[c].begin() + static_cast<std::ptrdiff_t> (chunk));
        const double copyingBefore = vexo::bench::threadCpuSeconds();
        processStaged (frames, false);
        inside += (between - before) - (vexo::bench::threadCpuSeconds() - copyingBefore);
    }
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);

    vexo::bench::writeFloatWav (options.outputPath, output);
    std::printf ("lv2_peer seconds=%.3f block=%d run_cpu_ms=%.3f\n", static_cast<double> (numFrames) / input.sampleRate,
                 block, 1000.0 * inside);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        return run (parse (argc, argv));
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "lv2_peer: %s\n", error.what());
        return 1;
    }
}

#pragma once

#include "tools/harness/HostedPlugin.h"

#include <cstdint>

namespace vexo::harness
{
/** Calls a prepared plug-in's own process entry (VST3: IAudioProcessor::process, VST2: processReplacing) with the
    caller's channels and nothing of JUCE's hosting code in between, so that everything the call does is the
    plug-in's own: the heap calls a test counts on the audio thread, or the handling of a block longer than the one
    announced, which JUCE's host would not send. The plug-in must have been prepared through HostedPlugin (the host
    set it up, activated it and started processing). One call at a time, on the audio thread; allocates nothing. */
class DirectProcessCall
{
public:
    explicit DirectProcessCall (HostedPlugin& plugin);
    ~DirectProcessCall();

    DirectProcessCall (const DirectProcessCall&) = delete;
    DirectProcessCall& operator= (const DirectProcessCall&) = delete;

    /** Processes numSamples samples of the main input's channels into the main output's channels. Either list may
        be null, as a host may pass them. */
    void process (float* const* inputs, float* const* outputs, int numSamples);

    /** Sets the plug-in up again through its own entry points with whatever rate and block size a host announces,
        none (0 or below), absurd and not-a-number ones included, and starts processing: VST3 setupProcessing and
        setActive, VST2 effSetSampleRate, effSetBlockSize and resume. Message thread; not while processing. */
    void setUp (double sampleRate, int announcedBlockSize);

    /** VST2 only: the plug-in's dispatcher, as a host calls it. */
    std::intptr_t dispatch (int opCode, int index, std::intptr_t value, void* pointer, float option);
    /** VST2 only: processDoubleReplacing, which a host may call though the plug-in does not claim double precision. */
    void processDouble (double* const* inputs, double* const* outputs, int numSamples);

    /** VST3 only: from now on each bus tells the plug-in it brings this many channels, whatever layout was
        negotiated, as a host does that keeps its own bus width. The channel lists given to process must hold that
        many, unless the plug-in is expected to refuse the count. */
    void announceChannels (int inputChannels, int outputChannels);

    int getNumInputChannels() const noexcept { return numInputs; }
    int getNumOutputChannels() const noexcept { return numOutputs; }

private:
    struct Vst3Call;

    void* vst2Effect = nullptr;
    std::unique_ptr<Vst3Call> vst3;
    int numInputs = 0, numOutputs = 0;
};
} // namespace vexo::harness

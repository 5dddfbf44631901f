#pragma once

#include "tools/harness/ParameterDescription.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vexo::harness
{
/** Runs the message loop for a while: VST3 plug-ins report latency changes through it. Message thread only. */
void pumpMessages (int milliseconds);

/** One VST3 or VST2 plug-in instance loaded from a module file, driven the way a host drives it. Every call
    belongs to the message thread except renderBlock, which is the audio thread's. */
class HostedPlugin
{
public:
    /** Loads the first plug-in of a module (a .vst3 bundle or a VST2 .so); null with the reason in error. */
    static std::unique_ptr<HostedPlugin> load (const juce::File& module, double sampleRate, int blockSize,
                                               juce::String& error);
    ~HostedPlugin();

    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }
    bool isVst2() const;
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    /** The block size render uses and the next prepare announces; it does not prepare again, so a host that sends
        more samples than it announced can be played. */
    void setBlockSize (int newBlockSize) noexcept { blockSize = newBlockSize; }

    /** Asks the plug-in whether it would take a layout, as the format lets a host ask; the instance must not be
        prepared. VST2 has one bus each way: more buses are refused without asking. */
    bool acceptsLayout (const juce::AudioProcessor::BusesLayout& layout);
    bool setLayout (const juce::AudioProcessor::BusesLayout& layout);
    /** Gives the main input and output this channel set when the plug-in takes it; false leaves it unchanged. */
    bool useMainLayout (const juce::AudioChannelSet& channels);

    void prepare();
    void release();

    std::vector<ParameterDescription> describeParameters();
    /** The plug-in's own parameter of that name (the format's bypass parameter is not one). */
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;
    /** Sets a parameter from a number in its display unit or from one of its value texts ("On"). */
    bool setParameterFromText (const juce::String& name, const juce::String& valueText, juce::String& error);

    /** The latency the plug-in reports, after the message loop has delivered any pending change. */
    int getReportedLatency();

    /** Processes one block in place; the buffer holds max(inputs, outputs) channels. */
    void renderBlock (juce::AudioBuffer<float>& buffer, bool bypassed);
    /** Processes a whole signal in blocks of the block size; the output has the output channel count and the same
        length (the latency is not compensated). Prepare first. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, bool bypassed);
    /** Renders the signal followed by silence as long as the reported latency and drops the first latency
        samples, as an offline render does: the output lines up with the input, is as long, and keeps its tail.
        Prepare first. */
    juce::AudioBuffer<float> renderAligned (const juce::AudioBuffer<float>& input, bool bypassed);
    /** Prepares afresh, sends an impulse and returns where the largest output sample lies, or -1 for silence. */
    int measureLatency (bool bypassed = false);

    /** The host's whole state of the instance, in the hosting format's own form. */
    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);
    /** Hands over a state that getState saved, after checking that it is one of this plug-in in this format;
        false with the reason in error otherwise, and the plug-in never sees it. */
    bool loadState (const juce::MemoryBlock& state, juce::String& error);
    /** The plug-in's own chunk, without what the format wrapper adds around it. */
    juce::MemoryBlock getProductChunk();
    void setProductChunk (const juce::MemoryBlock& chunk);

    juce::StringArray getProgramNames();

private:
    HostedPlugin (std::unique_ptr<juce::AudioPluginFormatManager> formats,
                  std::unique_ptr<juce::AudioPluginInstance> instance, double sampleRate, int blockSize);

    std::unique_ptr<juce::AudioPluginFormatManager> formats;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    double sampleRate;
    int blockSize;
    std::vector<float> valuesAtLoad;
    juce::MidiBuffer midi;
    bool prepared = false;
};
} // namespace vexo::harness

/*
 * Provides a small stereo processor that delays its input by a fixed number of samples and clamps
 * what comes out. prepareToPlay sizes and clears the delay line and reports the delay to the host,
 * so it has to run before processBlock, which works on that line. The saved state is a bare
 * sequence of parameter values, with no header or names.
 */
#include "engine/host/TemporaryProcessor.h"

namespace vexo
{
namespace
{
class TemporaryProcessor final : public juce::AudioProcessor
{
public:
    TemporaryProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        const char* names[] = { "Input level", "Output level", "Attack time", "Release time", "Look-ahead time",
                                "Peak channel linking", "Compressor channel linking", "Oversampling", "Auto-Release" };
        // The base class takes ownership of each parameter. The order of names is also the order
        // of the saved floats, so moving one shifts the values read from existing states.
        for (auto* name : names)
            addParameter (new juce::AudioParameterFloat (juce::ParameterID (name, 1), name, 0.0f, 1.0f, 0.5f));
    }

    const juce::String getName() const override { return "Vexo Digital Zentil"; }
    void prepareToPlay (double, int) override
    {
        delayLine.setSize (getTotalNumOutputChannels(), latency);
        delayLine.clear();
        position = 0;
        setLatencySamples (latency);
    }
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                const auto in = buffer.getSample (c, i);
                // Reading the slot before overwriting it delays by exactly 542 samples: input 0
                // goes into slot 0 and comes out at sample 542, when position has wrapped to 0.
                // The clamp acts on the output only; the line keeps the raw input.
                buffer.setSample (c, i, juce::jlimit (-0.89f, 0.89f, delayLine.getSample (c, position)));
                delayLine.setSample (c, position, in);
            }
            position = (position + 1) % latency;
        }
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Reset"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& block) override
    {
        juce::MemoryOutputStream stream (block, false);
        for (auto* parameter : getParameters())
            stream.writeFloat (parameter->getValue());
    }
    void setStateInformation (const void* data, int size) override
    {
        juce::MemoryInputStream stream (data, (size_t) size, false);
        // Short data is accepted: 12 bytes set the first three parameters and leave the others as
        // they were.
        for (auto* parameter : getParameters())
            if (! stream.isExhausted())
                parameter->setValueNotifyingHost (stream.readFloat());
    }

private:
    static constexpr int latency = 542;
    juce::AudioBuffer<float> delayLine;
    int position = 0;
};
} // namespace

juce::AudioProcessor* createTemporaryProcessor() { return new TemporaryProcessor(); }
} // namespace vexo

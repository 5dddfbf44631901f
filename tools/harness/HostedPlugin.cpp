#include "tools/harness/HostedPlugin.h"

#include "tools/harness/ProductChunk.h"
#include "tools/harness/Vst2SpeakerArrangement.h"

namespace vexo::harness
{
namespace
{
bool parsesAsNumber (const juce::String& text)
{
    return text.trim().isNotEmpty() && text.trim().containsOnly ("0123456789.-+eE");
}
} // namespace

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& module, double sampleRate, int blockSize,
                                                  juce::String& error)
{
    auto formats = std::make_unique<juce::AudioPluginFormatManager>();
    formats->addFormat (new juce::VST3PluginFormat());
    formats->addFormat (new juce::VSTPluginFormat());

    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats->getFormats())
        if (format->fileMightContainThisPluginType (module.getFullPathName()))
            format->findAllTypesForFile (found, module.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 or VST2 plug-in found in " + module.getFullPathName();
        return nullptr;
    }

    auto instance = formats->createPluginInstance (*found.getFirst(), sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;

    return std::unique_ptr<HostedPlugin> (new HostedPlugin (std::move (formats), std::move (instance), sampleRate,
                                                            blockSize));
}

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginFormatManager> formatManager,
                            std::unique_ptr<juce::AudioPluginInstance> pluginInstance, double rate, int block)
    : formats (std::move (formatManager)), instance (std::move (pluginInstance)), sampleRate (rate), blockSize (block)
{
    instance->enableAllBuses();
    for (auto* parameter : instance->getParameters())
        valuesAtLoad.push_back (parameter->getValue());
}

HostedPlugin::~HostedPlugin()
{
    release();
    instance.reset();
}

bool HostedPlugin::isVst2() const
{
    return instance->getPluginDescription().pluginFormatName == "VST";
}

bool HostedPlugin::acceptsLayout (const juce::AudioProcessor::BusesLayout& layout)
{
    release();
    if (! isVst2())
        return instance->checkBusesLayoutSupported (layout);

    if (layout.inputBuses.size() > 1 || layout.outputBuses.size() > 1)
        return false;

    const auto accepted = offerVst2SpeakerArrangement (*instance, layout.getMainInputChannelSet(),
                                                       layout.getMainOutputChannelSet());
    offerVst2SpeakerArrangement (*instance, instance->getChannelLayoutOfBus (true, 0),
                                 instance->getChannelLayoutOfBus (false, 0));
    return accepted;
}

bool HostedPlugin::setLayout (const juce::AudioProcessor::BusesLayout& layout)
{
    release();
    return instance->setBusesLayout (layout);
}

bool HostedPlugin::useMainLayout (const juce::AudioChannelSet& channels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);
    const auto runsLayout = [&] {
        return setLayout (layout) && instance->getTotalNumInputChannels() == channels.size()
               && instance->getTotalNumOutputChannels() == channels.size();
    };
    if (! isVst2())
        return acceptsLayout (layout) && runsLayout();

    // A VST2 plug-in announces the channels of the arrangement it runs, and JUCE's host takes no layout wider than
    // those: the arrangement is set first, as a VST2 host sets it, and kept.
    release();
    if (! offerVst2SpeakerArrangement (*instance, channels, channels))
        return false;
    if (runsLayout())
        return true;
    offerVst2SpeakerArrangement (*instance, instance->getChannelLayoutOfBus (true, 0),
                                 instance->getChannelLayoutOfBus (false, 0));
    return false;
}

void HostedPlugin::prepare()
{
    release();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    prepared = true;
}

void HostedPlugin::release()
{
    if (prepared)
        instance->releaseResources();
    prepared = false;
}

std::vector<ParameterDescription> HostedPlugin::describeParameters()
{
    return harness::describeParameters (*instance, valuesAtLoad);
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    for (auto* parameter : instance->getParameters())
        if (parameter != instance->getBypassParameter() && parameter->getName (1024) == name)
            return parameter;
    return nullptr;
}

bool HostedPlugin::setParameterFromText (const juce::String& name, const juce::String& typedText,
                                         juce::String& error)
{
    auto* parameter = findParameter (name);
    if (parameter == nullptr)
    {
        error = "no parameter named \"" + name + "\"";
        return false;
    }

    const auto textAt = [&] (float value) { return parameterTextAt (*instance, *parameter, value); };

    // A number may carry the parameter's unit ("-6 dB").
    auto valueText = typedText.trim();
    const auto unit = unitOfText (parameter->getCurrentValueAsText());
    if (unit.isNotEmpty() && valueText.endsWithIgnoreCase (unit)
        && parsesAsNumber (valueText.dropLastCharacters (unit.length())))
        valueText = valueText.dropLastCharacters (unit.length()).trim();

    if (! parsesAsNumber (valueText))
    {
        // Value texts: the run of normalised values that show the text.
        constexpr int probes = 200;
        int first = -1, last = -1;
        for (int i = 0; i <= probes; ++i)
            if (textAt ((float) i / probes).trim().equalsIgnoreCase (valueText.trim()))
                last = (first < 0 ? (first = i) : i);
        if (first < 0)
        {
            error = "\"" + name + "\" has no value \"" + valueText + "\"";
            return false;
        }
        // A run that touches an end (switches) takes that end, so the host's cached value equals the plug-in's.
        const auto value = first == 0 ? 0.0f : last == probes ? 1.0f : (float) (first + last) / (2.0f * probes);
        parameter->setValueNotifyingHost (value);
        return true;
    }

    // Numbers: bisect on the displayed value for the first and the last normalised value that shows the target
    // (equal for continuous parameters, the ends of a step for discrete ones) and take the middle.
    const auto target = valueText.getFloatValue();
    const auto shown = [&] (float value) { return textAt (value).getFloatValue(); };
    const auto lowEnd = shown (0.0f), highEnd = shown (1.0f);
    if (target < juce::jmin (lowEnd, highEnd) || target > juce::jmax (lowEnd, highEnd))
    {
        error = "\"" + name + "\" ranges from " + juce::String (lowEnd) + " to " + juce::String (highEnd);
        return false;
    }

    const bool rising = highEnd >= lowEnd;
    const auto bisect = [&] (bool firstReaching) {
        float low = 0.0f, high = 1.0f;
        for (int i = 0; i < 40; ++i)
        {
            const auto middle = 0.5f * (low + high);
            const auto value = shown (middle);
            const bool beyond = firstReaching ? (rising ? value >= target : value <= target)
                                              : (rising ? value > target : value < target);
            (beyond ? high : low) = middle;
        }
        return firstReaching ? high : low;
    };
    parameter->setValueNotifyingHost (0.5f * (bisect (true) + bisect (false)));
    return true;
}

int HostedPlugin::getReportedLatency()
{
    pumpMessages (100);
    return instance->getLatencySamples();
}

void HostedPlugin::renderBlock (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    midi.clear();
    if (bypassed)
        instance->processBlockBypassed (buffer, midi);
    else
        instance->processBlock (buffer, midi);
}

juce::AudioBuffer<float> HostedPlugin::render (const juce::AudioBuffer<float>& input, bool bypassed)
{
    const auto inputs = instance->getTotalNumInputChannels();
    const auto outputs = instance->getTotalNumOutputChannels();
    const auto length = input.getNumSamples();

    juce::AudioBuffer<float> output (outputs, length);
    juce::AudioBuffer<float> block (juce::jmax (inputs, outputs), blockSize);

    for (int start = 0; start < length; start += blockSize)
    {
        const auto count = juce::jmin (blockSize, length - start);
        block.setSize (block.getNumChannels(), count, false, false, true);
        block.clear();
        for (int channel = 0; channel < juce::jmin (inputs, input.getNumChannels()); ++channel)
            block.copyFrom (channel, 0, input, channel, start, count);

        renderBlock (block, bypassed);

        for (int channel = 0; channel < outputs; ++channel)
            output.copyFrom (channel, start, block, channel, 0, count);
    }
    return output;
}

juce::AudioBuffer<float> HostedPlugin::renderAligned (const juce::AudioBuffer<float>& input, bool bypassed)
{
    const auto latency = juce::jmax (0, getReportedLatency());
    const auto length = input.getNumSamples();

    juce::AudioBuffer<float> flushed (input.getNumChannels(), length + latency);
    flushed.clear();
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        flushed.copyFrom (channel, 0, input, channel, 0, length);

    const auto rendered = render (flushed, bypassed);
    juce::AudioBuffer<float> output (rendered.getNumChannels(), length);
    for (int channel = 0; channel < rendered.getNumChannels(); ++channel)
        output.copyFrom (channel, 0, rendered, channel, latency, length);
    return output;
}

int HostedPlugin::measureLatency (bool bypassed)
{
    prepare();
    const auto length = getReportedLatency() + (int) (sampleRate / 10) + 2 * blockSize;

    juce::AudioBuffer<float> impulse (instance->getTotalNumInputChannels(), length);
    impulse.clear();
    for (int channel = 0; channel < impulse.getNumChannels(); ++channel)
        impulse.setSample (channel, 0, 0.25f);

    const auto response = render (impulse, bypassed);
    int peakIndex = -1;
    float peak = 0.0f;
    for (int i = 0; i < response.getNumSamples(); ++i)
    {
        const auto magnitude = std::abs (response.getSample (0, i));
        if (magnitude > peak)
            peak = magnitude, peakIndex = i;
    }
    return peakIndex;
}

juce::MemoryBlock HostedPlugin::getState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::setState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

bool HostedPlugin::loadState (const juce::MemoryBlock& state, juce::String& error)
{
    const auto chunk = extractProductChunk (state, isVst2());
    if (chunk.isEmpty())
    {
        error = isVst2() ? "not a VST2 state (an fxb bank or fxp program with a chunk)"
                         : "not a VST3 state (a \"VST3PluginState\" with a component state)";
        return false;
    }

    const auto damage = describeChunkDamage (chunk, getProductChunk());
    if (damage.isNotEmpty())
    {
        error = "not a state of " + instance->getName() + ": " + damage;
        return false;
    }

    setState (state);
    return true;
}

juce::MemoryBlock HostedPlugin::getProductChunk()
{
    juce::MemoryBlock chunk;
    if (isVst2())
    {
        juce::VSTPluginFormat::getChunkData (instance.get(), chunk, false);
        return chunk;
    }

    return extractProductChunk (getState(), false);
}

void HostedPlugin::setProductChunk (const juce::MemoryBlock& chunk)
{
    if (isVst2())
    {
        juce::VSTPluginFormat::setChunkData (instance.get(), chunk.getData(), (int) chunk.getSize(), false);
        return;
    }

    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    setState (wrapped);
}

juce::StringArray HostedPlugin::getProgramNames()
{
    juce::StringArray names;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        names.add (instance->getProgramName (i));
    return names;
}
} // namespace vexo::harness

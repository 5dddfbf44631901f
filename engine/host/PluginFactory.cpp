/*
 * Builds the adapter the host loads: a new processor, wrapped with the product's identity and one
 * stereo bus in each direction, both enabled.
 */
#include "engine/host/PluginFactory.h"

#include "engine/host/HostStateChunk.h"
#include "engine/host/ProcessorWrapper.h"
#include "engine/host/ZentilProcessor.h"

namespace vexo
{
juce::AudioProcessor* PluginFactory::createPlugin()
{
    const auto buses = ProcessorWrapper::BusesProperties()
                           .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    std::shared_ptr<audio::BaseAudioProcessor> processor = std::make_shared<audio::ZentilProcessor>();
    // The -1 is no version: a negative major makes the adapter read it from versionText.
    return new ProcessorWrapper (std::move (processor), suiteName, productName, HostStateChunk::makeCode (identity::productCode),
                                 versionText, -1, buses);
}
} // namespace vexo

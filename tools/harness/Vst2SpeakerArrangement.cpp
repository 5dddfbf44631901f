#include "tools/harness/Vst2SpeakerArrangement.h"

// The VST 2.4 interface the module is built with: fst's header with the 2.4 values (cmake/VexoVst2Interface.cmake).
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2

// JUCE's own mapping between channel sets and VST2 speaker arrangements, as its VST2 host uses it when it prepares
// a plug-in, so that an offer here and the arrangement JUCE sends later agree.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
#include <juce_audio_processors/format_types/juce_VSTCommon.h>

namespace vexo::harness
{
bool offerVst2SpeakerArrangement (juce::AudioPluginInstance& instance, const juce::AudioChannelSet& input,
                                  const juce::AudioChannelSet& output)
{
    const juce::SpeakerMappings::VstSpeakerConfigurationHolder inputArrangement (input), outputArrangement (output);
    return juce::VSTPluginFormat::dispatcher (&instance, Vst2::effSetSpeakerArrangement, 0,
                                              (juce::pointer_sized_int) &inputArrangement.get(),
                                              (void*) &outputArrangement.get(), 0.0f)
           != 0;
}
} // namespace vexo::harness
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

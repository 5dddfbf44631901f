#include "tools/harness/Vst2SpeakerArrangement.h"

#include <cstdint>
#include <cstring>

// The build points this at a copy of fst's header with a fixed-size speaker list (see tools/CMakeLists.txt).
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2

namespace vexo::harness
{
namespace
{
Vst2::VstSpeakerArrangement toArrangement (const juce::AudioChannelSet& set)
{
    Vst2::VstSpeakerArrangement arrangement;
    std::memset (&arrangement, 0, sizeof (arrangement));
    arrangement.numChannels = set.size();

    if (set.isDisabled())
        arrangement.type = Vst2::kSpeakerArrEmpty;
    else if (set == juce::AudioChannelSet::mono())
        arrangement.type = Vst2::kSpeakerArrMono;
    else if (set == juce::AudioChannelSet::stereo())
        arrangement.type = Vst2::kSpeakerArrStereo;
    else if (set == juce::AudioChannelSet::create5point1())
        arrangement.type = Vst2::kSpeakerArr51;
    else
        arrangement.type = Vst2::kSpeakerArrUserDefined;

    return arrangement;
}
} // namespace

bool offerVst2SpeakerArrangement (juce::AudioPluginInstance& instance, const juce::AudioChannelSet& input,
                                  const juce::AudioChannelSet& output)
{
    auto inputArrangement = toArrangement (input);
    auto outputArrangement = toArrangement (output);
    return juce::VSTPluginFormat::dispatcher (&instance, Vst2::effSetSpeakerArrangement, 0,
                                              (juce::pointer_sized_int) &inputArrangement, &outputArrangement, 0.0f)
           != 0;
}
} // namespace vexo::harness

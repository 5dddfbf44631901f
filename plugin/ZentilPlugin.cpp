/*
 * Gives JUCE's plugin wrapper the processor that PluginFactory creates.
 */
#include "engine/host/PluginFactory.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return vexo::PluginFactory::createPlugin();
}

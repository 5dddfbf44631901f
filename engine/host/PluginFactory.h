#pragma once

#include <VexoIdentity.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace vexo
{
/** The product's identity as the factory hands it to the adapter. */
struct PluginFactory
{
    PluginFactory() = delete;

    static constexpr const char* versionText = identity::versionText;
    static constexpr const char* productName = identity::productName;
    /** The product family whose members share one properties file. */
    static constexpr const char* suiteName = identity::suiteName;

    /** A new adapter around a new product processor, owned by the caller; every call is independent. */
    static juce::AudioProcessor* createPlugin();
};
} // namespace vexo

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexo
{
/** Stand-in with the product's shape (nine parameters, 542 samples of latency) until the limiter lands. */
juce::AudioProcessor* createTemporaryProcessor();
} // namespace vexo

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vexo::harness
{
/** The plug-in's own chunk inside a host state as JUCE's hosting code saves it: for VST3 the component state
    inside the "VST3PluginState" document, without the record that JUCE's VST3 wrapper appends; for VST2 the
    chunk of an fxb bank ("FBCh") or fxp program ("FPCh"). Empty when the state is not of that form. */
juce::MemoryBlock extractProductChunk (const juce::MemoryBlock& hostState, bool isVst2);

/** Checks a chunk against the structure the plug-in writes (maker and plug-in code as in ownChunk, the
    parameter record, then the preset-name record) before the plug-in sees it. Empty when it holds; otherwise
    what is wrong, in a few words. */
juce::String describeChunkDamage (const juce::MemoryBlock& chunk, const juce::MemoryBlock& ownChunk);

/** The parameter values in a chunk the plug-in wrote, in the parameters' display units, by index; empty when its
    parameter record is damaged. */
std::vector<float> readParameterValues (const juce::MemoryBlock& chunk);
} // namespace vexo::harness

#pragma once

#include "tools/harness/HostedPlugin.h"

#include <atomic>
#include <memory>
#include <thread>

namespace vexo::harness
{
/** Plays a signal (looped) through a prepared plug-in on a thread of its own, one block after another at about
    the pace of real time, as a host's audio thread does while its user opens and closes the editor. The thread
    touches nothing but the plug-in's processing and its own buffers: it takes no message-manager lock. */
class RealTimePlayer
{
public:
    /** Starts playing at once, through the plug-in's bypassed path when asked; plugin must be prepared and stay so
        until this player is gone. */
    RealTimePlayer (HostedPlugin& plugin, juce::AudioBuffer<float> signal, bool bypassed = false);
    /** Prepares the plug-in and loops the hot test signal (5 s, peaks at +12 dBFS) through it at its rate, as the
        commands that show the editor play it. */
    static std::unique_ptr<RealTimePlayer> playHotSignal (HostedPlugin& plugin, bool bypassed = false);
    /** Stops after the block in progress. */
    ~RealTimePlayer();

    juce::int64 getBlocksPlayed() const noexcept { return blocksPlayed.load(); }
    /** Blocks that finished later than their due time by more than one block (a thread that cannot keep up). */
    juce::int64 getLateBlocks() const noexcept { return lateBlocks.load(); }
    /** The largest output sample magnitude so far, over all channels. */
    float getOutputPeak() const noexcept { return outputPeak.load(); }

private:
    void play();

    HostedPlugin& plugin;
    const juce::AudioBuffer<float> signal;
    juce::AudioBuffer<float> block;
    const bool bypassed;
    std::atomic<bool> stopping { false };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<juce::int64> blocksPlayed { 0 }, lateBlocks { 0 };
    std::thread thread;
};
} // namespace vexo::harness

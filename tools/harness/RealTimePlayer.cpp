/*
 * Feeds a looped signal through a plug-in on a separate thread, paced by a steady clock. The
 * constructor starts play(), which fills a block, renders it in place, updates the counters and
 * sleeps until the next due time. Other threads read the progress through atomics, and the
 * destructor ends the loop.
 */
#include "tools/harness/RealTimePlayer.h"

#include "tools/harness/TestSignal.h"

#include <chrono>

namespace vexo::harness
{
RealTimePlayer::RealTimePlayer (HostedPlugin& pluginToPlay, juce::AudioBuffer<float> signalToLoop, bool playBypassed)
    : plugin (pluginToPlay),
      signal (std::move (signalToLoop)),
      block (juce::jmax (plugin.getInstance().getTotalNumInputChannels(),
                         plugin.getInstance().getTotalNumOutputChannels()),
             plugin.getBlockSize()),
      bypassed (playBypassed)
{
    // Started in the body, so that the thread finds every member initialised.
    thread = std::thread ([this] { play(); });
}

std::unique_ptr<RealTimePlayer> RealTimePlayer::playHotSignal (HostedPlugin& plugin, bool bypassed)
{
    plugin.prepare();
    return std::make_unique<RealTimePlayer> (
        plugin, makeHotTestSignal (plugin.getSampleRate(), 5.0, 12.0f, plugin.getInstance().getTotalNumInputChannels()),
        bypassed);
}

RealTimePlayer::~RealTimePlayer()
{
    // Must come before join(), which would otherwise wait forever; play() checks the flag once per
    // block.
    stopping = true;
    thread.join();
}

void RealTimePlayer::play()
{
    using Clock = std::chrono::steady_clock;
    const auto blockSize = block.getNumSamples();
    const auto blockDuration = std::chrono::duration_cast<Clock::duration> (
        std::chrono::duration<double> (blockSize / plugin.getSampleRate()));
    const auto inputs = juce::jmin (plugin.getInstance().getTotalNumInputChannels(), signal.getNumChannels());
    const auto length = signal.getNumSamples();

    auto due = Clock::now();
    int position = 0;
    while (! stopping)
    {
        // Clears the previous output, so channels without a signal stay silent.
        block.clear();
        for (int done = 0; done < blockSize;)
        {
            // With 100 samples left in the signal, a 512-sample block takes those 100, wraps to
            // position 0 and takes 412 more.
            const auto count = juce::jmin (blockSize - done, length - position);
            for (int channel = 0; channel < inputs; ++channel)
                block.copyFrom (channel, done, signal, channel, position, count);
            done += count;
            position = (position + count) % length;
        }

        plugin.renderBlock (block, bypassed);
        ++blocksPlayed;
        for (int channel = 0; channel < plugin.getInstance().getTotalNumOutputChannels(); ++channel)
            outputPeak = juce::jmax (outputPeak.load(), block.getMagnitude (channel, 0, blockSize));

        // Keep the pace of the sample rate; a thread that falls behind starts counting afresh.
        due += blockDuration;
        const auto now = Clock::now();
        // With 10 ms blocks, finishing 8 ms past due only skips the sleep and later blocks catch
        // up; 12 ms past due counts as late and drops the backlog.
        if (now > due + blockDuration)
        {
            ++lateBlocks;
            due = now;
        }
        std::this_thread::sleep_until (due);
    }
}
} // namespace vexo::harness

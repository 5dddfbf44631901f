#include "engine/dsp/Limiter.h"
#include "engine/host/ProcessorEditorWrapper.h"
#include "engine/host/ProcessorWrapper.h"
#include "engine/host/ZentilProcessor.h"
#include "limiter_ui/ZentilUI.h"
#include "tests/host/WrapperFixture.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
using vexo::audio::Limiter;
using vexo::test::WrapperFixture;

constexpr int blockSize = 512;

/** Plays hot noise (peaks near +12 dBFS) through the plug-in on a thread of its own, a block every
    couple of milliseconds, until stopped. Counts the heap calls of every block after the warm-up and
    the blocks that came out silent or out of bounds. */
class AudioThread
{
public:
    AudioThread (juce::AudioProcessor& pluginToPlay, int warmUpBlocksToSkip)
        : plugin (pluginToPlay), warmUpBlocks (warmUpBlocksToSkip), thread ([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int blocksDone() const { return numBlocks.load(); }
    long heapCallsAfterWarmUp() const { return heapCalls.load(); }
    int silentBlocks() const { return numSilentBlocks.load(); }
    int unboundedBlocks() const { return numUnboundedBlocks.load(); }

private:
    void run()
    {
        juce::Random random (17);
        juce::AudioBuffer<float> source (2, blockSize * 16);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (channel, i, 4.0f * (2.0f * random.nextFloat() - 1.0f));

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; running.load(); ++block)
        {
            const int start = (block % 16) * blockSize;
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, source, channel, start, blockSize);

            if (block < warmUpBlocks)
                plugin.processBlock (buffer, midi);
            else
            {
                const vexo::test::ScopedAllocationCounter counter;
                plugin.processBlock (buffer, midi);
                heapCalls += counter.heapCalls();
            }

            // The first blocks of an oversampled stream carry the converters' latency as silence.
            const float peak = buffer.getMagnitude (0, blockSize);
            if (block >= 2 && ! (peak > 0.0f))
                ++numSilentBlocks;
            // With oversampling single samples may overshoot the ceiling, by at most the filter's taps.
            if (! std::isfinite (peak) || peak > 1.94f)
                ++numUnboundedBlocks;

            ++numBlocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioProcessor& plugin;
    const int warmUpBlocks;
    std::atomic<bool> running { true };
    std::atomic<int> numBlocks { 0 };
    std::atomic<long> heapCalls { 0 };
    std::atomic<int> numSilentBlocks { 0 };
    std::atomic<int> numUnboundedBlocks { 0 };
    std::thread thread;
};

/** The product's processor behind the host adapter, prepared for 48 kHz stereo, with its editor opened
    the way a host opens it. */
class EditorAudioThread : public WrapperFixture
{
protected:
    void prepare (int oversamplingFactor)
    {
        editor.reset();
        processor = std::make_shared<vexo::audio::ZentilProcessor>();
        makeWrapper (processor);
        processor->setParameterValue (Limiter::oversamplingIndex, static_cast<float> (oversamplingFactor), nullptr, true);
        wrapper->prepareToPlay (48000.0, blockSize);
    }

    void openEditor()
    {
        editor.reset (wrapper->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
    }

    vexo::ZentilUI& getEditorContent()
    {
        auto& content = dynamic_cast<vexo::ProcessorEditorWrapper&> (*editor).getProcessorUI();
        return dynamic_cast<vexo::ZentilUI&> (content);
    }

    int numWriters() const { return processor->getNumOutputWriters() + processor->getNumGainWriters(); }

    /** Runs the message loop, and with it the editor's timers, until the audio thread has played count
        blocks more. A deadlocked audio thread can be neither joined nor left behind: the run ends. */
    static void pumpUntilBlocksPlayed (const AudioThread& audio, int count)
    {
        const int target = audio.blocksDone() + count;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (audio.blocksDone() < target)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                std::fprintf (stderr, "the audio thread has stopped: deadlock\n");
                std::abort();
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }

    ~EditorAudioThread() override
    {
        editor.reset();
        wrapper.reset();
    }

    std::shared_ptr<vexo::audio::ZentilProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// While the editor is open its meters are the limiter's writers and their timers drain and measure on the
// message thread at the same time: a settled audio thread still allocates nothing per block.
TEST_F (EditorAudioThread, OpenEditorAddsNoAllocationToTheAudioThread)
{
    if (! vexo::test::ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "heap calls are not counted in sanitizer builds";

    for (int factor : { 1, 4 })
    {
        SCOPED_TRACE ("Oversampling " + std::to_string (factor));
        prepare (factor);
        ASSERT_NO_FATAL_FAILURE (openEditor());
        ASSERT_EQ (processor->getNumOutputWriters(), 1);
        ASSERT_EQ (processor->getNumGainWriters(), 1);

        constexpr int warmUpBlocks = 60;
        AudioThread audio (*wrapper, warmUpBlocks);
        pumpUntilBlocksPlayed (audio, warmUpBlocks + 300);
        audio.stop();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        EXPECT_EQ (audio.heapCallsAfterWarmUp(), 0);
        EXPECT_EQ (audio.silentBlocks(), 0);
        EXPECT_EQ (audio.unboundedBlocks(), 0);

        // The timers did run meanwhile: the output meter shows the limited level, the gain meter a reduction.
        const auto output = getEditorContent().getLevelMeter().getLevels();
        const auto gain = getEditorContent().getChangeMeter().getLevels();
        ASSERT_FALSE (output.peak.empty());
        ASSERT_FALSE (gain.peak.empty());
        EXPECT_GT (output.peak[0], 0.5f);
        EXPECT_LT (gain.peak[0], 0.5f);
    }
}

// A host may open and close the editor while audio runs. The meters join and leave the limiter under its
// lock; a meter left registered after its editor is gone would be written to after it was deleted.
TEST_F (EditorAudioThread, OpeningAndClosingWhileBlocksPlayLeavesNoWriters)
{
    prepare (4);
    AudioThread audio (*wrapper, 0);
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));
        ASSERT_NO_FATAL_FAILURE (openEditor());
        EXPECT_EQ (numWriters(), 2);
        pumpUntilBlocksPlayed (audio, 4);
        editor.reset();
        EXPECT_EQ (numWriters(), 0);
        pumpUntilBlocksPlayed (audio, 2);
    }
    pumpUntilBlocksPlayed (audio, 10);
    audio.stop();

    EXPECT_EQ (numWriters(), 0);
    EXPECT_EQ (audio.silentBlocks(), 0);
    EXPECT_EQ (audio.unboundedBlocks(), 0);
}
} // namespace

#pragma once

#include "engine/dsp/Limiter.h"
#include "engine/settings/ProcessorSettingsManager.h"
#include "tests/limiter_ui/AnalyzerTestSupport.h"
#include "tests/support/TemporaryPresetFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace vexo::test
{
/** The limiter with presets, undo and A/B, as the product's processor is; its data folders are temporary. */
struct LimiterWithSettings
{
    struct Processor : audio::Limiter, ProcessorSettingsManager
    {
        Processor() { initialise (this); }
    };

    LimiterWithSettings()
    {
        limiter.prepare (makeLayout (2, 48000.0), makeLayout (2, 48000.0));
        limiter.setMaximumBlockSize (blockSize);
    }

    /** Blocks of a 1 kHz tone at peakDb through the limiter, as the audio thread would run them. */
    void play (int numBlocks, float peakDb = 12.0f)
    {
        const float amplitude = std::pow (10.0f, peakDb / 20.0f);
        for (int b = 0; b < numBlocks; ++b)
        {
            audio::Signal<float> block (2, blockSize);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.getWritePointer (c)[i] = amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f
                                                                         * static_cast<float> (position + i) / 48000.0f);
            position += blockSize;
            limiter.process (block, false);
        }
    }

    /** Undo steps on record, counted by taking them back. */
    int takeBackUndoSteps()
    {
        int steps = 0;
        while (limiter.canUndo())
        {
            limiter.undo();
            ++steps;
        }
        return steps;
    }

    static constexpr int blockSize = 480;

    TemporaryPresetFolders folders;
    Processor limiter;
    long position = 0;
};

/** Lets the message thread deliver what was posted and run its timers for a while. */
inline void runMessages (int milliseconds = 0)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace vexo::test

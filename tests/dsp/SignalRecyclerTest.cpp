#include "engine/dsp/SignalRecycler.h"

#include <gtest/gtest.h>

#include <vector>

using vexo::audio::Signal;
using vexo::audio::SignalRecycler;

// Whatever holds a handed-out signal must never see it written again; one let go serves again.
TEST (SignalRecycler, NeverHandsOutASignalSomeoneStillHoldsAndReusesOnesLetGo)
{
    SignalRecycler recycler;
    std::vector<Signal<float>> held;
    for (int i = 0; i < SignalRecycler::capacity + 2; ++i)
    {
        Signal<float>& next = recycler.next (2, 64);
        EXPECT_EQ (next.numChannels, 2);
        EXPECT_EQ (next.numSamples, 64);
        for (const auto& other : held)
            ASSERT_NE (next.storage, other.storage) << i;
        next.getWritePointer (0)[0] = float (i);
        held.push_back (next);
    }
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ (held[i].getReadPointer (0)[0], float (i));

    // Let go of the newest: it comes back, with a smaller shape in the same storage.
    const auto* storage = held.back().storage.get();
    held.pop_back();
    Signal<float>& again = recycler.next (1, 32);
    EXPECT_EQ (again.storage.get(), storage);
    EXPECT_EQ (again.numChannels, 1);
    EXPECT_EQ (again.numSamples, 32);
}

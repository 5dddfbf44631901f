#include "engine/core/TranslateHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace localization = vexo::localization;

namespace
{
struct HookReset
{
    ~HookReset() { localization::setTranslateFunction ({}); }
};
} // namespace

TEST (TranslateHookTest, TextPassesUnchangedUntilAHookIsInstalled)
{
    const HookReset reset;
    EXPECT_EQ ("Ceiling", localization::translateText ("Ceiling"));

    localization::setTranslateFunction ([] (const std::string& text) { return "[" + text + "]"; });
    EXPECT_EQ ("[Ceiling]", localization::translateText ("Ceiling"));

    localization::setTranslateFunction ({});
    EXPECT_EQ ("Ceiling", localization::translateText ("Ceiling"));
}

TEST (TranslateHookTest, ReplacingTheHookWhileOtherThreadsTranslateIsSafe)
{
    const HookReset reset;
    std::atomic<bool> running { true };
    std::atomic<int> unexpected { 0 };
    std::vector<std::thread> readers;

    for (int reader = 0; reader < 3; ++reader)
        readers.emplace_back ([&] {
            while (running)
            {
                const auto result = localization::translateText ("x");

                if (result != "x" && result != "x-a" && result != "x-b")
                    ++unexpected;
            }
        });

    // Each hook owns state that dies with it; a call still running on a replaced hook must keep it alive.
    for (int round = 0; round < 2000; ++round)
    {
        auto suffix = std::make_shared<std::string> (round % 2 == 0 ? "-a" : "-b");
        localization::setTranslateFunction ([suffix] (const std::string& text) { return text + *suffix; });
    }

    running = false;

    for (auto& thread : readers)
        thread.join();

    EXPECT_EQ (0, unexpected.load());
}

#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The message loop and real X input for the tests on the virtual display.
namespace vexo::test
{
inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Pumps until the condition holds, at most about two seconds (a loaded machine is slow to map, focus and
    unmap windows). */
inline bool pumpUntil (const std::function<bool()>& condition)
{
    for (int wait = 0; wait < 40 && ! condition(); ++wait)
        pump (50);
    return condition();
}

/** Runs xdotool with the arguments (real pointer and key events through the X server), then lets the windows
    handle what it sent. */
inline void xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { VEXO_XDOTOOL };
    command.addArray (arguments);
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (command)) << command.joinIntoString (" ");
    while (process.isRunning())
        pump (10);
    EXPECT_EQ (process.getExitCode(), 0u) << command.joinIntoString (" ");
    pump (300);
}

/** Brings the window to the front and waits until it has the keyboard focus, which a menu needs to stay open. */
inline bool focusWindow (juce::Component& window)
{
    window.toFront (true);
    return pumpUntil ([&window] { return juce::Process::isForegroundProcess() && window.getPeer() != nullptr
                                         && window.getPeer()->isFocused(); });
}

inline int countDesktopWindows()
{
    return juce::Desktop::getInstance().getNumComponents();
}
} // namespace vexo::test

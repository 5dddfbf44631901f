#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The message loop and real X input for the tests on the virtual display.
namespace vexo::test
{
/** Has the X server send each of the process's windows an empty message. JUCE reads its X connection only when
    data arrives on it, so events that one of its own round trips took in (a pointer query, which an open menu
    makes all the time) would wait in Xlib's queue until something else came. */
void wakeDesktopWindows();

inline void pump (int milliseconds)
{
    wakeDesktopWindows();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Pumps until the condition holds, at most about the time limit (by default two seconds: a loaded machine is
    slow to map, focus and unmap windows). */
inline bool pumpUntil (const std::function<bool()>& condition, int timeLimitMilliseconds = 2000)
{
    constexpr int step = 50;
    for (int waited = 0; waited < timeLimitMilliseconds && ! condition(); waited += step)
        pump (step);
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

/** Runs the action that opens a window (a menu, a chooser) until a new desktop window appears: a menu closes at
    once while no window of the process has the focus, so the window is focused before each try. Returns whether
    one appeared. */
inline bool openWindowFrom (juce::Component& window, const std::function<void()>& open)
{
    const int windows = countDesktopWindows();
    for (int attempt = 0; attempt < 5 && countDesktopWindows() == windows; ++attempt)
    {
        focusWindow (window);
        open();
        pump (300);
    }
    return countDesktopWindows() > windows;
}

/** The desktop's windows of the type, in the desktop's order. */
template <typename WindowType>
std::vector<WindowType*> windowsOfType()
{
    std::vector<WindowType*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<WindowType*> (desktop.getComponent (i)))
            windows.push_back (window);
    return windows;
}

/** The first visible desktop window of the type, or null. */
template <typename WindowType>
WindowType* findOnDesktop()
{
    for (auto* window : windowsOfType<WindowType>())
        if (window->isVisible())
            return window;
    return nullptr;
}
} // namespace vexo::test

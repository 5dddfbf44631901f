#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vexo::test
{
/**
    Acts on the modal component of a modal loop the test is about to enter: polls until a component of
    type Modal is modal, then runs the action once (on the message thread, inside the loop). Ends a loop
    that is still running after the time limit with result -1, so that a broken test fails instead of hanging.
*/
template <typename Modal>
class ModalRunner : private juce::Timer
{
public:
    explicit ModalRunner (std::function<void (Modal&)> actionToRun, int timeLimitMs = 5000)
        : action (std::move (actionToRun)), deadline (juce::Time::getMillisecondCounter() + (juce::uint32) timeLimitMs)
    {
        startTimer (20);
    }

    ~ModalRunner() override { stopTimer(); }

    bool hasRun() const noexcept { return ran; }

private:
    void timerCallback() override
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();

        if (auto* typed = dynamic_cast<Modal*> (modal); typed != nullptr && ! ran)
        {
            ran = true;
            action (*typed);
            return;
        }

        if (modal != nullptr && juce::Time::getMillisecondCounter() > deadline)
        {
            stopTimer();
            modal->exitModalState (-1);
        }
    }

    std::function<void (Modal&)> action;
    juce::uint32 deadline;
    bool ran = false;
};
} // namespace vexo::test

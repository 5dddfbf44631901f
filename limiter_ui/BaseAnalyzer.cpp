#include "limiter_ui/BaseAnalyzer.h"

#include "engine/audio/VectorPrimitives.h"
#include "ui/Icons.h"
#include "ui/properties/PropertyEditor.h"

#include <cmath>
#include <iostream>

namespace vexo
{
BaseAnalyzer::BaseAnalyzer()
{
    allowedDockPositions = { 0, 1, 2, 3 };
    startTimer (timerPeriodMs);

    settingsButton = std::make_unique<IconButton> (juce::translate ("Settings"), juce::translate ("Show Analyzer Settings"));
    addChildComponent (*settingsButton);
    settingsButton->setIcon (Icons::create (Icons::Id::settings));
    settingsButton->setFlags (IconButton::noBackgroundFlag);
    settingsButton->addListener (this);
    settingsButton->setColour (juce::TextButton::textColourOffId, juce::Colours::white.withBrightness (0.7f));

    settings.addListener (this);
}

BaseAnalyzer::~BaseAnalyzer()
{
    stopTimer();
    settingsPage.reset(); // an open settings page goes with the analyser whose settings it shows
    settingsButton.reset();
    settings.removeListener (this);
}

bool BaseAnalyzer::isSilent (const audio::Signal<float>& block) noexcept
{
    if (block.isEmpty())
        return true;

    // The mean square over all channels; a NaN compares false and so counts as sound.
    double sumOfSquares = 0.0;
    for (int channel = 0; channel < block.numChannels; ++channel)
    {
        const double norm = audio::primitives::l2Norm (block.getReadPointer (channel), block.numSamples);
        sumOfSquares += norm * norm;
    }
    const double rms = std::sqrt (sumOfSquares / (static_cast<double> (block.numSamples) * block.numChannels));
    return rms <= silenceThreshold;
}

int BaseAnalyzer::windowLengthFor (double sampleRate) noexcept
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return 0;
    return static_cast<int> (std::nearbyint (sampleRate / 50.0)); // the default rounding: half to even
}

int BaseAnalyzer::write (const audio::Signal<float>& block)
{
    // Silent blocks keep an idle analyser idle; the first one with sound wakes it and is queued. An awake
    // analyser queues every block, so it skips the silence check, which costs more than the copy.
    if (idle.load() && ! isSilent (block))
        idle.store (false);

    if (enabled && ! idle.load())
        if (queue.push (block) == AnalyzerQueue::PushResult::queuedAfterOverflow)
            overflowCount.fetch_add (1);

    return block.numSamples;
}

void BaseAnalyzer::prepare (const audio::ChannelLayout& newLayout)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    layout = newLayout;
    blockLength = windowLengthFor (layout.sampleRate);
    hop = blockLength.load();
    const double rate = layout.sampleRate;
    const auto overflowLimit = rate > 0.0 && std::isfinite (rate) ? static_cast<int64_t> (std::min (rate, 1.6e6)) : 0;
    queue.prepare (layout.getNumChannels(), overflowLimit);
    idle.store (false);
}

void BaseAnalyzer::reset()
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    queue.clear();
    idle.store (false);
}

std::list<std::shared_ptr<BasePropertyRepresentation>> BaseAnalyzer::createSettingsProperties()
{
    return {};
}

void BaseAnalyzer::reportOverflows()
{
    const int counted = overflowCount.load();
    for (; overflowsReported < counted; ++overflowsReported)
        std::cerr << "Analyzer queue overflow occurred" << std::endl;
}

void BaseAnalyzer::timerCallback()
{
    reportOverflows();
    if (! enabled || queue.getNumPending() <= static_cast<int64_t> (blockLength))
        return;

    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (idle.load())
        return;

    // Looked at again under the lock: a prepare or reset may have emptied the queue since. The windows
    // are those pending now, so a producer faster than the analysis cannot keep this loop going.
    const int numChannels = queue.getNumChannels();
    const int length = blockLength;
    const int step = hop;
    int64_t pending = queue.getNumPending();
    if (length == 0 || pending <= static_cast<int64_t> (length))
        return;

    // Every window is analysed even after one turned the analyser idle; at most one window's worth
    // stays for the next tick.
    for (; pending > static_cast<int64_t> (length); pending -= step)
    {
        drainWindow.setSize (numChannels, length);
        queue.read (drainWindow);
        idle.store (! analyse (drainWindow, 0));
        queue.discard (step);
    }
    repaint();
}

void BaseAnalyzer::resized()
{
    const bool shown = hasSettingsButton();
    if (settingsButton->isVisible() != shown)
        settingsButton->setVisible (shown);
    settingsButton->setBounds (4, getHeight() - 28, 28, 28);
}

void BaseAnalyzer::mouseDoubleClick (const juce::MouseEvent&)
{
    reset();
}

void BaseAnalyzer::buttonClicked (juce::Button* button)
{
    if (button != settingsButton.get())
        return;

    // Without a modal loop: one inside the host's callback would freeze the host's interface while the page
    // is open. The page lives in this analyser, so it closes with it.
    settingsPage = PropertyEditor::createDialog (juce::translate ("Analyzer Settings"), &settings,
                                                 createSettingsProperties(), this);
    settingsPage->launchAsync ([safeThis = juce::Component::SafePointer<BaseAnalyzer> (this)] (int result)
                               {
                                   if (safeThis == nullptr)
                                       return;
                                   if (result == 1)
                                   {
                                       const std::lock_guard<std::recursive_mutex> guard (safeThis->lock);
                                       safeThis->applySettings();
                                   }
                                   safeThis->settingsPage.reset();
                                   if (safeThis->isShowing())
                                       safeThis->grabKeyboardFocus();
                               });
}

void BaseAnalyzer::propertyChanged (int, const Variant&)
{
    applySettings();
}

void BaseAnalyzer::propertiesApplied (PropertyPageComponent*, PropertyContainer&)
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    applySettings();
}
} // namespace vexo

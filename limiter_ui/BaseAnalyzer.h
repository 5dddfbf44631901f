#pragma once

#include "engine/audio/BaseAudioWriter.h"
#include "engine/audio/ChannelLayout.h"
#include "engine/core/BasePropertyRepresentation.h"
#include "engine/core/PropertyContainer.h"
#include "engine/settings/SettingsKey.h"
#include "limiter_ui/AnalyzerQueue.h"
#include "limiter_ui/DockableComponent.h"
#include "ui/IconButton.h"
#include "ui/properties/PropertyPageComponent.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

namespace vexo
{
class PropertyEditor;

/**
    The base of every display that analyses audio. The audio thread hands it blocks through write; a
    40 ms timer on the message thread takes the queued audio out in windows of 20 ms, gives each to
    analyse and repaints. An analyser whose analysis has nothing left to show goes idle: it queues and
    analyses nothing until a block that is not silent arrives, or until it is prepared or reset.

    Threads: write runs on the audio thread and waits for nothing (the queue is lock-free and copies
    into storage made by prepare). prepare may run on any thread, also while the processor that feeds
    the analyser holds its own lock; everything else runs on the message thread. The recursive lock
    guards the layout, the window length and every analyse call; the audio thread never takes it.
*/
class BaseAnalyzer : public audio::BaseAudioWriter,
                     public PropertyContainer::Listener,
                     public DockableComponent,
                     public juce::Timer,
                     public PropertyPageComponent::Listener,
                     public juce::Button::Listener
{
public:
    /** An RMS at or below this over all channels and samples counts as silence. */
    static constexpr double silenceThreshold = 1e-10;
    static constexpr int timerPeriodMs = 40;

    BaseAnalyzer();
    ~BaseAnalyzer() override;

    /** Audio thread: queues the block unless the analyser is idle and the block silent. Returns the
        block's sample count. */
    int write (const audio::Signal<float>& block) override;

    /** Takes the layout, sets 20 ms windows for its rate, empties the queue and wakes the analyser.
        Without channels or a sample rate nothing is queued until the next prepare. */
    virtual void prepare (const audio::ChannelLayout& newLayout);

    /** Empties the queue and wakes the analyser. */
    virtual void reset();

    virtual bool hasSettingsButton() const { return false; }
    virtual std::list<std::shared_ptr<BasePropertyRepresentation>> createSettingsProperties();
    /** Reads the settings container into the analysis; called with the lock held after the page applies. */
    virtual void applySettings() {}

    /** True for a block without samples or whose RMS over all channels is at most silenceThreshold. */
    static bool isSilent (const audio::Signal<float>& block) noexcept;

    /** Samples per analysis window and per step: the sample rate / 50, rounded half to even; 0 until prepared. */
    static int windowLengthFor (double sampleRate) noexcept;

    /** Drains the queue window by window (see the class comment); runs every 40 ms. */
    void timerCallback() override;

    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void buttonClicked (juce::Button* button) override;
    void propertyChanged (int id, const Variant& value) override;
    void propertiesApplied (PropertyPageComponent* page, PropertyContainer& container) override;

    int getBlockLength() const noexcept { return blockLength; }
    int getHop() const noexcept { return hop; }
    bool isIdle() const noexcept { return idle.load(); }
    /** Samples per channel queued and not yet analysed. Message thread. */
    int64_t getNumPendingSamples() const noexcept { return queue.getNumPending(); }
    /** Overflows (more than a second pending) since construction. */
    int getNumOverflows() const noexcept { return overflowCount.load(); }

    PropertyContainer& getSettings() noexcept { return settings; }
    const std::list<SettingsKey>& getSettingsKeys() const noexcept { return settingsKeys; }
    IconButton& getSettingsButton() noexcept { return *settingsButton; }
    std::recursive_mutex& getLock() noexcept { return lock; }

protected:
    /** Message thread, lock held: measures one window; false when nothing is left to show, which makes
        the analyser idle. The position is not counted in this system and is always 0. */
    virtual bool analyse (const audio::Signal<float>& window, int64_t position) = 0;

    PropertyContainer settings;
    std::list<SettingsKey> settingsKeys;
    std::unique_ptr<IconButton> settingsButton;

    /** Recursive: applying settings holds it and may reset, which takes it again. */
    std::recursive_mutex lock;
    audio::ChannelLayout layout;
    /** Set under the lock; atomic because the timer looks at the window length before taking it. */
    std::atomic<int> blockLength { 0 };
    std::atomic<int> hop { 0 };
    bool enabled = true;

private:
    /** Writes the overflow line once for every overflow the audio thread counted since the last call. */
    void reportOverflows();

    /** The "Analyzer Settings" page while it is open. */
    std::unique_ptr<PropertyEditor> settingsPage;

    AnalyzerQueue queue;
    /** Written by the timer, cleared by the audio thread when sound returns. */
    std::atomic<bool> idle { true };
    std::atomic<int> overflowCount { 0 };
    int overflowsReported = 0;
    /** The window handed to analyse, kept so that draining reuses its storage. */
    audio::Signal<float> drainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseAnalyzer)
};
} // namespace vexo

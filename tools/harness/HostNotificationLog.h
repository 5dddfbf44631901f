#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <vector>

namespace vexo::harness
{
/** Everything a host hears from a hosted plug-in instance, as JUCE's hosting code hands it on: parameter values,
    gesture begins and ends, latency and program changes. It keeps, for each parameter, the value the host holds
    (the last one it was told, or read) and counts what a host must never get: a changed value outside a gesture
    and a gesture end without a begin. Notices may arrive on any thread. */
class HostNotificationLog : private juce::AudioProcessorParameter::Listener, private juce::AudioProcessorListener
{
public:
    /** Starts listening to instance, with the values the host reads now. */
    explicit HostNotificationLog (juce::AudioPluginInstance& instance);
    ~HostNotificationLog() override;

    /** While the host acts itself (automates a parameter, restores a state) values it is told are its own, or its
        own read-back: they count as no news. */
    void setHostActing (bool acting);

    /** The host reads every value back from the plug-in, as a host does after restoring a state. */
    void rereadValues();

    /** The lines logged since the last call ("begin Attack time", "value Attack time 0.0040", "end Attack time",
        "latency 480", "program 2"). */
    juce::StringArray takeLines();

    /** How many notices have been logged so far (to wait until they stop coming). */
    int getNumNotices() const;

    /** The normalised value the host holds for a parameter (an index into the instance's parameters). */
    float getHostValue (int parameterIndex) const;
    /** Names of the parameters with a gesture open now. */
    juce::StringArray getOpenGestures() const;
    int getChangesOutsideGesture() const;
    int getEndsWithoutBegin() const;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

    juce::String nameOf (int parameterIndex) const;
    void addLine (const juce::String& line); // with the lock held

    juce::AudioPluginInstance& instance;
    mutable std::mutex lock;
    juce::StringArray lines;
    std::vector<float> hostValues;
    std::vector<int> openGestures;
    int changesOutsideGesture = 0, endsWithoutBegin = 0, numNotices = 0;
    int latency = 0, program = 0;
    bool hostActing = false;
};
} // namespace vexo::harness

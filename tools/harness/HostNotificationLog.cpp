#include "tools/harness/HostNotificationLog.h"

namespace vexo::harness
{
namespace
{
// Closer than this, a value the host is told again is the value it holds (a display refresh), not a change.
constexpr float sameValueTolerance = 1.0e-5f;
} // namespace

HostNotificationLog::HostNotificationLog (juce::AudioPluginInstance& instanceToWatch) : instance (instanceToWatch)
{
    const auto& parameters = instance.getParameters();
    openGestures.assign ((size_t) parameters.size(), 0);
    hostValues.assign ((size_t) parameters.size(), 0.0f);
    rereadValues();
    latency = instance.getLatencySamples();
    program = instance.getCurrentProgram();

    for (auto* parameter : parameters)
        parameter->addListener (this);
    instance.addListener (this);
}

HostNotificationLog::~HostNotificationLog()
{
    instance.removeListener (this);
    for (auto* parameter : instance.getParameters())
        parameter->removeListener (this);
}

void HostNotificationLog::setHostActing (bool acting)
{
    const std::lock_guard<std::mutex> guard (lock);
    hostActing = acting;
}

void HostNotificationLog::rereadValues()
{
    const auto& parameters = instance.getParameters();
    const std::lock_guard<std::mutex> guard (lock);
    for (int i = 0; i < parameters.size(); ++i)
        hostValues[(size_t) i] = parameters[i]->getValue();
}

juce::StringArray HostNotificationLog::takeLines()
{
    const std::lock_guard<std::mutex> guard (lock);
    auto taken = lines;
    lines.clear();
    return taken;
}

float HostNotificationLog::getHostValue (int parameterIndex) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return juce::isPositiveAndBelow (parameterIndex, (int) hostValues.size()) ? hostValues[(size_t) parameterIndex] : 0.0f;
}

juce::StringArray HostNotificationLog::getOpenGestures() const
{
    const std::lock_guard<std::mutex> guard (lock);
    juce::StringArray names;
    for (size_t i = 0; i < openGestures.size(); ++i)
        if (openGestures[i] > 0)
            names.add (nameOf ((int) i));
    return names;
}

int HostNotificationLog::getNumNotices() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return numNotices;
}

int HostNotificationLog::getChangesOutsideGesture() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return changesOutsideGesture;
}

int HostNotificationLog::getEndsWithoutBegin() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return endsWithoutBegin;
}

void HostNotificationLog::addLine (const juce::String& line)
{
    lines.add (line);
    ++numNotices;
}

juce::String HostNotificationLog::nameOf (int parameterIndex) const
{
    if (auto* parameter = instance.getParameters()[parameterIndex])
        return parameter->getName (64);
    return "#" + juce::String (parameterIndex);
}

void HostNotificationLog::parameterValueChanged (int parameterIndex, float newValue)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (! juce::isPositiveAndBelow (parameterIndex, (int) hostValues.size()))
        return;

    auto& held = hostValues[(size_t) parameterIndex];
    const bool changed = std::abs (newValue - held) > sameValueTolerance;
    const bool outside = changed && ! hostActing && openGestures[(size_t) parameterIndex] == 0;
    held = newValue;

    if (! changed && openGestures[(size_t) parameterIndex] == 0)
        return; // the host refreshing what it shows
    if (outside)
        ++changesOutsideGesture;
    addLine ("value " + nameOf (parameterIndex) + " " + juce::String (newValue, 4)
               + (outside ? " (outside a gesture)" : hostActing ? " (from the host)" : ""));
}

void HostNotificationLog::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (! juce::isPositiveAndBelow (parameterIndex, (int) openGestures.size()))
        return;

    auto& open = openGestures[(size_t) parameterIndex];
    if (gestureIsStarting)
    {
        ++open;
        addLine ("begin " + nameOf (parameterIndex));
        return;
    }
    if (open == 0)
    {
        ++endsWithoutBegin;
        addLine ("end " + nameOf (parameterIndex) + " (without a begin)");
        return;
    }
    --open;
    addLine ("end " + nameOf (parameterIndex));
}

void HostNotificationLog::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // JUCE's hosting code reports some changes again and again: only a new figure is news.
    const auto newLatency = details.latencyChanged ? instance.getLatencySamples() : latency;
    const auto newProgram = details.programChanged ? instance.getCurrentProgram() : program;

    const std::lock_guard<std::mutex> guard (lock);
    if (newLatency != latency)
        addLine ("latency " + juce::String (latency = newLatency));
    if (newProgram != program)
        addLine ("program " + juce::String (program = newProgram));
}
} // namespace vexo::harness

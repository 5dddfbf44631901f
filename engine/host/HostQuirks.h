#pragma once

#include <juce_core/juce_core.h>

namespace vexo
{
/**
    Behaviour that depends on the host application, recognised by the executable that started the
    process. All name tests ignore letter case.
*/
class HostQuirks
{
public:
    /** Rules for the host whose executable lies at hostPath (a full path; the host name is its file
        name without the extension). */
    explicit HostQuirks (const juce::String& hostPath);

    /** Rules for the executable of the running process, read afresh on every call. */
    static HostQuirks forCurrentProcess();

    /** Some video editors mix only mono and stereo tracks and fail on wider buses: there every bus is
        held to two channels, elsewhere to defaultMaximum. */
    int getMaxNumChannelsPerBus (int defaultMaximum) const;

    /** A host that crashes when a plug-in's main input and output layouts differ. */
    bool forbidsDifferentMainLayouts() const;

    const juce::String& getHostName() const noexcept { return hostName; }
    const juce::String& getHostPath() const noexcept { return hostPath; }

private:
    juce::String hostPath;
    juce::String hostName;
};
} // namespace vexo

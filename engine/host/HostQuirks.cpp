#include "engine/host/HostQuirks.h"

namespace vexo
{
HostQuirks::HostQuirks (const juce::String& path)
    : hostPath (path)
{
    // Host paths may come from another platform (tests, saved diagnostics), so both separators count.
    const auto fileName = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    hostName = fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
}

HostQuirks HostQuirks::forCurrentProcess()
{
    // The process's own executable, not this module's file (currentExecutableFile names the module
    // when the code runs inside a plug-in).
    return HostQuirks (juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName());
}

int HostQuirks::getMaxNumChannelsPerBus (int defaultMaximum) const
{
    const bool isEdius = hostName.containsIgnoreCase ("edius");
    // Premiere's CS editions (CS5, CS6...) carry the edition in their folder name.
    const bool isOldPremiere = hostName.containsIgnoreCase ("adobe premiere") && hostPath.containsIgnoreCase ("cs");
    return (isEdius || isOldPremiere) ? 2 : defaultMaximum;
}

bool HostQuirks::forbidsDifferentMainLayouts() const
{
    return hostName.containsIgnoreCase ("live");
}
} // namespace vexo

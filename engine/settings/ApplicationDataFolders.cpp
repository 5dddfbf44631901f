/*
 * Resolves the per-user and common base folders from the environment and appends the maker's name
 * to either; a value that fails the shared path check gives way to a fixed default.
 */
#include "engine/settings/ApplicationDataFolders.h"

#include <VexoIdentity.h>

#include "engine/core/Utf8Text.h"

namespace vexo
{
namespace
{
    // JUCE counts a leading tilde as absolute on POSIX, so "~/x" needs its own refusal.
    bool isUsableFolderPath (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~');
    }
} // namespace

const char* const ApplicationDataFolders::makerName = identity::makerName;

juce::File ApplicationDataFolders::getUserFolder()
{
    const auto configured = Utf8Text::readEnvironment ("XDG_CONFIG_HOME");

    if (isUsableFolderPath (configured))
        return juce::File (configured);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}

juce::File ApplicationDataFolders::getCommonFolder()
{
    // ":/usr/share" yields an empty first entry, so the default is taken; the second entry is not
    // tried.
    const auto firstEntry = Utf8Text::readEnvironment ("XDG_DATA_DIRS").upToFirstOccurrenceOf (":", false, false);

    if (isUsableFolderPath (firstEntry))
        return juce::File (firstEntry);

    return juce::File ("/usr/local/share");
}

juce::File ApplicationDataFolders::getMakerFolder (bool common)
{
    return (common ? getCommonFolder() : getUserFolder()).getChildFile (makerName);
}
} // namespace vexo

#include "engine/settings/ApplicationDataFolders.h"

#include <VexoIdentity.h>

#include "engine/core/Utf8Text.h"

#include <cstdlib>

namespace vexo
{
namespace
{
    // A value that is not UTF-8 counts as unset: the framework's converter writes past its buffer on
    // such bytes, and a path the framework cannot spell would name another folder anyway.
    juce::String readEnvironment (const char* name)
    {
        const char* value = std::getenv (name);

        if (value == nullptr || ! Utf8Text::isWellFormed (value))
            return {};

        return juce::String::fromUTF8 (value);
    }

    bool isUsableFolderPath (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~');
    }
} // namespace

const char* const ApplicationDataFolders::makerName = identity::makerName;

juce::File ApplicationDataFolders::getUserFolder()
{
    const auto configured = readEnvironment ("XDG_CONFIG_HOME");

    if (isUsableFolderPath (configured))
        return juce::File (configured);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}

juce::File ApplicationDataFolders::getCommonFolder()
{
    const auto firstEntry = readEnvironment ("XDG_DATA_DIRS").upToFirstOccurrenceOf (":", false, false);

    if (isUsableFolderPath (firstEntry))
        return juce::File (firstEntry);

    return juce::File ("/usr/local/share");
}

juce::File ApplicationDataFolders::getMakerFolder (bool common)
{
    return (common ? getCommonFolder() : getUserFolder()).getChildFile (makerName);
}
} // namespace vexo

#include "tools/harness/UiScalingSetting.h"

#include <VexoIdentity.h>

namespace vexo::harness
{
juce::File getModuleSettingsFile()
{
    // The modules' own rules: an absolute XDG_CONFIG_HOME, else ~/.config; the suite's name without blanks.
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto userFolder = juce::File::isAbsolutePath (configured) && ! configured.startsWithChar ('~')
                                ? juce::File (configured)
                                : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return userFolder.getChildFile (identity::makerName)
        .getChildFile (juce::String (identity::suiteName).removeCharacters (" :/") + ".prop");
}

bool storeUiScaling (int percent, juce::String& error)
{
    const auto file = getModuleSettingsFile();
    std::unique_ptr<juce::XmlElement> document;
    if (file.existsAsFile())
    {
        document = juce::parseXML (file);
        if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        {
            error = "--ui-scale: " + file.getFullPathName() + " is not a properties file; left as it is";
            return false;
        }
    }
    else
    {
        document = std::make_unique<juce::XmlElement> ("PROPERTIES");
    }

    // <VALUE name="Zentil-Settings"><UI-SETTINGS><UIScaling val="200"/>...</UI-SETTINGS></VALUE>
    const auto keyName = juce::String (identity::productName).replaceCharacter (' ', '-') + "-Settings";
    auto* entry = document->getChildByAttribute ("name", keyName);
    if (entry == nullptr)
        (entry = document->createNewChildElement ("VALUE"))->setAttribute ("name", keyName);
    entry->removeAttribute ("val");
    auto* settings = entry->getChildByName ("UI-SETTINGS");
    if (settings == nullptr)
        settings = entry->createNewChildElement ("UI-SETTINGS");
    auto* scaling = settings->getChildByName ("UIScaling");
    if (scaling == nullptr)
        scaling = settings->createNewChildElement ("UIScaling");
    scaling->setAttribute ("val", percent);

    if (! file.getParentDirectory().createDirectory() || ! document->writeTo (file))
    {
        error = "--ui-scale: cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}
} // namespace vexo::harness

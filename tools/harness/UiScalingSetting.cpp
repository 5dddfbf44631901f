/*
 * Edits one value in the modules' XML settings file for the length of a run and undoes the edit
 * afterwards. Storing loads the document, creates whatever elements are missing on the way to the
 * scaling value, remembers the old text and writes the file. Restoring loads the file afresh and
 * puts the old text back or removes the element. Only the old value is carried between the two
 * steps, so changes others write to the file in the meantime are kept.
 */
#include "tools/harness/UiScalingSetting.h"

#include <VexoIdentity.h>

namespace vexo::harness
{
namespace
{
/** The settings document, or a new empty one where there is no file; null with the reason in error when the file
    is not a properties file. */
std::unique_ptr<juce::XmlElement> loadSettings (const juce::File& file, juce::String& error)
{
    // A missing file is a normal start and gives an empty document, whereas a file that does not
    // parse is refused, so that saving cannot overwrite something unrelated.
    if (! file.existsAsFile())
        return std::make_unique<juce::XmlElement> ("PROPERTIES");

    auto document = juce::parseXML (file);
    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
    {
        error = "--ui-scale: " + file.getFullPathName() + " is not a properties file; left as it is";
        return nullptr;
    }
    return document;
}

bool saveSettings (const juce::XmlElement& document, const juce::File& file, juce::String& error)
{
    // createDirectory also succeeds when the folder is already there, so this covers both a first
    // run and later ones.
    if (file.getParentDirectory().createDirectory() && document.writeTo (file))
        return true;
    error = "--ui-scale: cannot write " + file.getFullPathName();
    return false;
}

/** The editor's settings of the product: <VALUE name="Zentil-Settings"><UI-SETTINGS>...</UI-SETTINGS></VALUE>;
    made when create is set, else null where missing. */
juce::XmlElement* findEditorSettings (juce::XmlElement& document, bool create)
{
    // Blanks in the product name become hyphens, so a product called "Two Words" would be looked
    // up as "Two-Words-Settings".
    const auto keyName = juce::String (identity::productName).replaceCharacter (' ', '-') + "-Settings";
    auto* entry = document.getChildByAttribute ("name", keyName);
    if (entry == nullptr)
    {
        if (! create)
            return nullptr;
        (entry = document.createNewChildElement ("VALUE"))->setAttribute ("name", keyName);
    }
    auto* settings = entry->getChildByName ("UI-SETTINGS");
    if (settings == nullptr && create)
    {
        // A properties entry holds either a val attribute or a child element, so the plain value
        // goes when the child is added.
        entry->removeAttribute ("val");
        settings = entry->createNewChildElement ("UI-SETTINGS");
    }
    return settings;
}

constexpr const char* scalingTag = "UIScaling";
} // namespace

juce::File getModuleSettingsFile()
{
    // The modules' own rules: an absolute XDG_CONFIG_HOME, else ~/.config; the suite's name without blanks.
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An unset variable gives an empty string, which is not absolute. JUCE counts a leading ~ as
    // absolute, hence the separate test that sends such a path to the fallback.
    const auto userFolder = juce::File::isAbsolutePath (configured) && ! configured.startsWithChar ('~')
                                ? juce::File (configured)
                                : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return userFolder.getChildFile (identity::makerName)
        .getChildFile (juce::String (identity::suiteName).removeCharacters (" :/") + ".prop");
}

std::unique_ptr<TemporaryUiScaling> TemporaryUiScaling::store (int percent, juce::String& error)
{
    const auto file = getModuleSettingsFile();
    auto document = loadSettings (file, error);
    if (document == nullptr)
        return nullptr;

    auto* settings = findEditorSettings (*document, true);
    auto* scaling = settings->getChildByName (scalingTag);
    // Stays empty when there was no value, which is how restore knows to remove the element
    // instead of writing one.
    std::optional<juce::String> previous;
    if (scaling != nullptr && scaling->hasAttribute ("val"))
        previous = scaling->getStringAttribute ("val");
    if (scaling == nullptr)
        scaling = settings->createNewChildElement (scalingTag);
    scaling->setAttribute ("val", percent);

    if (! saveSettings (*document, file, error))
        return nullptr;
    // The object exists only once the file has been written, so a failed store leaves nothing to
    // restore. The constructor is private, which rules out make_unique.
    return std::unique_ptr<TemporaryUiScaling> (new TemporaryUiScaling (std::move (previous)));
}

TemporaryUiScaling::TemporaryUiScaling (std::optional<juce::String> previousValue) : previous (std::move (previousValue))
{
}

TemporaryUiScaling::~TemporaryUiScaling()
{
    juce::String report, error;
    restore (report, error);
}

bool TemporaryUiScaling::restore (juce::String& report, juce::String& error)
{
    if (restored)
        return true;
    // Set before the work starts, so a restore that fails is not tried again by the destructor.
    // Later calls return true and leave report and error untouched.
    restored = true;

    const auto file = getModuleSettingsFile();
    report = file.getFullPathName() + (previous ? " holds its UI scaling of " + *previous + " % again"
                                                : " holds no UI scaling again");
    if (! previous && ! file.existsAsFile())
        return true;
    // Read again rather than kept from store, because the module may have written its own values
    // since then.
    auto document = loadSettings (file, error);
    if (document == nullptr)
        return false;

    // With a previous value the missing elements are created, so settings cannot be null in the
    // first branch below. Without one nothing is created, and null simply means there is nothing
    // to remove.
    auto* settings = findEditorSettings (*document, previous.has_value());
    auto* scaling = settings != nullptr ? settings->getChildByName (scalingTag) : nullptr;
    if (previous)
    {
        if (scaling == nullptr)
            scaling = settings->createNewChildElement (scalingTag);
        scaling->setAttribute ("val", *previous);
    }
    else if (scaling != nullptr)
    {
        settings->removeChildElement (scaling, true);
    }
    else
    {
        return true;
    }
    return saveSettings (*document, file, error);
}
} // namespace vexo::harness

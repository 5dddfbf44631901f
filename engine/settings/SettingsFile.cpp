#include "engine/settings/SettingsFile.h"

#include "engine/core/SafeXmlReader.h"

namespace vexo
{
namespace
{
const char* const fileTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const entryNameAttribute = "name";
const char* const entryValueAttribute = "val";

// Our files hold a few keys per product of the suite. Each stored key is looked up among the earlier
// ones, so a file with very many is taken for damage rather than read in quadratic time.
constexpr int maximumNumberOfKeys = 4096;

SafeXmlReader::Limits readerLimits()
{
    SafeXmlReader::Limits limits;
    limits.maximumSize = SettingsFile::maximumFileSize;
    return limits;
}
} // namespace

SettingsFile::SettingsFile (const juce::File& fileToUse, const juce::PropertiesFile::Options& optionsToUse)
    : juce::PropertySet (optionsToUse.ignoreCaseOfKeyNames),
      file (fileToUse),
      options (optionsToUse)
{
    if (! file.exists())
        return;

    juce::StringPairArray values (options.ignoreCaseOfKeyNames);

    if (readPropertiesFile (file, values))
        getAllProperties().addArray (values);
    else
        damagedOnDisk = true;
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
}

bool SettingsFile::wasDamagedWhenOpened() const noexcept
{
    const juce::ScopedLock scopedLock (getLock());
    return damagedOnDisk;
}

bool SettingsFile::readProperties (const juce::XmlElement& document, juce::StringPairArray& values)
{
    if (! document.getTagName().equalsIgnoreCase (fileTag))
        return false;

    int numKeys = 0;

    for (const auto* entry : document.getChildIterator())
    {
        if (! entry->getTagName().equalsIgnoreCase (valueTag))
            continue;

        if (++numKeys > maximumNumberOfKeys)
            return false;

        const auto name = entry->getStringAttribute (entryNameAttribute);

        if (name.isEmpty())
            continue;

        // An XML value is stored as the element itself, a text value as the attribute.
        const auto* element = entry->getFirstChildElement();
        values.set (name, element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                             : entry->getStringAttribute (entryValueAttribute));
    }

    return true;
}

bool SettingsFile::readPropertiesFile (const juce::File& fileToRead, juce::StringPairArray& values)
{
    const auto document = SafeXmlReader::parseFile (fileToRead, readerLimits());
    return document != nullptr && readProperties (*document, values);
}

bool SettingsFile::save()
{
    const juce::ScopedLock scopedLock (getLock());
    stopTimer();

    if (options.doNotSave || file == juce::File() || file.isDirectory())
        return false;

    if (damagedOnDisk && ! moveDamagedFileAside())
        return false;

    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement document (fileTag);
    const auto& values = getAllProperties();

    for (int index = 0; index < values.size(); ++index)
    {
        auto* entry = document.createNewChildElement (valueTag);
        entry->setAttribute (entryNameAttribute, values.getAllKeys()[index]);

        const auto& value = values.getAllValues()[index];

        if (auto element = SafeXmlReader::parse (value, readerLimits()))
            entry->addChildElement (element.release());
        else
            entry->setAttribute (entryValueAttribute, value);
    }

    // Written to a temporary file that then replaces the old one, so a reader never sees half a file.
    if (! document.writeTo (file, {}))
        return false;

    needsWriting = false;
    return true;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock scopedLock (getLock());
    return ! needsWriting || save();
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock scopedLock (getLock());
    return needsWriting;
}

void SettingsFile::propertyChanged()
{
    // Called with the set's lock held.
    needsWriting = true;

    if (options.millisecondsBeforeSaving > 0)
        startTimer (options.millisecondsBeforeSaving);
    else if (options.millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

void SettingsFile::timerCallback()
{
    saveIfNeeded();
}

bool SettingsFile::moveDamagedFileAside()
{
    // Another instance may have written a good file since this one was opened: then, as with any
    // two instances, the later write wins.
    juce::StringPairArray values;

    if (file.exists() && ! readPropertiesFile (file, values))
    {
        const auto aside = file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling();

        if (! file.moveFileTo (aside))
            return false;
    }

    damagedOnDisk = false;
    return true;
}
} // namespace vexo

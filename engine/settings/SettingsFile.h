#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vexo
{
/**
    The per-user properties file: key-value pairs in the framework's XML properties layout
    (a "PROPERTIES" root with one "VALUE" child per key, its value either the child element it holds or
    its "val" attribute), kept in memory and written a while after a value changes and when the object
    is deleted.

    In place of juce::PropertiesFile, whose reading hands the file and its stored XML values to the
    framework's parser: here every document goes through SafeXmlReader. A file that exists but cannot
    be read as such a document (damaged, cut short, in another layout) is treated as absent and left
    as it is; the first write afterwards moves it aside to "<file name>.damaged" (a sibling that does
    not exist yet) instead of writing over it, unless another instance has meanwhile replaced it with a
    readable one. When moving it aside fails, nothing is written.
*/
class SettingsFile : public juce::PropertySet,
                     private juce::Timer
{
public:
    /** Reads the file now. Of the options, doNotSave, millisecondsBeforeSaving and ignoreCaseOfKeyNames
        are used; the storage is always XML. */
    SettingsFile (const juce::File& file, const juce::PropertiesFile::Options& options);
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    /** True when the file existed but could not be read as a properties file, and has not been moved
        aside yet. */
    bool wasDamagedWhenOpened() const noexcept;

    /** Writes every value now (moving a damaged file aside first); false when nothing was written. */
    bool save();
    /** Writes when a value changed since the last write. */
    bool saveIfNeeded();
    bool needsToBeSaved() const;

    /** The values of a properties document, or false when the document is none. */
    static bool readProperties (const juce::XmlElement& document, juce::StringPairArray& values);
    /** Reads a properties file; false when it is missing, unreadable or no properties document. */
    static bool readPropertiesFile (const juce::File& file, juce::StringPairArray& values);

    static constexpr std::size_t maximumFileSize = 16 * 1024 * 1024;

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;
    bool moveDamagedFileAside();

    const juce::File file;
    const juce::PropertiesFile::Options options;
    bool needsWriting = false;
    bool damagedOnDisk = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
} // namespace vexo

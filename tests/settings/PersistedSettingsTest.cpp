/*
 * Checks how settings travel between a property container and a property store. Saving writes one
 * string per name, an XML text with a child for each held key; loading parses it and sets only the
 * properties whose child is usable. The file tests use a real properties file below a temporary
 * XDG_CONFIG_HOME, the others a PropertySet in memory. The recording owner's journal shows which
 * changes were announced and in what order.
 */
#include "engine/settings/PersistedSettings.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using vexo::PersistedSettings;
using vexo::test::ScopedEnvironment;

namespace
{
// An editor-like owner: records its own hook and the listeners' calls in one journal.
class RecordingSettings : public vexo::PropertyContainer
{
public:
    RecordingSettings()
    {
        // The false keeps these start values out of the journal, so an empty journal later means
        // that loading touched nothing. Their types matter too: a stored "640" has to come back as
        // an int, "1.5" as a float.
        setProperty (4096, 800, false);
        setProperty (4097, 500, false);
        setProperty (4098, true, false);
        setProperty (4100, 1.0f, false);
    }

    void propertyChanged (int id, const Variant& value) override
    {
        calls.push_back ("own " + std::to_string (id) + "=" + value.toString());
    }

    // Listener side, told after the own hook.
    struct Echo : vexo::PropertyContainer::Listener
    {
        // Has to be set before the listener is added, as propertyChanged uses it unchecked.
        std::vector<std::string>* calls = nullptr;
        void propertyChanged (int id, const Variant&) override { calls->push_back ("listener " + std::to_string (id)); }
    };

    std::vector<std::string> calls;
};

// The names become the XML tags, and the list's order is the order of the saved children.
const std::list<vexo::SettingsKey> uiKeys { { "Width", 4096 }, { "Height", 4097 }, { "EnableTooltips", 4098 }, { "UIScaling", 4100 } };

class PersistedSettingsTest : public ::testing::Test
{
protected:
    juce::TemporaryFile configFolder;
    // Reads configFolder, so it has to be declared after it.
    ScopedEnvironment configHome { "XDG_CONFIG_HOME", configFolder.getFile().getFullPathName().toStdString() };
    juce::PropertySet store;

    void TearDown() override { configFolder.getFile().deleteRecursively(); }
};
} // namespace

TEST_F (PersistedSettingsTest, ApplicationNameDropsBlanksAndColonsAndAddsVersionAfterOddEnding)
{
    struct Row { juce::String suite; int version; juce::String expected; };
    // The version is added if the raw name does not end in a letter or digit. "Vexo Suite Two:"
    // gets its 2 because of the colon, although the colon itself is dropped; "Suite 9" ends in a
    // digit and gets none. An empty name leaves just the version.
    const Row rows[] = {
        { "Orbelle", 1, "Orbelle" },
        { "Vexo Suite Two:", 2, "VexoSuiteTwo2" },
        { "Big Suite", 3, "BigSuite" },
        { "Suite 9", 4, "Suite9" },
        { "Suite: Pro!", 5, "SuitePro!5" },
        { "", 1, "1" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.expected, PersistedSettings::getApplicationName (row.suite, row.version)) << row.suite;
}

TEST_F (PersistedSettingsTest, FileLivesInTheMakerFolderOfTheUserFolderAndIsWrittenAsXml)
{
    const auto expected = configFolder.getFile().getChildFile ("Vexo Digital").getChildFile ("Orbelle.prop");
    EXPECT_EQ (expected, PersistedSettings::getPropertiesFileLocation ("Orbelle", 1));

    // Slashes and dots in a suite name must not move the file out of the maker's folder.
    const auto escaping = PersistedSettings::getPropertiesFileLocation ("../../etc/x", 1);
    EXPECT_EQ (expected.getParentDirectory(), escaping.getParentDirectory());

    const auto options = PersistedSettings::getPropertiesFileOptions ("Orbelle", 1);
    EXPECT_EQ (juce::String ("prop"), options.filenameSuffix);
    EXPECT_EQ (juce::String ("Vexo Digital"), options.folderName);
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_EQ (3000, options.millisecondsBeforeSaving);
    EXPECT_EQ (juce::PropertiesFile::storeAsXML, options.storageFormat);

    {
        // The inner scope matters: the file's destructor saves pending changes, so the test
        // needn't wait out the 3000 ms delay before it reads the file.
        const auto file = PersistedSettings::createPropertiesFile ("Orbelle", 1);
        file->setValue ("UI-Language", "de");
    }

    const auto written = juce::parseXML (expected);
    ASSERT_NE (nullptr, written);
    EXPECT_EQ (juce::String ("PROPERTIES"), written->getTagName());

    const auto reopened = PersistedSettings::createPropertiesFile ("Orbelle", 1);
    EXPECT_EQ (juce::String ("de"), reopened->getValue ("UI-Language"));
}

TEST_F (PersistedSettingsTest, DamagedFileStartsEmptyAndIsKeptAsideOnSave)
{
    const auto location = PersistedSettings::getPropertiesFileLocation ("Orbelle", 1);
    ASSERT_TRUE (location.getParentDirectory().createDirectory());
    // Cut off inside the second element. The first one is complete, yet it must not be used
    // either.
    ASSERT_TRUE (location.replaceWithText ("<PROPERTIES><VALUE name=\"UI-Language\" val=\"de\"/><VAL"));

    {
        // Leaving this scope saves the file, and that is when the damaged content has to be moved
        // aside.
        const auto file = PersistedSettings::createPropertiesFile ("Orbelle", 1);
        EXPECT_FALSE (file->containsKey ("UI-Language"));

        RecordingSettings settings;
        PersistedSettings::loadUISettings (*file, "Zentil", settings, uiKeys);
        EXPECT_TRUE (settings.calls.empty());
        file->setValue ("UI-Language", "fr");
    }

    // The new file holds the new value, while the old bytes remain unchanged in the sibling file.
    EXPECT_EQ (juce::String ("fr"), PersistedSettings::createPropertiesFile ("Orbelle", 1)->getValue ("UI-Language"));
    EXPECT_EQ (location.getSiblingFile ("Orbelle.prop.damaged").loadFileAsString(),
               "<PROPERTIES><VALUE name=\"UI-Language\" val=\"de\"/><VAL");
}

TEST_F (PersistedSettingsTest, UISettingsAreOneChildPerHeldKeyInKeyOrder)
{
    RecordingSettings settings;
    settings.setProperty (4096, 700, false);
    settings.setProperty (4098, false, false);
    settings.setProperty (4100, 1.25f, false);

    std::list<vexo::SettingsKey> keys = uiKeys;
    keys.push_back ({ "GainRange", 0 }); // not held: no child

    PersistedSettings::saveUISettings (store, "Zentil", settings, keys);

    // A bool is written as 0 or 1 and a float with six decimals, so 1.25 becomes 1.250000. Height
    // was never changed and is saved with its start value.
    EXPECT_EQ (juce::String ("<UI-SETTINGS><Width val=\"700\"/><Height val=\"500\"/><EnableTooltips val=\"0\"/><UIScaling val=\"1.250000\"/></UI-SETTINGS>"),
               store.getValue ("Zentil-Settings"));
    EXPECT_EQ (juce::String ("Vexo-Digital-Zentil-Settings"), PersistedSettings::getUISettingsKeyName ("Vexo Digital Zentil"));
}

TEST_F (PersistedSettingsTest, LoadingAppliesGoodChildrenInStoredOrderAndSkipsTheRest)
{
    // Only two children are usable. "abc" is no number, Unknown is not among the keys, GainRange
    // is not held by the owner and EnableTooltips has no val.
    store.setValue ("Zentil-Settings",
                    "<UI-SETTINGS><UIScaling val=\"1.5\"/><Width val=\"abc\"/><Unknown val=\"3\"/><Height val=\"640\"/>"
                    "<GainRange val=\"12\"/><EnableTooltips/></UI-SETTINGS>");

    RecordingSettings settings;
    RecordingSettings::Echo echo;
    echo.calls = &settings.calls;
    settings.addListener (&echo);

    std::list<vexo::SettingsKey> keys = uiKeys;
    keys.push_back ({ "GainRange", 0 }); // a key whose property the owner does not hold

    PersistedSettings::loadUISettings (store, "Zentil", settings, keys);

    // UIScaling comes first because it does so in the stored text, though the key list has it
    // last. For each value the owner's hook runs before the listener. The extra parentheses keep
    // the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ ((std::vector<std::string> { "own 4100=1.500000", "listener 4100", "own 4097=640", "listener 4097" }), settings.calls);
    EXPECT_EQ (800, settings.getProperty<int> (4096));
    EXPECT_EQ (640, settings.getProperty<int> (4097));
    EXPECT_TRUE (settings.getProperty<bool> (4098));
    EXPECT_EQ (1.5f, settings.getProperty<float> (4100));
    // Loading must not create a property that the owner lacks.
    EXPECT_FALSE (settings.hasProperty (0));
}

TEST_F (PersistedSettingsTest, DamagedValuesNeverReachTheSettings)
{
    // The first text already contains a readable width of 700, but a text that doesn't parse as a
    // whole counts for nothing. 99999999999 is beyond a 32-bit int, whose limit is 2147483647, and
    // has to be refused rather than wrapped or clamped.
    const char* const damaged[] = {
        "<UI-SETTINGS><Width val=\"700\"",                                      // cut short
        "Width=700",                                                            // not XML
        "<UI-SETTINGS><UIScaling val=\"nan\"/><Width val=\"99999999999\"/></UI-SETTINGS>", // unusable numbers
        "<UI-SETTINGS><UIScaling val=\"inf\"/><Height val=\"\"/></UI-SETTINGS>",
    };

    for (const auto* text : damaged)
    {
        SCOPED_TRACE (text);
        store.setValue ("Zentil-Settings", text);
        RecordingSettings settings;
        PersistedSettings::loadUISettings (store, "Zentil", settings, uiKeys);

        EXPECT_TRUE (settings.calls.empty());
        EXPECT_EQ (800, settings.getProperty<int> (4096));
        EXPECT_EQ (500, settings.getProperty<int> (4097));
        EXPECT_EQ (1.0f, settings.getProperty<float> (4100));
    }
}

TEST_F (PersistedSettingsTest, ProcessorSettingsWithoutKeysWriteNothing)
{
    RecordingSettings settings;
    // With no keys there must be no entry at all, not even an empty root element.
    PersistedSettings::saveProcessorSettings (store, "Zentil", settings, {});
    EXPECT_FALSE (store.containsKey ("Zentil-Processor-Settings"));

    PersistedSettings::saveProcessorSettings (store, "Zentil", settings, { { "Width", 4096 } });
    EXPECT_EQ (juce::String ("<PROCESSOR-SETTINGS><Width val=\"800\"/></PROCESSOR-SETTINGS>"), store.getValue ("Zentil-Processor-Settings"));

    // Moves the property away from the saved 800, so that only a load that really works can bring
    // it back.
    settings.setProperty (4096, 1, false);
    PersistedSettings::loadProcessorSettings (store, "Zentil", settings, { { "Width", 4096 } });
    EXPECT_EQ (800, settings.getProperty<int> (4096));
}

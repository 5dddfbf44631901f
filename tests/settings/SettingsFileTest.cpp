/*
 * Checks SettingsFile against real files in a temporary folder: it must share
 * juce::PropertiesFile's layout, treat content it refuses as absent, keep such a file aside when
 * it first writes, and leave the disk alone when nothing has changed. The inner scopes are part of
 * the checks, because closing one destroys the settings object and lets pending changes reach the
 * disk before the next step looks there.
 */
#include "engine/core/PropertyContainer.h"
#include "engine/settings/PersistedSettings.h"
#include "engine/settings/SettingsFile.h"
#include "tests/support/DamagedCopies.h"

#include <gtest/gtest.h>

#include <cmath>

using vexo::PersistedSettings;
using vexo::SettingsFile;

namespace
{
const std::list<vexo::SettingsKey> editorKeys { { "Width", 4096 }, { "EnableTooltips", 4098 }, { "UIScaling", 4100 } };

class SettingsFileTest : public ::testing::Test
{
protected:
    // juce::TemporaryFile only picks an unused name; SetUp makes a directory of it. The two paths
    // below are built from this member, so it must stay declared first.
    juce::TemporaryFile folder;
    juce::File file = folder.getFile().getChildFile ("Orbelle.prop");
    juce::File damagedCopy = folder.getFile().getChildFile ("Orbelle.prop.damaged");
    juce::PropertiesFile::Options options = PersistedSettings::getPropertiesFileOptions ("Orbelle", 1);

    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory().wasOk()); }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    std::unique_ptr<SettingsFile> open() const { return std::make_unique<SettingsFile> (file, options); }

    void write (const std::string& bytes) const
    {
        ASSERT_TRUE (vexo::test::writeQuickly (file.getFullPathName().toStdString(), bytes));
    }

    static std::string bytesOf (const juce::File& source)
    {
        juce::MemoryBlock data;
        source.loadFileAsData (data);
        // A missing file and one without content both give an empty string. Passing the size keeps
        // zero bytes, which the binary row needs.
        return data.isEmpty() ? std::string() : std::string (static_cast<const char*> (data.getData()), data.getSize());
    }

    static juce::String repeated (const juce::String& piece, int count) { return juce::String::repeatedString (piece, count); }
};
} // namespace

TEST_F (SettingsFileTest, ReadsAndWritesTheFrameworksLayout)
{
    const juce::String settingsXml ("<UI-SETTINGS><Width val=\"700\"/><EnableTooltips val=\"0\"/></UI-SETTINGS>");
    {
        // PropertiesFile saves pending changes in its destructor, so this scope must close before
        // SettingsFile opens the same file.
        juce::PropertiesFile framework (file, options);
        framework.setValue ("UI-Language", "zh-hant");
        // The framework stores the element as one line of text without an XML header, so
        // settingsXml has to be spelled exactly that way for the comparisons.
        framework.setValue ("Zentil-Settings", juce::parseXML (settingsXml).get());
    }

    {
        const auto ours = open();
        EXPECT_FALSE (ours->wasDamagedWhenOpened());
        EXPECT_EQ (ours->getValue ("UI-Language"), "zh-hant");
        EXPECT_EQ (ours->getValue ("Zentil-Settings"), settingsXml);
        ours->setValue ("UI-Language", "de");
        EXPECT_TRUE (ours->needsToBeSaved());
    }

    juce::PropertiesFile framework (file, options);
    EXPECT_EQ (framework.getValue ("UI-Language"), "de");
    EXPECT_EQ (framework.getValue ("Zentil-Settings"), settingsXml);
    EXPECT_FALSE (damagedCopy.exists());
}

TEST_F (SettingsFileTest, DamagedFileIsTreatedAsAbsentAndKeptAsideAtTheFirstWrite)
{
    // Several rows are well-formed XML and must still be refused: a processing instruction, a
    // DOCTYPE, a wrong root name, and 5000 entries. The binary row passes its length, 8, because a
    // plain literal would end at the first zero byte and keep only 5.
    const std::string rows[] = {
        // Cut short inside a two-byte character within an element.
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"UI-Language\" val=\"Fran\xc3",
        ("<PROPERTIES>" + repeated ("<VALUE name=\"a\">", 200000)).toStdString(),
        "<PROPERTIES><?pi?><VALUE name=\"UI-Language\" val=\"de\"/></PROPERTIES>",
        "<!DOCTYPE PROPERTIES [<!ENTITY x \"de\">]><PROPERTIES><VALUE name=\"UI-Language\" val=\"&x;\"/></PROPERTIES>",
        "<SETTINGS><VALUE name=\"UI-Language\" val=\"de\"/></SETTINGS>",
        std::string ("PROP\x01\0\0\0", 8), // the framework's binary layout
        ("<PROPERTIES>" + repeated ("<VALUE name=\"k\" val=\"v\"/>", 5000) + "</PROPERTIES>").toStdString(),
        "\xef\xbb\xbf",
        "",
    };

    for (const auto& bytes : rows)
    {
        SCOPED_TRACE (bytes.substr (0, 80));
        write (bytes);

        // Opened and closed without a change: the file stays exactly as it was.
        {
            const auto opened = open();
            EXPECT_TRUE (opened->wasDamagedWhenOpened());
            EXPECT_EQ (opened->getAllProperties().size(), 0);
        }
        EXPECT_EQ (bytesOf (file), bytes);
        EXPECT_FALSE (damagedCopy.exists());

        // The first write keeps the damaged file under another name.
        {
            const auto opened = open();
            opened->setValue ("UI-Language", "fr");
        }
        EXPECT_EQ (bytesOf (damagedCopy), bytes);
        EXPECT_EQ (open()->getValue ("UI-Language"), "fr");
        // Frees the name for the next row, whose check that no kept copy exists would otherwise
        // fail.
        EXPECT_TRUE (damagedCopy.deleteFile());
    }
}

TEST_F (SettingsFileTest, AGoodFileAnotherInstanceWroteIsNotTakenForDamage)
{
    write ("<PROPERTIES><VALUE name=\"UI-Language\" val=\"d");
    // Both instances open the cut-off file, so first was opened on damage that second then
    // replaces with a good file.
    const auto first = open();
    const auto second = open();

    second->setValue ("UI-Language", "it");
    EXPECT_TRUE (second->save());
    EXPECT_TRUE (damagedCopy.exists());

    first->setValue ("UI-Language", "nl");
    EXPECT_TRUE (first->save());
    // JUCE gives this name to a numbered sibling when Orbelle.prop.damaged is taken; finding it
    // would mean second's good file had been put aside too.
    EXPECT_FALSE (damagedCopy.getSiblingFile ("Orbelle.prop (2).damaged").exists());
    EXPECT_EQ (open()->getValue ("UI-Language"), "nl"); // the later write wins, as with any two instances
}

// Stored values are text; one that looks like XML must never reach the framework's parser, neither when
// settings are read from it nor when the file is written.
TEST_F (SettingsFileTest, StoredTextThatLooksLikeXmlIsReadSafely)
{
    write ("<PROPERTIES>"
           "<VALUE name=\"Zentil-Settings\" val=\"&lt;UI-SETTINGS&gt;&lt;?pi?&gt;&lt;Width val='9'/&gt;&lt;/UI-SETTINGS&gt;\"/>"
           "<VALUE name=\"Other\" val=\"&lt;a&gt;&lt;b&gt;&lt;c&gt;&#xC3;\"/>"
           "</PROPERTIES>");

    {
        const auto opened = open();
        ASSERT_FALSE (opened->wasDamagedWhenOpened());

        vexo::PropertyContainer settings;
        // 800 stands apart from the stored 9, so it shows that nothing was taken from text holding
        // a processing instruction.
        settings.setProperty (4096, 800, false);
        PersistedSettings::loadUISettings (*opened, "Zentil", settings, editorKeys);
        EXPECT_EQ (settings.getProperty (4096).get<int>(), 800);

        opened->setValue ("UI-Language", "de");
        EXPECT_TRUE (opened->save());
    }

    const auto reopened = open();
    EXPECT_EQ (reopened->getValue ("Zentil-Settings"), "<UI-SETTINGS><?pi?><Width val='9'/></UI-SETTINGS>");
    // The reference &#xC3; is one character, U+00C3, whose UTF-8 form is the two bytes c3 83.
    EXPECT_EQ (reopened->getValue ("Other"), juce::String::fromUTF8 ("<a><b><c>\xc3\x83"));
}

TEST_F (SettingsFileTest, MutationsOfAFileAreReadSafelyOrLeftAlone)
{
    {
        const auto written = open();
        written->setValue ("UI-Language", "zh-hant");
        vexo::PropertyContainer settings;
        settings.setProperty (4096, 700, false);
        settings.setProperty (4098, false, false);
        settings.setProperty (4100, 1.25f, false);
        PersistedSettings::saveUISettings (*written, "Zentil", settings, editorKeys);
    }

    const auto good = bytesOf (file);
    // Cutting at every fourth length keeps the sweep short. A file of 200 bytes would give 200 bit
    // flips, 50 cuts, 64 overwritten runs and 256 insertions, 570 copies in all.
    auto copies = vexo::test::damagedCopiesOf (good, 4);
    const auto inserted = vexo::test::copiesWithInsertionsOf (good, 256);
    copies.insert (copies.end(), inserted.begin(), inserted.end());
    int damaged = 0;

    for (const auto& copy : copies)
    {
        write (copy);

        {
            const auto opened = open();
            damaged += opened->wasDamagedWhenOpened() ? 1 : 0;

            vexo::PropertyContainer settings;
            settings.setProperty (4096, 800, false);
            settings.setProperty (4098, true, false);
            settings.setProperty (4100, 1.0f, false);
            PersistedSettings::loadUISettings (*opened, "Zentil", settings, editorKeys);
            // A flipped bit can leave a readable number, such as 1.35 for 1.25, so the check asks
            // only for a finite scale.
            EXPECT_TRUE (std::isfinite (settings.getProperty (4100).get<float>()));
        }

        // Nothing changed, so nothing is written, damaged or not.
        ASSERT_EQ (bytesOf (file), copy);
    }

    // Both outcomes must occur, or the sweep would exercise only refusal or only reading.
    EXPECT_GT (damaged, 0);
    EXPECT_LT (damaged, static_cast<int> (copies.size()));
}

/*
 * Tests the settings manager as a product uses it, joined with a processor in one object whose
 * preset folders lie in a temporary place. Presets are written, saved, loaded and selected by
 * index, while listeners record what the host and the editor would hear. A second group covers
 * states in memory: snapshots, undo and redo, and the A/B pair. Many tests set one group of
 * values, take a preset or snapshot, set another group and then restore, so that a restore which
 * does nothing is noticed. Damaged input must either change nothing or leave values within range.
 */
#include "engine/core/Utf8Text.h"
#include "engine/settings/PresetDocument.h"
#include "engine/settings/ProcessorSettingsManager.h"
#include "tests/support/TemporaryPresetFolders.h"
#include "tests/settings/TestProcessors.h"
#include "tests/support/DamagedCopies.h"

#include <gtest/gtest.h>

#include <limits>

using vexo::ProcessorSettingsManager;
using vexo::files::MemoryStream;
using vexo::test::CustomDataProcessor;
using vexo::test::changedValues;
using vexo::test::otherValues;
using vexo::test::NineParameterProcessor;
using vexo::test::ProcessorEvents;

namespace
{
// Joins processor and settings manager in one object, so the manager can be handed this as its
// processor. ProcessorBase is a template parameter, which is why name has to be reached through
// this.
template <typename ProcessorBase>
struct Product : ProcessorBase, ProcessorSettingsManager
{
    explicit Product (const std::string& productName = "Zentil")
    {
        // Set before initialise() because the path of the user preset folder carries the product
        // name.
        this->name = productName;
        initialise (this);
    }
};

// Keeps the announced names in order. Tests join them with "|" to compare the whole sequence at
// once, which also exposes a repeated or extra announcement.
struct NameEvents : ProcessorSettingsManager::Listener
{
    void presetChanged (const juce::String& presetName) override { names.add (presetName); }
    juce::StringArray names;
};

// The product with a listener on each of its two sides.
struct ObservedProduct : Product<NineParameterProcessor>
{
    ObservedProduct()
    {
        // Both bases have an addListener(), so each call names the one it means. The listeners
        // join after Product's constructor has finished, so nothing announced during start-up is
        // recorded.
        ProcessorSettingsManager::addListener (&names);
        NineParameterProcessor::addListener (&events);
    }

    ~ObservedProduct() override
    {
        // The listeners are members and die before the base classes do, so they have to be taken
        // off here or the bases would be left holding dangling pointers.
        NineParameterProcessor::removeListener (&events);
        ProcessorSettingsManager::removeListener (&names);
    }

    NameEvents names;
    ProcessorEvents events;
};

// Both application-data folders in a temporary folder, for as long as a test runs.
struct SettingsManagerTest : ::testing::Test, vexo::test::TemporaryPresetFolders
{
    // Creates the parent folders too, because a preset folder need not exist yet. As these are
    // ASSERTs in a helper, a failure ends the helper but not the test.
    static void writePreset (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // User presets Crisp (input gain 3) and Firm (4), listed, with Firm current: an entry after others, which
    // a file sorting before it moves.
    void selectFirmAfterCrisp (ProcessorSettingsManager& product) const
    {
        writePreset (userFolder.getChildFile ("Crisp.xml"), presetText ("<Parameter id=\"0\" value=\"3\"/>"));
        writePreset (userFolder.getChildFile ("Firm.xml"), presetText ("<Parameter id=\"0\" value=\"4\"/>"));
        // The product scanned its folders when it was constructed, so the new files need a rescan
        // before an index can reach them. The list is then Reset 0, Crisp 1, Firm 2, provided that
        // the folders held no other presets.
        product.buildPresetTree();
        product.setCurrentPreset (2);
    }

    // A preset of the test processor with the given Parameter elements.
    static juce::String presetText (const juce::String& parameters,
                                    const juce::String& processorId = "328e1182-ba46-447d-8ebe2c5f209aaee6")
    {
        // The parameters go in as raw XML, without escaping. RefusedPresetsChangeNothing replaces
        // the exact text "<CustomData/>" in this result, so a change to its spelling would leave
        // those rows undamaged.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset><ParameterSettings processor-id=\"" + processorId
             + "\">" + parameters + "</ParameterSettings><CustomData/></Preset>\n";
    }
};
} // namespace

TEST_F (SettingsManagerTest, StartsAtTheResetEntryWithTheUserFolderCreated)
{
    Product<NineParameterProcessor> product;

    EXPECT_EQ (product.getCurrentPresetIndex(), 0);
    EXPECT_EQ (product.getCurrentPresetName(), "Reset");
    EXPECT_EQ (product.getNumPresets(), 1);
    EXPECT_EQ (product.getUserPresetFolder(), userFolder);
    EXPECT_TRUE (userFolder.isDirectory());
    EXPECT_EQ (product.getFactoryPresetFolder(), factoryFolder);
    // Only the user folder is created; a missing factory folder is left missing.
    EXPECT_FALSE (factoryFolder.exists());

    Product<NineParameterProcessor> colonProduct ("Suite: Zentil");
    // The colon becomes a space, so together with the space after it the folder name has two.
    EXPECT_EQ (colonProduct.getUserPresetFolder(), userData.getChildFile ("Vexo Digital/Suite  Zentil/Presets"));
}

TEST_F (SettingsManagerTest, PresetXmlKeepsAttributeOrderAndTheLibraryNumberForms)
{
    Product<NineParameterProcessor> product;
    // The nine values are in parameter id order and mix whole numbers with fractions that a float
    // cannot hold exactly, which is what the expected texts below depend on.
    product.setValues ({ -3.5f, 0.0f, -0.1f, 1000.0f, 0.001f, 100.0f, 4.0f, 1.0f, 0.0f });

    const auto named = product.createPresetXml ("My preset");
    const auto* settings = named->getChildByName ("ParameterSettings");
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (named->getChildElement (1)->getTagName(), "CustomData");
    EXPECT_EQ (settings->getAttributeName (0), "processor-id");
    EXPECT_EQ (settings->getAttributeValue (0), "328e1182-ba46-447d-8ebe2c5f209aaee6");
    EXPECT_EQ (settings->getAttributeValue (1), "My preset");
    // An empty name leaves the attribute out altogether instead of writing it empty. Saved files
    // show the same: the expected text in the next test has no preset-name.
    EXPECT_FALSE (product.createPresetXml ({})->getChildByName ("ParameterSettings")->hasAttribute ("preset-name"));

    const auto* first = settings->getChildElement (0);
    ASSERT_EQ (first->getNumAttributes(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (first->getAttributeName (i), juce::StringArray ({ "id", "unit", "value", "name" })[i]);
    EXPECT_EQ (first->getAttributeValue (3), "Input gain");

    // Each float is widened to double before it is printed, so -0.1f appears as
    // -0.1000000014901161 and not as -0.1. Whole numbers keep their ".0".
    const char* expectedValues[] = { "-3.5", "0.0", "-0.1000000014901161", "1000.0", "0.001000000047497451",
                                     "100.0", "4.0", "1.0", "0.0" };
    ASSERT_EQ (settings->getNumChildElements(), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (settings->getChildElement (i)->getStringAttribute ("id"), juce::String (i));
        EXPECT_EQ (settings->getChildElement (i)->getStringAttribute ("value"), expectedValues[i]) << i;
    }
}

TEST_F (SettingsManagerTest, SavedFileLoadsBackWithItsNameAndFolder)
{
    ObservedProduct product;

    product.setValues (changedValues);
    const auto file = userFolder.getChildFile ("Loud.master.xml");
    ASSERT_TRUE (product.savePresetFile (file));
    // Only the last extension is dropped, so "Loud.master.xml" gives "Loud.master". Saving changes
    // the current name without telling the listeners, as the next check shows.
    EXPECT_EQ (product.getCurrentPresetName(), "Loud.master");
    EXPECT_TRUE (product.names.names.isEmpty());

    // The whole file is compared as text, so indentation, attribute order, the blank second line
    // and the CRLF line ends are all part of the format. The empty last string gives the file its
    // final line break.
    const auto expectedText = juce::StringArray ({
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "",
        "<Preset>",
        "  <ParameterSettings processor-id=\"328e1182-ba46-447d-8ebe2c5f209aaee6\">",
        "    <Parameter id=\"0\" unit=\"dB\" value=\"-3.5\" name=\"Input gain\"/>",
        "    <Parameter id=\"1\" unit=\"dB\" value=\"-6.0\" name=\"Threshold\"/>",
        "    <Parameter id=\"2\" unit=\"dB\" value=\"-0.300000011920929\" name=\"Ceiling\"/>",
        "    <Parameter id=\"3\" unit=\"ms\" value=\"250.0\" name=\"Release\"/>",
        "    <Parameter id=\"4\" unit=\"ms\" value=\"4.0\" name=\"Look-ahead time\"/>",
        "    <Parameter id=\"5\" unit=\"%\" value=\"50.0\" name=\"Stereo link\"/>",
        "    <Parameter id=\"6\" unit=\"x\" value=\"4.0\" name=\"Oversampling\"/>",
        "    <Parameter id=\"7\" unit=\"\" value=\"1.0\" name=\"Auto release\"/>",
        "    <Parameter id=\"8\" unit=\"\" value=\"0.0\" name=\"True peak\"/>",
        "  </ParameterSettings>",
        "  <CustomData/>",
        "</Preset>",
        "" }).joinIntoString ("\r\n");
    EXPECT_EQ (file.loadFileAsString(), expectedText);

    // Other values are set first, so that only a load which really reads the file can bring
    // changedValues back.
    product.setValues (otherValues);
    EXPECT_TRUE (product.loadPresetFile (file, {}));
    EXPECT_EQ (product.values(), changedValues);
    EXPECT_EQ (product.getCurrentPresetName(), "Loud.master");
    EXPECT_EQ (product.names.names.joinIntoString ("|"), "Loud.master");
    // Loading moves the working directory, which belongs to the whole process, to the folder of
    // the preset.
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), userFolder);
    EXPECT_EQ (product.events.restores, 1);
    // One whole gesture per parameter the preset changes, straight to its value.
    EXPECT_EQ (product.events.gesturesBegun, 9);
    EXPECT_EQ (product.events.gesturesEnded, 9);

    // A name given by the caller takes precedence over the one derived from the file name.
    EXPECT_TRUE (product.loadPresetFile (file, "Shown name"));
    EXPECT_EQ (product.getCurrentPresetName(), "Shown name");

}

TEST_F (SettingsManagerTest, PresetDocumentsAreReadLenientlyWhereSafe)
{
    struct Row { const char* what; juce::String parameters; std::vector<std::pair<int, float>> expected; };
    // expected lists only what differs from the defaults. A missing value reads as 0 and is
    // clamped to parameter 3's minimum of 1, " +4x" reads as id 4, and 3.7 becomes 4 for parameter
    // 6, which takes steps. Parameter 2 is not listed because a NaN leaves it at its default.
    const Row rows[] = {
        { "tags in any case", "<parameter id=\"0\" value=\"6\"/><PARAMETER id=\"5\" value=\"20\"/>",
          { { 0, 6.0f }, { 5, 20.0f } } },
        { "attribute names exact", "<Parameter ID=\"0\" value=\"6\"/>", {} },
        { "missing value is zero, clamped", "<Parameter id=\"3\"/>", { { 3, 1.0f } } },
        { "no such parameter", "<Parameter id=\"-1\" value=\"5\"/><Parameter id=\"99\" value=\"5\"/>", {} },
        { "any tag with an id", "<Other id=\" +4x\" value=\"2.5\"/>", { { 4, 2.5f } } },
        { "absurd values", "<Parameter id=\"0\" value=\"1e400\"/><Parameter id=\"1\" value=\"-1e39\"/>"
                           "<Parameter id=\"2\" value=\"nan\"/><Parameter id=\"3\" value=\"abc\"/>"
                           "<Parameter id=\"6\" value=\"3.7\"/><Parameter id=\"4\" value=\"1e999999999999999999\"/>"
                           "<Parameter id=\"5\" value=\"-1e-999999999\"/>",
          { { 0, 30.0f }, { 1, -30.0f }, { 3, 1.0f }, { 6, 4.0f }, { 4, 10.0f }, { 5, 0.0f } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Product<NineParameterProcessor> product;
        // The product starts away from its defaults while the expectation starts from them. That
        // proves a preset resets the parameters it does not mention, rather than leaving them as
        // they were.
        product.setValues (changedValues);
        auto expected = product.defaults();
        for (const auto& [index, value] : row.expected)
            expected[static_cast<std::size_t> (index)] = value;

        // Uses the framework's own parser, so these rows test how the tree is applied and not what
        // PresetDocument accepts.
        const auto preset = juce::parseXML (presetText (row.parameters));
        ASSERT_NE (preset, nullptr);
        EXPECT_TRUE (product.applyPresetXml (*preset));
        EXPECT_EQ (product.values(), expected);
    }
}

TEST_F (SettingsManagerTest, RefusedPresetsChangeNothing)
{
    const juce::String parameters ("<Parameter id=\"0\" value=\"6\"/>");
    // The first three rows carry a valid parameter and fail on the processor id alone: a different
    // one, one that is no id, and one cut after its first group. The last two have the right id
    // but binary data whose byte count cannot be met.
    const juce::String rows[] = {
        presetText (parameters, "00000000-0000-0000-0000000000000001"), // another processor
        presetText (parameters, "not-an-id"),
        presetText (parameters, "328e1182"),
        "<Preset><Other/></Preset>",
        "this is not xml",
        "",
        // Damaged or hostile documents, each refused before anything is reset.
        "<Preset><ParameterSettings><?pi?>x</ParameterSettings></Preset>",
        "<!DOCTYPE Preset [<Preset>" + juce::String::repeatedString ("<a>", 350000) + "</Preset>",
        "<Preset a=\"x><ParameterSettings>" + juce::String::repeatedString ("<a>", 350000) + "</ParameterSettings></Preset>",
        "<Preset>" + juce::String::repeatedString ("<a>", 200000) + juce::String::repeatedString ("</a>", 200000) + "</Preset>",
        presetText (parameters).replace ("<CustomData/>", "<CustomData><curve binaryData=\"4294967296.AAAA\"/></CustomData>"),
        presetText (parameters).replace ("<CustomData/>", "<CustomData><curve binaryData=\"-1.AAAA\"/></CustomData>"),
    };

    for (const auto& text : rows)
    {
        // Some rows are over a million characters long, so only their beginning goes into a
        // failure message.
        SCOPED_TRACE (text.substring (0, 120));
        // A new product for each row keeps the event counts and the name from carrying over.
        ObservedProduct product;
        product.setValues (changedValues);
        const auto file = userFolder.getChildFile ("bad.xml");
        writePreset (file, text);

        EXPECT_FALSE (product.loadPresetFile (file, {}));
        // Pasted as text instead of loaded from a file.
        if (const auto pasted = vexo::PresetDocument::parse (text))
        {
            EXPECT_FALSE (product.applyPresetXml (*pasted));
        }
        EXPECT_EQ (product.values(), changedValues);
        EXPECT_EQ (product.getCurrentPresetName(), "Reset");
        EXPECT_TRUE (product.names.names.isEmpty());
        // Neither count can be negative, so a sum of 0 means that neither a restore nor a gesture
        // took place.
        EXPECT_EQ (product.events.restores + product.events.gesturesBegun, 0);
    }
}

TEST_F (SettingsManagerTest, PresetWithoutProcessorIdIsAppliedAndItsNameAnnounced)
{
    ObservedProduct product;
    // Without a processor-id there is nothing to compare, so the preset is accepted. This differs
    // from an id that is present but wrong, which is refused.
    const auto preset = juce::parseXML ("<Preset><ParameterSettings preset-name=\"Pasted\">"
                                        "<Parameter id=\"1\" value=\"-9\"/></ParameterSettings></Preset>");

    EXPECT_TRUE (product.applyPresetXml (*preset));
    EXPECT_EQ (product.getParameterValue (1), -9.0f);
    EXPECT_EQ (product.names.names.joinIntoString ("|"), "Pasted");

    // The usual five-group form and upper-case digits name the same processor.
    const auto fiveGroups = juce::parseXML (presetText ("<Parameter id=\"1\" value=\"-8\"/>",
                                                        "328E1182-BA46-447D-8EBE-2C5F209AAEE6"));
    EXPECT_TRUE (product.applyPresetXml (*fiveGroups));
    EXPECT_EQ (product.getParameterValue (1), -8.0f);
}

TEST_F (SettingsManagerTest, SelectionWalksTheProgramListAndWrapsThroughReset)
{
    writePreset (factoryFolder.getChildFile ("a.xml"), presetText ("<Parameter id=\"0\" value=\"1\"/>"));
    writePreset (userFolder.getChildFile ("b.xml"), presetText ("<Parameter id=\"0\" value=\"2\"/>"));
    ObservedProduct product;
    // The list is Reset 0, a 1, b 2: the reset entry, then factory presets, then user presets.
    ASSERT_EQ (product.getNumPresets(), 3);

    product.loadNextPreset();
    EXPECT_EQ (product.getCurrentPresetIndex(), 1);
    EXPECT_EQ (product.getParameterValue (0), 1.0f);
    product.loadNextPreset();
    EXPECT_EQ (product.getParameterValue (0), 2.0f);
    EXPECT_EQ (product.getCurrentPresetName(), "b");

    product.setValues (changedValues);
    // Clears the counts from the first two loads, so the checks below see the wrap alone. The
    // recorded names are kept, which is why the later comparison still begins with a and b.
    product.events = {};
    product.loadNextPreset(); // wraps to the reset entry
    EXPECT_EQ (product.getCurrentPresetIndex(), 0);
    EXPECT_EQ (product.values(), product.defaults());
    // changedValues differs from the defaults in all nine parameters, so the reset entry produces
    // nine gestures.
    EXPECT_EQ (product.events.gesturesBegun, 9);
    EXPECT_EQ (product.events.restores, 1);
    EXPECT_EQ (product.names.names.joinIntoString ("|"), "a|b|Reset");

    // Going back from index 0 wraps to the last entry, index 2.
    product.loadPreviousPreset();
    EXPECT_EQ (product.getCurrentPresetIndex(), 2);

    // Beyond the list: an undo step and the index, nothing else.
    product.setValues (otherValues);
    // The index is stored as given, without clamping. Values and name stay because there is no
    // entry 57 to load.
    product.setCurrentPreset (57);
    EXPECT_EQ (product.getCurrentPresetIndex(), 57);
    EXPECT_EQ (product.values(), otherValues);
    EXPECT_EQ (product.getCurrentPresetName(), "b");
    product.setValues (changedValues);
    // The step undone here is the one that setCurrentPreset (57) pushed while otherValues were in
    // place.
    product.undo();
    EXPECT_EQ (product.values(), otherValues);
    product.loadNextPreset(); // (57 + 1) mod 3
    EXPECT_EQ (product.getCurrentPresetIndex(), 1);

}

TEST_F (SettingsManagerTest, RescanSeesNewFilesThroughTheTreeHandleAlreadyHeld)
{
    Product<NineParameterProcessor> product;
    // A ValueTree is a reference to shared data. This handle sees later scans only if the rescan
    // refills the same tree instead of putting a new one in its place.
    const auto tree = product.getPresetTree();
    writePreset (userFolder.getChildFile ("Sub/New Mix.xml"), presetText ({}));

    product.buildPresetTree();

    EXPECT_EQ (product.getNumPresets(), 2);
    // Child 1 is the user branch, its child 0 the folder Sub, and that folder's child 0 the
    // preset.
    EXPECT_EQ (tree.getChild (1).getChild (0).getChild (0)["Name"].toString(), "New Mix");
    std::vector<vexo::PresetEntry> found;
    product.findPresets ("mix", found);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].path, userFolder.getChildFile ("Sub/New Mix.xml").getFullPathName());
}

TEST_F (SettingsManagerTest, SavedPresetBecomesTheCurrentEntryWhereverItSorts)
{
    ObservedProduct product;
    selectFirmAfterCrisp (product);
    ASSERT_EQ (product.getCurrentPresetName(), "Firm");

    product.setValues (changedValues);
    // The list grows to Reset, Broad, Crisp, Firm. The current index has to move from 2 to 1; if
    // it stayed at 2 it would point at Crisp, and the next and previous steps below would start
    // from the wrong place.
    ASSERT_TRUE (product.savePresetFile (product.getUserPresetFile ("Broad")));

    EXPECT_EQ (product.getNumPresets(), 4) << "the saved file is listed at once";
    EXPECT_EQ (product.getPresetName (product.getCurrentPresetIndex()), "Broad");
    EXPECT_EQ (product.getCurrentPresetName(), "Broad");
    product.loadNextPreset();
    EXPECT_EQ (product.getCurrentPresetName(), "Crisp");
    EXPECT_EQ (product.getParameterValue (0), 3.0f);
    product.loadPreviousPreset();
    // These values were stored only by saving, and Crisp was loaded in between, so they have to
    // come from the new file.
    EXPECT_EQ (product.values(), changedValues) << "back at the saved preset";
    product.loadPreviousPreset();
    EXPECT_EQ (product.getCurrentPresetName(), "Reset");
}

TEST_F (SettingsManagerTest, RescanKeepsTheCurrentEntryByItsFile)
{
    ObservedProduct product;
    selectFirmAfterCrisp (product);
    ASSERT_EQ (product.getCurrentPresetName(), "Firm");

    // Saved meanwhile by another instance; it sorts before both.
    writePreset (userFolder.getChildFile ("Airy.xml"), presetText ("<Parameter id=\"0\" value=\"1\"/>"));
    // Airy takes index 1 and moves Crisp to 2 and Firm to 3. The current entry is found again by
    // its file, so its index goes from 2 to 3.
    product.buildPresetTree();

    EXPECT_EQ (product.getPresetName (product.getCurrentPresetIndex()), "Firm");
    product.loadPreviousPreset();
    EXPECT_EQ (product.getCurrentPresetName(), "Crisp");
    EXPECT_EQ (product.getParameterValue (0), 3.0f);
    product.loadNextPreset();
    product.loadNextPreset();
    // From Firm at index 3 of four entries, (3 + 1) mod 4 is 0, the reset entry.
    EXPECT_EQ (product.getCurrentPresetName(), "Reset") << "Firm is the last entry";

    // A current entry whose file is gone keeps its index and its name.
    product.setCurrentPreset (2);
    ASSERT_EQ (product.getCurrentPresetName(), "Crisp");
    ASSERT_TRUE (userFolder.getChildFile ("Crisp.xml").deleteFile());
    product.buildPresetTree();
    // After the deletion the list is Reset, Airy, Firm. Index 2 now belongs to Firm, but the
    // current name stays Crisp because the rescan loads nothing.
    EXPECT_EQ (product.getCurrentPresetIndex(), 2);
    EXPECT_EQ (product.getCurrentPresetName(), "Crisp");
}

TEST_F (SettingsManagerTest, RenamingAnEntryIsSilentSettingTheCurrentNameIsNot)
{
    writePreset (userFolder.getChildFile ("b.xml"), presetText ({}));
    ObservedProduct product;

    product.setPresetName (0, "Defaults");
    // Entry 0 is the current one, so its new name also becomes the current name. Entry 1 is not
    // current, and renaming it leaves the current name alone.
    EXPECT_EQ (product.getCurrentPresetName(), "Defaults");
    product.setPresetName (1, "Bee");
    product.setPresetName (7, "nowhere");
    EXPECT_EQ (product.getPresetName (1), "Bee");
    // An index past the end is ignored when renaming and gives an empty name when reading.
    EXPECT_EQ (product.getPresetName (7), "");
    EXPECT_EQ (product.getCurrentPresetName(), "Defaults");
    EXPECT_TRUE (product.names.names.isEmpty());

    product.setCurrentPresetName ("Mine");
    EXPECT_EQ (product.names.names.joinIntoString ("|"), "Mine");
}

TEST_F (SettingsManagerTest, PresetFileNamesFromOutsideNeverBecomePaths)
{
    Product<NineParameterProcessor> product;

    // A refused name gives an empty File. The cases are blank names, a leading dot, either kind of
    // slash and a control character; a colon or spaces inside a name are accepted, as the check
    // after the loop shows.
    for (const auto* unsafe : { "", "  ", "../escape", "..", ".", ".hidden", "a/b", "/etc/passwd", "a\\b", "tab\there" })
        EXPECT_EQ (product.getUserPresetFile (unsafe), juce::File()) << unsafe;

    EXPECT_EQ (product.getUserPresetFile ("Loud: master v2"), userFolder.getChildFile ("Loud: master v2.xml"));
}

//==============================================================================
TEST_F (SettingsManagerTest, SnapshotIsStateThenFormatIdThenName)
{
    Product<NineParameterProcessor> product;
    auto stream = std::make_shared<MemoryStream>();
    ASSERT_TRUE (product.writeSnapshot (stream));

    // 76 bytes of state, 8 of format id, 4 for the length of the name and 5 for "Reset" make 93.
    ASSERT_EQ (stream->getSize(), 93);
    const auto* bytes = reinterpret_cast<const unsigned char*> (stream->getData());
    // Compared from offset 76, just behind the state. The length is stored low byte first: 5, 0,
    // 0, 0.
    const unsigned char trailer[] = { 0x3E, 0x47, 0x43, 0x09, 0x4A, 0xAF, 0x04, 0x87, 5, 0, 0, 0, 'R', 'e', 's', 'e', 't' };
    EXPECT_TRUE (std::equal (std::begin (trailer), std::end (trailer), bytes + 76));

    // Rewriting a stream starts again at 0.
    product.setCurrentPresetName ("A");
    product.writeSnapshot (stream);
    // "A" is four characters shorter than "Reset", so 93 becomes 89. Had the second snapshot been
    // appended, the position would be 182.
    EXPECT_EQ (stream->getPosition(), 89);
}

TEST_F (SettingsManagerTest, UndoAndRedoWalkTheStepsInOrder)
{
    Product<NineParameterProcessor> product;
    const std::vector<float> first = product.values();

    // A step stores the state as it is now, so it has to be pushed before the change it should
    // take back.
    product.pushUndoState();
    product.setValues (changedValues);
    product.setCurrentPresetName ("second");
    product.pushUndoState();
    product.setValues (otherValues);
    product.setCurrentPresetName ("third");

    // The "third" state was not pushed by the test, yet the redo below brings it back, so undo()
    // itself has to put the present state aside.
    product.undo();
    EXPECT_EQ (product.values(), changedValues);
    EXPECT_EQ (product.getCurrentPresetName(), "second");
    product.undo();
    EXPECT_EQ (product.values(), first);
    EXPECT_EQ (product.getCurrentPresetName(), "Reset");
    EXPECT_FALSE (product.canUndo());
    // With no step left, undo() does nothing; redo() behaves the same at the other end of the
    // history.
    product.undo(); // nothing left
    EXPECT_EQ (product.values(), first);

    product.redo();
    EXPECT_EQ (product.values(), changedValues);
    product.redo();
    EXPECT_EQ (product.values(), otherValues);
    EXPECT_EQ (product.getCurrentPresetName(), "third");
    product.redo();
    EXPECT_EQ (product.values(), otherValues);

    product.undo();
    // A new step drops the redo steps, because they led on from a state that has now been left.
    product.pushUndoState();
    EXPECT_FALSE (product.canRedo());
}

TEST_F (SettingsManagerTest, ABSwitchTradesPlacesAndStartsFromTheStartUpState)
{
    Product<NineParameterProcessor> product;
    product.setValues (changedValues);
    product.setCurrentPresetName ("B side");

    // The slot that is not shown holds the start-up state until something else is put into it, so
    // the first switch brings the defaults.
    product.switchABSettings();
    EXPECT_EQ (product.values(), product.defaults());
    EXPECT_EQ (product.getCurrentPresetName(), ""); // stored before the start-up name was set

    product.switchABSettings();
    EXPECT_EQ (product.values(), changedValues);
    EXPECT_EQ (product.getCurrentPresetName(), "B side");

    // Copies the shown settings into the other slot. otherValues are set afterwards and do not
    // reach the copy, so the switch brings changedValues back.
    product.copyABSettings();
    product.setValues (otherValues);
    product.switchABSettings();
    EXPECT_EQ (product.values(), changedValues);
    // Neither switching nor copying leaves an undo step.
    EXPECT_FALSE (product.canUndo());
}

// Undo, redo and A/B restore states silently; each parameter they change is then told as an edit of its own,
// so that a host hears of it.
TEST_F (SettingsManagerTest, RestoredStepsTellEachChangedParameterAsAGestureAndTrackTheSlot)
{
    ObservedProduct product;
    product.pushUndoState();
    product.setValues (changedValues);
    // The second step therefore differs from changedValues in parameter 0 alone, which is what
    // makes the first undo count 1.
    product.setParameterValue (0, otherValues[0], nullptr, false); // one parameter differs from changedValues
    product.pushUndoState();
    product.setValues (changedValues);

    // Clears the events, runs one step and returns how many values changed. It also checks that
    // each change had its own begin and end, so a single gesture around several changes would
    // fail.
    const auto count = [&] (auto&& step)
    {
        product.events = {};
        step();
        EXPECT_EQ (product.events.gesturesBegun, product.events.valueChanges);
        EXPECT_EQ (product.events.gesturesEnded, product.events.valueChanges);
        return product.events.valueChanges;
    };

    EXPECT_EQ (count ([&] { product.undo(); }), 1);
    // Goes from the second step to the start-up values, where all nine parameters differ; the redo
    // covers the same distance back.
    EXPECT_EQ (count ([&] { product.undo(); }), 9);
    EXPECT_EQ (count ([&] { product.redo(); }), 9);

    EXPECT_FALSE (product.isSettingsBShown());
    EXPECT_EQ (count ([&] { product.switchABSettings(); }), 9);
    EXPECT_TRUE (product.isSettingsBShown());
    // Copying changes only the slot that is not shown, so nothing is told. Both slots are then
    // equal and the following switch changes no parameter, but isSettingsBShown() still flips.
    EXPECT_EQ (count ([&] { product.copyABSettings(); }), 0);
    EXPECT_EQ (count ([&] { product.switchABSettings(); }), 0);
    EXPECT_FALSE (product.isSettingsBShown());
}

TEST_F (SettingsManagerTest, DamagedSnapshotsChangeNothing)
{
    Product<NineParameterProcessor> product;
    product.setValues (changedValues);
    product.setCurrentPresetName ("kept");
    auto whole = std::make_shared<MemoryStream>();
    product.writeSnapshot (whole);
    // Set after the snapshot was taken, so even a partly applied state would show up as a
    // difference.
    product.setValues (otherValues);

    // Shorter than any snapshot, or cut inside the state.
    for (std::int64_t length : { 0, 12, 15, 16, 40, 75 })
    {
        auto cut = std::make_shared<MemoryStream> (whole->getData(), static_cast<std::size_t> (length));
        EXPECT_FALSE (product.restoreSnapshot (cut)) << length;
        EXPECT_EQ (product.values(), otherValues) << length;
    }

    // The state alone, or with a name cut short: the values come back, the name stays.
    product.setCurrentPresetName ("current");
    // The cuts end after the state (76), after the format id (84), after the name length (88) and
    // one byte before the end of "kept" (91 of 92).
    for (std::int64_t length : { 76, 84, 88, 91 })
    {
        product.setValues (otherValues);
        auto cut = std::make_shared<MemoryStream> (whole->getData(), static_cast<std::size_t> (length));
        EXPECT_TRUE (product.restoreSnapshot (cut)) << length;
        EXPECT_EQ (product.values(), changedValues) << length;
        EXPECT_EQ (product.getCurrentPresetName(), "current") << length;
    }
}

TEST_F (SettingsManagerTest, CustomDataTravelsThroughSnapshotsAndPresets)
{
    Product<CustomDataProcessor> product;
    product.stored = { CustomDataProcessor::entry ("curve", "abc") };
    auto snapshot = std::make_shared<MemoryStream>();
    product.writeSnapshot (snapshot);
    // State with marker and entries, the entries again, then the trailer.
    const auto entriesSize = 4 + (4 + 5 + 4 + 3);
    // entriesSize is 20: 4 bytes ahead of the entries, then 4 + 5 + 4 + 3 for "curve" and "abc".
    // In all that makes 76 + 8 + 20 + 20 + 8 + 4 + 5 = 141 bytes, the last 5 being "Reset".
    EXPECT_EQ (snapshot->getSize(), 76 + 8 + entriesSize + entriesSize + 8 + 4 + 5);

    // Emptied before each restore, so the entry can only come from the snapshot here and from the
    // preset below.
    product.stored.clear();
    EXPECT_TRUE (product.restoreSnapshot (snapshot));
    EXPECT_EQ (product.describe(), "curve=abc;");

    const auto preset = product.createPresetXml ({});
    EXPECT_EQ (preset->getChildByName ("CustomData")->getChildElement (0)->getStringAttribute ("binaryData"),
               juce::MemoryBlock ("abc", 3).toBase64Encoding());
    product.stored.clear();
    EXPECT_TRUE (product.applyPresetXml (*preset));
    EXPECT_EQ (product.describe(), "curve=abc;");

    // A reset also removes custom data and is not limited to the parameters.
    product.resetToDefaults();
    EXPECT_EQ (product.describe(), "");
}

TEST_F (SettingsManagerTest, DamagedSnapshotBytesAreRefusedWholeOrReadSafely)
{
    Product<CustomDataProcessor> product;
    product.setValues (changedValues);
    product.stored = { CustomDataProcessor::entry ("curve", "abc") };
    // The name holds a character of two bytes, so damage can split it and leave text that is no
    // longer valid UTF-8.
    product.setCurrentPresetName (juce::String::fromUTF8 ("Gr\xc3\xbcn"));
    auto whole = std::make_shared<MemoryStream>();
    product.writeSnapshot (whole);
    const std::string bytes (whole->getData(), static_cast<std::size_t> (whole->getSize()));

    for (const auto& damaged : vexo::test::damagedCopiesOf (bytes))
    {
        product.setValues (otherValues);
        product.setCurrentPresetName ("current");

        // A refusal must be complete: neither the values nor the name may have moved. Both are set
        // again for each copy, so an earlier copy that was accepted cannot affect the check.
        if (! product.restoreSnapshot (std::make_shared<MemoryStream> (damaged.data(), damaged.size())))
        {
            EXPECT_EQ (product.values(), otherValues);
            EXPECT_EQ (product.getCurrentPresetName(), "current");
            continue;
        }

        // Some damage only alters a number and is still accepted, so the exact values are unknown.
        // What must hold is that each one lies within its parameter's range.
        EXPECT_TRUE (product.valuesInRange());
        // The name reaches the host and the editor: it must be text the framework can walk.
        EXPECT_TRUE (vexo::Utf8Text::isWellFormed (product.getCurrentPresetName().toStdString()));
    }
}

TEST_F (SettingsManagerTest, DamagedPresetFilesAreRefusedWholeOrReadSafely)
{
    Product<CustomDataProcessor> product;
    product.setValues (changedValues);
    product.stored = { CustomDataProcessor::entry ("curve", "abc") };
    const auto file = userFolder.getChildFile ("Whole.xml");
    ASSERT_TRUE (product.savePresetFile (file));
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    // The saved bytes are kept in memory, so each copy is made from the undamaged file.
    const std::string bytes (static_cast<const char*> (saved.getData()), saved.getSize());
    const auto damagedFile = userFolder.getChildFile ("Damaged.xml");

    auto copies = vexo::test::damagedCopiesOf (bytes, 16);
    const auto inserted = vexo::test::copiesWithInsertionsOf (bytes, 256);
    copies.insert (copies.end(), inserted.begin(), inserted.end());

    for (const auto& damaged : copies)
    {
        product.setValues (otherValues);
        product.setCurrentPresetName ("current");
        // Reset for each copy, because a preset accepted earlier may have set custom data.
        product.setCalls = 0;
        ASSERT_TRUE (damagedFile.replaceWithData (damaged.data(), damaged.size()));

        if (! product.loadPresetFile (damagedFile, {}))
        {
            EXPECT_EQ (product.values(), otherValues);
            EXPECT_EQ (product.getCurrentPresetName(), "current");
            // values() covers the parameters only. This check shows separately that a refused
            // preset did not hand custom data to the processor before the fault was found.
            EXPECT_EQ (product.setCalls, 0);
            continue;
        }

        EXPECT_TRUE (product.valuesInRange());
    }
}

TEST_F (SettingsManagerTest, CustomDataNamesFromAHostileStateBecomeSafeTags)
{
    // A state from outside may name entries with any bytes; the preset must still be written safely.
    Product<CustomDataProcessor> product;
    // The space after \x80 also ends the escape, since C++ reads on for as long as hexadecimal
    // digits follow.
    product.stored = { CustomDataProcessor::entry ("a\x80 not UTF-8, and long enough to pass the allocation", "abc"),
                       CustomDataProcessor::entry ("gain-curve", "xy") };

    const auto preset = product.createPresetXml ({});
    const auto* customData = preset->getChildByName ("CustomData");
    ASSERT_EQ (customData->getNumChildElements(), 2);
    // A name that cannot serve as a tag is replaced by "Entry" and the entry itself is kept. The
    // valid name passes unchanged, and the order stays the same.
    EXPECT_EQ (customData->getChildElement (0)->getTagName(), "Entry");
    EXPECT_EQ (customData->getChildElement (1)->getTagName(), "gain-curve");
}

/*
 * Checks how two preset folders on disk become both a tree for display and a flat, numbered
 * program list. The fixture creates real files in a temporary folder, runs the scan, and compares
 * the tree, printed as one line of text, with the list's names and paths. Two further tests need
 * no files: one takes names from paths, the other searches a list built by hand.
 */
#include "engine/settings/PresetFolderScanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

using vexo::PresetEntry;
using vexo::PresetFolderScanner;

namespace
{
// Creates missing parent folders first, so a test can name a file at any depth. A failed ASSERT
// here leaves only this function; the calling test goes on.
void touch (const juce::File& file)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("<Preset/>"));
}

// "Factory presets[Mix[c] a B Reset]" - folder names, then the names of the nodes inside brackets.
juce::String describe (const juce::ValueTree& node)
{
    auto text = node[PresetFolderScanner::nameProperty].toString();

    // The number after "#" is the preset's position in programList, so "c#3" also states that
    // programList[3] is c.
    if (node.hasType (PresetFolderScanner::presetType))
        return text + "#" + node[PresetFolderScanner::indexProperty].toString();

    juce::StringArray children;
    for (const auto& child : node)
        children.add (describe (child));
    return text + "[" + children.joinIntoString (" ") + "]";
}

struct PresetFolders : ::testing::Test
{
    juce::TemporaryFile root;
    // factory and user are built from root and therefore have to be declared after it.
    juce::File factory = root.getFile().getChildFile ("factory");
    juce::File user = root.getFile().getChildFile ("user");
    juce::ValueTree tree { PresetFolderScanner::rootType };
    juce::Array<PresetEntry> programList;

    void TearDown() override { root.getFile().deleteRecursively(); }

    // Passes the same tree and list on each call, so a second build() in a test runs over the
    // results of the first.
    void build() { PresetFolderScanner::build (factory, user, tree, programList); }

    juce::String listNames() const
    {
        juce::StringArray names;
        for (const auto& entry : programList)
            names.add (entry.name);
        return names.joinIntoString (",");
    }
};
} // namespace

TEST_F (PresetFolders, TreeShowsFoldersFirstWhileListFollowsTheScan)
{
    touch (factory.getChildFile ("a.xml"));
    touch (factory.getChildFile ("B.xml"));
    touch (factory.getChildFile ("Mix/c.xml"));
    touch (factory.getChildFile ("Mix/Deeper/hidden-by-depth.xml"));
    touch (factory.getChildFile ("e.txt"));
    touch (factory.getChildFile (".sync.xml"));
    touch (user.getChildFile ("d.xml"));
    touch (user.getChildFile ("b.XML"));
    touch (user.getChildFile ("My.Preset.old.xml"));
    touch (user.getChildFile ("Drums.old/k.xml"));

    build();

    // Reset has index 0 yet is shown last, and c is shown first with index 3, because the list
    // takes a folder's own files before those of its subfolders. Missing from both are e.txt, the
    // dot file and the file two folders deep.
    EXPECT_EQ (describe (tree.getChild (0)), "Factory presets[Mix[c#3] a#1 B#2 Reset#0]");
    EXPECT_EQ (describe (tree.getChild (1)), "User presets[Drums[k#7] b#4 d#5 My.Preset.old#6]");
    EXPECT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (listNames(), "Reset,a,B,c,b,d,My.Preset.old,k");
    EXPECT_EQ (programList[0].path, "#RESET#");
    EXPECT_EQ (programList[3].path, factory.getChildFile ("Mix/c.xml").getFullPathName());
}

TEST_F (PresetFolders, MissingFoldersLeaveOnlyTheResetEntryAndRebuildingStartsAfresh)
{
    touch (user.getChildFile ("d.xml"));
    build();
    ASSERT_EQ (programList.size(), 2);

    user.deleteRecursively();
    // The list from the first build held d as well; if the scan only appended, Reset would now
    // appear twice.
    build();

    EXPECT_EQ (describe (tree.getChild (0)), "Factory presets[Reset#0]");
    EXPECT_EQ (describe (tree.getChild (1)), "User presets[]");
    EXPECT_EQ (listNames(), "Reset");
}

TEST_F (PresetFolders, FactoryAndFixedNamesAreTranslatedUserNamesAreNot)
{
    touch (factory.getChildFile ("Loud/a.xml"));
    touch (user.getChildFile ("a.xml"));
    // setCurrentMappings() takes ownership of the object. Both preset files are called "a", so
    // only the folder they lie in can explain why one is translated.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: Test\n\"Factory presets\" = \"Werk\"\n\"User presets\" = \"Eigene\"\n"
        "\"Reset\" = \"Zurueck\"\n\"a\" = \"A-translated\"\n\"Loud\" = \"Laut\"\n", false));

    build();
    // The mappings apply to the whole process and must not leak into other tests. The checks below
    // still see translated names, so build() stores them translated.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_EQ (describe (tree.getChild (0)), "Werk[Laut[A-translated#1] Zurueck#0]");
    EXPECT_EQ (describe (tree.getChild (1)), "Eigene[a#2]");
    EXPECT_EQ (listNames(), "Zurueck,A-translated,a");
}

TEST (PresetFolderScannerNames, NameIsTheFileNameUpToItsLastDot)
{
    EXPECT_EQ (PresetFolderScanner::nameFromPath ("/p/My.Preset.old.xml"), "My.Preset.old");
    // Whatever follows the last dot goes, not just ".xml"; in the next case the dot belongs to the
    // folder and does not count.
    EXPECT_EQ (PresetFolderScanner::nameFromPath ("/p/Drums.old"), "Drums");
    EXPECT_EQ (PresetFolderScanner::nameFromPath ("/p.d/Drums"), "Drums");
    EXPECT_EQ (PresetFolderScanner::nameFromPath ("plain"), "plain");
}

TEST (PresetFolderScannerSearch, MatchesIgnoringCaseInListOrder)
{
    juce::Array<PresetEntry> list;
    for (const auto& entry : { PresetEntry { "Reset", "#RESET#" }, PresetEntry { "Mixdown", "/m.xml" },
                               PresetEntry { "Loud", "/l.xml" }, PresetEntry { "remix", "/r.xml" } })
        list.add (entry);
    // The old entry must vanish, since each search replaces the results. An empty search text
    // matches the whole list.
    std::vector<PresetEntry> results { { "stale", "" } };

    PresetFolderScanner::findPresets (list, "MIX", results);
    ASSERT_EQ (results.size(), 2u);
    EXPECT_EQ (results[0].name, "Mixdown");
    EXPECT_EQ (results[1].name, "remix");

    PresetFolderScanner::findPresets (list, "", results);
    ASSERT_EQ (results.size(), 4u);
    EXPECT_EQ (results[0].path, "#RESET#");

    PresetFolderScanner::findPresets (list, "none", results);
    EXPECT_TRUE (results.empty());
}

TEST_F (PresetFolders, NamesThatAreNotUtf8AreSkippedSafely)
{
    // As a preset pack unpacked from another system may carry them; the framework cannot spell them.
    touch (factory.getChildFile ("Good.xml"));
    touch (factory.getChildFile ("Sub/Inner.xml"));

    // Removed here: the framework's own recursive delete in TearDown would trip over these names.
    struct BadEntries
    {
        std::vector<std::string> paths;
        // bad is local to the test body, so this runs before TearDown, even after a failed ASSERT.
        // std::remove also takes the empty directory.
        ~BadEntries() { for (const auto& path : paths) std::remove (path.c_str()); }
    } bad;

    const auto folder = factory.getFullPathName().toStdString();
    for (const std::string name : { "/Latin-1 \xe9t\xe9 - long enough to pass the allocation.xml",
                                    "/\x80 a lone continuation byte, long enough to pass the allocation.xml" })
    {
        // The file is created under a plain name and then renamed with the C function, which
        // accepts raw bytes.
        ASSERT_TRUE (factory.getChildFile ("x").create().wasOk());
        ASSERT_EQ (std::rename (factory.getChildFile ("x").getFullPathName().toRawUTF8(), (folder + name).c_str()), 0);
        bad.paths.push_back (folder + name);
    }
    bad.paths.push_back (folder + "/\xc0\xaf an overlong slash, long enough to pass the allocation");
    ASSERT_EQ (mkdir (bad.paths.back().c_str(), 0700), 0);

    build();
    EXPECT_EQ (listNames(), "Reset,Good,Inner");
}

/*
 * Turns the factory and user preset folders into two matching views: a ValueTree for the menu and
 * a flat program list in which a preset is addressed by number. Each scan goes through
 * listChildren, which yields the visible entries of one folder, then a sort, then addPresetFiles,
 * which appends a file to the list and stores its list position in the tree node. That stored
 * number is the link between both views, so they have to be filled together and from the start, as
 * build does. The lookups by name part and by path work on the finished list alone.
 */
#include "engine/settings/PresetFolderScanner.h"

#include "engine/core/Utf8Text.h"

#include <algorithm>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
 #include <dirent.h>
#endif

namespace vexo
{
const juce::Identifier PresetFolderScanner::rootType ("Root");
const juce::Identifier PresetFolderScanner::folderType ("PresetFolder");
const juce::Identifier PresetFolderScanner::presetType ("Preset");
const juce::Identifier PresetFolderScanner::nameProperty ("Name");
const juce::Identifier PresetFolderScanner::indexProperty ("Index");

namespace
{
    // Case-insensitive order of full paths, as the file system lists them where presets are made;
    // the case-sensitive tie-break keeps a.xml and A.xml in a stable order here.
    void sortByPath (juce::Array<juce::File>& files)
    {
        // Letter case is ignored first and decides only between paths that are otherwise equal:
        // b.xml, a.xml, A.xml become A.xml, a.xml, b.xml. Without the second comparison the order
        // of a.xml and A.xml, and so their program numbers, could change from one scan to the
        // next.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
        {
            const auto& pathA = a.getFullPathName();
            const auto& pathB = b.getFullPathName();
            const auto order = pathA.compareIgnoreCase (pathB);
            return order != 0 ? order < 0 : pathA.compare (pathB) < 0;
        });
    }

    // Hidden entries (dot files, editor and sync leftovers) are no presets on this platform.
    // The folder is read here rather than by the framework's iterator: that one turns each name into a
    // framework string and writes past its buffer on a name that is not UTF-8, as a preset pack unpacked
    // from another system may well carry. Such names cannot be spelt as a framework path and are skipped.
    juce::Array<juce::File> listChildren (const juce::File& folder, int whatToLookFor)
    {
        juce::Array<juce::File> children;
       #if defined(__unix__) || defined(__APPLE__)
        // Stays null for a missing folder and for one that cannot be opened; both give an empty
        // list rather than an error.
        auto* directory = folder.isDirectory() ? opendir (folder.getFullPathName().toRawUTF8()) : nullptr;

        if (directory == nullptr)
            return children;

        while (const auto* entry = readdir (directory))
        {
            // The name is copied because the entry belongs to the directory stream and may be
            // overwritten by the next readdir.
            const std::string name (entry->d_name);

            // The test for a leading dot also drops "." and "..", which readdir reports as
            // entries. The UTF-8 test has to come before the conversion to a framework string
            // below.
            if (name.empty() || name[0] == '.' || ! Utf8Text::isWellFormed (name))
                continue;

            const auto child = folder.getChildFile (juce::String::fromUTF8 (name.data(), static_cast<int> (name.size())));
            const bool wanted = whatToLookFor == juce::File::findDirectories ? child.isDirectory() : child.existsAsFile();

            if (wanted)
                children.add (child);
        }

        closedir (directory);
       #else
        if (folder.isDirectory())
            children = folder.findChildFiles (whatToLookFor | juce::File::ignoreHiddenFiles, false, "*");
       #endif
        return children;
    }

    juce::Array<juce::File> listPresetFiles (const juce::File& folder)
    {
        auto files = listChildren (folder, juce::File::findFiles);
        // The ending is compared without regard to case, so Lead.XML is listed as well as
        // Lead.xml.
        files.removeIf ([] (const juce::File& file) { return ! file.getFileName().endsWithIgnoreCase (".xml"); });
        sortByPath (files);
        return files;
    }

    juce::String shownName (const juce::File& file, bool translate)
    {
        const auto name = PresetFolderScanner::nameFromPath (file.getFullPathName());
        return translate ? juce::translate (name) : name;
    }

    // Adds the presets lying directly in one folder to both views. The caller's programList keeps
    // growing over several calls, so numbering runs on from one folder to the next.
    void addPresetFiles (const juce::File& folder, juce::ValueTree& node, bool translate,
                         juce::Array<PresetEntry>& programList)
    {
        const auto files = listPresetFiles (folder);

        for (int position = 0; position < files.size(); ++position)
        {
            const auto& file = files.getReference (position);
            const auto name = shownName (file, translate);

            juce::ValueTree preset (PresetFolderScanner::presetType);
            preset.setProperty (PresetFolderScanner::nameProperty, name, nullptr);
            // Read before the entry is appended, so the number equals the place the entry is about
            // to take. With only the reset entry in the list, the first file gets Index 1.
            preset.setProperty (PresetFolderScanner::indexProperty, programList.size(), nullptr);
            // Inserting from position 0 upwards pushes children that are already there behind the
            // presets. This is how the reset node, added first, ends up last.
            node.addChild (preset, position, nullptr);
            programList.add ({ name, file.getFullPathName() });
        }
    }

    // Handles a folder and its direct subfolders; it does not call itself, which limits the depth
    // to one level. List and tree order differ on purpose of the insert positions: with A.xml and
    // Bass/B.xml in the factory folder, the list reads Reset 0, A 1, B 2, while the tree node
    // holds Bass, A, Reset.
    void scanFolder (const juce::File& folder, juce::ValueTree& node, bool translate,
                     juce::Array<PresetEntry>& programList)
    {
        auto subfolders = listChildren (folder, juce::File::findDirectories);
        sortByPath (subfolders);

        addPresetFiles (folder, node, translate, programList);

        for (int position = 0; position < subfolders.size(); ++position)
        {
            const auto& subfolder = subfolders.getReference (position);
            juce::ValueTree folderNode (PresetFolderScanner::folderType);
            folderNode.setProperty (PresetFolderScanner::nameProperty, shownName (subfolder, translate), nullptr);
            addPresetFiles (subfolder, folderNode, translate, programList);
            // Subfolders go in from position 0 after the folder's own presets, which moves them in
            // front. A subfolder without presets still gets its node.
            node.addChild (folderNode, position, nullptr);
        }
    }

    juce::ValueTree makeFolderNode (const juce::String& name)
    {
        juce::ValueTree node (PresetFolderScanner::folderType);
        node.setProperty (PresetFolderScanner::nameProperty, name, nullptr);
        return node;
    }
} // namespace

void PresetFolderScanner::build (const juce::File& factoryFolder, const juce::File& userFolder,
                                 juce::ValueTree& root, juce::Array<PresetEntry>& programList)
{
    // The root is emptied and refilled rather than replaced, so other ValueTree handles to the
    // same root see the new content.
    root.removeAllChildren (nullptr);
    programList.clear();

    auto factoryNode = makeFolderNode (juce::translate ("Factory presets"));
    auto userNode = makeFolderNode (juce::translate ("User presets"));
    root.addChild (factoryNode, 0, nullptr);
    root.addChild (userNode, 1, nullptr);

    const auto resetName = juce::translate ("Reset");
    juce::ValueTree resetNode (presetType);
    resetNode.setProperty (nameProperty, resetName, nullptr);
    resetNode.setProperty (indexProperty, 0, nullptr);
    factoryNode.addChild (resetNode, 0, nullptr);
    // Has to be the first entry added: the node above carries the fixed Index 0, and the files
    // scanned below take their numbers from the size of the list.
    programList.add ({ resetName, PresetEntry::resetPath });

    scanFolder (factoryFolder, factoryNode, true, programList);
    scanFolder (userFolder, userNode, false, programList);
}

juce::String PresetFolderScanner::nameFromPath (const juce::String& fullPath)
{
    // Only the last dot counts: /Presets/Lead.v2.xml gives Lead.v2, and a name without a dot is
    // returned whole.
    const auto fileName = fullPath.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
    const auto lastDot = fileName.lastIndexOfChar ('.');
    return lastDot >= 0 ? fileName.substring (0, lastDot) : fileName;
}

void PresetFolderScanner::findPresets (const juce::Array<PresetEntry>& programList, const juce::String& text,
                                       std::vector<PresetEntry>& results)
{
    results.clear();

    for (const auto& entry : programList)
        if (entry.name.containsIgnoreCase (text))
            results.push_back (entry);
}

int PresetFolderScanner::indexOfPath (const juce::Array<PresetEntry>& programList, const juce::String& path)
{
    // Letter case counts only where the file system tells names apart by it: a name typed in a file chooser may
    // spell a listed file in other letters.
    const auto samePath = [&path] (const juce::String& other)
    {
        return juce::File::areFileNamesCaseSensitive() ? other == path : other.equalsIgnoreCase (path);
    };

    // The first match wins. The reset entry can be found too, through its resetPath, while an
    // empty path matches no entry that build makes and gives -1.
    for (int index = 0; index < programList.size(); ++index)
        if (samePath (programList.getReference (index).path))
            return index;
    return -1;
}
} // namespace vexo

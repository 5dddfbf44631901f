#pragma once

#include "engine/settings/PresetEntry.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace vexo
{
/**
    Builds the preset menu's tree and the flat program list from the factory and user preset folders.

    Tree: "Root" -> "Factory presets" and "User presets" ("PresetFolder" nodes, property "Name"); each
    holds its subfolders (one level, no deeper), then its presets ("Preset" nodes, "Name" and "Index");
    the factory node ends with the "Reset" preset of index 0.
    List: the reset entry, then the factory folder's presets, each factory subfolder's presets, and the
    same for the user folder. Factory names and the fixed names are translated, user names are not.
*/
class PresetFolderScanner
{
public:
    PresetFolderScanner() = delete;

    /** Replaces the children of root and the whole program list. A missing folder gives nothing. */
    static void build (const juce::File& factoryFolder, const juce::File& userFolder,
                       juce::ValueTree& root, juce::Array<PresetEntry>& programList);

    /** The shown name of a file or folder: its file name up to the last "." (Drums.old -> Drums). */
    static juce::String nameFromPath (const juce::String& fullPath);

    /** Every entry whose name contains text, ignoring letter case, in list order; "" matches all. */
    static void findPresets (const juce::Array<PresetEntry>& programList, const juce::String& text,
                             std::vector<PresetEntry>& results);

    /** The index of the entry whose path names the same file as path, or -1. */
    static int indexOfPath (const juce::Array<PresetEntry>& programList, const juce::String& path);

    static const juce::Identifier rootType, folderType, presetType, nameProperty, indexProperty;
};
} // namespace vexo

/*
 * Cuts one row of controls from both ends, so the order of the cuts decides the order on screen:
 * right-hand controls are taken starting with the outermost, and the current preset gets whatever
 * remains.
 */
#include "ui/editor/HeaderLayout.h"

#include <algorithm>

namespace vexo
{
HeaderLayout HeaderLayout::compute (int width, int margin, int titleWidth)
{
    HeaderLayout layout;
    layout.logo = { margin, margin - 4, logoSize, logoSize };

    // removeFromLeft/Right take at most what is left, so a narrow header squeezes instead of overflowing.
    juce::Rectangle<int> row (margin, margin, std::max (0, width - 2 * margin), buttonSize);

    // With width 800, margin 8 and titleWidth 100 this is max (196, 140) = 196: previousPreset
    // starts at x 204 and currentPreset spans 336 pixels from x 228.
    const int start = std::max (titleWidth + logoAndTitleGap, (width - centredRowWidth) / 2);
    row.removeFromLeft (start);

    layout.previousPreset = row.removeFromLeft (buttonSize);

    layout.menu = row.removeFromRight (buttonSize);
    row.removeFromRight (groupGap);
    layout.bSettings = row.removeFromRight (buttonSize);
    layout.copy = row.removeFromRight (buttonSize);
    layout.aSettings = row.removeFromRight (buttonSize);
    row.removeFromRight (groupGap);
    layout.redo = row.removeFromRight (buttonSize);
    layout.undo = row.removeFromRight (buttonSize);
    row.removeFromRight (groupGap);
    layout.nextPreset = row.removeFromRight (buttonSize);
    layout.searchPreset = row.removeFromRight (buttonSize);

    layout.currentPreset = row;
    layout.searchResults = { row.getX(), margin + buttonSize, row.getWidth(), resultsHeight };
    return layout;
}
} // namespace vexo

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vexo
{
/**
    Where the header bar puts its controls, as plain numbers: logo, then one 24-pixel row of buttons
    with the title's space on the left and three gaps on the right. Kept apart from the component so
    that the geometry can be checked at any width without building one.
*/
struct HeaderLayout
{
    static constexpr int buttonSize = 24;
    static constexpr int logoSize = 32;
    static constexpr int groupGap = 12;
    static constexpr int resultsHeight = 240;
    /** The row is centred in this width when the header is wide enough. */
    static constexpr int centredRowWidth = 520;
    /** Room for the logo and the gap after the title block. */
    static constexpr int logoAndTitleGap = 96;
    /** Margin and title block used without a theme. */
    static constexpr int fallbackMargin = 8;
    static constexpr int fallbackTitleWidth = 48;

    /** width: the header's width; margin: the theme's header margin; titleWidth: the title block. */
    static HeaderLayout compute (int width, int margin, int titleWidth);

    juce::Rectangle<int> logo;
    juce::Rectangle<int> previousPreset, currentPreset, searchPreset, nextPreset;
    juce::Rectangle<int> undo, redo;
    juce::Rectangle<int> aSettings, copy, bSettings;
    juce::Rectangle<int> menu;
    /** Below the current preset button, reaching out of the header. */
    juce::Rectangle<int> searchResults;
};
} // namespace vexo

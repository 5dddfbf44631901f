#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexo
{
/**
    Fits text into the box it is drawn in, as Graphics::drawFittedText lays it out: the font stays the theme's
    where the text shows whole at that size, and gets smaller just enough where it would be cut off, wrapped
    beyond the box or shortened with an ellipsis (at a UI language's font scale, in a box sized for English).
*/
class TextFitter
{
public:
    /** A text's drawing: drawFittedText (text, area, justification, maximumLines, minimumHorizontalScale) in
        font. maximumLines 0 stands for as many as the area's height holds at the font's height. */
    struct FittedText
    {
        juce::Font font;
        juce::Rectangle<int> area;
        juce::Justification justification = juce::Justification::centred;
        int maximumLines = 1;
        float minimumHorizontalScale = 1.0f;

        /** The lines the area holds at the font's height when maximumLines is 0, else maximumLines. */
        int getLineLimit() const noexcept;
        void draw (juce::Graphics& g, const juce::String& text) const;
    };

    /** No font is made smaller than this; text that does not fit even so is shortened by JUCE as before. */
    static constexpr float minimumFontHeight = 9.0f;

    /** True when drawFittedText shows the whole text at the font's own height (JUCE neither shortened it nor
        made its glyphs smaller) and nothing of it lies outside the area. */
    static bool fits (const FittedText& drawing, const juce::String& text);

    /** The drawing with the largest font, up to its own, at which the text fits; at least minimumFontHeight. */
    static FittedText fit (FittedText drawing, const juce::String& text);
};
} // namespace vexo

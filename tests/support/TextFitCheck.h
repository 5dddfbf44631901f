#pragma once

#include "ui/IconButton.h"
#include "ui/TextFitter.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vexo::test
{
/** A software renderer that also notes every glyph drawn through it: its number, the font it was drawn in, where
    its ink lies and the clip it was drawn into (both in the image's pixels). */
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct DrawnGlyph
    {
        int glyphNumber = 0;
        juce::Font font;
        juce::Rectangle<float> ink, clip;
    };

    GlyphRecorder (const juce::Image& image, juce::Rectangle<int> visibleArea)
        : juce::LowLevelGraphicsSoftwareRenderer (image, {}, juce::RectangleList<int> (visibleArea))
    {
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& placement) override
    {
        const auto& font = getFont();
        juce::Path outline;
        if (auto typeface = font.getTypefacePtr())
            typeface->getOutlineForGlyph (glyphNumber, outline);
        // As the renderer places a glyph's outline, which is one unit high.
        const auto toPixels = stack->transform.getTransformWith (
            juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight()).followedBy (placement));
        const auto clip = stack->clip != nullptr ? stack->clip->getClipBounds().toFloat() : juce::Rectangle<float>();
        glyphs.push_back ({ glyphNumber, font, outline.getBoundsTransformed (toPixels), clip });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, placement);
    }

    std::vector<DrawnGlyph> glyphs;
};

/** The glyphs the component's own painting draws (its children left out), on the part of it its parents show. */
inline std::vector<GlyphRecorder::DrawnGlyph> glyphsPaintedBy (juce::Component& component)
{
    auto visibleArea = component.getLocalBounds();
    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        visibleArea = visibleArea.getIntersection (component.getLocalArea (parent, parent->getLocalBounds()));
    if (visibleArea.isEmpty())
        return {};
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    GlyphRecorder recorder (image, visibleArea);
    {
        juce::Graphics g (recorder);
        static_cast<juce::Component&> (component).paint (g);
    }
    return recorder.glyphs;
}

/** Whether the text shows whole in the glyphs drawn: every character but spaces in order (nothing shortened
    to an ellipsis or cut off after a last line), each glyph inside the clip it was drawn into and so inside the
    box that shows it, none smaller than the smallest font any text is given. The message says what is wrong. */
inline ::testing::AssertionResult showsWhole (const std::vector<GlyphRecorder::DrawnGlyph>& drawn, const juce::String& text)
{
    if (drawn.empty())
        return ::testing::AssertionFailure() << "no glyph drawn";

    // The glyphs of the text's characters in the font it was drawn in.
    const auto& font = drawn.front().font;
    juce::Array<int> textGlyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (text, textGlyphs, offsets);
    std::vector<int> expected;
    int index = 0;
    for (auto character = text.getCharPointer(); ! character.isEmpty() && index < textGlyphs.size(); ++index)
        if (! juce::CharacterFunctions::isWhitespace (character.getAndAdvance()))
            expected.push_back (textGlyphs[index]);

    std::vector<int> shown;
    for (const auto& glyph : drawn)
        shown.push_back (glyph.glyphNumber);
    if (shown != expected)
        return ::testing::AssertionFailure() << shown.size() << " glyphs drawn where the text has " << expected.size()
                                             << " (other or missing glyphs: shortened or cut)";

    for (const auto& glyph : drawn)
    {
        if (! glyph.clip.expanded (0.5f).contains (glyph.ink))
            return ::testing::AssertionFailure() << "ink " << glyph.ink.toString() << " outside the box "
                                                 << glyph.clip.toString();
        if (glyph.font.getHeight() < TextFitter::minimumFontHeight - 0.01f)
            return ::testing::AssertionFailure() << "drawn at " << glyph.font.getHeight() << " px";
    }
    return ::testing::AssertionSuccess();
}

/** Checks that every visible text in the component tree shows whole as it is painted: labels (among them the
    value boxes of sliders and the text of combo boxes), text buttons and the texts of icon buttons. Returns the
    number of texts checked. */
inline int expectTextsFit (juce::Component& root)
{
    int checked = 0;
    for (auto* child : root.getChildren())
    {
        if (! child->isVisible())
            continue;

        juce::String text;
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && ! label->isBeingEdited())
            text = label->getText();
        else if (auto* iconButton = dynamic_cast<IconButton*> (child))
            text = (iconButton->getFlags() & IconButton::showTextFlag) != 0 ? iconButton->getButtonText() : juce::String();
        else if (auto* button = dynamic_cast<juce::TextButton*> (child))
            text = button->getButtonText();

        if (text.trim().isNotEmpty())
        {
            ++checked;
            EXPECT_TRUE (showsWhole (glyphsPaintedBy (*child), text))
                << child->getName() << " (" << typeid (*child).name() << "): \"" << text << "\" in "
                << child->getLocalBounds().toString();
        }
        checked += expectTextsFit (*child);
    }
    return checked;
}
} // namespace vexo::test

#include "ui/TextFitter.h"

namespace vexo
{
int TextFitter::FittedText::getLineLimit() const noexcept
{
    if (maximumLines > 0)
        return maximumLines;
    return juce::jmax (1, static_cast<int> (static_cast<float> (area.getHeight()) / font.getHeight()));
}

void TextFitter::FittedText::draw (juce::Graphics& g, const juce::String& text) const
{
    g.setFont (font);
    g.drawFittedText (text, area, justification, getLineLimit(), minimumHorizontalScale);
}

bool TextFitter::fits (const FittedText& drawing, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    const auto area = drawing.area.toFloat();
    arrangement.addFittedText (drawing.font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                               drawing.justification, drawing.getLineLimit(), drawing.minimumHorizontalScale);

    juce::String shown;
    const auto smallest = drawing.font.getHeight() - 0.01f;
    for (const auto& glyph : arrangement)
    {
        // JUCE lays a text that does not fit out in a smaller font of its own choosing.
        if (glyph.getBounds().getHeight() < smallest)
            return false;
        if (! glyph.isWhitespace())
            shown += juce::String::charToString (glyph.getCharacter());
    }

    // An ellipsis or a cut replaces characters.
    if (shown != text.removeCharacters (" \t\r\n"))
        return false;

    const auto bounds = arrangement.getBoundingBox (0, -1, true);
    return bounds.isEmpty() || area.expanded (0.5f).contains (bounds);
}

TextFitter::FittedText TextFitter::fit (FittedText drawing, const juce::String& text)
{
    if (text.isEmpty() || drawing.area.isEmpty() || fits (drawing, text))
        return drawing;

    const auto fullHeight = drawing.font.getHeight();
    const auto withHeight = [&drawing] (float height)
    {
        auto candidate = drawing;
        candidate.font = drawing.font.withHeight (height);
        return candidate;
    };

    // The largest height that fits, to a tenth of a pixel; the smallest allowed when none does.
    float low = juce::jmin (minimumFontHeight, fullHeight), high = fullHeight;
    if (! fits (withHeight (low), text))
        return withHeight (low);
    while (high - low > 0.1f)
    {
        const auto middle = (low + high) / 2.0f;
        (fits (withHeight (middle), text) ? low : high) = middle;
    }
    return withHeight (low);
}
} // namespace vexo

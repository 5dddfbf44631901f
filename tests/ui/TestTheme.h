#pragma once

#include "ui/BaseTheme.h"

namespace vexo::test
{
/** The smallest concrete theme: BaseTheme's own rules, no drawing of its own, the shared typeface rule. */
class TestTheme : public BaseTheme
{
public:
    using BaseTheme::BaseTheme;
    using BaseTheme::resolveTypeface;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override { return resolveTypeface (font); }

    void drawBackground (juce::Graphics&, int, int) override {}
    void drawHeader (juce::Graphics&, int, int, int, const juce::String&, const juce::String&, const juce::Colour&) override {}
    int getHeaderMargin() const override { return 0; }
    float getHeaderTitleWidth (const juce::String&, const juce::String&) const override { return 0.0f; }
    float getLineThickness() const override { return 1.0f; }
    void getTranslucentVariants (juce::Colour colour, juce::Colour& half, juce::Colour& fifth) const override
    {
        half = fifth = colour;
    }
};
} // namespace vexo::test

#pragma once

#include "ui/CommonTheme.h"

namespace vexo
{
/**
    The theme of this product: a dark grey window, light grey controls with shaded faces, an amber accent.
    Buttons, combo boxes and slider knobs are lit from above (a gradient lighter at the top); the header
    carries the title in white and the host track's name in yellow.
*/
class DarkTheme : public CommonTheme
{
public:
    explicit DarkTheme (localization::Language uiLanguage);
    ~DarkTheme() override;

    //==============================================================================
    /** Where the header's title, subtitle and marker go. */
    struct HeaderLayout
    {
        juce::Rectangle<float> title;
        juce::Rectangle<float> subtitle;       ///< empty without a subtitle
        juce::Point<float> markerCentre;       ///< the triangle before the subtitle
        float markerRadius = 0.0f;
    };

    /** Where a linear slider's track and value bar go. */
    struct LinearTrackLayout
    {
        juce::Rectangle<float> track;
        juce::Rectangle<float> value;
    };

    /** The knob of a linear slider: its rounded rectangle and the groove across it. */
    struct LinearThumbLayout
    {
        juce::Rectangle<float> knob;           ///< horizontal knobs are the vertical one turned by a quarter
        juce::Rectangle<float> groove;
        int gradientTop = 0;
        int gradientBottom = 0;
    };

    /** A colour in a control state: more saturated with focus, contrasted when hovered or pressed. */
    static juce::Colour createBaseColour (juce::Colour colour, bool hasFocus, bool isHighlighted, bool isDown);

    /** Brightness factor at the top of a shaded face (the bottom gets its inverse): grows with y2, at most 1.2. */
    static float getShadingFactor (int y2) noexcept;

    /** The face of a control lit from above, from y1 to y2. */
    static juce::ColourGradient createShadedGradient (juce::Colour base, int y1, int y2);

    static RotarySliderGeometry getRotarySliderGeometry (int x, int y, int width, int height, float sliderPos,
                                                         float startAngle, float endAngle) noexcept;

    /** The pointer of a rotary knob: a triangle pointing outwards at half the ring's radius, turned to the value. */
    static juce::Path createRotaryPointer (const RotarySliderGeometry& geometry);

    static HeaderLayout getHeaderLayout (int width, int height, int titleAreaWidth, bool hasSubtitle) noexcept;

    static LinearTrackLayout getLinearTrackLayout (int x, int y, int width, int height, float sliderPos,
                                                   juce::Slider::SliderStyle style, int thumbRadius) noexcept;

    /** Only for the plain horizontal and vertical styles; the others draw JUCE's glass knobs. */
    static LinearThumbLayout getLinearThumbLayout (int x, int y, int width, int height, float sliderPos,
                                                   juce::Slider::SliderStyle style, int thumbRadius) noexcept;

    /** Font height of a text button's label. */
    float getTextButtonFontHeight (int buttonHeight) const noexcept;

    /** JUCE's placement of a button's text (indents from the corners, up to two lines, squeezed to 70 % at
        most), in a smaller font where the text would not show whole. */
    TextFitter::FittedText getButtonText (juce::TextButton&) override;
    HeaderFonts getHeaderFonts (int height, bool hasSubtitle) const override;

    //==============================================================================
    // BaseTheme
    void drawBackground (juce::Graphics&, int width, int height) override;
    void drawHeader (juce::Graphics&, int width, int height, int titleAreaWidth, const juce::String& title,
                     const juce::String& subtitle, const juce::Colour& accent) override;
    int getHeaderMargin() const override;
    juce::Colour getIconColour (juce::Colour base, bool isHighlighted, bool isEnabled, bool isDown) const override;

    //==============================================================================
    // juce::LookAndFeel
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    /** JUCE's text drawing (LookAndFeel_V2), in the font getButtonText fits. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool shouldDrawButtonAsHighlighted,
                              bool shouldDrawButtonAsDown) override;

private:
    void setPalette();
    void setWidgetColours();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DarkTheme)
};
} // namespace vexo

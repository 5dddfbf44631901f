#pragma once

#include "ui/CommonTheme.h"

namespace vexo
{
/**
    The suite's flat theme: near-black surfaces, flat rounded faces, a yellow accent, highlights that
    brighten faces and icons, drop shadows under slider knobs, a thin slider track, and its own tooltips,
    text-button labels, text-editor frames and resize grip.

    A button shows its focus ring only when the Tab key brought the focus to it, not after a click: the
    theme watches focus changes and remembers the component the Tab key reached last.
*/
class ModernTheme : public CommonTheme, private juce::FocusChangeListener
{
public:
    explicit ModernTheme (localization::Language uiLanguage);
    ~ModernTheme() override;

    //==============================================================================
    /** Where the header's title, subtitle and three-bar mark go. */
    struct HeaderLayout
    {
        juce::Rectangle<float> title;
        juce::Rectangle<float> subtitle;       ///< empty without a subtitle
        juce::Point<float> markOrigin;         ///< the mark's bars are placed relative to this point
    };

    /** Where a linear slider's track and value bar go. */
    struct LinearTrackLayout
    {
        juce::Rectangle<float> track;
        juce::Rectangle<float> value;
    };

    /** The knob of a plain linear slider and the groove marked on it. */
    struct LinearThumbLayout
    {
        juce::Rectangle<float> knob;
        juce::Rectangle<float> groove;
    };

    static RotarySliderGeometry getRotarySliderGeometry (int x, int y, int width, int height, float sliderPos,
                                                         float startAngle, float endAngle) noexcept;

    /** The pointer of a rotary knob: a small triangle pointing outwards, turned to the value. */
    static juce::Path createRotaryPointer (const RotarySliderGeometry& geometry);

    static HeaderLayout getHeaderLayout (int width, int height, int titleAreaWidth, bool hasSubtitle) noexcept;

    /** The three bars drawn before the subtitle, at the origin. */
    static juce::Path createHeaderMark();

    static LinearTrackLayout getLinearTrackLayout (int x, int y, int width, int height, float sliderPos,
                                                   juce::Slider::SliderStyle style) noexcept;

    /** Only for the plain horizontal and vertical styles; the others draw JUCE's glass knobs. */
    static LinearThumbLayout getLinearThumbLayout (int x, int y, int width, int height, float sliderPos,
                                                   juce::Slider::SliderStyle style, int thumbRadius) noexcept;

    /** The text of a tooltip, laid out in balanced lines at most 400 pixels wide. */
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    /** The area a text button's label is fitted into. */
    static juce::Rectangle<int> getButtonTextArea (int width, int height) noexcept;

    /** True when the Tab key brought the keyboard focus to this component last. */
    bool wasFocusedByTabKey (const juce::Component& component) const noexcept;

    /** Records that the Tab key brought the focus to this component (null: to none). */
    void setComponentFocusedByTabKey (juce::Component* component);

    //==============================================================================
    /** The text of a button in its area, one line squeezed to 95 % at most, in a smaller font where it would
        not show whole. */
    TextFitter::FittedText getButtonText (juce::TextButton&) override;
    HeaderFonts getHeaderFonts (int height, bool hasSubtitle) const override;

    //==============================================================================
    // BaseTheme
    void drawBackground (juce::Graphics&, int width, int height) override;
    void drawHeader (juce::Graphics&, int width, int height, int titleAreaWidth, const juce::String& title,
                     const juce::String& subtitle, const juce::Colour& accent) override;
    int getHeaderMargin() const override;

    //==============================================================================
    // juce::LookAndFeel
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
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
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    void setPalette();
    void setWidgetColours();

    void globalFocusChanged (juce::Component* focusedComponent) override;

    juce::Component::SafePointer<juce::Component> componentFocusedByTabKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernTheme)
};
} // namespace vexo

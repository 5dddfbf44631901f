#pragma once

#include "ui/BaseTheme.h"
#include "ui/TextFitter.h"

#include <array>
#include <memory>

namespace vexo
{
/**
    The drawing the dark and the modern theme share: scroll bars, popup menus and menu bars, label fonts,
    window title bars, group outlines, table headers, toolbars, progress bars, the typeface rule, and the
    layout of toggle buttons and tick boxes. The concrete themes add their palette and the controls they
    draw in their own way.

    The geometry is computed by the public functions below, which take sizes and states and return
    rectangles and numbers; the drawing operations only paint what they return. Message thread only.
*/
class CommonTheme : public BaseTheme
{
public:
    ~CommonTheme() override;

    //==============================================================================
    /** Where a rotary slider's ring, knob and pointer go. */
    struct RotarySliderGeometry
    {
        juce::Point<float> centre;
        float radius = 0.0f;                 ///< outer radius of the value ring
        juce::Rectangle<float> ringBounds;   ///< square of side 2 radius around the centre
        float angle = 0.0f;                  ///< angle of the current value
        float ringInnerProportion = 0.0f;    ///< inner circle of the ring as a proportion of its size
        float knobDiameter = 0.0f;
    };

    /** Where a toggle button's tick box (or power icon) and its text go. */
    struct ToggleButtonLayout
    {
        float fontHeight = 0.0f;
        juce::Rectangle<float> tickArea;     ///< passed to drawTickBox
        juce::Rectangle<float> powerIconArea;
        juce::Rectangle<int> textArea;       ///< empty when there is no room for text
    };

    /** The outer square of a tick box and the square or circle that shows it ticked. */
    struct TickBoxLayout
    {
        juce::Rectangle<float> box;
        juce::Rectangle<float> tick;
    };

    /** Where the parts of a popup-menu item go. */
    struct PopupMenuItemLayout
    {
        juce::Rectangle<int> background;     ///< filled when highlighted
        juce::Rectangle<float> icon;         ///< icon or tick mark
        juce::Rectangle<int> subMenuArrow;   ///< empty without a sub-menu
        juce::Rectangle<int> text;           ///< item text and shortcut text
    };

    /** The tab holding a group's title and the band below it. */
    struct GroupOutlineLayout
    {
        juce::Rectangle<float> titleTab;     ///< top corners rounded
        juce::Rectangle<float> body;
    };

    /** Where a window title bar's icon and name go. */
    struct TitleBarLayout
    {
        juce::Rectangle<int> icon;           ///< empty without an icon
        juce::Rectangle<int> text;
    };

    //==============================================================================
    /** Thumb radius of a linear slider of this size: up to 12, less on narrow sliders, plus 2. */
    static int getSliderThumbRadiusForSize (int width, int height) noexcept;

    /** The rectangle a scroll bar's thumb fills: inset by 4, square corners, at least 2 long. */
    static juce::Rectangle<int> getScrollbarThumbBounds (int x, int y, int width, int height, bool isVertical,
                                                         int thumbStart, int thumbSize) noexcept;

    /** The thumb colour, at twice its alpha (capped) while the mouse is over it or presses it. */
    static juce::Colour getScrollbarThumbColour (juce::Colour thumb, bool isMouseOverOrDown) noexcept;

    /** The two rows of a popup-menu separator: the dark one; the light one follows directly below. */
    static juce::Rectangle<int> getPopupMenuSeparatorRow (juce::Rectangle<int> area) noexcept;

    static PopupMenuItemLayout getPopupMenuItemLayout (juce::Rectangle<int> area, bool hasSubMenu,
                                                       float subMenuArrowHeight) noexcept;

    /** The shortcut text as shown: an open-box character (the space key) reads "Space". */
    static juce::String getShortcutDisplayText (const juce::String& shortcutKeyText);

    static TickBoxLayout getTickBoxLayout (float x, float y, float w, float h) noexcept;

    /** Outline thickness of a tick box: thin when disabled, thick when focused, pressed or hovered. */
    static float getTickBoxOutlineThickness (bool isEnabled, bool hasFocus, bool isHighlighted, bool isDown) noexcept;

    static GroupOutlineLayout getGroupOutlineLayout (int width, int height, float fontHeight, float textWidth) noexcept;

    /** iconWidth and iconHeight are 0 without an icon; nameWidth is the name's width in the title font. */
    static TitleBarLayout getTitleBarLayout (int width, int height, int titleSpaceX, int titleSpaceW, int nameWidth,
                                             int iconWidth, int iconHeight, bool drawTitleTextOnLeft) noexcept;

    /** True when a progress bar shows moving stripes instead of a bar: outside [0, 1). */
    static bool isProgressIndeterminate (double progress) noexcept;

    /** The filled part of a determinate progress bar. */
    static juce::Rectangle<float> getProgressBarFill (int width, int height, double progress) noexcept;

    /** The styles whose track runs left to right (the bar and the two- and three-value kinds among them). */
    static bool isHorizontalLinearStyle (juce::Slider::SliderStyle style) noexcept;

    /** Angle, centre and ring radius of a rotary slider, common to both themes. */
    static RotarySliderGeometry getRotaryBaseGeometry (int x, int y, int width, int height, float sliderPos,
                                                       float startAngle, float endAngle) noexcept;

    ToggleButtonLayout getToggleButtonLayout (int width, int height) const noexcept;

    /** The default text height before the language's scale is applied again by the toggle buttons. */
    float getDefaultFontHeight() const noexcept { return defaultFontHeight; }

    const juce::Font& getHeaderFont() const noexcept { return headerFont; }

    /** Font of the header's subtitle (the host's track name). */
    juce::Font getSubtitleFont() const;

    //==============================================================================
    // BaseTheme
    juce::Colour getShadowColour() const override;
    float getFontScale() const override;
    float getLineThickness() const override;
    void getTranslucentVariants (juce::Colour colour, juce::Colour& halfAlpha, juce::Colour& fifthAlpha) const override;
    float getHeaderTitleWidth (const juce::String& title, const juce::String& subtitle) const override;

    //==============================================================================
    // juce::LookAndFeel
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    bool areScrollbarButtonsVisible() override;
    int getDefaultScrollbarWidth() override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;

    juce::Font getPopupMenuFont() override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    int getDefaultMenuBarHeight() override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    /** How a label's text is drawn: in the label's font at the theme's font scale, made smaller where the text
        would not show whole in the label (a long value in a slider's box, a caption at a larger font scale). */
    TextFitter::FittedText getLabelText (juce::Label&);
    /** The font of getLabelText. */
    juce::Font getLabelFont (juce::Label&) override;

    /** How a text button's text is drawn, made smaller where it would not show whole. */
    virtual TextFitter::FittedText getButtonText (juce::TextButton&) = 0;

    /** The header's title and subtitle fonts: the theme's, both made smaller where at the language's font scale
        the title's letters would reach into the subtitle's line or out of the header (height: the header's). */
    struct HeaderFonts
    {
        juce::Font title, subtitle;

        /** Both fonts at scale times their height where scale is below 1. */
        HeaderFonts shrunkBy (float scale) const
        {
            if (scale >= 1.0f)
                return *this;
            return { title.withHeight (title.getHeight() * scale), subtitle.withHeight (subtitle.getHeight() * scale) };
        }
    };
    virtual HeaderFonts getHeaderFonts (int height, bool hasSubtitle) const = 0;

    int getSliderThumbRadius (juce::Slider&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;

    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;
    void paintToolbarBackground (juce::Graphics&, int width, int height, juce::Toolbar&) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    /** The file chooser's "up" button: its arrow in the theme's button text colour (JUCE's is a faint black). */
    juce::Button* createFileBrowserGoUpButton() override;

    /** A file chooser row as JUCE draws it, but with the size and date in the row's text colour, dimmed, where
        JUCE takes a fixed dark grey that the themes' dark lists swallow. */
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;

protected:
    /** The colour with its alpha given as a byte (0 to 255), as the themes' palettes are written. */
    static juce::Colour withAlphaByte (juce::Colour colour, int alpha) noexcept
    {
        return colour.withAlpha (static_cast<juce::uint8> (alpha));
    }

    /** headerFontHeight before the language's scale; fontScale and defaultFontHeight follow the language. */
    CommonTheme (localization::Language uiLanguage, float headerFontHeight);

    /** The JUCE widget colours both themes derive alike from their palette; call after setting the palette. */
    void setWidgetColoursOfBothThemes();

    /** JUCE's own file chooser (used where the desktop has none) in the theme's list, combo box, text editor and
        dialog colours; call after the theme has set those. */
    void setFileChooserColours();

    /** The toggle-button drawing of both themes; only the power icon's colour differs between them. */
    void drawToggleButtonWithPowerColour (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown,
                                          juce::Colour powerIconColour);

    /** The tick-box drawing of both themes; stateColour outlines a focused box and fills a ticked one. */
    void drawTickBoxInColour (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                              bool isHighlighted, bool isDown, juce::Colour stateColour);

    /** The combo box's outline (focused or not) and its two arrows, drawn alike by both themes. */
    void drawComboBoxOutlineAndArrows (juce::Graphics&, int width, int height, int buttonX, int buttonY, int buttonW,
                                       int buttonH, juce::ComboBox&);

    /** The caret of a scroll-bar button (0 up, 1 right, 2 down, 3 left) in colour; other directions draw none. */
    void drawScrollbarCaret (juce::Graphics&, int width, int height, int direction, juce::Colour colour) const;

    /** Draws a black-on-transparency icon with its black replaced by colour, fitted and centred in area. */
    static void drawIconInColour (juce::Graphics&, const juce::Drawable& icon, juce::Rectangle<float> area,
                                  juce::Colour colour);

    const float fontScale;
    const float defaultFontHeight;
    const juce::Font headerFont;

private:
    std::unique_ptr<juce::Drawable> powerIcon;
    std::array<std::unique_ptr<juce::Drawable>, 4> caretIcons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommonTheme)
};
} // namespace vexo

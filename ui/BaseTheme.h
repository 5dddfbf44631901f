#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/core/Language.h"

namespace vexo
{
/**
    Reads a typeface file from the maker's shared "Typefaces" folder (under the common application-data
    folder). Any failure (folder, file, short read, data that is no font) yields the fallback silently:
    the typefaces are an optional install, never a reason to fail.
*/
juce::Typeface::Ptr loadTypeface (const juce::String& fileName, juce::Typeface::Ptr fallback);

/**
    The look-and-feel every editor component draws with. It adds a palette of its own colour ids, the
    fonts of the UI language it was built for and the drawing operations JUCE's look-and-feel does not
    know (window background, editor header, highlight rules).

    Components reach it by casting their look-and-feel and fall back to plain drawing when the cast fails.
    The language, font scale and typefaces are fixed for the theme's life. Message thread only.
*/
class BaseTheme : public juce::LookAndFeel_V3
{
public:
    /** The palette; the concrete themes derive every other colour from it. */
    enum ColourIds
    {
        controlColourId = 0x2001000,         ///< face of controls
        foregroundColourId = 0x2001001,      ///< text and icons on controls, scroll-bar arrows
        accentColourId = 0x2001002,          ///< highlights, selections, value fills, "on" states
        windowColourId = 0x2001003,          ///< window and dialog background, header
        panelColourId = 0x2001004,           ///< darkest surfaces: lists, trees, meter backgrounds
        buttonHighlightColourId = 0x2001005, ///< added to a button colour when highlighted
        iconHighlightColourId = 0x2001006,   ///< overlaid on an icon colour when highlighted
        meterMidColourId = 0x2001007,        ///< level-meter zone between the two scale marks
        meterHighColourId = 0x2001008,       ///< level-meter zone above the upper mark, clip boxes
        meterLowColourId = 0x2001009         ///< level-meter zone below the lower mark
    };

    /**
        Colour ids of the display components (axis, curve editor, level meter). The components own their
        meaning; they are listed here because the themes set them and the editors cannot be included here.
    */
    enum ComponentColourIds
    {
        axisTickColourId = 0x2001100,
        axisLabelColourId = 0x2001101,
        curveEditorBackgroundColourId = 0x2001300,
        curveEditorBorderColourId = 0x2001301,
        curveEditorGridColourId = 0x2001302,
        curveEditorLabelColourId = 0x2001303,
        levelMeterBackgroundColourId = 0x2002000,
        levelMeterUnlitColourId = 0x2002001,
        levelMeterMidColourId = 0x2002002,
        levelMeterHighColourId = 0x2002003,
        levelMeterLowColourId = 0x2002004
    };

    /** The optional typeface files of the Chinese and Japanese UI languages. */
    static constexpr const char* regularTypefaceFileName = "NotoSansUniversal-Regular.ttf";
    static constexpr const char* boldTypefaceFileName = "NotoSansUniversal-Bold.ttf";

    /** The height of the header strip the editors draw. */
    static constexpr int standardHeaderHeight = 40;

    explicit BaseTheme (localization::Language uiLanguage);
    ~BaseTheme() override;

    /** A copy of the bold or the regular theme font (bit juce::Font::bold of styleFlags) at this height. */
    virtual juce::Font getThemeFont (float height, int styleFlags) const;

    /** Fills a window, dialog or editor background of this size. */
    virtual void drawBackground (juce::Graphics& g, int width, int height) = 0;

    /** Draws the editor header: title block of titleAreaWidth, the host track's name and colour. */
    virtual void drawHeader (juce::Graphics& g, int width, int height, int titleAreaWidth, const juce::String& title,
                             const juce::String& subtitle, const juce::Colour& accent)
        = 0;

    /** Margin around the header's content, in pixels. */
    virtual int getHeaderMargin() const = 0;

    /** Colour of inner shadows; transparent means no shadow is drawn. */
    virtual juce::Colour getShadowColour() const;

    /** Width the header needs for this title and subtitle. */
    virtual float getHeaderTitleWidth (const juce::String& title, const juce::String& subtitle) const = 0;

    /** Factor applied to every font height built with this theme. */
    virtual float getFontScale() const;

    virtual float getLineThickness() const = 0;

    /** The colour at half and at a fifth of its alpha. */
    virtual void getTranslucentVariants (juce::Colour colour, juce::Colour& halfAlpha, juce::Colour& fifthAlpha) const = 0;

    /** A button face in the given state: half alpha when disabled, brightened by buttonHighlightColourId when
        highlighted and not pressed, else unchanged. */
    virtual juce::Colour getButtonColour (juce::Colour base, bool isHighlighted, bool isEnabled, bool isDown) const;

    /** An icon or text colour in the given state: as getButtonColour, but the highlight overlays
        iconHighlightColourId. */
    virtual juce::Colour getIconColour (juce::Colour base, bool isHighlighted, bool isEnabled, bool isDown) const;

    localization::Language getUiLanguage() const noexcept { return uiLanguage; }

    /** 1.2 for the Chinese and Japanese UI languages, whose glyphs need more height to read, else 1.0. */
    static float fontScaleFor (localization::Language language) noexcept;

    /** True for the languages drawn with the NotoSansUniversal typefaces instead of the built-in Roboto. */
    static bool usesUniversalTypeface (localization::Language language) noexcept;

    /** The TrueType data of the built-in Roboto faces (static storage). */
    struct TypefaceData
    {
        const void* data;
        size_t size;
    };
    static TypefaceData getRobotoData (bool bold) noexcept;

    /** The built-in Roboto faces (a new typeface object each call). */
    static juce::Typeface::Ptr createRobotoTypeface (bool bold);

protected:
    /**
        The typeface rule of the concrete themes' getTypefaceForFont: fonts that name a typeface go through
        JUCE's rule; default sans-serif fonts get NotoSansUniversal (falling back to JUCE's rule when the
        files are missing) for the Chinese and Japanese UI languages and the built-in Roboto otherwise.
    */
    juce::Typeface::Ptr resolveTypeface (const juce::Font& font);

private:
    juce::Font loadThemeFont (const char* fileName, bool bold);

    const localization::Language uiLanguage;
    juce::Font regularFont;
    juce::Font boldFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseTheme)
};
} // namespace vexo

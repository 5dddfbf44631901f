/*
 * Holds the measurements and drawing that concrete themes share. Static functions work out
 * rectangles, colours and thicknesses from plain numbers, and the overrides that JUCE calls feed
 * them a widget's size and paint the result. Font heights are multiplied by the language's scale,
 * while the typeface behind them comes from the base class. The constructor sets no colours: the
 * palette has to be in place before setWidgetColoursOfBothThemes runs, and setFileChooserColours
 * has to follow it, because each copies colours already set. The InColour and PowerColour helpers
 * take the state colour as an argument, so a theme can supply its own.
 */
#include "ui/CommonTheme.h"

#include "VexoUiBinaryData.h"
#include "ui/IconButton.h"
#include "ui/Icons.h"

namespace vexo
{
namespace
{
// Parses embedded image or SVG data into a drawable the caller owns. The drawing code dereferences
// the stored icons, so the data has to be something JUCE can parse; for anything else the result
// is null.
std::unique_ptr<juce::Drawable> createIcon (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}

/** The area an icon was designed in: an SVG document's view box, else the bounds of what it draws. */
juce::Rectangle<float> getDesignArea (const juce::Drawable& icon)
{
    if (const auto* composite = dynamic_cast<const juce::DrawableComposite*> (&icon))
    {
        // The view box includes the margin around the shape. Fitting by it keeps icons of one set
        // at the same scale, where fitting by the drawn bounds would blow up a small caret to the
        // size of a large symbol.
        const auto area = composite->getContentArea();
        if (! area.isEmpty())
            return area;
    }
    return icon.getDrawableBounds();
}
} // namespace

// Members are initialised in the order the class declares them, so fontScale has to stay declared
// ahead of defaultFontHeight and headerFont, which read it. The carets are stored as up, right,
// down, left, the numbering JUCE uses for scroll-bar button directions; drawScrollbarCaret indexes
// them by it.
CommonTheme::CommonTheme (localization::Language language, float headerFontHeight)
    : BaseTheme (language),
      fontScale (fontScaleFor (language)),
      defaultFontHeight (14.0f * fontScale),
      headerFont (headerFontHeight * fontScale, juce::Font::plain),
      powerIcon (createIcon (VexoUiBinaryData::power_svg, VexoUiBinaryData::power_svgSize)),
      caretIcons { createIcon (VexoUiBinaryData::caret_up_svg, VexoUiBinaryData::caret_up_svgSize),
                   createIcon (VexoUiBinaryData::caret_right_svg, VexoUiBinaryData::caret_right_svgSize),
                   createIcon (VexoUiBinaryData::caret_down_svg, VexoUiBinaryData::caret_down_svgSize),
                   createIcon (VexoUiBinaryData::caret_left_svg, VexoUiBinaryData::caret_left_svgSize) }
{
}

CommonTheme::~CommonTheme() = default;

//==============================================================================
int CommonTheme::getSliderThumbRadiusForSize (int width, int height) noexcept
{
    // Half the shorter side, at most 12, plus 2. A slider of 100 by 20 gives min (12, 50, 10) + 2
    // = 12, and larger sliders stop at 14.
    return juce::jmin (12, width / 2, height / 2) + 2;
}

juce::Rectangle<int> CommonTheme::getScrollbarThumbBounds (int x, int y, int width, int height, bool isVertical,
                                                           int thumbStart, int thumbSize) noexcept
{
    // The thumb is inset by 4 pixels at either end, so a thumb of 50 is drawn 42 long. The lower
    // limit of 2 keeps a tiny thumb visible. Across the bar it leaves 4 pixels on one side and 5
    // on the other: a bar of 20 gets a thumb 11 wide.
    const auto length = juce::jmax (2, thumbSize - 8);
    if (isVertical)
        return { x + 4, thumbStart + 4, width - 9, length };
    return { thumbStart + 4, y + 4, length, height - 9 };
}

juce::Colour CommonTheme::getScrollbarThumbColour (juce::Colour thumb, bool isMouseOverOrDown) noexcept
{
    // Doubling the alpha makes a translucent thumb stand out under the mouse. JUCE limits the
    // product to fully opaque, so the value cannot overflow.
    return isMouseOverOrDown ? thumb.withMultipliedAlpha (2.0f) : thumb;
}

// Gives the upper of the two lines that make a separator; drawPopupMenuItem paints the second one
// directly below it. For a row 10 high, 5 - 1 = 4 pixels are skipped, so the lines lie at 4 and 5,
// around the middle.
juce::Rectangle<int> CommonTheme::getPopupMenuSeparatorRow (juce::Rectangle<int> area) noexcept
{
    auto r = area.reduced (5, 0);
    r.removeFromTop (r.getHeight() / 2 - 1);
    return r.removeFromTop (1);
}

// Cuts the row up from the outside in, so the order of the removals decides who gets the space. A
// row of 200 by 22 shrinks to 198 by 20; the icon takes 20 * 5 / 4 = 25 of the width and is drawn
// 19 by 14 inside it. Without a submenu the text keeps 198 - 25 - 3 = 170 pixels; an arrow 8 high
// takes another 8 from its right.
CommonTheme::PopupMenuItemLayout CommonTheme::getPopupMenuItemLayout (juce::Rectangle<int> area, bool hasSubMenu,
                                                                      float subMenuArrowHeight) noexcept
{
    PopupMenuItemLayout layout;
    auto r = area.reduced (1);
    layout.background = r;
    layout.icon = r.removeFromLeft (juce::jmin (r.getWidth(), r.getHeight() * 5 / 4)).reduced (3).toFloat();
    if (hasSubMenu)
        layout.subMenuArrow = r.removeFromRight (static_cast<int> (subMenuArrowHeight));
    r.removeFromRight (3);
    layout.text = r;
    return layout;
}

juce::String CommonTheme::getShortcutDisplayText (const juce::String& shortcutKeyText)
{
    // JUCE names the space key with U+2423 OPEN BOX, which many faces cannot draw.
    return shortcutKeyText.replace (juce::String::charToString (static_cast<juce::juce_wchar> (0x2423)), "Space");
}

CommonTheme::TickBoxLayout CommonTheme::getTickBoxLayout (float x, float y, float w, float h) noexcept
{
    // The box is a square of 0.9 times the width, centred in the height. The tick is 0.6 of the
    // box and starts 0.2 in, which centres it as well. For 20 by 20 the box is 18 wide at y + 1,
    // and the tick 10.8 wide at x + 3.6 and y + 4.6.
    const auto s = 0.9f * w;
    return { { x, y + (h - s) * 0.5f, s, s }, { x + 0.2f * s, y + (h - 0.6f * s) * 0.5f, 0.6f * s, 0.6f * s } };
}

float CommonTheme::getTickBoxOutlineThickness (bool isEnabled, bool hasFocus, bool isHighlighted, bool isDown) noexcept
{
    // Being disabled outranks focus and mouse state, so a disabled box keeps the thinnest outline
    // even while the mouse is over it.
    if (! isEnabled)
        return 0.4f;
    return (hasFocus || isDown || isHighlighted) ? 1.2f : 0.7f;
}

CommonTheme::GroupOutlineLayout CommonTheme::getGroupOutlineLayout (int width, int height, float fontHeight,
                                                                    float textWidth) noexcept
{
    // The title tab reaches 6 pixels into the body, so no gap shows between them. With a font
    // height of 14, a text width of 50 and a height of 100, the tab is 74 by 26, and the body runs
    // from y 20 to y 94, which leaves 6 pixels free at the bottom.
    return { { 0.0f, 0.0f, textWidth + 24.0f, fontHeight + 12.0f },
             { 0.0f, fontHeight + 6.0f, static_cast<float> (width), static_cast<float> (height) - (fontHeight + 12.0f) } };
}

CommonTheme::TitleBarLayout CommonTheme::getTitleBarLayout (int width, int height, int titleSpaceX, int titleSpaceW,
                                                            int nameWidth, int iconWidth, int iconHeight,
                                                            bool drawTitleTextOnLeft) noexcept
{
    const auto hasIcon = iconWidth > 0 && iconHeight > 0;
    // Icon and name count as one block that is centred in the whole window, not in the title
    // space, and then pushed into that space. The block gets no wider than the space, so a long
    // name is shortened when it is drawn.
    auto textW = juce::jmin (titleSpaceW, nameWidth + iconWidth);
    auto textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (width - textW) / 2);
    // Second half of the clamp, at the right edge. In a window 400 wide with title space from 10
    // to 210, a name 100 wide would be centred at 150 and end at 250, so it moves left to 110.
    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    TitleBarLayout layout;
    if (hasIcon)
    {
        layout.icon = { textX, (height - iconHeight) / 2, iconWidth, iconHeight };
        textX += iconWidth + 4;
        textW -= iconWidth;
    }
    layout.text = { textX, 0, textW, height };
    return layout;
}

bool CommonTheme::isProgressIndeterminate (double progress) noexcept
{
    // Written as a negated range test so that NaN, for which each comparison is false, counts as
    // indeterminate too. So do negative values and exactly 1.0, for which drawProgressBar shows
    // the moving stripes.
    return ! (progress >= 0.0 && progress < 1.0);
}

juce::Rectangle<float> CommonTheme::getProgressBarFill (int width, int height, double progress) noexcept
{
    // The fill keeps a border of one pixel on each side. A bar 102 wide has 100 available, so a
    // progress of 0.5 fills 50 pixels starting at x 1.
    const auto available = static_cast<float> (width - 2);
    return { 1.0f, 1.0f, juce::jlimit (0.0f, available, available * static_cast<float> (progress)),
             static_cast<float> (height - 2) };
}

bool CommonTheme::isHorizontalLinearStyle (juce::Slider::SliderStyle style) noexcept
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
           || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

CommonTheme::RotarySliderGeometry CommonTheme::getRotaryBaseGeometry (int x, int y, int width, int height,
                                                                      float sliderPos, float startAngle,
                                                                      float endAngle) noexcept
{
    RotarySliderGeometry geometry;
    // The halves are whole-number divisions, and the 2 pixels taken off keep the ring clear of the
    // component's edge. A slider of 60 by 40 gets a radius of min (30, 20) - 2 = 18 and a ring of
    // 36 by 36 around its centre.
    geometry.radius = static_cast<float> (juce::jmin (width / 2, height / 2) - 2);
    geometry.centre = { static_cast<float> (x) + static_cast<float> (width) * 0.5f,
                        static_cast<float> (y) + static_cast<float> (height) * 0.5f };
    geometry.ringBounds = juce::Rectangle<float> (2.0f * geometry.radius, 2.0f * geometry.radius)
                              .withCentre (geometry.centre);
    // sliderPos is the proportion from 0 to 1, mapped linearly: a quarter of the way from -2 to 2
    // radians gives -1.
    geometry.angle = startAngle + sliderPos * (endAngle - startAngle);
    return geometry;
}

CommonTheme::ToggleButtonLayout CommonTheme::getToggleButtonLayout (int width, int height) const noexcept
{
    // The default height is scaled once more here: toggle texts of the Chinese and Japanese languages
    // come out at 1.44 times the Western size.
    const auto fs = juce::jmin (0.75f * static_cast<float> (height), defaultFontHeight * fontScale);
    // The tick area is a square of 1.2 times the font height, centred vertically. A Western button
    // 24 high has fs = min (18, 14) = 14, so the square is 16.8 wide and starts at y 3.6.
    const auto tickW = fs * 1.2f;
    const auto top = (static_cast<float> (height) - tickW) * 0.5f;

    ToggleButtonLayout layout;
    layout.fontHeight = fs;
    layout.tickArea = { 4.0f, top, tickW, tickW };
    layout.powerIconArea = { 4.0f, top, fs, fs };
    const auto textX = static_cast<int> (tickW) + 7;
    const auto textW = width - textX - 2;
    // textArea stays empty when a narrow button has no room left, and the drawing code then skips
    // the text. With a tick area 16.8 wide the text starts at 16 + 7 = 23, so a button 100 wide
    // leaves it 75 pixels.
    if (textW > 0)
        layout.textArea = { textX, 0, textW, height };
    return layout;
}

juce::Font CommonTheme::getSubtitleFont() const
{
    return juce::Font (17.0f * fontScale, juce::Font::plain);
}

//==============================================================================
juce::Colour CommonTheme::getShadowColour() const
{
    return juce::Colour (0x32000000);
}

float CommonTheme::getFontScale() const
{
    return fontScale;
}

float CommonTheme::getLineThickness() const
{
    return 1.5f;
}

void CommonTheme::getTranslucentVariants (juce::Colour colour, juce::Colour& halfAlpha, juce::Colour& fifthAlpha) const
{
    halfAlpha = colour.withMultipliedAlpha (0.5f);
    fifthAlpha = colour.withMultipliedAlpha (0.2f);
}

float CommonTheme::getHeaderTitleWidth (const juce::String& title, const juce::String& subtitle) const
{
    // Both themes measure the track name in the 17-pixel subtitle font, made as much smaller as the header
    // makes its title to fit the strip.
    const auto fonts = getHeaderFonts (standardHeaderHeight, subtitle.isNotEmpty());
    // The ratio by which the title was shrunk. A header font of 20 that comes back as 15 gives
    // 0.75, and the Western subtitle of 17 is then measured at 12.75.
    const auto scale = fonts.title.getHeight() / headerFont.getHeight();
    const auto subtitleFont = getSubtitleFont().withHeight (getSubtitleFont().getHeight() * scale);
    // The wider of the two texts sets the width, but the subtitle counts for no more than 200
    // pixels, so a long track name cannot push the rest of the header aside. The title has no such
    // limit.
    return juce::jmax (fonts.title.getStringWidthFloat (title),
                       juce::jmin (subtitleFont.getStringWidthFloat (subtitle), 200.0f));
}

//==============================================================================
juce::Typeface::Ptr CommonTheme::getTypefaceForFont (const juce::Font& font)
{
    // The fonts built in this class from just a height and a style name no typeface, so they reach
    // the language-dependent branch of the base class's rule.
    return resolveTypeface (font);
}

bool CommonTheme::areScrollbarButtonsVisible()
{
    return true;
}

int CommonTheme::getDefaultScrollbarWidth()
{
    return 20;
}

void CommonTheme::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                 bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                 bool isMouseDown)
{
    // The true lets the lookup climb through the parent components, so a list or viewport can
    // recolour its scroll bars without setting the colours on each bar.
    g.setColour (scrollbar.findColour (juce::ScrollBar::backgroundColourId, true));
    g.fillRect (x, y, width, height);

    g.setColour (getScrollbarThumbColour (scrollbar.findColour (juce::ScrollBar::thumbColourId, true),
                                          isMouseOver || isMouseDown));
    g.fillRect (getScrollbarThumbBounds (x, y, width, height, isScrollbarVertical, thumbStartPosition, thumbSize));
}

juce::Font CommonTheme::getPopupMenuFont()
{
    return juce::Font (15.0f * fontScale, juce::Font::plain);
}

void CommonTheme::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // A dark line with a light one directly below it makes the separator look engraved. Both
        // colours are translucent, so they work on whatever menu background lies beneath.
        const auto row = getPopupMenuSeparatorRow (area);
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (row);
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (row.translated (0, 1));
        return;
    }

    const auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    // The arrow is sized from the full menu font, before the limit for low rows further down is
    // applied. The layout reserves this height as the arrow's width, although the triangle is just
    // 0.6 of it wide.
    const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
    const auto layout = getPopupMenuItemLayout (area, hasSubMenu, arrowH);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (layout.background);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour);
    }

    // setOpacity changes the alpha of the colour set last, so this has to come after the colour is
    // chosen; a later setColour would undo the dimming. The tick, the submenu arrow and the texts
    // all take over the dimmed colour.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    // Leaves room above and below the text in low rows. A row 22 high allows 22 / 1.3, about 16.9,
    // so the Western 15 fits while the Chinese and Japanese 18 is reduced.
    const auto maxFontHeight = static_cast<float> (area.getHeight()) / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // Icon and tick share one place, and the icon wins: a ticked item that has an icon shows no
    // tick.
    if (icon != nullptr)
    {
        icon->drawWithin (g, layout.icon, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (layout.icon, true));
    }

    if (hasSubMenu)
    {
        const auto x = static_cast<float> (layout.subMenuArrow.getX());
        const auto cy = static_cast<float> (layout.background.getCentreY());
        juce::Path arrow;
        arrow.addTriangle (x, cy - arrowH * 0.5f, x, cy + arrowH * 0.5f, x + 0.6f * arrowH, cy);
        g.fillPath (arrow);
    }

    g.drawFittedText (text, layout.text, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the text rectangle and is set against its right edge. Its font
        // derives from the limited one, so it shrinks together with the text in a low row.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (getShortcutDisplayText (shortcutKeyText), layout.text, juce::Justification::centredRight, true);
    }
}

void CommonTheme::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

int CommonTheme::getDefaultMenuBarHeight()
{
    return 24;
}

juce::Font CommonTheme::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return getPopupMenuFont();
}

void CommonTheme::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                   const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool,
                                   juce::MenuBarComponent& menuBar)
{
    // Being disabled is tested first, so a disabled menu bar shows no highlight even when the
    // mouse is over an item or a menu is open. The colours are looked up through the bar, whose
    // own settings thus take precedence over the theme's.
    if (! menuBar.isEnabled())
    {
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId).withMultipliedAlpha (0.5f));
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.fillAll (menuBar.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (menuBar.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (menuBar.findColour (juce::PopupMenu::textColourId));
    }

    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

// Works out the font and area a label's text is drawn with. The label's own font is scaled first
// and fitted afterwards: 15 becomes 18 for Japanese, and the fitter then decides whether that
// suits the area inside the border. It reads label.getFont() rather than getLabelFont, which calls
// this method and would recurse without end.
TextFitter::FittedText CommonTheme::getLabelText (juce::Label& label)
{
    TextFitter::FittedText text;
    text.font = label.getFont();
    text.font.setHeight (text.font.getHeight() * fontScale);
    text.area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    text.justification = label.getJustificationType();
    text.maximumLines = 0; // as many as the label is high
    // Never squeezed: a squeezed value reads as a different typeface next to its neighbours.
    text.minimumHorizontalScale = 1.0f;
    return TextFitter::fit (text, label.getText());
}

juce::Font CommonTheme::getLabelFont (juce::Label& label)
{
    // Returns the font after fitting, so a caller that asks for the label's font gets the same
    // height as one that uses getLabelText.
    return getLabelText (label).font;
}

int CommonTheme::getSliderThumbRadius (juce::Slider& slider)
{
    return getSliderThumbRadiusForSize (slider.getWidth(), slider.getHeight());
}

void CommonTheme::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                              int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                              bool drawTitleTextOnLeft)
{
    g.fillAll (window.findColour (juce::ResizableWindow::backgroundColourId));

    const juce::Font font (0.6f * static_cast<float> (h) * fontScale, juce::Font::plain);
    // Rounded up, because a width cut to whole pixels could be slightly too small for the name and
    // make drawText shorten it.
    const auto nameWidth = static_cast<int> (std::ceil (font.getStringWidthFloat (window.getName())));

    auto iconW = 0;
    auto iconH = 0;
    // The height test also protects the division below, which an icon of height 0 would break.
    if (icon != nullptr && icon->getHeight() > 0)
    {
        iconH = static_cast<int> (font.getHeight());
        // The icon takes the font's height and keeps its proportions; multiplying before dividing
        // preserves precision in whole numbers. An icon of 64 by 32 in an 18-pixel title gives 64
        // * 18 / 32 = 36, plus 4 for spacing. Both sizes stay 0 without an icon, from which the
        // layout tells that there is none.
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    const auto layout = getTitleBarLayout (w, h, titleSpaceX, titleSpaceW, nameWidth, iconW, iconH, drawTitleTextOnLeft);
    const auto isActive = window.isActiveWindow();

    if (! layout.icon.isEmpty())
    {
        // drawImageWithin uses the current opacity, which is how the icon of an inactive window
        // fades. The text below gets its own colour and is faded through that instead.
        g.setOpacity (isActive ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, layout.icon.getX(), layout.icon.getY(), layout.icon.getWidth(),
                           layout.icon.getHeight(), juce::RectanglePlacement::centred, false);
    }

    auto textColour = window.findColour (juce::DocumentWindow::textColourId);
    if (! isActive)
        textColour = textColour.withAlpha (0.6f);
    g.setColour (textColour);
    g.setFont (font);
    g.drawText (window.getName(), layout.text, juce::Justification::centredLeft, true);
}

// Builds a title-bar button and passes ownership to the caller, as JUCE expects of this override;
// an unknown type yields null and creates nothing. The colours are copied at creation, so a later
// change of the palette does not reach a button that already exists.
juce::Button* CommonTheme::createDocumentWindowButton (int buttonType)
{
    Icons::Id iconId;
    const char* name;
    switch (buttonType)
    {
        case juce::DocumentWindow::closeButton: iconId = Icons::Id::close; name = "close"; break;
        case juce::DocumentWindow::minimiseButton: iconId = Icons::Id::minimize; name = "minimize"; break;
        case juce::DocumentWindow::maximiseButton: iconId = Icons::Id::maximize; name = "maximize"; break;
        default: return nullptr;
    }

    auto button = std::make_unique<IconButton> (name, juce::String());
    button->setIcon (Icons::create (iconId));
    button->setColour (juce::TextButton::textColourOffId, findColour (controlColourId));
    button->setColour (juce::TextButton::textColourOnId, findColour (accentColourId));
    button->setFlags (IconButton::noBackgroundFlag);
    return button.release();
}

void CommonTheme::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    juce::LookAndFeel_V3::drawTabButton (button, g, isMouseOver, isMouseDown);
}

void CommonTheme::drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String& text,
                                             const juce::Justification&, juce::GroupComponent& group)
{
    const juce::Font font (defaultFontHeight * fontScale, juce::Font::bold);
    const auto layout = getGroupOutlineLayout (width, height, font.getHeight(), font.getStringWidthFloat (text));

    // Tab and body form one path, so their overlap is filled once. Filled separately, a
    // translucent outline colour such as the one set in setWidgetColoursOfBothThemes would show a
    // brighter strip there.
    juce::Path outline;
    outline.addRoundedRectangle (layout.titleTab.getX(), layout.titleTab.getY(), layout.titleTab.getWidth(),
                                 layout.titleTab.getHeight(), 5.0f, 5.0f, true, true, false, false);
    outline.addRectangle (layout.body);

    g.setColour (group.findColour (juce::GroupComponent::outlineColourId));
    g.fillPath (outline);

    g.setColour (group.findColour (juce::GroupComponent::textColourId));
    g.setFont (font);
    g.drawText (text, layout.titleTab, juce::Justification::centred, false);
}

void CommonTheme::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    auto r = header.getLocalBounds();
    // The cast picks the overload of withAlpha that takes 0 to 255; a plain integer would be
    // ambiguous between that one and the float version from 0 to 1.
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
    // removeFromBottom also shortens r, so the background fill that follows leaves the dark bottom
    // line alone.
    g.fillRect (r.removeFromBottom (1));
    g.setColour (findColour (windowColourId));
    g.fillRect (r);

    g.setColour (findColour (windowColourId).darker (0.2f));
    // Counts just the visible columns, which is also how getColumnPosition numbers them, and draws
    // a one-pixel divider at the right edge of each.
    for (auto i = header.getNumColumns (true); --i >= 0;)
        g.fillRect (header.getColumnPosition (i).removeFromRight (1));
}

void CommonTheme::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&,
                                         const juce::String& columnName, int, int width, int height, bool isMouseOver,
                                         bool isMouseDown, int columnFlags)
{
    if (isMouseDown)
        g.fillAll (findColour (accentColourId));
    else if (isMouseOver)
        g.fillAll (findColour (windowColourId));

    juce::Rectangle<int> area (4, 0, juce::jmax (0, width - 8), juce::jmax (0, height));

    const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const auto backwards = (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;
    if (forwards || backwards)
    {
        juce::Path sortArrow;
        // Negative y is up on the screen, so a forward sort points upwards and a backward sort
        // downwards. The unit coordinates do not matter beyond their proportions, since the path
        // is scaled when drawn.
        sortArrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        // Taken off the area before the name is drawn, so the name cannot run beneath the arrow. A
        // header 24 high reserves 12 pixels, which leaves 8 by 20 after the inset; with
        // proportions kept, the arrow comes out 8 by 6.4.
        const auto arrowArea = area.removeFromRight (juce::jmin (area.getWidth(), height / 2)).reduced (2).toFloat();
        g.setColour (juce::Colour (0x99000000));
        g.fillPath (sortArrow, sortArrow.getTransformToScaleToFit (arrowArea, true));
    }

    g.setColour (isMouseDown ? juce::Colours::black : juce::Colours::white);
    g.setFont (juce::Font (0.5f * static_cast<float> (height) * fontScale, juce::Font::plain));
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}

void CommonTheme::paintToolbarBackground (juce::Graphics& g, int w, int h, juce::Toolbar& toolbar)
{
    const auto background = toolbar.findColour (juce::Toolbar::backgroundColourId);
    // The gradient runs across the bar's short side: left to right on a vertical toolbar and top
    // to bottom on a horizontal one, from slightly brighter to slightly darker than the
    // background.
    const auto end = toolbar.isVertical() ? juce::Point<float> (static_cast<float> (w - 1), 0.0f)
                                          : juce::Point<float> (0.0f, static_cast<float> (h - 1));
    g.setGradientFill (juce::ColourGradient (background.withMultipliedBrightness (1.1f), 0.0f, 0.0f,
                                             background.withMultipliedBrightness (0.9f), end.x, end.y, false));
    g.fillAll();
}

void CommonTheme::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                                   const juce::String& textToShow)
{
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.fillAll (background);
    g.setColour (foreground);

    if (! isProgressIndeterminate (progress))
    {
        g.fillRect (getProgressBarFill (width, height, progress));
    }
    else
    {
        // One period is a stripe and a gap, each as wide as the bar is high. A height of 0 has to
        // be kept out, because the modulo would divide by zero and the loop would not advance.
        const auto stripe = 2 * height;
        if (stripe > 0)
        {
            const auto h = static_cast<float> (height);
            juce::Path stripes;
            // The clock shifts the pattern left by one pixel every 15 ms. At height 20 the period
            // is 40, so after 600 ms the offset returns to 0 and the jump is invisible. The
            // remainder is cast to int before it is negated, as an unsigned value would wrap to a
            // huge number. The loop runs past the width because the stripes lean left: one that
            // starts beyond the right edge can still have its foot inside.
            for (auto x = -static_cast<int> ((juce::Time::getMillisecondCounter() / 15) % static_cast<juce::uint32> (stripe));
                 x < width + stripe; x += stripe)
            {
                const auto fx = static_cast<float> (x);
                stripes.addQuadrilateral (fx, 0.0f, fx + h, 0.0f, fx, h, fx - h, h);
            }
            g.fillPath (stripes);
        }
    }

    if (textToShow.isNotEmpty())
    {
        // JUCE has no two-colour contrastingColour; Colour::contrasting (a, b) picks a colour that stands
        // out against both.
        g.setColour (juce::Colour::contrasting (background, foreground));
        g.setFont (juce::Font (0.6f * static_cast<float> (height) * fontScale, juce::Font::plain));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

//==============================================================================
void CommonTheme::setFileChooserColours()
{
    // JUCE's defaults are black text, which the themes' dark list and dialog backgrounds swallow.
    const auto accent = findColour (accentColourId);
    // These are copies, not links, so the list, combo box, text editor and alert window colours
    // must have their final values before this runs, and it has to run again after they change.
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, findColour (juce::ListBox::textColourId));
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, accent);
    // With an amount of 1.0 contrasting gives plain black or plain white, whichever suits the
    // accent's brightness, so a selected row stays readable with a light or a dark accent.
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, accent.contrasting (1.0f));
    setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId, findColour (juce::ComboBox::backgroundColourId));
    setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, findColour (juce::ComboBox::textColourId));
    setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId, findColour (juce::ComboBox::arrowColourId));
    setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId, findColour (juce::TextEditor::backgroundColourId));
    setColour (juce::FileBrowserComponent::filenameBoxTextColourId, findColour (juce::TextEditor::textColourId));
    setColour (juce::FileChooserDialogBox::titleTextColourId, findColour (juce::AlertWindow::textColourId));
}

juce::Button* CommonTheme::createFileBrowserGoUpButton()
{
    auto* button = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);
    juce::Path arrow;
    // The line runs from the bottom (y 100) to the top (y 0), so the arrow points up; the shaft is
    // 40 thick and the head 100 wide and 50 long. The button scales the image, so only the
    // proportions matter.
    arrow.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);
    juce::DrawablePath arrowImage;
    arrowImage.setFill (findColour (juce::TextButton::textColourOffId));
    arrowImage.setPath (arrow);
    // setImages copies the drawable, so the local one may go out of scope. The caller takes
    // ownership of the button itself.
    button->setImages (&arrowImage);
    return button;
}

void CommonTheme::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                      const juce::String& filename, juce::Image* icon,
                                      const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                      bool isDirectory, bool isItemSelected, int, juce::DirectoryContentsDisplayComponent& list)
{
    // The list arrives as an interface that is not a component by type, hence the cast. Asking the
    // component first honours colours set on that one list; the theme answers when the cast fails.
    const auto colourOf = [&list, this] (int colourId)
    {
        auto* component = dynamic_cast<juce::Component*> (&list);
        return component != nullptr ? component->findColour (colourId) : findColour (colourId);
    };

    if (isItemSelected)
        g.fillAll (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));

    constexpr int textX = 32;
    const juce::Rectangle<float> iconArea (2.0f, 2.0f, textX - 4.0f, static_cast<float> (height) - 4.0f);
    const auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;
    // Images are drawn with the opacity of the current colour, so an opaque one is set first to
    // show the icons at full strength.
    g.setColour (juce::Colours::black);
    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, 2, 2, textX - 4, height - 4, placement, false);
    else if (auto* image = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        image->drawWithin (g, iconArea, placement, 1.0f);

    const auto text = colourOf (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                               : juce::DirectoryContentsDisplayComponent::textColourId);
    g.setColour (text);
    g.setFont (static_cast<float> (height) * 0.7f);

    // Wide rows show the size and the date in two columns at the right, as JUCE's do.
    if (width <= 450 || isDirectory)
    {
        g.drawFittedText (filename, textX, 0, width - textX, height, juce::Justification::centredLeft, 1);
        return;
    }

    // In a row 600 wide the size column starts at 420 and the date column at 480. The name gets
    // 420 - 32 = 388 pixels, the size ends at 472 to keep 8 pixels from the date, and the date
    // ends 8 pixels before the edge. Directories take the full-width path above, without size or
    // date.
    const auto sizeX = juce::roundToInt (static_cast<float> (width) * 0.7f);
    const auto dateX = juce::roundToInt (static_cast<float> (width) * 0.8f);
    g.drawFittedText (filename, textX, 0, sizeX - textX, height, juce::Justification::centredLeft, 1);

    g.setFont (static_cast<float> (height) * 0.5f);
    // Derived from the row's text colour rather than a fixed one, so the details stay legible on a
    // selected row as well.
    g.setColour (text.withMultipliedAlpha (0.7f));
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

//==============================================================================
void CommonTheme::setWidgetColoursOfBothThemes()
{
    // Seven palette colours are read in this method: these four and the three meter zones at its
    // end. The theme has to set them beforehand, since the values are copied and a later palette
    // change has no effect until this is called again.
    const auto control = findColour (controlColourId);
    const auto accent = findColour (accentColourId);
    const auto window = findColour (windowColourId);
    const auto panel = findColour (panelColourId);
    const auto white = juce::Colours::white;

    setColour (juce::Label::backgroundWhenEditingColourId, control);
    setColour (juce::Slider::thumbColourId, control);
    setColour (juce::Slider::rotarySliderFillColourId, accent);
    setColour (juce::Slider::textBoxHighlightColourId, accent);
    setColour (juce::Slider::textBoxBackgroundColourId, control);
    setColour (juce::TextButton::buttonColourId, control);
    setColour (juce::TextButton::buttonOnColourId, accent);
    // A drawable button shows no face of its own until it is switched on, when a faint white veil,
    // 0x1a of 255 or about a tenth, covers whatever lies behind it.
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundOnColourId, white.withAlpha (static_cast<juce::uint8> (0x1a)));
    setColour (juce::DrawableButton::textColourId, white);
    setColour (juce::DrawableButton::textColourOnId, white);
    setColour (juce::TextEditor::backgroundColourId, control);
    setColour (juce::TextEditor::highlightColourId, accent);
    setColour (juce::ComboBox::backgroundColourId, control);
    setColour (juce::ListBox::textColourId, white);
    setColour (juce::ToggleButton::textColourId, white);
    setColour (juce::GroupComponent::outlineColourId, juce::Colour (0x10ffffff));
    setColour (juce::GroupComponent::textColourId, white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::Toolbar::backgroundColourId, control);
    setColour (juce::Toolbar::buttonMouseOverBackgroundColourId, accent.withAlpha (static_cast<juce::uint8> (0x99)));
    setColour (juce::Toolbar::buttonMouseDownBackgroundColourId, accent);
    setColour (juce::AlertWindow::backgroundColourId, window);
    setColour (juce::AlertWindow::textColourId, white);
    setColour (juce::DocumentWindow::textColourId, white);
    setColour (juce::ProgressBar::backgroundColourId, window);
    setColour (juce::ProgressBar::foregroundColourId, accent);
    setColour (juce::TreeView::backgroundColourId, panel);
    setColour (juce::TreeView::linesColourId, control);
    setColour (juce::TreeView::dragAndDropIndicatorColourId, accent);
    setColour (juce::TreeView::selectedItemBackgroundColourId, accent);
    setColour (juce::TabbedButtonBar::tabTextColourId, white);
    setColour (juce::TabbedButtonBar::frontOutlineColourId, accent);
    setColour (juce::TabbedButtonBar::frontTextColourId, accent);
    setColour (juce::PropertyComponent::backgroundColourId, window);
    setColour (juce::PropertyComponent::labelTextColourId, white);
    setColour (curveEditorBackgroundColourId, juce::Colour (0xff232429));
    // White has no saturation, so lowering its brightness to 0.3 gives a neutral dark grey for the
    // grid and the border.
    setColour (curveEditorGridColourId, white.withBrightness (0.3f));
    setColour (curveEditorBorderColourId, white.withBrightness (0.3f));
    setColour (curveEditorLabelColourId, white);
    setColour (juce::ScrollBar::backgroundColourId, white.withAlpha (static_cast<juce::uint8> (0x26)));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffc3c6cc));
    setColour (juce::ResizableWindow::backgroundColourId, window.darker (0.1f));
    // The level meter looks up ids of its own, so the palette's zone colours are passed on to them
    // here; setting the palette alone would not recolour the meter.
    setColour (levelMeterMidColourId, findColour (meterMidColourId));
    setColour (levelMeterHighColourId, findColour (meterHighColourId));
    setColour (levelMeterLowColourId, findColour (meterLowColourId));
}

void CommonTheme::drawToggleButtonWithPowerColour (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted,
                                                   bool isDown, juce::Colour powerIconColour)
{
    const auto layout = getToggleButtonLayout (button.getWidth(), button.getHeight());
    const auto isEnabled = button.isEnabled();

    // A button without text is taken for a power switch and shows the icon in place of the tick
    // box. The tick box goes through the virtual drawTickBox, so the concrete theme's version is
    // used.
    if (button.getButtonText().isNotEmpty())
        drawTickBox (g, button, layout.tickArea.getX(), layout.tickArea.getY(), layout.tickArea.getWidth(),
                     layout.tickArea.getHeight(), button.getToggleState(), isEnabled, isHighlighted, isDown);
    else
        drawIconInColour (g, *powerIcon, layout.powerIconArea, powerIconColour);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (layout.fontHeight);
    // Set after the colour, whose alpha it replaces, and after the box or icon is drawn, so it
    // dims the text alone.
    if (! isEnabled)
        g.setOpacity (0.5f);

    if (! layout.textArea.isEmpty())
        g.drawFittedText (button.getButtonText(), layout.textArea, juce::Justification::centredLeft, 10, 0.0f);
}

void CommonTheme::drawTickBoxInColour (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                       float h, bool ticked, bool isHighlighted, bool isDown, juce::Colour stateColour)
{
    const auto layout = getTickBoxLayout (x, y, w, h);
    const auto* toggle = dynamic_cast<juce::ToggleButton*> (&component);
    // A toggle in a radio group is drawn round to show that its choices exclude each other. Other
    // components that are passed in get the square box.
    const auto isRound = toggle != nullptr && toggle->getRadioGroupId() > 0;
    // The true counts focus held by a child component as well. It affects both the outline's
    // thickness and its colour.
    const auto hasFocus = component.hasKeyboardFocus (true);
    const auto thickness = getTickBoxOutlineThickness (component.isEnabled(), hasFocus, isHighlighted, isDown);

    const auto fillShape = [&g, isRound] (juce::Rectangle<float> r)
    {
        if (isRound)
            g.fillEllipse (r);
        else
            g.fillRect (r);
    };

    // Painted from back to front: a dark translucent face, the outline over its edge and the tick
    // on top. The outline takes the state colour just while focused, whereas the tick uses it in
    // each case.
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x33)));
    fillShape (layout.box);

    g.setColour (hasFocus ? stateColour : juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x33)));
    if (isRound)
        g.drawEllipse (layout.box, thickness);
    else
        g.drawRect (layout.box, thickness);

    if (ticked)
    {
        g.setColour (stateColour);
        fillShape (layout.tick);
    }
}

void CommonTheme::drawComboBoxOutlineAndArrows (juce::Graphics& g, int width, int height, int buttonX, int buttonY,
                                                int buttonW, int buttonH, juce::ComboBox& box)
{
    // Keyboard focus is shown by a 2-pixel frame in the button colour, but not on a disabled box,
    // which keeps the thin outline.
    if (box.isEnabled() && box.hasKeyboardFocus (false))
    {
        g.setColour (box.findColour (juce::ComboBox::buttonColourId));
        g.drawRect (0, 0, width, height, 2);
    }
    else
    {
        g.setColour (box.findColour (juce::ComboBox::outlineColourId));
        g.drawRect (0, 0, width, height, 1);
    }

    const auto x = static_cast<float> (buttonX);
    const auto y = static_cast<float> (buttonY);
    const auto w = static_cast<float> (buttonW);
    const auto h = static_cast<float> (buttonH);

    juce::Path arrows;
    // Two triangles point away from each other around the middle of the button. In a button of 20
    // by 20 at the origin the upper one has its tip at (10, 5) and its base at y 9 from x 6 to 14;
    // the lower one mirrors it with the base at y 11 and the tip at (10, 15).
    arrows.addTriangle (x + 0.5f * w, y + 0.25f * h, x + 0.7f * w, y + 0.45f * h, x + 0.3f * w, y + 0.45f * h);
    arrows.addTriangle (x + 0.5f * w, y + 0.75f * h, x + 0.7f * w, y + 0.55f * h, x + 0.3f * w, y + 0.55f * h);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (box.isEnabled() ? 1.0f : 0.3f));
    g.fillPath (arrows);
}

void CommonTheme::drawScrollbarCaret (juce::Graphics& g, int width, int height, int direction, juce::Colour colour) const
{
    // An unknown direction draws nothing, which also keeps the array index below within range.
    if (direction < 0 || direction >= static_cast<int> (caretIcons.size()))
        return;

    // A quarter of the height is the margin on all four sides, so a button of 20 by 20 leaves a
    // caret area of 10 by 10. A button too narrow for it ends up with an empty area, which
    // drawIconInColour skips.
    const auto q = height / 4;
    const juce::Rectangle<int> area (q, q, juce::jmax (0, width - 2 * q), juce::jmax (0, height - 2 * q));
    drawIconInColour (g, *caretIcons[static_cast<size_t> (direction)], area.toFloat(), colour);
}

void CommonTheme::drawIconInColour (juce::Graphics& g, const juce::Drawable& icon, juce::Rectangle<float> area,
                                    juce::Colour colour)
{
    // An empty area has no scale to fit the icon to, so nothing is drawn.
    if (area.isEmpty())
        return;

    // Maps the design area onto the target, centred and with its proportions kept: a view box of
    // 24 by 24 in an area of 12 by 12 is drawn at half size.
    const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                               .getTransformToFit (getDesignArea (icon), area);
    // The icons are tinted by replacing black, so for black the shared drawable can be drawn
    // directly and the copy is saved.
    if (colour == juce::Colours::black)
    {
        icon.draw (g, 1.0f, transform);
        return;
    }

    // The icon is shared between calls and const, so the tint goes to a copy; replaced in the
    // original, the black would be gone and the next colour would find nothing to replace. Parts
    // of an icon in other colours keep them.
    auto copy = icon.createCopy();
    copy->replaceColour (juce::Colours::black, colour);
    copy->draw (g, 1.0f, transform);
}
} // namespace vexo

/*
 * Paints the application's widgets, window background and header in one set of colours. The
 * constructor fills the palette and derives the widget colours from it; the drawing methods look
 * colours up by id when they paint. Positions and sizes of the header, linear sliders and rotary
 * knobs come from functions that only compute, and the drawing methods fill what those return.
 * Most control faces take one path: createBaseColour adjusts a colour to the control's state, then
 * createShadedGradient turns it into a vertical gradient. The code keeps no drawing state between
 * calls, so a method depends only on its arguments, the colour table and the fonts.
 */
#include "ui/DarkTheme.h"

namespace vexo
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** A rounded rectangle whose corners stay square where the button joins a neighbour. */
juce::Path createButtonShape (const juce::Button& button, juce::Rectangle<float> bounds, float cornerSize)
{
    // A join on one side squares both corners of that side. A button joined only on its left loses
    // the top left and bottom left curves and keeps the two on the right.
    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    juce::Path path;
    path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), cornerSize,
                              cornerSize, ! (left || top), ! (right || top), ! (left || bottom),
                              ! (right || bottom));
    return path;
}
} // namespace

DarkTheme::DarkTheme (localization::Language language)
    : CommonTheme (language, 21.0f)
{
    // The palette has to be filled first, because setWidgetColours reads the control, accent,
    // window and panel entries back with findColour.
    setPalette();
    setWidgetColours();
}

DarkTheme::~DarkTheme() = default;

void DarkTheme::setPalette()
{
    // The two highlight ids stay unset: they read as opaque black, so highlights keep the base colour.
    setColour (controlColourId, juce::Colour (0xffc3c6cc));
    setColour (foregroundColourId, juce::Colour (0xff000000));
    setColour (accentColourId, juce::Colour (0xffeeac18));
    setColour (windowColourId, juce::Colour (0xff454954));
    setColour (panelColourId, juce::Colour (0xff16161c));
    setColour (meterHighColourId, juce::Colour (0xffcd5c5c));
    setColour (meterMidColourId, juce::Colour (0xffffde6f));
    setColour (meterLowColourId, juce::Colour (0xff40d040));
}

void DarkTheme::setWidgetColours()
{
    // Runs before the assignments below, so that for an id set in both places the value given here
    // is the one that stays.
    setWidgetColoursOfBothThemes();

    const auto control = findColour (controlColourId);
    const auto accent = findColour (accentColourId);
    const auto window = findColour (windowColourId);
    const auto panel = findColour (panelColourId);
    const auto white = juce::Colours::white;

    setColour (juce::Label::textColourId, white);
    setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    // The control colour is opaque, so a fifth of its alpha leaves a faint outline: 255 becomes
    // 51.
    setColour (juce::Slider::textBoxOutlineColourId, control.withMultipliedAlpha (0.2f));
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::ComboBox::buttonColourId, accent);
    // The same value as the panel entry of setPalette, but written out, so a change to the panel
    // colour does not reach list boxes.
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff16161c));
    setColour (juce::PopupMenu::highlightedTextColourId, white);
    setColour (juce::PopupMenu::headerTextColourId, white);
    setColour (juce::PopupMenu::backgroundColourId, window.darker (0.4f));
    setColour (juce::PopupMenu::textColourId, white);
    setColour (juce::TabbedButtonBar::tabOutlineColourId, window.withMultipliedBrightness (0.8f));
    setColour (axisLabelColourId, control);
    setColour (axisTickColourId, control);
    setColour (levelMeterBackgroundColourId, panel);
    setColour (levelMeterUnlitColourId, withAlphaByte (panel.brighter (0.2f), 0xff));

    setFileChooserColours();
}

//==============================================================================
juce::Colour DarkTheme::createBaseColour (juce::Colour colour, bool hasFocus, bool isHighlighted, bool isDown)
{
    // A control without focus is slightly desaturated too, so a face never shows exactly the
    // colour that was set unless that colour is grey.
    const auto c = colour.withMultipliedSaturation (hasFocus ? 1.3f : 0.9f);
    // Pressed is tested before highlighted: a button held down under the mouse is usually both,
    // and has to show the stronger contrast. contrasting() moves a light colour towards black and
    // a dark one towards white, so the change shows on either.
    if (isDown)
        return c.contrasting (0.2f);
    if (isHighlighted)
        return c.contrasting (0.1f);
    return c;
}

// A lower edge at 16 gives 1.1, and from 32 on the cap holds the factor at 1.2. Small controls
// therefore look flatter than large ones.
float DarkTheme::getShadingFactor (int y2) noexcept
{
    return juce::jmin (1.0f + static_cast<float> (y2) / 160.0f, 1.2f);
}

// The strength depends on y2 alone, not on the distance from y1, so a face drawn further down its
// component can be shaded more strongly than the same face near the top. With y2 at 32 or more,
// brightness runs from 1.2 times the base to about 0.83 times.
juce::ColourGradient DarkTheme::createShadedGradient (juce::Colour base, int y1, int y2)
{
    // Multiplied brightness is limited to full brightness, so for a very light base the top gains
    // less than the factor says, while the bottom still darkens.
    const auto k = getShadingFactor (y2);
    return juce::ColourGradient (base.withMultipliedBrightness (k), 0.0f, static_cast<float> (y1),
                                 base.withMultipliedBrightness (1.0f / k), 0.0f, static_cast<float> (y2), false);
}

// Takes the centre, radius and angle from the shared base geometry and adds this theme's
// proportions. The ring's hole is 0.8 of the ring, and the knob fills 0.9 of that hole so that a
// gap stays between them. With a radius of 50 the knob is 2 * 50 * 0.8 * 0.9 = 72 across.
CommonTheme::RotarySliderGeometry DarkTheme::getRotarySliderGeometry (int x, int y, int width, int height,
                                                                      float sliderPos, float startAngle,
                                                                      float endAngle) noexcept
{
    auto geometry = getRotaryBaseGeometry (x, y, width, height, sliderPos, startAngle, endAngle);
    geometry.ringInnerProportion = 0.8f;
    geometry.knobDiameter = 2.0f * geometry.radius * 0.8f * 0.9f;
    return geometry;
}

juce::Path DarkTheme::createRotaryPointer (const RotarySliderGeometry& geometry)
{
    juce::Path pointer;
    pointer.addPolygon ({ 0.0f, -0.5f * geometry.radius }, 3, 0.17f * geometry.radius, 0.0f);
    // The triangle is built around the origin, pointing up, so it must be rotated before it is
    // moved. The other order would swing it around the component's corner instead of the knob's
    // centre.
    pointer.applyTransform (juce::AffineTransform::rotation (geometry.angle).translated (geometry.centre.x, geometry.centre.y));
    return pointer;
}

// Without a subtitle only the title is placed, down to the last pixel row, which drawHeader keeps
// for the bottom line. With one, title and subtitle share the same vertical span from 2 to height
// - 4, and drawHeader keeps them apart by aligning one to the top and the other to the bottom.
DarkTheme::HeaderLayout DarkTheme::getHeaderLayout (int width, int height, int titleAreaWidth, bool hasSubtitle) noexcept
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const auto titleW = static_cast<float> (titleAreaWidth);

    HeaderLayout layout;
    if (! hasSubtitle)
    {
        layout.title = { 48.0f, 0.0f, w - 48.0f, h - 1.0f };
        return layout;
    }

    layout.title = { 48.0f, 2.0f, titleW - 48.0f, h - 6.0f };
    layout.markerCentre = { 54.0f, h - 12.0f };
    layout.markerRadius = 6.0f;
    // The subtitle starts 16 to the right of the title to clear the marker, which reaches from 48
    // to at most 60. The limit keeps the subtitle's width from going below zero through the
    // indent: with a title area of 60 the indent is 12 and the width 0, not -4.
    const auto m = juce::jmin (titleW - 48.0f, 16.0f);
    layout.subtitle = { 48.0f + m, 2.0f, titleW - 48.0f - m, h - 6.0f };
    return layout;
}

// The track is thumbRadius thick, centred across the slider and 3 longer at both ends. The value
// bar lies inside it with 3 left free on either side, so a thumbRadius of 16 gives a bar 10 thick,
// and one of 6 leaves no bar at all.
DarkTheme::LinearTrackLayout DarkTheme::getLinearTrackLayout (int x, int y, int width, int height, float sliderPos,
                                                              juce::Slider::SliderStyle style, int thumbRadius) noexcept
{
    const auto fx = static_cast<float> (x);
    const auto fy = static_cast<float> (y);
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const auto r = static_cast<float> (thumbRadius);

    if (isHorizontalLinearStyle (style))
    {
        const auto top = fy + h * 0.5f - r / 2.0f;
        return { { fx - 3.0f, top, w + 6.0f, r }, { fx, top + 3.0f, sliderPos - fx, r - 6.0f } };
    }

    const auto left = fx + w * 0.5f - r / 2.0f;
    // Vertical values grow upwards while y grows downwards, so the bar hangs from sliderPos to the
    // slider's bottom. With y 0, height 100 and sliderPos 30 it is 70 high.
    return { { left, fy - 3.0f, r, h + 6.0f }, { left + 3.0f, sliderPos, r - 6.0f, h - sliderPos + fy } };
}

// The knob is centred on sliderPos and measures 2r by 2.8r, where r is thumbRadius - 6. A
// thumbRadius of 16 gives r = 10 and a vertical slider's knob 20 wide and 28 high. The subtraction
// is repeated in drawLinearSliderThumb for the other styles, so both have to change together.
DarkTheme::LinearThumbLayout DarkTheme::getLinearThumbLayout (int x, int y, int width, int height, float sliderPos,
                                                              juce::Slider::SliderStyle style, int thumbRadius) noexcept
{
    const auto r = static_cast<float> (thumbRadius - 6);
    LinearThumbLayout layout;

    if (style == juce::Slider::LinearVertical)
    {
        const auto cx = static_cast<float> (x) + static_cast<float> (width) * 0.5f;
        layout.knob = { cx - r, sliderPos - 1.4f * r, 2.0f * r, 2.8f * r };
        // The groove's position is cut to a whole pixel so that its single row is not smeared over
        // two while the knob moves by fractions.
        layout.groove = { static_cast<float> (x) + (static_cast<float> (width) - r) / 2.0f,
                          static_cast<float> (static_cast<int> (sliderPos)), r, 1.0f };
        // The gradient covers only r above and below the position while the knob reaches 1.4r, so
        // the outermost parts show the plain end colours.
        layout.gradientTop = static_cast<int> (sliderPos - r);
        layout.gradientBottom = static_cast<int> (sliderPos + r);
    }
    else
    {
        // The vertical knob turned by a quarter: its rounded rectangle is symmetric, so width and height swap.
        const auto cy = static_cast<float> (y) + static_cast<float> (height) * 0.5f;
        layout.knob = { sliderPos - 1.4f * r, cy - r, 2.8f * r, 2.0f * r };
        layout.groove = { static_cast<float> (static_cast<int> (sliderPos)),
                          static_cast<float> (y) + (static_cast<float> (height) - r) / 2.0f, 1.0f, r };
        // Here the gradient spans the slider's full height, not the knob's, so the shading stays
        // the same wherever the knob stands.
        layout.gradientTop = y;
        layout.gradientBottom = y + height;
    }
    return layout;
}

// Sixty percent of the button's height, up to 15, both scaled by fontScale. At a scale of 1 a
// height of 20 gives 12, and from 25 on the cap of 15 applies.
float DarkTheme::getTextButtonFontHeight (int buttonHeight) const noexcept
{
    return juce::jmin (static_cast<float> (buttonHeight) * 0.6f * fontScale, 15.0f * fontScale);
}

//==============================================================================
void DarkTheme::drawBackground (juce::Graphics& g, int width, int height)
{
    const auto window = findColour (windowColourId);
    // The gradient starts at half the height, so the upper half is one even colour and only the
    // lower half darkens.
    g.setGradientFill (juce::ColourGradient (window.withMultipliedBrightness (0.75f), 0.0f,
                                             static_cast<float> (height) * 0.5f, window.withMultipliedBrightness (0.5f),
                                             0.0f, static_cast<float> (height), false));
    g.fillRect (0, 0, width, height);
}

void DarkTheme::drawHeader (juce::Graphics& g, int width, int height, int titleAreaWidth, const juce::String& title,
                            const juce::String& subtitle, const juce::Colour& accent)
{
    const auto window = findColour (windowColourId);
    const auto h = static_cast<float> (height);

    // Both points have the same x, so the gradient is purely vertical and the value 288 does not
    // affect the picture.
    g.setGradientFill (juce::ColourGradient (window, 288.0f, 0.0f, window.withMultipliedBrightness (0.6f), 288.0f, h,
                                             false));
    g.fillRect (0, 0, width, height - 1);

    const auto centreX = static_cast<float> (width) / 2.0f;
    // This shadow lies below the strip, from height to height + 6. It shows only if the Graphics
    // passed in is not clipped to the header's own height.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x32000000), centreX, h, juce::Colours::transparentBlack,
                                             centreX, h + 6.0f, false));
    g.fillRect (0, height, width, 6);

    // Layout and fonts get the same answer to whether there is a subtitle. They rely on the same
    // vertical distances, so a mismatch would put text of the wrong size into the areas.
    const auto layout = getHeaderLayout (width, height, titleAreaWidth, subtitle.isNotEmpty());
    const auto fonts = getHeaderFonts (height, subtitle.isNotEmpty());
    g.setColour (juce::Colours::white);
    g.setFont (fonts.title);

    if (subtitle.isEmpty())
    {
        g.drawText (title, layout.title, juce::Justification::centredLeft, true);
    }
    else
    {
        g.drawText (title, layout.title, juce::Justification::topLeft, true);

        juce::Path marker;
        // The first corner of a polygon points up, so a quarter turn clockwise makes the triangle
        // point right, towards the subtitle.
        marker.addPolygon (layout.markerCentre, 3, layout.markerRadius, pi / 2.0f);

        g.setColour (juce::Colour (0xffffde6f));
        g.setFont (fonts.subtitle);
        g.drawText (subtitle, layout.subtitle, juce::Justification::bottomLeft, true);

        // A fully transparent accent stands for none, and the marker then keeps the subtitle's
        // yellow. The subtitle is drawn before this, so the accent never colours the text.
        if (accent.getAlpha() != 0)
            g.setColour (accent);
        g.fillPath (marker);
    }

    // Fills the one row that the strip's gradient left out above.
    g.setColour (window.withMultipliedBrightness (0.9f));
    g.fillRect (0, height - 1, width, 1);
}

int DarkTheme::getHeaderMargin() const
{
    return 8;
}

// Highlighted and pressed are ignored, so in this theme an icon changes only when it is disabled.
// IconButton gets the colour of its text and icon from here while it is not toggled on.
juce::Colour DarkTheme::getIconColour (juce::Colour base, bool, bool isEnabled, bool) const
{
    return isEnabled ? base : base.withMultipliedAlpha (0.5f);
}

//==============================================================================
void DarkTheme::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());
    const auto base = createBaseColour (backgroundColour, button.hasKeyboardFocus (true), shouldDrawButtonAsHighlighted,
                                        shouldDrawButtonAsDown);

    const auto shape = createButtonShape (button, { 0.1f, 0.1f, w - 0.2f, h - 0.2f }, 3.0f);
    // The cast drops the fraction: a button 24 high has its gradient end at 23.
    g.setGradientFill (createShadedGradient (base, 0, static_cast<int> (h - 0.2f)));
    g.fillPath (shape);

    // Focus on a child already saturates the face, but the ring appears only when the button
    // itself has focus. The size tests protect the divisions by w and h in the transform below.
    if (button.hasKeyboardFocus (false) && w > 0.0f && h > 0.0f)
    {
        // The accent colour of setPalette at partial opacity, written out as a number, so a new
        // accent has to be entered here as well.
        g.setColour (juce::Colour (0xa0eeac18));
        // The scaling moves the outline about 1 inwards on every side, so that most of the 3 wide
        // stroke stays within the button. At a width of 100 the factor is 0.98 around the centre.
        g.strokePath (shape,
                      juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                      juce::AffineTransform::scale ((w - 2.0f) / w, (h - 2.0f) / h, w * 0.5f, h * 0.5f));
    }
}

juce::Font DarkTheme::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (getTextButtonFontHeight (buttonHeight), juce::Font::plain);
}

// At a font scale of 1, an 80 by 24 button has a font height of 14.4, a font indent of 9 and a
// corner size of 12. A free side is indented by min (9, 2 + 6) = 8 and a joined one by min (9, 2 +
// 3) = 5. With both sides free, the text gets 80 - 16 = 64 by 24 - 8 = 16.
TextFitter::FittedText DarkTheme::getButtonText (juce::TextButton& button)
{
    const auto w = button.getWidth(), h = button.getHeight();
    TextFitter::FittedText text;
    text.font = getTextButtonFont (button, h);

    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    // Half the shorter side, as for a fully round end. It is used only for the indents and has
    // nothing to do with the corner size of 3 that drawButtonBackground draws.
    const int cornerSize = juce::jmin (h, w) / 2;
    const int fontIndent = juce::roundToInt (text.font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontIndent, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontIndent, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    // The limits at 0 turn a button too small for its indents into an empty area, which
    // drawButtonText checks for before it draws.
    text.area = { leftIndent, yIndent, juce::jmax (0, w - leftIndent - rightIndent), juce::jmax (0, h - 2 * yIndent) };
    text.maximumLines = 2;
    text.minimumHorizontalScale = juce::Font::getDefaultMinimumHorizontalScaleFactor();
    return TextFitter::fit (text, button.getButtonText());
}

void DarkTheme::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto text = getButtonText (button);
    if (text.area.isEmpty())
        return;

    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    text.draw (g, button.getButtonText());
}

// The 6 and the 1 taken off the height are the same as in getHeaderLayout and must change with it.
// For example, a height of 40 with a title ascent of 24 and a subtitle height of 16 gives 34 / 40
// = 0.85. One factor goes to both fonts, so they keep their relative size.
CommonTheme::HeaderFonts DarkTheme::getHeaderFonts (int height, bool hasSubtitle) const
{
    const HeaderFonts fonts { headerFont, getSubtitleFont() };
    const auto h = static_cast<float> (height);

    // Alone, the title is centred in the strip. With a subtitle the title hangs from y 2 and the subtitle stands
    // on y h - 4: the title's letters, down to their baseline, stay above the subtitle's line, which only the
    // title's descender room may share.
    const auto scale = hasSubtitle ? (h - 6.0f) / (fonts.title.getAscent() + fonts.subtitle.getHeight())
                                   : (h - 1.0f) / fonts.title.getHeight();
    return fonts.shrunkBy (scale);
}

void DarkTheme::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                  bool shouldDrawButtonAsDown)
{
    // The off state is the control colour at half brightness rather than a colour of its own, so
    // it follows the palette.
    const auto base = button.getToggleState() ? findColour (accentColourId)
                                              : findColour (controlColourId).withMultipliedBrightness (0.5f);
    auto colour = createBaseColour (base, button.hasKeyboardFocus (true), shouldDrawButtonAsHighlighted,
                                    shouldDrawButtonAsDown);
    // Dimmed after the state shading, so a disabled button still shows whether it is on, at half
    // the opacity.
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    drawToggleButtonWithPowerColour (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, colour);
}

void DarkTheme::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                             bool ticked, bool, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Looked up in the theme, not in the component, so a colour set on a single component has no
    // effect here. The enabled state, in contrast, is read from the component and the parameter
    // for it is ignored.
    auto colour = createBaseColour (findColour (juce::Slider::rotarySliderFillColourId), component.hasKeyboardFocus (true),
                                    shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    if (! component.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    drawTickBoxInColour (g, component, x, y, w, h, ticked, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, colour);
}

void DarkTheme::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void DarkTheme::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY, int buttonW,
                              int buttonH, juce::ComboBox& box)
{
    // The background comes from the box, so a box can override it. It must be filled before the
    // outline and arrows, which it would otherwise cover.
    g.setGradientFill (createShadedGradient (box.findColour (juce::ComboBox::backgroundColourId), 0, height));
    g.fillRect (0, 0, width, height);
    drawComboBoxOutlineAndArrows (g, width, height, buttonX, buttonY, buttonW, buttonH, box);
}

void DarkTheme::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While a label is edited, its text editor shows the text, so drawing it here as well would
    // put the old text behind the new.
    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        getLabelText (label).draw (g, label.getText());
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

void DarkTheme::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto thumbRadius = getSliderThumbRadius (slider);
    const auto isEnabled = slider.isEnabled();
    // withAlpha replaces the opacity instead of multiplying it, so a transparency set in the
    // slider's own fill colour is lost.
    const auto fill = isEnabled ? slider.findColour (juce::Slider::rotarySliderFillColourId)
                                      .withAlpha (slider.isMouseOverOrDragging() ? 1.0f : 0.7f)
                                : withAlphaByte (juce::Colours::white, 0x4c);

    const auto layout = getLinearTrackLayout (x, y, width, height, sliderPos, style, thumbRadius);
    // The track is thumbRadius thick, so the shadow fades over its first half and the rest keeps
    // the weaker end colour.
    const auto shadeDepth = static_cast<float> (thumbRadius) / 2.0f;
    const auto start = layout.track.getPosition();
    // Shaded across the track: from its top edge down, or from its left edge to the right.
    const auto from = isHorizontalLinearStyle (style) ? juce::Point<float> (0.0f, start.y) : juce::Point<float> (start.x, 0.0f);
    const auto to = isHorizontalLinearStyle (style) ? from.translated (0.0f, shadeDepth) : from.translated (shadeDepth, 0.0f);
    g.setGradientFill (juce::ColourGradient (withAlphaByte (juce::Colours::black, 0x40), from,
                                             withAlphaByte (juce::Colours::black, 0x26), to, false));
    g.fillRect (layout.track);

    g.setColour (fill);
    g.fillRect (layout.value);
}

void DarkTheme::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                       juce::Slider& slider)
{
    const auto isEnabled = slider.isEnabled();
    // Focus, hover and press count only while the slider is enabled, so a disabled knob does not
    // react to the mouse.
    const auto knob = createBaseColour (slider.findColour (juce::Slider::thumbColourId),
                                        slider.hasKeyboardFocus (false) && isEnabled,
                                        slider.isMouseOverOrDragging() && isEnabled,
                                        slider.isMouseButtonDown() && isEnabled);
    const auto thumbRadius = getSliderThumbRadius (slider);

    if (style == juce::Slider::LinearVertical || style == juce::Slider::LinearHorizontal)
    {
        const auto layout = getLinearThumbLayout (x, y, width, height, sliderPos, style, thumbRadius);
        juce::Path shape;
        shape.addRoundedRectangle (layout.knob, 3.0f);
        g.setGradientFill (createShadedGradient (knob, layout.gradientTop, layout.gradientBottom));
        g.fillPath (shape);

        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillRect (layout.groove);
        return;
    }

    // The two- and three-value styles keep JUCE's glass knobs, at this theme's smaller radius.
    const auto r = static_cast<float> (thumbRadius - 6);
    const auto outline = isEnabled ? 0.8f : 0.3f;
    const auto fx = static_cast<float> (x);
    const auto fy = static_cast<float> (y);
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    // The sphere marks the current value of a three-value slider. The tests below are a separate
    // chain on purpose, since such a slider also needs the two pointers for its minimum and
    // maximum. A style named by none of the tests gets no thumb.
    if (style == juce::Slider::ThreeValueVertical)
        drawGlassSphere (g, fx + w * 0.5f - r, sliderPos - r, r * 2.0f, knob, outline);
    else if (style == juce::Slider::ThreeValueHorizontal)
        drawGlassSphere (g, sliderPos - r, fy + h * 0.5f - r, r * 2.0f, knob, outline);

    if (style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical)
    {
        const auto sr = juce::jmin (r, w * 0.4f);
        // The minimum pointer sits left of the centre line and the maximum pointer right of it,
        // both held inside a narrow slider. With x 0, width 20 and r 10, the minimum's -10 is
        // raised to 0 and the maximum's 10 is lowered to 0.
        drawGlassPointer (g, juce::jmax (0.0f, fx + w * 0.5f - r * 2.0f), minSliderPos - r, r * 2.0f, knob, outline, 1);
        drawGlassPointer (g, juce::jmin (fx + w - r * 2.0f, fx + w * 0.5f), maxSliderPos - sr, r * 2.0f, knob, outline,
                          3);
    }
    else if (style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal)
    {
        const auto sr = juce::jmin (r, h * 0.4f);
        drawGlassPointer (g, minSliderPos - r, juce::jmax (0.0f, fy + h * 0.5f - r * 2.0f), r * 2.0f, knob, outline, 2);
        drawGlassPointer (g, maxSliderPos - sr, juce::jmin (fy + h - r * 2.0f, fy + h * 0.5f), r * 2.0f, knob, outline,
                          4);
    }
}

void DarkTheme::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                  float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto geometry = getRotarySliderGeometry (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);
    if (geometry.radius <= 0.0f)
        return; // too small for a knob

    const auto isEnabled = slider.isEnabled();
    const auto isOver = slider.isMouseOverOrDragging() && isEnabled;

    // The two ring segments meet at the value's angle, so together they cover the whole range from
    // start to end without overlapping.
    juce::Path valueRing;
    valueRing.addPieSegment (geometry.ringBounds, rotaryStartAngle, geometry.angle, geometry.ringInnerProportion);
    g.setColour (isEnabled ? slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (isOver ? 1.0f : 0.7f)
                           : juce::Colour (0x80808080));
    g.fillPath (valueRing);

    juce::Path restOfRing;
    restOfRing.addPieSegment (geometry.ringBounds, geometry.angle, rotaryEndAngle, geometry.ringInnerProportion);
    g.setColour (juce::Colour (0x20000000));
    g.fillPath (restOfRing);

    // Uses the saturation factors of createBaseColour but not its pressed state: a knob being
    // dragged looks the same as one under the mouse.
    auto knob = slider.findColour (juce::Slider::thumbColourId)
                    .withMultipliedSaturation (slider.hasKeyboardFocus (true) ? 1.3f : 0.9f);
    if (isOver)
        knob = knob.contrasting (0.1f);
    // The gradient spans the component's height rather than the knob's, so the knob shows only the
    // middle part of the shading.
    g.setGradientFill (createShadedGradient (knob, 0, height));
    g.fillEllipse (juce::Rectangle<float> (geometry.knobDiameter, geometry.knobDiameter).withCentre (geometry.centre));

    // A disabled knob has no pointer, and its value can then be read only from the ring.
    if (isEnabled)
    {
        g.setColour (juce::Colours::black);
        g.fillPath (createRotaryPointer (geometry));
    }
}

void DarkTheme::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar&, int width, int height, int buttonDirection,
                                     bool, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Half of this is left free on every side, so the face shrinks a little under the mouse or
    // when pressed, from an inset of 0.35 to one of 0.6.
    const auto t = (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted) ? 1.2f : 0.7f;
    const auto face = createBaseColour (findColour (controlColourId), false, shouldDrawButtonAsHighlighted,
                                        shouldDrawButtonAsDown);

    g.setGradientFill (createShadedGradient (face, static_cast<int> (t / 2.0f), static_cast<int> (static_cast<float> (height) - t)));
    g.fillRect (juce::Rectangle<float> (t / 2.0f, t / 2.0f, static_cast<float> (width) - t, static_cast<float> (height) - t));

    // The caret comes last because the face would cover it.
    drawScrollbarCaret (g, width, height, buttonDirection, findColour (foregroundColourId));
}
} // namespace vexo

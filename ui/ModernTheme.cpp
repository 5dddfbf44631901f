/*
 * Paints JUCE widgets in a dark, flat style and supplies the colours, fonts and measurements for
 * it. The constructor fills a small palette first and derives the widget colours from it. Static
 * functions turn plain sizes and positions into rectangles and paths, and the draw methods paint
 * those results, mostly in colours that getButtonColour or getIconColour adapts to the widget's
 * state. The theme also listens to the desktop's focus changes and remembers the component reached
 * with Tab, so that drawButtonBackground can outline a button focused from the keyboard but not
 * one that was clicked.
 */
#include "ui/ModernTheme.h"

namespace vexo
{
namespace
{
const juce::PathStrokeType thinMiteredStroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
const juce::PathStrokeType mediumMiteredStroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
} // namespace

ModernTheme::ModernTheme (localization::Language language)
    : CommonTheme (language, 22.0f)
{
    // The palette must come first, because setWidgetColours reads it back through findColour.
    setPalette();
    setWidgetColours();
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

ModernTheme::~ModernTheme()
{
    // The desktop keeps a plain pointer to its listeners, so the theme has to unregister before it
    // goes away.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void ModernTheme::setPalette()
{
    const juce::Colour accent (0xffffc531);
    setColour (controlColourId, juce::Colour (0xff323232));
    // An alpha of 0xb2 is 178 of 255, about 70 % white, so text and icons take on some of the
    // surface behind them.
    setColour (foregroundColourId, withAlphaByte (juce::Colours::white, 0xb2));
    setColour (accentColourId, accent);
    setColour (windowColourId, juce::Colour (0xff1e1e1e));
    setColour (panelColourId, juce::Colour (0xff121212));
    setColour (buttonHighlightColourId, juce::Colour (0xff141414));
    setColour (iconHighlightColourId, juce::Colour (0xffffffff));
    setColour (meterHighColourId, juce::Colour (0xffff4a4a));
    setColour (meterMidColourId, accent);
    setColour (meterLowColourId, juce::Colour (0xff00ad50));
}

void ModernTheme::setWidgetColours()
{
    // Runs before the colours below, so that where both set the same id the value from this theme
    // stands.
    setWidgetColoursOfBothThemes();

    // These are copies: changing a palette colour later does not reach the widget colours until
    // this method runs again.
    const auto control = findColour (controlColourId);
    const auto foreground = findColour (foregroundColourId);
    const auto accent = findColour (accentColourId);
    const auto window = findColour (windowColourId);
    const auto panel = findColour (panelColourId);
    const auto white = juce::Colours::white;
    const auto none = juce::Colours::transparentBlack;
    const auto focusedOutline = withAlphaByte (accent, 0x80);

    setColour (juce::Label::textColourId, foreground);
    setColour (juce::Label::textWhenEditingColourId, foreground);
    setColour (juce::Label::outlineColourId, none);
    setColour (juce::Slider::backgroundColourId, none);
    setColour (juce::Slider::rotarySliderOutlineColourId, none);
    setColour (juce::Slider::trackColourId, panel);
    setColour (juce::Slider::textBoxTextColourId, foreground);
    setColour (juce::Slider::textBoxOutlineColourId, control);
    setColour (juce::TextButton::textColourOffId, foreground);
    setColour (juce::TextButton::textColourOnId, window);
    setColour (juce::TextEditor::textColourId, foreground);
    setColour (juce::CaretComponent::caretColourId, foreground);
    setColour (juce::TextEditor::highlightedTextColourId, window);
    setColour (juce::TextEditor::focusedOutlineColourId, focusedOutline);
    setColour (juce::TextEditor::outlineColourId, none);
    setColour (juce::TextEditor::shadowColourId, none);
    setColour (juce::ComboBox::buttonColourId, control);
    setColour (juce::ComboBox::textColourId, foreground);
    setColour (juce::ComboBox::arrowColourId, foreground);
    setColour (juce::ComboBox::outlineColourId, none);
    setColour (juce::ComboBox::focusedOutlineColourId, focusedOutline);
    setColour (juce::ListBox::backgroundColourId, panel);
    setColour (juce::ListBox::outlineColourId, none);
    setColour (juce::PopupMenu::textColourId, withAlphaByte (foreground, 0xcc));
    // With a full amount, contrasting gives plain black for a bright colour and plain white for a
    // dark one. The yellow accent therefore gets black text, and the near-black window colour in
    // the next line gives white.
    setColour (juce::PopupMenu::highlightedTextColourId, accent.contrasting (1.0f));
    setColour (juce::PopupMenu::headerTextColourId, window.contrasting (1.0f));
    setColour (juce::PopupMenu::backgroundColourId, withAlphaByte (panel, 0xfc));
    setColour (juce::TabbedButtonBar::tabOutlineColourId, window);
    setColour (axisLabelColourId, withAlphaByte (foreground, 0x66));
    setColour (axisTickColourId, withAlphaByte (foreground, 0x66));
    setColour (juce::TooltipWindow::textColourId, white);
    setColour (juce::TooltipWindow::outlineColourId, white);
    setColour (juce::TooltipWindow::backgroundColourId, panel);
    setColour (levelMeterBackgroundColourId, window);
    setColour (levelMeterUnlitColourId, panel);

    setFileChooserColours();
}

//==============================================================================
CommonTheme::RotarySliderGeometry ModernTheme::getRotarySliderGeometry (int x, int y, int width, int height,
                                                                        float sliderPos, float startAngle,
                                                                        float endAngle) noexcept
{
    // The base geometry supplies centre, radius and the angle of the current value; the ring and
    // knob sizes set below are specific to this theme.
    auto geometry = getRotaryBaseGeometry (x, y, width, height, sliderPos, startAngle, endAngle);
    // A ring 4 pixels wide; a knob too small for one is all ring.
    geometry.ringInnerProportion = geometry.radius > 4.0f ? 1.0f - 4.0f / geometry.radius : 0.0f;
    // The knob takes 70 % of the hole inside the ring. A radius of 20 gives an inner proportion of
    // 0.8, a hole 32 pixels across and a knob of 22.4; a radius of 4 or less gives no hole and so
    // no knob.
    geometry.knobDiameter = juce::jmax (0.0f, 2.0f * geometry.radius * geometry.ringInnerProportion * 0.7f);
    return geometry;
}

// Builds the pointer around the origin, tip upwards, so that rotation turns it about the knob's
// centre; only then is it shrunk and moved into place. Moving it first would swing it around the
// component's corner instead.
juce::Path ModernTheme::createRotaryPointer (const RotarySliderGeometry& geometry)
{
    // Negative y is up. With a radius of 20 the base lies at -10 and the tip at -17.254; scaled by
    // 0.65 they end up 6.5 and about 11.2 pixels from the centre, the tip just at the rim of the
    // 22.4 pixel knob.
    const auto base = -0.5f * geometry.radius;
    juce::Path pointer;
    pointer.addTriangle (-6.2f, base, 0.0f, base - 7.254f, 6.2f, base);
    pointer.applyTransform (juce::AffineTransform::rotation (geometry.angle)
                                .scaled (0.65f)
                                .translated (geometry.centre.x, geometry.centre.y));
    return pointer;
}

ModernTheme::HeaderLayout ModernTheme::getHeaderLayout (int width, int height, int titleAreaWidth,
                                                        bool hasSubtitle) noexcept
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const auto titleW = static_cast<float> (titleAreaWidth);

    HeaderLayout layout;
    if (! hasSubtitle)
    {
        // A title on its own uses the header's width and ignores titleAreaWidth. The subtitle and
        // mark fields are left unset, which is why drawHeader returns before using them when there
        // is no subtitle.
        layout.title = { 56.0f, 17.0f, w - 48.0f, h - 1.0f };
        return layout;
    }

    layout.title = { 56.0f, 11.0f, titleW - 48.0f, h - 6.0f };
    // The subtitle is the title area with 12 pixels cut from the left and 20 from the top. Both
    // cuts are limited to the area's own size, so a small header gives an empty subtitle rather
    // than a negative one. A title area 300 wide in a header 60 high gives a title of 252 x 54 at
    // (56, 11) and a subtitle of 240 x 34 at (68, 31).
    const auto m = juce::jmin (titleW - 48.0f, 12.0f);
    const auto n = juce::jmin (h - 6.0f, 20.0f);
    layout.subtitle = { 56.0f + m, 11.0f + n, titleW - 48.0f - m, h - 6.0f - n };
    // The mark is 8 pixels wide, so it ends at x 64, 4 pixels before the subtitle text.
    layout.markOrigin = { 56.0f, 34.0f };
    return layout;
}

// Three bars of different heights standing on a common bottom edge at y 8, in an 8 x 8 box at the
// origin; drawHeader moves the box to markOrigin.
juce::Path ModernTheme::createHeaderMark()
{
    juce::Path mark;
    mark.addRectangle (0.0f, 3.0f, 2.0f, 5.0f);
    mark.addRectangle (3.0f, 0.0f, 2.0f, 8.0f);
    mark.addRectangle (6.0f, 5.0f, 2.0f, 3.0f);
    return mark;
}

// Returns a track 4 pixels thick, centred across the slider, and the part of it that shows the
// value. sliderPos is a coordinate in the component, not an offset from x or y, hence the
// subtractions.
ModernTheme::LinearTrackLayout ModernTheme::getLinearTrackLayout (int x, int y, int width, int height, float sliderPos,
                                                                  juce::Slider::SliderStyle style) noexcept
{
    const auto fx = static_cast<float> (x);
    const auto fy = static_cast<float> (y);
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    if (isHorizontalLinearStyle (style))
    {
        const auto top = fy + h * 0.5f - 2.0f;
        return { { fx, top, w, 4.0f }, { fx, top, sliderPos - fx, 4.0f } };
    }

    const auto left = fx + w * 0.5f - 2.0f;
    // Vertical values fill from the thumb down to the bottom. With y 10, height 100 and sliderPos
    // 40 the value part starts at 40 and is 70 high, so it ends at 110 like the track.
    return { { left, fy, 4.0f, h }, { left, sliderPos, 4.0f, h - sliderPos + fy } };
}

// Places the knob and the groove on it around sliderPos, the knob's long side lying across the
// track. A thumb radius of 12 gives e = 5, so a knob of 20 x 10 on a vertical slider and 10 x 15
// on a horizontal one.
ModernTheme::LinearThumbLayout ModernTheme::getLinearThumbLayout (int x, int y, int width, int height, float sliderPos,
                                                                  juce::Slider::SliderStyle style,
                                                                  int thumbRadius) noexcept
{
    // Sliders too narrow for a knob get none rather than an inside-out one.
    const auto e = static_cast<float> (juce::jmax (0, thumbRadius - 7));

    if (style == juce::Slider::LinearVertical)
    {
        const auto cx = static_cast<float> (x) + static_cast<float> (width) * 0.5f;
        // The groove has a fixed size that does not depend on e, so a slider too narrow for a knob
        // still marks its position.
        return { { cx - 2.0f * e, sliderPos - e, 4.0f * e, 2.0f * e },
                 { static_cast<float> (x) + static_cast<float> (width - 12) / 2.0f, sliderPos - 1.0f, 12.0f, 2.0f } };
    }

    const auto cy = static_cast<float> (y) + static_cast<float> (height) * 0.5f;
    return { { sliderPos - e, cy - 1.5f * e, 2.0f * e, 3.0f * e },
             { sliderPos - 1.0f, static_cast<float> (y) + static_cast<float> (height - 12) / 2.0f, 2.0f, 12.0f } };
}

// Used both to measure and to draw a tooltip, so that the lines break in the same places and the
// text fits the bounds worked out earlier. Lines are at most 400 pixels wide and balanced in
// length.
juce::TextLayout ModernTheme::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, juce::Font (13.0f, juce::Font::bold), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, 400.0f);
    return layout;
}

juce::Rectangle<int> ModernTheme::getButtonTextArea (int width, int height) noexcept
{
    // A margin of 4 pixels on each side; a button less than 8 pixels wide or high gets an empty
    // area instead of a negative one.
    return { 4, 4, juce::jmax (0, width - 8), juce::jmax (0, height - 8) };
}

bool ModernTheme::wasFocusedByTabKey (const juce::Component& component) const noexcept
{
    return componentFocusedByTabKey.getComponent() == &component;
}

// Both the component that loses the mark and the one that gains it are repainted, since the focus
// outline is part of their painting. Repainting happens later, not inside repaint(), so the
// previous component is already unmarked by the time it is drawn.
void ModernTheme::setComponentFocusedByTabKey (juce::Component* component)
{
    if (componentFocusedByTabKey == component)
        return;

    if (auto* previous = componentFocusedByTabKey.getComponent())
        previous->repaint();
    componentFocusedByTabKey = component;
    if (component != nullptr)
        component->repaint();
}

void ModernTheme::globalFocusChanged (juce::Component* focusedComponent)
{
    // JUCE reports the cause of a focus change only to the component itself; a focus change that arrives
    // while Tab is held came from keyboard traversal.
    const auto byTab = focusedComponent != nullptr && juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::tabKey);
    // A click, or focus leaving for no component at all, clears the mark, so the outline of the
    // last tabbed button disappears.
    setComponentFocusedByTabKey (byTab ? focusedComponent : nullptr);
}

//==============================================================================
void ModernTheme::drawBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (windowColourId));
}

void ModernTheme::drawHeader (juce::Graphics& g, int width, int height, int titleAreaWidth, const juce::String& title,
                              const juce::String& subtitle, const juce::Colour& accent)
{
    const auto layout = getHeaderLayout (width, height, titleAreaWidth, subtitle.isNotEmpty());
    const auto fonts = getHeaderFonts (height, subtitle.isNotEmpty());

    // The foreground colour is partly transparent; the title is drawn fully opaque to stand out
    // from the subtitle.
    g.setColour (findColour (foregroundColourId).withAlpha (static_cast<juce::uint8> (0xff)));
    g.setFont (fonts.title);
    g.drawText (title, layout.title, juce::Justification::topLeft, true);

    if (subtitle.isEmpty())
        return;

    g.setColour (withAlphaByte (juce::Colours::white, 0x66));
    g.setFont (fonts.subtitle);
    g.drawText (subtitle, layout.subtitle, juce::Justification::topLeft, true);

    // A fully transparent accent means none was given: the mark then keeps the subtitle's colour
    // set above.
    if (accent.getAlpha() != 0)
        g.setColour (accent);
    g.fillPath (createHeaderMark(), juce::AffineTransform::translation (layout.markOrigin));
}

int ModernTheme::getHeaderMargin() const
{
    return 16;
}

CommonTheme::HeaderFonts ModernTheme::getHeaderFonts (int height, bool hasSubtitle) const
{
    // The subtitle uses the title's typeface at its own height, so only its size follows the font
    // scale here.
    const HeaderFonts fonts { headerFont, headerFont.withHeight (14.0f * fontScale) };
    const auto h = static_cast<float> (height);

    // Alone, the title hangs from y 17 and ends in the strip; with a subtitle, whose line starts up to 20 pixels
    // below the title's top, the title's letters down to their baseline stay above that line.
    const auto scale = hasSubtitle ? juce::jmin (h - 6.0f, 20.0f) / fonts.title.getAscent()
                                   : (h - 17.0f) / fonts.title.getHeight();
    return fonts.shrunkBy (scale);
}

//==============================================================================
void ModernTheme::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto w = static_cast<float> (button.getWidth());
    const auto h = static_cast<float> (button.getHeight());
    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();

    // Joined buttons are separated by a darker seam along the joined edges.
    g.setColour (backgroundColour.darker (0.2f));
    // The seams go down before the face. Each is 2 pixels wide, but the face starts 0.75 pixels in
    // from a joined edge and is painted over the rest. The minimum keeps a seam inside a button
    // narrower than 2 pixels.
    if (left)
        g.fillRect (0.0f, 0.0f, juce::jmin (2.0f, w), h);
    if (right)
        g.fillRect (w - juce::jmin (2.0f, w), 0.0f, juce::jmin (2.0f, w), h);
    if (top)
        g.fillRect (0.0f, 0.0f, w, juce::jmin (2.0f, h));
    if (bottom)
        g.fillRect (0.0f, h - juce::jmin (2.0f, h), w, juce::jmin (2.0f, h));

    const auto inset = [] (bool connected) { return connected ? 0.75f : 0.0f; };
    // Only joined edges are inset. A button 80 pixels wide that is joined on the left gets a face
    // from x 0.75 with a width of 79.25.
    const juce::Rectangle<float> face (inset (left), inset (top), w - inset (left) - inset (right),
                                       h - inset (top) - inset (bottom));
    juce::Path shape;
    // A corner is rounded only if neither of the two edges meeting there is joined, so a row of
    // joined buttons is round at its outer ends alone.
    shape.addRoundedRectangle (face.getX(), face.getY(), face.getWidth(), face.getHeight(), 3.0f, 3.0f,
                               ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));

    g.setColour (getButtonColour (backgroundColour, shouldDrawButtonAsHighlighted, button.isEnabled(),
                                  shouldDrawButtonAsDown));
    g.fillPath (shape);

    // A pressed button looks sunken: one shadow fades out over the top 8 pixels, a fainter one
    // over the left 4. Past its end point a gradient stays transparent, so filling the whole shape
    // darkens just these edges.
    if (shouldDrawButtonAsDown)
    {
        g.setGradientFill (juce::ColourGradient (withAlphaByte (juce::Colours::black, 0x33), 0.0f, 0.0f,
                                                 juce::Colours::transparentBlack, 0.0f, 8.0f, false));
        g.fillPath (shape);
        g.setGradientFill (juce::ColourGradient (withAlphaByte (juce::Colours::black, 0x1a), 0.0f, 0.0f,
                                                 juce::Colours::transparentBlack, 4.0f, 0.0f, false));
        g.fillPath (shape);
    }

    // Needs both conditions: the Tab mark tells how the focus arrived, and hasKeyboardFocus tells
    // that this button still has it. The size checks keep the scale below from dividing by zero.
    if (button.hasKeyboardFocus (false) && wasFocusedByTabKey (button) && w > 0.0f && h > 0.0f)
    {
        g.setColour (findColour (windowColourId).contrasting (1.0f));
        // Shrinks the shape around its centre by 1 pixel per side. At a width of 100 the factor is
        // 0.98 and an edge at 0 moves to 1, so the 2 pixel stroke covers 0 to 2 and is not clipped
        // by the button's bounds.
        g.strokePath (shape, mediumMiteredStroke,
                      juce::AffineTransform::scale ((w - 2.0f) / w, (h - 2.0f) / h, w * 0.5f, h * 0.5f));
    }
}

juce::Font ModernTheme::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (15.0f * fontScale, juce::Font::plain);
}

// Collects font, area and limits for a single line and lets TextFitter adapt them to the text. The
// font ignores the button's height, so this is where text too big for a small button is dealt
// with.
TextFitter::FittedText ModernTheme::getButtonText (juce::TextButton& button)
{
    TextFitter::FittedText text;
    text.font = getTextButtonFont (button, button.getHeight());
    text.area = getButtonTextArea (button.getWidth(), button.getHeight());
    text.maximumLines = 1;
    text.minimumHorizontalScale = 0.95f;
    return TextFitter::fit (text, button.getButtonText());
}

void ModernTheme::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                                  bool shouldDrawButtonAsDown)
{
    // Restores the context on return, so that the shift for a pressed button does not carry over
    // to later drawing.
    const juce::Graphics::ScopedSaveState savedState (g);

    // Looked up in the theme, not in the button, so a text colour set on a single button is not
    // used here.
    const auto base = findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                          : juce::TextButton::textColourOffId);
    g.setColour (getIconColour (base, shouldDrawButtonAsHighlighted, button.isEnabled(), shouldDrawButtonAsDown));

    if (shouldDrawButtonAsDown)
        g.addTransform (juce::AffineTransform::translation (0.25f, 0.25f));

    getButtonText (button).draw (g, button.getButtonText());
}

void ModernTheme::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                    bool shouldDrawButtonAsDown)
{
    const auto base = button.getToggleState() ? findColour (accentColourId)
                                              : findColour (foregroundColourId).withMultipliedBrightness (0.5f);
    // The pressed state is left out of the colour and only passed on to the shared drawing helper
    // below.
    const auto colour = getIconColour (base, shouldDrawButtonAsHighlighted, button.isEnabled(), false);
    drawToggleButtonWithPowerColour (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, colour);
}

void ModernTheme::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                               bool ticked, bool, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The enabled state comes from the component itself; the matching parameter is unnamed and
    // ignored.
    const auto colour = getIconColour (findColour (foregroundColourId), shouldDrawButtonAsHighlighted,
                                       component.isEnabled(), false);
    drawTickBoxInColour (g, component, x, y, w, h, ticked, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, colour);
}

void ModernTheme::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (getButtonColour (editor.findColour (juce::TextEditor::backgroundColourId),
                                  editor.isMouseOverOrDragging(), editor.isEnabled(), false));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 3.0f);
}

void ModernTheme::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    juce::Path outline;

    if (editor.hasKeyboardFocus (false))
    {
        // Set in by 1 pixel so that the 2 pixel stroke, which is centred on the path, stays inside
        // the editor.
        outline.addRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 3.0f);
        // Gives plain black or white, whichever stands out from the editor's background, so the
        // focus stays visible on editors with a background of their own.
        g.setColour (editor.findColour (juce::TextEditor::backgroundColourId).contrasting (1.0f));
        g.strokePath (outline, mediumMiteredStroke);
    }
    else
    {
        outline.addRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.strokePath (outline, thinMiteredStroke);
    }
}

void ModernTheme::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 3.0f);
}

void ModernTheme::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                                int buttonW, int buttonH, juce::ComboBox& box)
{
    // Passing true to isMouseOver counts the child components too; the box's text label covers
    // much of it and would otherwise end the highlight.
    g.setColour (getButtonColour (findColour (juce::ComboBox::backgroundColourId), box.isMouseOver (true),
                                  box.isEnabled(), isButtonDown));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 3.0f);
    drawComboBoxOutlineAndArrows (g, width, height, buttonX, buttonY, buttonW, buttonH, box);
}

void ModernTheme::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (getButtonColour (label.findColour (juce::Label::backgroundColourId), label.isMouseOver (true),
                                  label.isEnabled(), false));
    g.fillRoundedRectangle (label.getLocalBounds().toFloat(), 3.0f);

    // During editing the label's text editor shows the text, so drawing it here as well would make
    // it appear twice. The background above is still needed.
    if (label.isBeingEdited())
        return;

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    getLabelText (label).draw (g, label.getText());
}

void ModernTheme::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The value part lies within the track, so the track has to be filled first.
    const auto layout = getLinearTrackLayout (x, y, width, height, sliderPos, style);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.fillRect (layout.track);
    g.setColour (getButtonColour (findColour (juce::Slider::rotarySliderFillColourId), slider.isMouseOverOrDragging(),
                                  slider.isEnabled(), false));
    g.fillRect (layout.value);
}

void ModernTheme::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
    {
        // Styles other than the two single-value linear ones have no layout here. The qualified
        // call goes straight to the JUCE base version, past any override in between.
        juce::LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                     style, slider);
        return;
    }

    const auto isOver = slider.isMouseOverOrDragging();
    const auto isEnabled = slider.isEnabled();
    const auto knob = getButtonColour (slider.findColour (juce::Slider::thumbColourId), isOver, isEnabled, false);
    const auto layout = getLinearThumbLayout (x, y, width, height, sliderPos, style, getSliderThumbRadius (slider));

    juce::Path shape;
    shape.addRoundedRectangle (layout.knob, 6.0f);
    // The shadow falls 4 pixels below the knob and is drawn first, so that the knob covers its
    // middle.
    juce::DropShadow (juce::Colour (0x80000000), 4, { 0, 4 }).drawForPath (g, shape);
    g.setColour (knob);
    g.fillPath (shape);
    g.setColour (knob.contrasting (0.09f));
    g.strokePath (shape, mediumMiteredStroke);

    g.setColour (getIconColour (findColour (foregroundColourId), isOver, isEnabled, false));
    // The groove is 2 pixels thick, so the two sides of its 1 pixel outline meet and it shows as a
    // solid bar.
    g.drawRect (layout.groove, 1.0f);
}

void ModernTheme::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto geometry = getRotarySliderGeometry (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);
    // There is no room for a ring or knob, so nothing is drawn.
    if (geometry.radius <= 0.0f)
        return;

    const auto isOver = slider.isMouseOverOrDragging();
    const auto isEnabled = slider.isEnabled();

    juce::Path valueRing;
    // The value ring runs from the start angle to the current angle and the rest from there to the
    // end, so the two arcs meet without overlapping. An inner proportion of 0 makes each a solid
    // pie segment.
    valueRing.addPieSegment (geometry.ringBounds, rotaryStartAngle, geometry.angle, geometry.ringInnerProportion);
    g.setColour (getButtonColour (findColour (juce::Slider::rotarySliderFillColourId), isOver, isEnabled, false));
    g.fillPath (valueRing);

    juce::Path restOfRing;
    restOfRing.addPieSegment (geometry.ringBounds, geometry.angle, rotaryEndAngle, geometry.ringInnerProportion);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.fillPath (restOfRing);

    const auto knobColour = getButtonColour (slider.findColour (juce::Slider::thumbColourId), isOver, isEnabled, false);
    juce::Path knob;
    knob.addEllipse (juce::Rectangle<float> (geometry.knobDiameter, geometry.knobDiameter).withCentre (geometry.centre));
    juce::DropShadow (juce::Colour (0xb0000000), 8, { 0, 2 }).drawForPath (g, knob);
    g.setColour (knobColour);
    g.fillPath (knob);
    g.setColour (knobColour.contrasting (0.09f));
    g.strokePath (knob, mediumMiteredStroke);

    // A disabled slider has no pointer; its position can still be read from where the two arcs
    // meet.
    if (isEnabled)
    {
        g.setColour (getIconColour (findColour (foregroundColourId), isOver, isEnabled, false));
        g.fillPath (createRotaryPointer (geometry));
    }
}

void ModernTheme::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& scrollbar, int width, int height,
                                       int buttonDirection, bool, bool shouldDrawButtonAsHighlighted,
                                       bool shouldDrawButtonAsDown)
{
    // Half of t is left free on each side, so the filled area shrinks slightly under the mouse or
    // when pressed: at a width of 16 it goes from 15.3 to 14.8 pixels.
    const auto t = (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted) ? 1.2f : 0.7f;
    const auto foreground = findColour (foregroundColourId);
    g.setColour (getIconColour (foreground, shouldDrawButtonAsHighlighted, scrollbar.isEnabled(), false));
    g.fillRect (juce::Rectangle<float> (t / 2.0f, t / 2.0f, static_cast<float> (width) - t,
                                        static_cast<float> (height) - t));
    drawScrollbarCaret (g, width, height, buttonDirection, foreground);
}

void ModernTheme::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto fw = static_cast<float> (w);
    const auto fh = static_cast<float> (h);
    juce::Path grip;
    // The right angle sits at the origin, so translating by the full size puts it in the bottom
    // right corner, and scaling shrinks the triangle towards that corner.
    grip.addTriangle (-fw, 0.0f, 0.0f, -fh, 0.0f, 0.0f);

    g.setColour (getIconColour (findColour (foregroundColourId), isMouseOver || isMouseDragging, true, false));
    g.fillPath (grip, juce::AffineTransform::translation (fw, fh));
    g.setColour (findColour (panelColourId));
    // The smaller triangle is painted inside the larger one and leaves a border of it visible. At
    // 20 x 20 its right angle lies at 16.5 and its legs are 8 pixels long, reaching back to 8.5.
    g.fillPath (grip, juce::AffineTransform::scale (0.4f).translated (0.825f * fw, 0.825f * fh));
}

juce::Rectangle<int> ModernTheme::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    // The text is only measured here, so the colour passed in does not matter.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // Adds 8 pixels left and right and 6 above and below the text.
    const auto w = static_cast<int> (layout.getWidth() + 16.0f);
    const auto h = static_cast<int> (layout.getHeight() + 12.0f);

    // The tip opens towards the middle of the parent area. In a parent from 0 to 1000, a tip 200
    // wide goes to x 324 for a pointer at 300 and to x 588 for one at 800.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 6 : screenPos.y + 6;
    // A tip that still sticks out is moved back inside, and one larger than the parent area is cut
    // down to its size.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void ModernTheme::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // Set in by 1 pixel so that the 2 pixel line stays within the tooltip; the limits keep a tiny
    // tooltip from giving a negative size.
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 3.0f, 2.0f);

    // The whole area is passed without a margin: the text is centred, so the space added in
    // getTooltipBounds spreads evenly around it.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId)).draw (g, { 0.0f, 0.0f, w, h });
}
} // namespace vexo

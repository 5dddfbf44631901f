/*
 * Paints a button made of an optional icon, text and drop-down arrow, and sends presses on the
 * arrow to a listener of their own. For every paint, getContentLayout divides the area inside the
 * margins, and paintButton draws each part into its share in one foreground colour. Flags decide
 * which parts appear, and the same arrow flag switches on the separate mouse handling. mouseDown
 * and mouseUp must agree on where the arrow part lies, or a press would reach the base class
 * without its release.
 */
#include "ui/IconButton.h"

#include "ui/BaseTheme.h"
#include "ui/Icons.h"

namespace vexo
{
namespace
{
// A look-and-feel that is not a BaseTheme has no font scale, so sizes then stay as they are.
float getFontScaleOf (juce::LookAndFeel& lookAndFeel)
{
    const auto* theme = dynamic_cast<BaseTheme*> (&lookAndFeel);
    return theme != nullptr ? theme->getFontScale() : 1.0f;
}

/** The size an icon is fitted by: an SVG drawable's view box, any other drawable's bounds. */
juce::Rectangle<float> getIconContentArea (const juce::Drawable& drawable)
{
    if (const auto* composite = dynamic_cast<const juce::DrawableComposite*> (&drawable))
        return composite->getContentArea();
    return drawable.getDrawableBounds();
}

// The key colour for recolouring: only parts of an icon in exactly this black take on the button's
// colour, and other colours stay as drawn.
const juce::Colour opaqueBlack (0xff000000);
const juce::Colour arrowColour (0xff8b0000);
} // namespace

// The font scale is read during construction. The button has no parent yet, so getLookAndFeel
// gives the default look-and-feel, not that of the window it is added to later.
IconButton::IconButton (const juce::String& name, const juce::String& tooltip)
    : juce::TextButton (name, tooltip),
      font (15.0f * getFontScaleOf (getLookAndFeel()), juce::Font::plain),
      arrowIcon (Icons::create (Icons::Id::dropDownArrow))
{
}

IconButton::~IconButton() = default;

// Takes ownership. A null pointer removes the icon: the layout then reserves no width for it and
// paintButton skips it.
void IconButton::setIcon (std::unique_ptr<juce::Drawable> newIcon)
{
    icon = std::move (newIcon);
    repaint();
}

void IconButton::setMarginFactor (float factor)
{
    marginFactor = factor;
    repaint();
}

// The margin is a fraction of the height on all four sides. A 100 by 20 button with a factor of
// 0.1 has a margin of 2 and an area of 96 by 16.
juce::Rectangle<float> IconButton::getContentArea() const
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto margin = height * marginFactor;
    return { margin, margin, juce::jmax (width - 2.0f * margin, 0.0f), juce::jmax (height - 2.0f * margin, 0.0f) };
}

// Take that 96 by 16 area with a 24 by 24 icon, a text 40 wide and the arrow. The icon scales to
// 16, the gap is 2 and the arrow gets 10, 68 in all, so 14 is cut from both sides before the parts
// are handed out.
IconButton::ContentLayout IconButton::getContentLayout() const
{
    const auto height = static_cast<float> (getHeight());
    const auto margin = height * marginFactor;
    const auto showText = (flags & showTextFlag) != 0;
    auto area = getContentArea();

    const auto textWidth = std::ceil (font.getStringWidthFloat (getButtonText()));

    auto iconWidth = 0.0f;
    if (icon != nullptr)
    {
        const auto iconArea = getIconContentArea (*icon);
        // An icon without width or height would cause a division by zero, so it counts as absent.
        if (iconArea.getWidth() > 0.0f && iconArea.getHeight() > 0.0f)
            iconWidth = juce::jmin (area.getHeight() / iconArea.getHeight(), area.getWidth() / iconArea.getWidth())
                        * iconArea.getWidth();
    }

    const auto arrowWidth = (flags & dropDownArrowFlag) != 0 ? height * 0.5f : 0.0f;
    const auto gap = showText && iconWidth > 0.0f ? margin : 0.0f;
    const auto contentWidth = gap + iconWidth + (showText ? textWidth : 0.0f) + arrowWidth;

    // Centre the content when it is narrower than the area.
    if (area.getWidth() > contentWidth)
    {
        const auto excess = (area.getWidth() - contentWidth) / 2.0f;
        area.removeFromLeft (excess);
        area.removeFromRight (excess);
    }

    ContentLayout layout;
    // The arrow is cut off first, so in a narrow button the text runs short of room before the
    // arrow does. Of its width, up to 6 is then left free as a distance from the content.
    layout.arrowPart = area.removeFromRight (arrowWidth);
    layout.arrowPart.removeFromLeft (juce::jmin (6.0f, layout.arrowPart.getWidth()));

    if (showText)
    {
        layout.iconPart = area.removeFromLeft (iconWidth);
        area.removeFromLeft (gap);
        layout.textPart = area;
    }
    else
    {
        layout.iconPart = area;
        layout.textPart = area.withWidth (0.0f);
    }
    return layout;
}

TextFitter::FittedText IconButton::getTextDrawing (const ContentLayout& layout) const
{
    TextFitter::FittedText drawing;
    drawing.font = font;
    drawing.area = layout.textPart.toNearestIntEdges();
    drawing.maximumLines = 1;
    drawing.minimumHorizontalScale = 0.95f;
    return TextFitter::fit (drawing, getButtonText());
}

// Scales by the smaller factor to keep the proportions and centres the icon in the direction with
// room to spare. A 24 by 24 icon in a 40 by 16 part gets the scale 2/3 and dx 12, so 12 stays free
// on either side of its 16. Both content sizes must be above zero, which paintButton checks.
juce::AffineTransform IconButton::getIconTransform (juce::Rectangle<float> iconPart, float contentWidth, float contentHeight)
{
    const auto scaleX = iconPart.getWidth() / contentWidth;
    const auto scaleY = iconPart.getHeight() / contentHeight;
    auto scale = scaleY;
    auto dx = 0.0f;
    auto dy = 0.0f;
    if (scaleY > scaleX)
    {
        scale = scaleX;
        dy = (scaleY - scaleX) * 0.5f * contentHeight;
    }
    else
    {
        dx = (scaleX - scaleY) * 0.5f * contentWidth;
    }
    // The view box origin is not subtracted: icons start at (0, 0).
    return juce::AffineTransform::scale (scale).translated (iconPart.getX() + dx, iconPart.getY() + dy);
}

juce::Colour IconButton::getForegroundColour (bool isHighlighted, bool isDown) const
{
    const auto toggledOn = getToggleState();
    auto colour = findColour (toggledOn ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);

    // The "on" colour is shown as it is; only the off state follows the theme's highlight rule.
    if (! toggledOn)
        if (const auto* theme = dynamic_cast<BaseTheme*> (&getLookAndFeel()))
            colour = theme->getIconColour (colour, isHighlighted, isEnabled(), isDown);
    return colour;
}

void IconButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const juce::Graphics::ScopedSaveState savedState (g);

    // Drawn before the translation below, so on a press only the content shifts and the background
    // stays in place.
    if ((flags & noBackgroundFlag) == 0)
        getLookAndFeel().drawButtonBackground (
            g, *this, findColour (getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId),
            isHighlighted, isDown);

    if (isDown)
        g.addTransform (juce::AffineTransform::translation (0.25f, 0.25f));

    const auto layout = getContentLayout();
    const auto colour = getForegroundColour (isHighlighted, isDown);
    g.setColour (colour);

    if ((flags & showTextFlag) != 0)
        getTextDrawing (layout).draw (g, getButtonText());

    if (const auto* composite = dynamic_cast<const juce::DrawableComposite*> (icon.get()))
    {
        const auto contentArea = composite->getContentArea();
        if (contentArea.getWidth() > 0.0f && contentArea.getHeight() > 0.0f)
        {
            const auto transform = getIconTransform (layout.iconPart, contentArea.getWidth(), contentArea.getHeight());
            if (colour == opaqueBlack)
            {
                composite->draw (g, 1.0f, transform);
            }
            else
            {
                // replaceColour changes the drawable itself, so it works on a copy. The stored
                // icon has to keep its black, or the next paint in another colour would find
                // nothing to replace.
                const auto recoloured = composite->createCopy();
                recoloured->replaceColour (opaqueBlack, colour);
                recoloured->draw (g, 1.0f, transform);
            }
        }
    }

    if ((flags & dropDownArrowFlag) != 0 && arrowIcon != nullptr)
    {
        const auto arrow = arrowIcon->createCopy();
        arrow->replaceColour (opaqueBlack, isEnabled() ? arrowColour : colour);
        arrow->drawWithin (g, layout.arrowPart, juce::RectanglePlacement::centred, 1.0f);
    }
}

// The arrow part is the rightmost strip, half the height wide: in a 100 by 20 button, x from 91
// on.
bool IconButton::isOnArrowPart (int x) const noexcept
{
    return (flags & dropDownArrowFlag) != 0 && x > getWidth() - getHeight() / 2;
}

void IconButton::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled() && arrowListener != nullptr && isOnArrowPart (e.x))
    {
        // The base class never sees this press, so the button does not enter its pressed state.
        // Nothing touches the button after the callback.
        arrowListener->arrowClicked (*this);
        return;
    }
    juce::TextButton::mouseDown (e);
}

void IconButton::mouseUp (const juce::MouseEvent& e)
{
    // Tests where the press began, not where it ended. Dragging off the arrow therefore does not
    // click the button, while a press begun elsewhere and released over the arrow is handled as
    // usual.
    if (isOnArrowPart (juce::roundToInt (e.getMouseDownPosition().x)))
    {
        // A press that began on the arrow part never clicks the button. Without an arrow listener the button
        // took that press, so leave its pressed look too.
        setState (isMouseOver() ? juce::Button::buttonOver : juce::Button::buttonNormal);
        return;
    }
    juce::TextButton::mouseUp (e);
}
} // namespace vexo

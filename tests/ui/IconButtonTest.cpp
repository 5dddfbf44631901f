/*
 * Checks an icon button's layout, colours and mouse handling without a window: it asks the button
 * for its part rectangles, paints it into off-screen images and reads pixels back, or hands it
 * made-up mouse events. Small SVG icons with known coverage make the expected positions and
 * colours computable by hand. The drawing tests go through one render helper, which passes the
 * hover and pressed flags as arguments. The later tests use the built-in icons: each is drawn and
 * checked for ink outside its content area, then a sheet of buttons is saved as pictures and
 * sampled for its plain, hovered and disabled rows.
 */
#include "tests/ui/TestTheme.h"
#include "tests/support/SnapshotFile.h"
#include "ui/IconButton.h"
#include "ui/Icons.h"

#include <gtest/gtest.h>

namespace vexo
{
namespace
{
// Wraps path markup in an SVG document whose view box equals its size, so path coordinates are
// icon units and a test can work out where each edge lands.
std::unique_ptr<juce::Drawable> svgIcon (int width, int height, const juce::String& paths)
{
    const auto text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String (width) + "\" height=\""
                      + juce::String (height) + "\" viewBox=\"0 0 " + juce::String (width) + " " + juce::String (height)
                      + "\">" + paths + "</svg>";
    // JUCE reads raw bytes here, so the length must be the UTF-8 byte count and not the number of
    // characters.
    return juce::Drawable::createFromImageData (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// The filled rectangle reaches all four edges of the view box, so the painted pixels show exactly
// where the fitted icon begins and ends.
std::unique_ptr<juce::Drawable> blackIcon (int width, int height)
{
    return svgIcon (width, height,
                    "<path fill=\"#000000\" d=\"M0 0 L" + juce::String (width) + " 0 L" + juce::String (width) + " "
                        + juce::String (height) + " L0 " + juce::String (height) + " Z\"/>");
}

/** Left half black (recoloured by the button), right half red (kept). */
std::unique_ptr<juce::Drawable> halfBlackHalfRedIcon()
{
    // In a 32 x 32 button with the default 8-pixel margin this icon keeps its size: black covers x
    // 8 to 16 and red x 16 to 24.
    return svgIcon (16, 16, "<path fill=\"#000000\" d=\"M0 0 L8 0 L8 16 L0 16 Z\"/>"
                            "<path fill=\"#ff0000\" d=\"M8 0 L16 0 L16 16 L8 16 Z\"/>");
}

// Calls paintButton() directly, so hover and pressed come from the arguments and not from a mouse.
// The image size is the button size times scale: 60 x 24 at 4 gives 240 x 96 pixels.
juce::Image render (IconButton& button, bool highlighted, bool down, float scale = 1.0f)
{
    // The last argument clears the image to transparent, so alpha 0 in a test means that nothing
    // was painted there.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) button.getWidth() * scale),
                       juce::roundToInt ((float) button.getHeight() * scale), true);
    juce::Graphics g (image);
    // Scaling the graphics context lets the button paint in its own coordinates, whatever the size
    // of the image.
    g.addTransform (juce::AffineTransform::scale (scale));
    button.paintButton (g, highlighted, down);
    return image;
}

// Compares alpha as well as the three colour channels, so a half-transparent result does not pass
// for an opaque one of the same colour.
void expectColourNear (juce::Colour actual, juce::uint32 expected, const std::string& where)
{
    const juce::Colour wanted (expected);
    // A difference of 2 out of 255 per channel is accepted, because blending rounds: an alpha of
    // 0x7f passes where 0x80 is expected.
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 2; };
    EXPECT_TRUE (near (actual.getAlpha(), wanted.getAlpha()) && near (actual.getRed(), wanted.getRed())
                 && near (actual.getGreen(), wanted.getGreen()) && near (actual.getBlue(), wanted.getBlue()))
        << where << ": got " << actual.toDisplayString (true) << ", expected " << wanted.toDisplayString (true);
}

// Positions are compared with a small tolerance because margin factors such as 1/6 have no exact
// float value.
void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected, const char* what)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-4f) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-4f) << what;
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-4f) << what;
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-4f) << what;
}

TEST (IconButtonTest, ContentAreaIsTheBoundsLessAMarginOfTheHeight)
{
    struct Case
    {
        int width, height;
        float marginFactor;
        juce::Rectangle<float> area;
    };
    // The margin comes from the height alone: 100 x 20 with factor 0.25 gives 5 pixels on every
    // side and leaves 90 x 10. In the last case the margin is 10, so 10 - 2 * 10 would give a
    // width of -10, and the area must stop at 0.
    const Case cases[] = {
        { 32, 32, 0.25f, { 8.0f, 8.0f, 16.0f, 16.0f } },
        { 24, 24, 1.0f / 6.0f, { 4.0f, 4.0f, 16.0f, 16.0f } },
        { 100, 20, 0.25f, { 5.0f, 5.0f, 90.0f, 10.0f } },
        { 10, 40, 0.25f, { 10.0f, 10.0f, 0.0f, 20.0f } }, // narrower than two margins: no negative width
    };
    for (const auto& c : cases)
    {
        IconButton button ("b", {});
        button.setMarginFactor (c.marginFactor);
        button.setSize (c.width, c.height);
        expectRect (button.getContentArea(), c.area, "content area");
    }
}

TEST (IconButtonTest, IconsAreFittedAndCentredInTheContentArea)
{
    struct Case
    {
        const char* name;
        int iconWidth, iconHeight;
        juce::Point<float> topLeft, bottomRight; // where the icon's view box corners land in a 32 x 32 button
    };
    // The smaller of the two size ratios scales the icon, so it keeps its shape. The 32 x 16 icon
    // is halved to 16 x 8 in the 16 x 16 area, and the 8 spare rows are split: 8 + 4 = 12 to 20.
    const Case cases[] = {
        { "square fills the area", 16, 16, { 8.0f, 8.0f }, { 24.0f, 24.0f } },
        { "large square is scaled down", 96, 96, { 8.0f, 8.0f }, { 24.0f, 24.0f } },
        { "wide is centred vertically", 32, 16, { 8.0f, 12.0f }, { 24.0f, 20.0f } },
        { "tall is centred horizontally", 8, 16, { 12.0f, 8.0f }, { 20.0f, 24.0f } },
    };
    for (const auto& c : cases)
    {
        IconButton button ("b", {});
        button.setSize (32, 32);
        button.setIcon (blackIcon (c.iconWidth, c.iconHeight));

        const auto layout = button.getContentLayout();
        // Sending the view box's first and last corner through the transform checks scale and
        // offset together.
        const auto transform = IconButton::getIconTransform (layout.iconPart, (float) c.iconWidth, (float) c.iconHeight);
        const auto topLeft = juce::Point<float>().transformedBy (transform);
        const auto bottomRight = juce::Point<float> ((float) c.iconWidth, (float) c.iconHeight).transformedBy (transform);
        EXPECT_NEAR (topLeft.x, c.topLeft.x, 1.0e-4f) << c.name;
        EXPECT_NEAR (topLeft.y, c.topLeft.y, 1.0e-4f) << c.name;
        EXPECT_NEAR (bottomRight.x, c.bottomRight.x, 1.0e-4f) << c.name;
        EXPECT_NEAR (bottomRight.y, c.bottomRight.y, 1.0e-4f) << c.name;
    }
}

TEST (IconButtonTest, TextIconAndArrowPartsAreLaidOutAsOneCentredGroup)
{
    IconButton button ("b", {});
    button.setButtonText ("Preset");
    button.setSize (120, 24); // margin 6: content area (6, 6, 108, 12)
    // Measured with the button's own font and rounded up to whole pixels, so the expected
    // positions hold whichever font the machine supplies.
    const auto textWidth = std::ceil (button.getFont().getStringWidthFloat ("Preset"));

    // Icon, a gap of one margin, then the text, centred together.
    button.setFlags (IconButton::showTextFlag);
    button.setIcon (blackIcon (16, 16));
    // The icon is a 12-pixel square because the content area is 12 high. Half of the room left by
    // icon, gap and text goes before the group, and the text starts 12 + 6 = 18 pixels after the
    // icon.
    auto excess = (108.0f - (12.0f + 6.0f + textWidth)) / 2.0f;
    auto layout = button.getContentLayout();
    expectRect (layout.iconPart, { 6.0f + excess, 6.0f, 12.0f, 12.0f }, "icon with text");
    expectRect (layout.textPart, { 6.0f + excess + 18.0f, 6.0f, textWidth, 12.0f }, "text after icon");

    // Without an icon there is no gap.
    button.setIcon (nullptr);
    // With the gap gone too, the text alone is centred. Keeping the 6-pixel gap would move it by 3
    // pixels and fail the check.
    excess = (108.0f - textWidth) / 2.0f;
    layout = button.getContentLayout();
    expectRect (layout.textPart, { 6.0f + excess, 6.0f, textWidth, 12.0f }, "text alone");

    // Text wider than the area: nothing is centred, the text gets what is left after the icon and the gap.
    button.setIcon (blackIcon (16, 16));
    // The text now starts at 6 + 12 + 6 = 24 and is cut to the remaining 108 - 18 = 90 pixels.
    button.setButtonText ("A preset name far too long for this button");
    layout = button.getContentLayout();
    expectRect (layout.iconPart, { 6.0f, 6.0f, 12.0f, 12.0f }, "icon before long text");
    expectRect (layout.textPart, { 24.0f, 6.0f, 90.0f, 12.0f }, "long text");

    // The arrow part takes half the height from the right, less 6 pixels on its left.
    button.setButtonText ({});
    button.setSize (60, 24);
    // The content area is 48 wide. Icon and arrow part take 12 each, so 24 are spare and the icon
    // moves to 6 + 12 = 18. The arrow begins at 18 + 12 + 6 = 36 and is 6 wide.
    button.setFlags (IconButton::dropDownArrowFlag);
    layout = button.getContentLayout();
    expectRect (layout.iconPart, { 18.0f, 6.0f, 12.0f, 12.0f }, "icon before arrow");
    expectRect (layout.arrowPart, { 36.0f, 6.0f, 6.0f, 12.0f }, "arrow");
}

TEST (IconButtonTest, FontFollowsTheThemeScale)
{
    struct ScaledTheme : test::TestTheme
    {
        using TestTheme::TestTheme;
        float getFontScale() const override { return 1.2f; }
    };

    // The unscaled height is 15, so the factor 1.2 must give 18 below.
    EXPECT_FLOAT_EQ (IconButton ("b", {}).getFont().getHeight(), 15.0f);

    ScaledTheme theme (localization::Japanese);
    // A button without a parent or a look-and-feel of its own falls back to the desktop's default,
    // which is how the scaled theme reaches it.
    juce::Desktop::getInstance().setDefaultLookAndFeel (&theme);
    const auto scaledHeight = IconButton ("b", {}).getFont().getHeight();
    // The default must be reset before the local theme is destroyed, or later tests would be left
    // with a look-and-feel that is gone. The height is therefore stored first and compared
    // afterwards.
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    EXPECT_FLOAT_EQ (scaledHeight, 18.0f);
}

// One button state and the colour it must give the icon. The cases fill the five flags by
// position, so inserting a flag in the middle shifts the meaning of those after it.
struct RecolourCase
{
    const char* name;
    // The first three are set up on the button itself, while highlighted and down are handed to
    // the paint call.
    bool useTheme, toggledOn, enabled, highlighted, down;
    juce::uint32 offColour;
    juce::uint32 expected; // at the icon's black half
};

class IconRecolourTest : public ::testing::TestWithParam<RecolourCase>
{
};

TEST_P (IconRecolourTest, BlackPartsTakeTheStateColourAndOtherColoursStay)
{
    const auto& c = GetParam();
    // Declared before the button, so the theme is still alive while the button refers to it.
    test::TestTheme theme (localization::English);
    theme.setColour (BaseTheme::iconHighlightColourId, juce::Colours::white);

    IconButton button ("b", {});
    // Without the theme the button uses JUCE's default look-and-feel, for which the highlight
    // colour set above must have no effect.
    if (c.useTheme)
        button.setLookAndFeel (&theme);
    button.setFlags (IconButton::noBackgroundFlag);
    button.setSize (32, 32);
    button.setIcon (halfBlackHalfRedIcon());
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (c.offColour));
    // Differs from each off colour in the cases, so the result shows which of the two colours was
    // picked.
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffeeac18));
    button.setToggleState (c.toggledOn, juce::dontSendNotification);
    button.setEnabled (c.enabled);

    const auto image = render (button, c.highlighted, c.down);
    // x 12 and x 20 lie in the middle of the black and the red half, away from the smoothed edge
    // between them at x 16.
    expectColourNear (image.getPixelAt (12, 16), c.expected, std::string (c.name) + ", black half");
    expectColourNear (image.getPixelAt (20, 16), 0xffff0000, std::string (c.name) + ", red half");
    // The point (4, 4) is inside the 8-pixel margin, so paint here would mean that a background
    // was drawn or the icon was misplaced.
    EXPECT_EQ (image.getPixelAt (4, 4).getAlpha(), 0) << c.name << ": the margin stays empty";
    button.setLookAndFeel (nullptr);
}

// The highlight colour applies to a themed button that is hovered, not pressed and not toggled on:
// the pressed case is hovered as well and keeps its off colour. Disabling halves the alpha from
// 0xff to 0x80. The names become part of the test names, so they must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (
    States, IconRecolourTest,
    ::testing::Values (RecolourCase { "Plain", true, false, true, false, false, 0xff20c040, 0xff20c040 },
                       RecolourCase { "Highlighted", true, false, true, true, false, 0xff20c040, 0xffffffff },
                       RecolourCase { "Pressed", true, false, true, true, true, 0xff20c040, 0xff20c040 },
                       RecolourCase { "Disabled", true, false, false, false, false, 0xff20c040, 0x8020c040 },
                       RecolourCase { "ToggledOnIgnoresTheHighlightRule", true, true, true, true, false, 0xff20c040,
                                      0xffeeac18 },
                       RecolourCase { "WithoutThemeNoHighlightRule", false, false, true, true, false, 0xff20c040,
                                      0xff20c040 },
                       RecolourCase { "OpaqueBlackDrawsTheIconAsItIs", true, false, true, false, false, 0xff000000,
                                      0xff000000 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (IconButtonTest, PressedContentShiftsByAQuarterPixel)
{
    IconButton button ("b", {});
    button.setFlags (IconButton::noBackgroundFlag);
    button.setSize (32, 32);
    button.setIcon (blackIcon (16, 16)); // covers x 8 to 24 exactly
    // A solid black icon makes each pixel's alpha equal to the share of the pixel that the icon
    // covers.
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);

    const auto released = render (button, false, false);
    EXPECT_EQ (released.getPixelAt (8, 16).getAlpha(), 255);
    EXPECT_EQ (released.getPixelAt (24, 16).getAlpha(), 0);

    // Shifted by 0.25, the icon covers three quarters of column 8, 255 * 0.75 = 191, and one
    // quarter of column 24, about 64. The check on row 8 shows that the shift goes down as well as
    // right.
    const auto pressed = render (button, false, true);
    EXPECT_NEAR (pressed.getPixelAt (8, 16).getAlpha(), 191, 3);
    EXPECT_NEAR (pressed.getPixelAt (24, 16).getAlpha(), 64, 3);
    EXPECT_NEAR (pressed.getPixelAt (16, 8).getAlpha(), 191, 3);
}

TEST (IconButtonTest, BackgroundAndArrowAreDrawnOnlyWhenFlagged)
{
    IconButton button ("b", {});
    button.setSize (60, 24);

    // No icon, no text: only the look-and-feel's background, and nothing at all without it.
    EXPECT_GT (render (button, false, false).getPixelAt (30, 12).getAlpha(), 0);
    button.setFlags (IconButton::noBackgroundFlag);
    // Sampling every third pixel is enough to notice a background or a border area, and the first
    // painted pixel ends the test.
    const auto empty = render (button, false, false);
    for (int x = 0; x < 60; x += 3)
        for (int y = 0; y < 24; y += 3)
            ASSERT_EQ (empty.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    // The arrow is dark red while enabled and takes the (half transparent) state colour when disabled.
    // Rendered at 4x: the arrow part (30, 6, 6, 12) holds a 6-pixel arrow whose body is near (33, 11.7).
    button.setFlags (IconButton::noBackgroundFlag | IconButton::dropDownArrowFlag);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff20c040));
    // Pixel (132, 47) divided by 4 is the point (33, 11.75) in the arrow's body. The green text
    // colour set above must not show while the button is enabled.
    expectColourNear (render (button, false, false, 4.0f).getPixelAt (132, 47), 0xff8b0000, "enabled arrow");
    button.setEnabled (false);
    // Half transparency comes with the theme. This button has none, so the state colour is
    // expected at full alpha.
    expectColourNear (render (button, false, false, 4.0f).getPixelAt (132, 47), 0xff20c040, "disabled arrow without theme");
}

// Builds a single left-button event at x, remembering that the press happened at downX. Both
// points have y 12, the middle of the 24-pixel-high button used by the caller.
juce::MouseEvent mouseEventAt (IconButton& button, float x, float downX)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             { x, 12.0f },
             juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &button,
             &button,
             now,
             { downX, 12.0f },
             now,
             1,
             false };
}

TEST (IconButtonTest, PressesOnTheArrowPartGoToTheArrowListenerOnly)
{
    struct CountingListener : IconButton::ArrowListener
    {
        // Counts the calls, so a press that is reported twice fails just like one that is not
        // reported.
        void arrowClicked (IconButton&) override { ++arrowClicks; }
        int arrowClicks = 0;
    };

    struct Case
    {
        const char* name;
        bool withListener, enabled;
        // Two positions, because the place of the press decides who is told: pressed at 50 and
        // released at 20, it is still an arrow press and not a button click.
        float pressX, releaseX;
        int arrowClicks, buttonClicks;
    };
    // 60 x 24: the arrow part is x > 60 - 24 / 2 = 48.
    const Case cases[] = {
        { "press on the icon part clicks", true, true, 20.0f, 20.0f, 0, 1 },
        { "x 48 still belongs to the button", true, true, 48.0f, 48.0f, 0, 1 },
        { "press on the arrow tells the listener", true, true, 50.0f, 50.0f, 1, 0 },
        { "release over the icon after an arrow press", true, true, 50.0f, 20.0f, 1, 0 },
        { "arrow press without listener clicks nothing", false, true, 50.0f, 50.0f, 0, 0 },
        { "disabled button tells nobody", true, false, 50.0f, 50.0f, 0, 0 },
    };

    for (const auto& c : cases)
    {
        // A new listener and button for each case keep counts and pressed state from carrying
        // over. The listener comes first so that it outlives the button that points to it.
        CountingListener listener;
        int buttonClicks = 0;
        IconButton button ("b", {});
        button.setSize (60, 24);
        button.setVisible (true); // JUCE presses only visible buttons
        button.setFlags (IconButton::dropDownArrowFlag);
        button.setEnabled (c.enabled);
        if (c.withListener)
            button.setArrowListener (&listener);
        button.onClick = [&buttonClicks] { ++buttonClicks; };

        // Both handlers are called directly and in the order of a real click. The release event
        // still carries the press position.
        button.mouseDown (mouseEventAt (button, c.pressX, c.pressX));
        button.mouseUp (mouseEventAt (button, c.releaseX, c.pressX));

        EXPECT_EQ (listener.arrowClicks, c.arrowClicks) << c.name;
        EXPECT_EQ (buttonClicks, c.buttonClicks) << c.name;
        EXPECT_NE (button.getState(), juce::Button::buttonDown) << c.name << ": no button stays pressed";
    }
}
} // namespace
} // namespace vexo

namespace vexo
{
namespace
{

TEST (IconButtonTest, EveryBuiltInIconDrawsInsideItsContentArea)
{
    for (const auto id : Icons::all)
    {
        auto icon = Icons::create (id);
        // The cast also fails on a null pointer, so an icon that could not be created stops the
        // test here, before it is moved into a button.
        ASSERT_NE (dynamic_cast<juce::DrawableComposite*> (icon.get()), nullptr) << Icons::getName (id);

        IconButton button ("b", {});
        button.setFlags (IconButton::noBackgroundFlag);
        // A sixth of 24 is a 4-pixel margin, which leaves a 16 x 16 content area.
        button.setMarginFactor (1.0f / 6.0f);
        button.setSize (24, 24);
        button.setIcon (std::move (icon));

        for (const auto scale : { 1.0f, 2.0f })
        {
            const auto image = render (button, false, false, scale);
            // At scale 2 the area (4, 4, 16, 16) becomes (8, 8, 32, 32), in the same pixels as the
            // image.
            const auto content = (button.getContentArea() * scale).toNearestInt();
            // An alpha of 8 or less counts as blank, so faint smoothing at the edges is not taken
            // for ink. The first check below works both ways: an ordinary icon must draw something
            // and the maximise icon nothing.
            int inside = 0, outside = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() > 8)
                        ++(content.contains (x, y) ? inside : outside);

            // The maximise button shows no glyph by design.
            EXPECT_EQ (inside == 0, id == Icons::Id::maximize) << Icons::getName (id) << " at " << scale;
            EXPECT_EQ (outside, 0) << Icons::getName (id) << " spills out of its view box at " << scale;
        }
    }
}

/** Rows of icon buttons on a dark window: every icon plain, highlighted, disabled, then the variants. */
class IconButtonSheet : public juce::Component
{
public:
    // Places the buttons in rows 28 pixels apart, starting at y 8, 36 and 64, with the variants at
    // y 92. The snapshot test computes its sampling areas from the same 8 and 28, so they must
    // change together.
    IconButtonSheet()
    {
        theme.setColour (BaseTheme::iconHighlightColourId, juce::Colours::white);
        // Set on the sheet alone, because child components look to their parent for a
        // look-and-feel.
        setLookAndFeel (&theme);

        const std::pair<bool, bool> rows[] = { { true, false }, { true, true }, { false, false } }; // enabled, hover
        int y = 8;
        for (const auto& [enabled, hover] : rows)
        {
            int x = 8;
            for (const auto id : Icons::all)
            {
                auto& button = add (std::make_unique<IconButton> (Icons::getName (id), juce::String()));
                button.setIcon (Icons::create (id));
                button.setFlags (IconButton::noBackgroundFlag);
                button.setMarginFactor (1.0f / 6.0f);
                button.setBounds (x, y, 24, 24);
                button.setEnabled (enabled);
                // No mouse is involved, so the hover state is set by hand for the snapshot to show
                // it.
                if (hover)
                    button.setState (juce::Button::buttonOver);
                x += 28;
            }
            y += 28;
        }

        auto& withText = add (std::make_unique<IconButton> ("text", juce::String()));
        withText.setIcon (Icons::create (Icons::Id::undo));
        withText.setButtonText ("Undo");
        withText.setFlags (IconButton::showTextFlag);
        withText.setBounds (8, y, 96, 24);

        auto& textOnly = add (std::make_unique<IconButton> ("A", juce::String()));
        textOnly.setButtonText ("A");
        textOnly.setFlags (IconButton::showTextFlag);
        // Toggled on, so that the sheet also shows the on colours given in add().
        textOnly.setToggleState (true, juce::dontSendNotification);
        textOnly.setBounds (112, y, 24, 24);

        auto& arrow = add (std::make_unique<IconButton> ("arrow", juce::String()));
        arrow.setIcon (Icons::create (Icons::Id::settings));
        arrow.setFlags (IconButton::dropDownArrowFlag);
        arrow.setBounds (144, y, 48, 24);

        auto& close = add (std::make_unique<IconButton> ("close", juce::String()));
        close.setIcon (Icons::create (Icons::Id::close));
        close.setFlags (IconButton::noBackgroundFlag);
        close.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffc3c6cc));
        close.setBounds (200, y, 24, 24);

        // Leaves 4 pixels after the last icon column and 8 below the last row, as the variants are
        // 24 high: 92 + 32 = 124.
        setSize (8 + 28 * (int) Icons::all.size(), y + 32);
    }

    // The theme is a member and is destroyed before the Component base, so the sheet has to let go
    // of it here.
    ~IconButtonSheet() override { setLookAndFeel (nullptr); }

    // An opaque fill gives the half-transparent icons a known colour to blend with, which the
    // check of the disabled row relies on.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff454954)); }

private:
    // Takes over the button, gives it the common colours and shows it. The returned reference
    // stays valid when the vector grows, because only the pointers move and not the buttons.
    IconButton& add (std::unique_ptr<IconButton> button)
    {
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffc3c6cc));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffeeac18));
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff30333a));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff30333a));
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
        return *buttons.back();
    }

    // Declared before the buttons, so it is destroyed after them.
    test::TestTheme theme { localization::English };
    std::vector<std::unique_ptr<IconButton>> buttons;
};

TEST (IconButtonTest, SnapshotsAt100And200PercentShowTheIcons)
{
    IconButtonSheet sheet;
    for (const auto scale : { 1, 2 })
    {
        const auto image = sheet.createComponentSnapshot (sheet.getLocalBounds(), true, (float) scale);
        // The size is asserted first because the probes below multiply their coordinates by scale.
        ASSERT_EQ (image.getWidth(), sheet.getWidth() * scale);
        ASSERT_EQ (image.getHeight(), sheet.getHeight() * scale);
        test::writeSnapshot (image, "icon-buttons-" + juce::String (scale * 100) + ".png");

        // The first icon (undo) plain, hovered (white) and disabled (half transparent over the window).
        const auto probe = [&] (int row) {
            // A default colour has brightness 0, so the first lighter pixel replaces it. Searching
            // for the brightest pixel avoids depending on the glyph's shape and works because the
            // icon colours are lighter than the window. Row 1 covers y 36 to 59.
            juce::Colour brightest;
            for (int y = 8 + 28 * row; y < 32 + 28 * row; ++y)
                for (int x = 8; x < 32; ++x)
                {
                    const auto c = image.getPixelAt (x * scale, y * scale);
                    if (c.getBrightness() > brightest.getBrightness())
                        brightest = c;
                }
            return brightest;
        };
        expectColourNear (probe (0), 0xffc3c6cc, "plain undo");
        expectColourNear (probe (1), 0xffffffff, "hovered undo");
        // Half of the icon colour over the window: for red, 0x45 and 0xc3 meet at 0x84.
        expectColourNear (probe (2), juce::Colour (0xff454954).interpolatedWith (juce::Colour (0xffc3c6cc), 0.5f).getARGB(),
                          "disabled undo");
    }
}
} // namespace
} // namespace vexo

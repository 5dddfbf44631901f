/*
 * Draws single controls with DarkTheme and ModernTheme into small off-screen images and checks the
 * alpha and colour of chosen pixels. Most tests call a theme's draw method directly through
 * render(); the rotary slider and the label are snapshotted as components, because their disabled
 * state comes from a parent. Probe positions are worked out from the theme's geometry, so moving a
 * shape in a theme means moving its probe too. Exact comparisons suit opaque or black pixels,
 * while translucent colours go through expectColourNear(). The last test reads no pixels and just
 * runs the draw methods at tiny sizes.
 */
#include <gtest/gtest.h>

#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"

#include <functional>

// Pixel probes where the geometry alone cannot show a fault: the colours that actually reach the image.
namespace
{
using vexo::DarkTheme;
using vexo::ModernTheme;

/** Paints into a transparent image of this size and returns it. */
juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint, float scale = 1.0f)
{
    // The image grows with the scale while paint() keeps working in unscaled units. A caller
    // passing a scale must multiply its probe coordinates: 60 x 24 at scale 4 gives a 240 x 96
    // image.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

juce::uint32 pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** Colours read back from an ARGB image lose a little precision to premultiplication. */
void expectColourNear (juce::Colour actual, juce::Colour expected, int maxChannelDifference = 1)
{
    // Example of the loss: 0x80808080 is stored with its channels multiplied down to 64, and 64 *
    // 255 / 128 reads back as 127, not 128.
    const auto close = [maxChannelDifference] (int a, int b) { return std::abs (a - b) <= maxChannelDifference; };
    EXPECT_TRUE (close (actual.getAlpha(), expected.getAlpha()) && close (actual.getRed(), expected.getRed())
                 && close (actual.getGreen(), expected.getGreen()) && close (actual.getBlue(), expected.getBlue()))
        << "got 0x" << actual.toString() << ", want 0x" << expected.toString();
}

/** A slider at rest, drawn by the theme as a component. */
juce::Image renderRotary (juce::LookAndFeel& theme, bool enabled)
{
    // Declared before the slider so that it is destroyed after it; adding a child does not
    // transfer ownership.
    juce::Component parent;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&theme);
    slider.setRange (0.0, 1.0);
    // The maximum of the range puts the pointer at the end angle set below. Angles run clockwise
    // from the top, so pi is straight down.
    slider.setValue (1.0, juce::dontSendNotification);
    slider.setRotaryParameters (0.0f, juce::MathConstants<float>::pi, true);
    slider.setBounds (0, 0, 60, 60);
    parent.setBounds (0, 0, 60, 60);
    parent.addAndMakeVisible (slider);
    // The slider's own enabled flag stays true. isEnabled() also takes the parents into account,
    // so a theme that asks it sees a disabled slider here.
    parent.setEnabled (enabled); // disabled through its parent
    auto image = slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f);
    // A component does not own its look-and-feel, so the link is dropped while the caller's theme
    // is still alive.
    slider.setLookAndFeel (nullptr);
    return image;
}
} // namespace

TEST (DarkThemeRendering, DisabledRotarySliderHasGreyRingAndNoPointer)
{
    DarkTheme theme (vexo::localization::English);
    // 60 x 60: r = 28, centre (30, 30). The value fills the half from the top clockwise to the bottom.
    const auto ringX = 30 + 25, ringY = 30; // on the ring (radius 22.4 to 28), right of the centre
    // The ring probe, 25 from the centre, sits near the middle of the 22.4 to 28 band, away from
    // its antialiased edges. It lies a quarter turn from the top, well inside the half that the
    // value fills.
    const auto pointerX = 30, pointerY = 30 + 14; // at the bottom, half the radius out: the pointer at full value

    const auto enabled = renderRotary (theme, true);
    expectColourNear (enabled.getPixelAt (ringX, ringY), juce::Colour (0xffeeac18).withAlpha (0.7f), 3);
    EXPECT_EQ (pixel (enabled, pointerX, pointerY), 0xff000000u);

    const auto disabled = renderRotary (theme, false);
    expectColourNear (disabled.getPixelAt (ringX, ringY), juce::Colour (0x80808080));
    // Brightness is the largest channel divided by 255, so black would give 0. The alpha check
    // shows that the knob itself covers this pixel.
    const auto knob = disabled.getPixelAt (pointerX, pointerY);
    EXPECT_EQ (knob.getAlpha(), 0xff);
    EXPECT_GT (knob.getBrightness(), 0.5f) << "no black pointer on a disabled knob";
}

TEST (DarkThemeRendering, HeaderMarkerTakesTheTrackColourUnlessItIsTransparent)
{
    DarkTheme theme (vexo::localization::English);
    // The probe lies inside the marker. getPixelAt() returns a colour by value, so the temporary
    // image may go away at once.
    const auto marker = [&theme] (juce::Colour accent)
    {
        return render (400, 40, [&] (juce::Graphics& g) { theme.drawHeader (g, 400, 40, 300, "Zentil", "Track 1", accent); })
            .getPixelAt (54, 28);
    };

    EXPECT_EQ (marker (juce::Colour (0xff3080ff)).getARGB(), 0xff3080ffu);
    // Same RGB as the line above but alpha zero: the fallback colour has to be chosen by alpha,
    // not by the accent being black or default.
    EXPECT_EQ (marker (juce::Colour (0x003080ff)).getARGB(), 0xffffde6fu);

    // The six-pixel shadow below the header starts at 0x32 black and fades out.
    const auto withShadow = render (400, 48, [&] (juce::Graphics& g)
                                    { theme.drawHeader (g, 400, 40, 300, "Zentil", {}, juce::Colours::transparentBlack); });
    // Fading 0x32 (50) over six rows drops about 8 per row, so a tolerance of 9 allows for the
    // first row being sampled slightly down the gradient. Row 47 is past the last shadow row, 45,
    // and must stay untouched.
    EXPECT_NEAR (withShadow.getPixelAt (200, 40).getAlpha(), 0x32, 9);
    EXPECT_EQ (withShadow.getPixelAt (200, 47).getAlpha(), 0);
}

TEST (DarkThemeRendering, ButtonFaceIsLitFromAboveAndHighlightContrasts)
{
    DarkTheme theme (vexo::localization::English);
    juce::TextButton button ("OK");
    button.setSize (80, 24);
    const auto face = [&] (bool highlighted)
    {
        return render (80, 24, [&] (juce::Graphics& g)
                       { theme.drawButtonBackground (g, button, juce::Colour (0xff606060), highlighted, false); });
    };

    const auto normal = face (false);
    // Rows 1 and 22 are each one pixel in from their edge of the 24-pixel face, so the comparison
    // is symmetrical.
    EXPECT_GT (normal.getPixelAt (40, 1).getBrightness(), normal.getPixelAt (40, 22).getBrightness());
    // The corners are rounded: the very corner pixel is not fully covered.
    EXPECT_LT (normal.getPixelAt (0, 0).getAlpha(), 0xff);
    // The middle is opaque, so the lower alpha in the corner comes from the rounding and not from
    // a translucent face.
    EXPECT_EQ (normal.getPixelAt (40, 12).getAlpha(), 0xff);

    // Highlighted: contrasted by 0.1 towards white (a dark base), so brighter than the plain face.
    EXPECT_GT (face (true).getPixelAt (40, 12).getBrightness(), normal.getPixelAt (40, 12).getBrightness());
}

TEST (SharedThemeRendering, PowerSwitchTakesTheStateColour)
{
    // A toggle without text draws the power symbol; its bar crosses the top centre of the 14-pixel icon.
    const auto probe = [] (juce::LookAndFeel& theme, bool on, bool highlighted)
    {
        juce::ToggleButton toggle;
        toggle.setLookAndFeel (&theme);
        toggle.setSize (60, 24);
        toggle.setToggleState (on, juce::dontSendNotification);
        // At scale 1 the bar would be only 14 * 8 / 96, about 1.2 pixels wide, and a probe could
        // hit a blended edge. At scale 4 it spans roughly x 41.7 to 46.3 and y 19 to 43.6, and the
        // probe lands at (44, 26), well inside.
        const auto image = render (60, 24, [&] (juce::Graphics& g) { theme.drawToggleButton (g, toggle, highlighted, false); }, 4.0f);
        toggle.setLookAndFeel (nullptr);
        // Icon area (4, 3.6, 14, 14); the bar is at 44..52 of 96 across and 8..50 down.
        return image.getPixelAt (juce::roundToInt (4.0f * (4.0f + 14.0f * 48.0f / 96.0f)),
                                 juce::roundToInt (4.0f * (3.6f + 14.0f * 20.0f / 96.0f)));
    };

    DarkTheme dark (vexo::localization::English);
    const juce::Colour accent (0xffeeac18);
    // The dark expectations are built with createBaseColour(), so a change to that helper changes
    // the expected values as well. The modern ones below are fixed literals.
    expectColourNear (probe (dark, true, false), DarkTheme::createBaseColour (accent, false, false, false));
    expectColourNear (probe (dark, true, true), DarkTheme::createBaseColour (accent, false, false, false).contrasting (0.1f));
    expectColourNear (probe (dark, false, false),
                      DarkTheme::createBaseColour (juce::Colour (0xffc3c6cc).withMultipliedBrightness (0.5f), false, false, false));

    ModernTheme modern (vexo::localization::English);
    expectColourNear (probe (modern, true, false), juce::Colour (0xffffc531));
    expectColourNear (probe (modern, false, false), juce::Colour (0xb2808080));
    // Highlighted: the icon highlight (white) overlays the colour.
    expectColourNear (probe (modern, false, true), juce::Colour (0xffffffff));
}

TEST (SharedThemeRendering, ScrollbarThumbAlphaDoublesWhileHovered)
{
    DarkTheme theme (vexo::localization::English);
    juce::ScrollBar bar (true);
    // With a clear background, the alpha read back belongs to the thumb alone. The thumb runs from
    // 20 to 60, so the probe at y = 40 is in its middle.
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x90ffffff));
    const auto thumb = [&] (bool over)
    {
        return render (20, 100, [&] (juce::Graphics& g) { theme.drawScrollbar (g, bar, 0, 0, 20, 100, true, 20, 40, over, false); })
            .getPixelAt (10, 40);
    };
    EXPECT_EQ (thumb (false).getAlpha(), 0x90);
    // Doubling 0x90 gives 0x120, which is limited to 0xff.
    EXPECT_EQ (thumb (true).getAlpha(), 0xff);
}

TEST (SharedThemeRendering, PopupSeparatorIsADarkAndALightRow)
{
    DarkTheme theme (vexo::localization::English);
    const auto image = render (100, 9, [&] (juce::Graphics& g)
                               { theme.drawPopupMenuItem (g, { 0, 0, 100, 9 }, true, true, false, false, false, "ignored", {}, nullptr, nullptr); });
    // Black can be compared exactly because its zero channels lose nothing to premultiplication.
    // In a nine-pixel item the two lines fall on rows 3 and 4, and the rows on either side must
    // stay clear.
    EXPECT_EQ (pixel (image, 50, 3), 0x33000000u);
    expectColourNear (image.getPixelAt (50, 4), juce::Colour (0x66ffffff));
    EXPECT_EQ (pixel (image, 50, 2), 0u);
    EXPECT_EQ (pixel (image, 50, 5), 0u);
    EXPECT_EQ (pixel (image, 2, 3), 0u) << "inset by 5 on both sides";
}

TEST (ModernThemeRendering, HighlightedButtonAddsTheButtonHighlight)
{
    ModernTheme theme (vexo::localization::English);
    juce::TextButton button ("OK");
    button.setSize (80, 24);
    const auto centre = [&] (bool highlighted, bool down)
    {
        return render (80, 24, [&] (juce::Graphics& g)
                       { theme.drawButtonBackground (g, button, juce::Colour (0xff323232), highlighted, down); })
            .getPixelAt (40, 12);
    };
    // The highlight lifts each channel from 50 to 70.
    EXPECT_EQ (centre (true, false).getARGB(), 0xff464646u);
    EXPECT_EQ (centre (false, false).getARGB(), 0xff323232u);
    EXPECT_EQ (centre (true, true).getARGB(), 0xff323232u) << "pressed: no highlight";

    // The lambda holds the button by reference, so later calls to centre() see it disabled. The
    // face keeps its colour and drops to half alpha.
    button.setEnabled (false);
    expectColourNear (centre (false, false), juce::Colour (0x80323232));
}

TEST (ModernThemeRendering, DisabledLabelHalvesBackgroundAndText)
{
    ModernTheme theme (vexo::localization::English);
    juce::Component parent;
    // A run of vertical strokes makes sure that a horizontal scan through the middle crosses text,
    // whatever the font's exact metrics.
    juce::Label label ({}, "||||||||||||||||");
    label.setLookAndFeel (&theme);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff204060));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    label.setFont (juce::Font (20.0f));
    label.setJustificationType (juce::Justification::centred);
    label.setBounds (0, 0, 100, 30);
    parent.setBounds (0, 0, 100, 30);
    parent.addAndMakeVisible (label);

    // Scans a whole row, since the columns that the strokes fall on depend on the font.
    const auto brightest = [] (const juce::Image& image)
    {
        auto best = 0.0f;
        for (auto x = 0; x < image.getWidth(); ++x)
            best = juce::jmax (best, image.getPixelAt (x, 15).getBrightness());
        return best;
    };

    const auto enabled = label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);
    // A 20-pixel font centred in 30 pixels leaves about five rows free above it, so row 2 shows
    // the background alone.
    EXPECT_EQ (pixel (enabled, 50, 2), 0xff204060u);
    // The face's brightness is only 0x60 / 255, about 0.38, so a value this high must come from
    // the white text.
    EXPECT_GT (brightest (enabled), 0.95f);

    parent.setEnabled (false);
    const auto disabled = label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);
    expectColourNear (disabled.getPixelAt (50, 2), juce::Colour (0x80204060));
    // Half-alpha white over the half-alpha face gives an alpha of 0.75 and a blue channel of about
    // (0.5 + 0.25 * 0.38) / 0.75 = 0.79, which leaves room below the limit.
    EXPECT_LT (brightest (disabled), 0.9f) << "text at half alpha over the half-transparent face";
    label.setLookAndFeel (nullptr);
}

TEST (ModernThemeRendering, HeaderDrawsOnlyItsTextAndMark)
{
    ModernTheme theme (vexo::localization::English);
    const auto image = render (400, 48, [&] (juce::Graphics& g)
                               { theme.drawHeader (g, 400, 48, 300, "Zentil", "Track 1", juce::Colour (0xff3080ff)); });
    EXPECT_EQ (pixel (image, 10, 10), 0u) << "no background: the editor's shows through";
    EXPECT_EQ (pixel (image, 380, 30), 0u);
    EXPECT_EQ (pixel (image, 56 + 4, 34 + 4), 0xff3080ffu) << "middle bar of the mark in the track colour";
}

TEST (SharedThemeRendering, TinyAndEmptyControlsDrawWithoutFault)
{
    // Integer divisions and radii derived from the size must survive sizes of nothing and next to nothing.
    DarkTheme dark (vexo::localization::English);
    ModernTheme modern (vexo::localization::English);
    // The casts give both list elements the same pointer type, which the braced list needs.
    for (vexo::CommonTheme* theme : { static_cast<vexo::CommonTheme*> (&dark), static_cast<vexo::CommonTheme*> (&modern) })
    {
        // Halved as integers, these sizes give 0, 0, 1 and 2, covering both a zero result and the
        // smallest non-zero ones.
        for (const auto size : { 0, 1, 3, 5 })
        {
            juce::Slider slider;
            slider.setSize (size, size);
            juce::TextButton button ("x");
            button.setSize (size, size);
            juce::ToggleButton toggle;
            toggle.setSize (size, size);
            juce::ComboBox combo;
            combo.setSize (size, size);
            juce::ScrollBar scrollbar (true);
            // The bar keeps a reference to this variable, so it must be declared first and outlive
            // the bar. A value outside 0 to 1 means indeterminate progress.
            double progress = -1.0;
            juce::ProgressBar progressBar (progress);

            // Fixed at 8 x 8 because an image needs a non-zero size even when the control has
            // none.
            juce::Image image (juce::Image::ARGB, 8, 8, true);
            juce::Graphics g (image);
            theme->drawRotarySlider (g, 0, 0, size, size, 0.5f, 0.0f, 5.0f, slider);
            for (const auto linear : { juce::Slider::LinearHorizontal, juce::Slider::LinearVertical,
                                       juce::Slider::TwoValueHorizontal, juce::Slider::ThreeValueVertical })
            {
                theme->drawLinearSliderBackground (g, 0, 0, size, size, 0.0f, 0.0f, 0.0f, linear, slider);
                theme->drawLinearSliderThumb (g, 0, 0, size, size, 0.0f, 0.0f, 0.0f, linear, slider);
            }
            theme->drawButtonBackground (g, button, juce::Colours::grey, true, true);
            theme->drawToggleButton (g, toggle, false, false);
            theme->drawComboBox (g, size, size, false, 0, 0, size, size, combo);
            theme->drawScrollbarButton (g, scrollbar, size, size, 0, true, false, false);
            theme->drawScrollbar (g, scrollbar, 0, 0, size, size, true, 0, size, false, false);
            theme->drawProgressBar (g, progressBar, size, size, -1.0, "x");
            theme->drawHeader (g, size, size, size, "Title", "Track", juce::Colours::red);
            // Not a separator, with the active, highlighted, ticked and submenu flags all set, so
            // the optional parts of an item are requested together in the least space.
            theme->drawPopupMenuItem (g, { 0, 0, size, size }, false, true, true, true, true, "Item", "Ctrl + A",
                                      nullptr, nullptr);
            theme->drawBackground (g, size, size);
        }
    }
    // Reaching this point is the result; the pixels are not examined.
    SUCCEED();
}

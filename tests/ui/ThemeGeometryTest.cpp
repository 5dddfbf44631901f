/*
 * Checks the layout arithmetic, font sizes and fixed answers of the two themes against numbers
 * worked out by hand. Most tests call layout functions of CommonTheme, DarkTheme or ModernTheme
 * with plain sizes and compare the rectangles returned, so nothing has to be painted. Rules that
 * both themes share come first, then the knobs, headers and linear sliders of each theme on its
 * own. Where a result depends on measured text, the test measures with the same font and checks a
 * relation instead of a literal. English stands for font scale 1 and Japanese or Chinese for 1.2.
 */
#include <gtest/gtest.h>

#include "tests/support/DisplayTestSupport.h"
#include "ui/DarkTheme.h"
#include "ui/IconButton.h"
#include "ui/ModernTheme.h"

namespace
{
using vexo::CommonTheme;
using vexo::DarkTheme;
using vexo::ModernTheme;
using vexo::TextFitter;
namespace localization = vexo::localization;

// In pixels: wide enough for float rounding in sums and products, far too narrow to hide a wrong
// inset. The pointer checks use 1.0e-3f instead, as their corners come out of sines and path
// coordinates.
constexpr float tolerance = 1.0e-4f;

// Compares the four parts one by one, because exact equality of float rectangles would fail on
// rounding. Each message prints the whole actual rectangle, so a single failing side can be read
// in context.
void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), tolerance) << actual.toString();
    EXPECT_NEAR (actual.getY(), expected.getY(), tolerance) << actual.toString();
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance) << actual.toString();
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance) << actual.toString();
}
} // namespace

// The radius is the smallest of 12, half the width and half the height, plus 2, with halves in
// whole pixels. 30 x 200 gives min (12, 15) + 2 = 14, 23 x 23 gives 11 + 2 = 13, and a size of 1
// or 0 still leaves 2.
TEST (SharedThemeGeometry, SliderThumbRadiusIsAtMostTwelvePlusTwo)
{
    struct Case { int width, height, radius; };
    for (const auto c : { Case { 30, 200, 14 }, Case { 10, 200, 7 }, Case { 200, 10, 7 }, Case { 23, 23, 13 },
                          Case { 24, 24, 14 }, Case { 400, 400, 14 }, Case { 1, 1, 2 }, Case { 0, 50, 2 } })
        EXPECT_EQ (CommonTheme::getSliderThumbRadiusForSize (c.width, c.height), c.radius) << c.width << "x" << c.height;

    // The themes answer JUCE with the same rule.
    DarkTheme theme (vexo::localization::English);
    juce::Slider slider;
    // The same size as the first row of the table, so the answer through JUCE's virtual function
    // must be 14 too.
    slider.setSize (30, 200);
    EXPECT_EQ (theme.getSliderThumbRadius (slider), 14);
}

// Puts three values into a 56 pixel wide box: one that fits and two that do not. Only the font
// size may give way; the text area must stay the label's bounds less its border.
TEST (SharedThemeGeometry, ASliderValueWiderThanItsBoxGetsASmallerFontInsteadOfBeingCutOff)
{
    DarkTheme theme (vexo::localization::English);
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    // The theme and the box style are set before the value box is looked up, because a slider
    // creates its label anew when either changes; a pointer taken earlier would be left dangling.
    slider.setLookAndFeel (&theme);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 20);
    slider.setBounds (0, 0, 80, 80);
    // The value box is expected as the slider's first child. Should that order or type change, the
    // ASSERT below ends the test before the pointer is used.
    auto* valueBox = dynamic_cast<juce::Label*> (slider.getChildComponent (0));
    ASSERT_NE (valueBox, nullptr);

    // The size without any shrinking: the label's own font height times the language scale, which
    // is 1 for English.
    const float fullHeight = valueBox->getFont().getHeight() * theme.getFontScale();
    for (const char* text : { "7.50", "1000.00", "-123456789.000" })
    {
        valueBox->setText (text, juce::dontSendNotification);
        const auto drawing = theme.getLabelText (*valueBox);
        // Both ways of asking for the label's font must agree, or text would be measured at one
        // size and drawn at another.
        EXPECT_EQ (drawing.font.getHeight(), theme.getLabelFont (*valueBox).getHeight());
        EXPECT_EQ (drawing.area, theme.getLabelBorderSize (*valueBox).subtractedFrom (valueBox->getLocalBounds()));
        // Shrinking stops at the minimum height, where a very long value may still be wider than
        // its box. The width is therefore only checked above that limit, with half a pixel allowed
        // for rounding.
        if (drawing.font.getHeight() > TextFitter::minimumFontHeight)
        {
            EXPECT_LE (drawing.font.getStringWidthFloat (text), static_cast<float> (drawing.area.getWidth()) + 0.5f) << text;
        }
        EXPECT_GE (drawing.font.getHeight(), TextFitter::minimumFontHeight) << text;
        // Exact equality is intended: a value that fits must not be touched, not even by a small
        // fraction.
        if (juce::String (text) == "7.50")
            EXPECT_EQ (drawing.font.getHeight(), fullHeight) << "a value that fits keeps the theme's size";
        else
            EXPECT_LT (drawing.font.getHeight(), fullHeight) << text;
    }
    // The slider lets go of the theme first, as JUCE expects no component to refer to a
    // look-and-feel that is being destroyed.
    slider.setLookAndFeel (nullptr);
}

// Every label's text shows whole: lines that are too wide, or too many lines for the label's height, make the
// font smaller, just enough; a text that fits keeps the theme's size.
TEST (SharedThemeGeometry, LabelTextsThatWouldBeCutOffGetASmallerFont)
{
    // The cases vary one limit at a time. The same two-line text fits at width 80 and is too wide
    // at 60. Two lines at height 13 come to 26 pixels, which is within 32 but not within 20.
    const struct
    {
        const char* text;
        int width, height;
        // Whether the font stays at 13; it is valid at font scale 1 and read for English alone.
        bool keepsItsSize;
    } cases[] = {
        { "Ceiling", 80, 24, true },
        { "Oversampling", 70, 24, false },
        { "Look ahead\ntime (ms)", 80, 32, true },
        { "Look ahead\ntime (ms)", 60, 32, false },
        { "Channel\nLinking (%)", 80, 20, false }, // two lines in the room of one
    };
    for (const auto language : { localization::English, localization::Japanese })
    {
        DarkTheme theme (language);
        // JUCE resolves a font's typeface through the default look-and-feel, so without this the
        // texts would be measured in another typeface than the theme's. It is declared after the
        // theme and therefore goes away before it.
        const vexo::test::ScopedDefaultLookAndFeel fontsOfTheTheme (theme);
        for (const auto& c : cases)
        {
            juce::Label label ({}, c.text);
            label.setFont (juce::Font (13.0f));
            label.setBounds (0, 0, c.width, c.height);
            const auto drawing = theme.getLabelText (label);
            // The upper limit for the drawn font: 13 in English, 13 * 1.2 = 15.6 in Japanese.
            const auto full = 13.0f * theme.getFontScale();
            SCOPED_TRACE (testing::Message() << c.text << " in " << c.width << " x " << c.height << ", scale "
                                             << theme.getFontScale() << ": " << drawing.font.getHeight());
            EXPECT_TRUE (TextFitter::fits (drawing, c.text));
            EXPECT_LE (drawing.font.getHeight(), full);
            // At scale 1.2 a text that fits at 13 may have to shrink from 15.6, so the table's
            // last column says nothing about Japanese. The other checks hold at either scale.
            if (language == localization::English)
            {
                EXPECT_EQ (drawing.font.getHeight() == full, c.keepsItsSize);
            }
            // Just enough: a tenth of a pixel larger no longer fits.
            if (drawing.font.getHeight() < full)
            {
                // A copy keeps the text area of the real drawing, so the font height is the one
                // thing that differs in the check below.
                auto larger = drawing;
                // With 0.2 pixels more the text must overflow. A search that settles further than
                // that below the largest fitting height fails here, although its text would fit.
                larger.font = drawing.font.withHeight (drawing.font.getHeight() + 0.2f);
                EXPECT_FALSE (TextFitter::fits (larger, c.text));
            }
        }
    }
}

// The arguments after the bar's bounds are the direction, the thumb's start and the thumb's
// length. Along the bar the thumb loses 4 pixels at each end, across it 9 in all: start 30 and
// length 40 in a 20-wide bar give y 34, height 32 and width 11.
TEST (SharedThemeGeometry, ScrollbarThumbIsInsetAndNeverShorterThanTwo)
{
    EXPECT_EQ (CommonTheme::getScrollbarThumbBounds (0, 0, 20, 100, true, 30, 40), juce::Rectangle<int> (4, 34, 11, 32));
    // 5 - 8 would be negative; the length is held at 2 so that the thumb can still be seen.
    EXPECT_EQ (CommonTheme::getScrollbarThumbBounds (0, 0, 20, 100, true, 30, 5), juce::Rectangle<int> (4, 34, 11, 2));
    // The bar begins at x 10, yet the thumb lies at 30 + 4 = 34: the start is already a position
    // in the same coordinates, and the bar's own x must not be added to it.
    EXPECT_EQ (CommonTheme::getScrollbarThumbBounds (10, 0, 100, 20, false, 30, 40), juce::Rectangle<int> (34, 4, 32, 11));

    // Hover doubles the alpha, capped at opaque.
    EXPECT_EQ (CommonTheme::getScrollbarThumbColour (juce::Colour (0x90c3c6cc), true).getARGB(), 0xffc3c6ccu);
    // 0x40 doubles to 0x80, while 0x90 above would come to 288 and is held at 255. Without that
    // limit the alpha would wrap around and the thumb would fade when hovered.
    EXPECT_EQ (CommonTheme::getScrollbarThumbColour (juce::Colour (0x40c3c6cc), true).getARGB(), 0x80c3c6ccu);
    EXPECT_EQ (CommonTheme::getScrollbarThumbColour (juce::Colour (0x90c3c6cc), false).getARGB(), 0x90c3c6ccu);
}

// A separator is one pixel high, 5 pixels in from each side, and sits just above the middle:
// height 9 gives 9 / 2 - 1 = 3 in whole numbers, and height 10 starting at y 20 gives 20 + 5 - 1 =
// 24.
TEST (SharedThemeGeometry, PopupMenuItemParts)
{
    EXPECT_EQ (CommonTheme::getPopupMenuSeparatorRow ({ 0, 0, 100, 9 }), juce::Rectangle<int> (5, 3, 90, 1));
    EXPECT_EQ (CommonTheme::getPopupMenuSeparatorRow ({ 0, 20, 100, 10 }), juce::Rectangle<int> (5, 24, 90, 1));

    // The background is the item less 1 pixel all round. The icon area of 27 pixels starts at x 1,
    // so the text starts at 28, and it stops 3 pixels before the background's right edge: 199 - 3
    // = 196 = 28 + 168.
    const auto plain = CommonTheme::getPopupMenuItemLayout ({ 0, 0, 200, 24 }, false, 8.0f);
    EXPECT_EQ (plain.background, juce::Rectangle<int> (1, 1, 198, 22));
    expectRect (plain.icon, { 4.0f, 4.0f, 21.0f, 16.0f }); // 22 * 5 / 4 = 27 wide, less 3 on each side
    EXPECT_TRUE (plain.subMenuArrow.isEmpty());
    EXPECT_EQ (plain.text, juce::Rectangle<int> (28, 1, 168, 22));

    // The arrow width of 8.7 is cut to 8 whole pixels and taken off the right, 199 - 8 = 191. The
    // text then ends 3 pixels before the arrow, at 188, which leaves 160.
    const auto withSubMenu = CommonTheme::getPopupMenuItemLayout ({ 0, 0, 200, 24 }, true, 8.7f);
    EXPECT_EQ (withSubMenu.subMenuArrow, juce::Rectangle<int> (191, 1, 8, 22));
    EXPECT_EQ (withSubMenu.text, juce::Rectangle<int> (28, 1, 160, 22));

    // A menu narrower than its icon area keeps a text area of zero width, not a negative one.
    EXPECT_GE (CommonTheme::getPopupMenuItemLayout ({ 0, 0, 10, 24 }, true, 8.0f).text.getWidth(), 0);

    // The open box sign, Unicode's visible symbol for a space, has to be replaced by a word; a
    // shortcut without it passes through unchanged.
    const auto space = juce::String::charToString (static_cast<juce::juce_wchar> (0x2423));
    EXPECT_EQ (CommonTheme::getShortcutDisplayText ("Ctrl + " + space), "Ctrl + Space");
    EXPECT_EQ (CommonTheme::getShortcutDisplayText ("Shift + A"), "Shift + A");
}

// The sizes follow from the font height: the tick area is 14 * 1.2 = 16.8 square and centred in
// the height, (24 - 16.8) / 2 = 3.6. The power icon has the same corner but is as large as the
// font, 14. The text runs from 23 to 2 pixels before the right edge, so a button 25 wide has
// nothing left for it.
TEST (SharedThemeGeometry, ToggleButtonAndTickBoxLayout)
{
    const DarkTheme english (vexo::localization::English);
    const auto layout = english.getToggleButtonLayout (120, 24);
    EXPECT_FLOAT_EQ (layout.fontHeight, 14.0f); // min (0.75 * 24, 14)
    expectRect (layout.tickArea, { 4.0f, 3.6f, 16.8f, 16.8f });
    expectRect (layout.powerIconArea, { 4.0f, 3.6f, 14.0f, 14.0f });
    EXPECT_EQ (layout.textArea, juce::Rectangle<int> (23, 0, 95, 24));
    EXPECT_TRUE (english.getToggleButtonLayout (25, 24).textArea.isEmpty()) << "no room left for text";

    // The language's scale applies twice: 14 * 1.2 * 1.2, where the height allows.
    const ModernTheme japanese (vexo::localization::Japanese);
    // At height 40 the limit of 0.75 * 40 = 30 does not bite and 20.16 stands; at height 24 the
    // limit is 18 and wins.
    EXPECT_NEAR (japanese.getToggleButtonLayout (120, 40).fontHeight, 20.16f, tolerance);
    EXPECT_FLOAT_EQ (japanese.getToggleButtonLayout (120, 24).fontHeight, 18.0f);

    // The box is nine tenths of the size, 18 of 20, against the left edge and centred vertically.
    // The tick is inset by a fifth of the box, 3.6 on each side, which leaves 10.8.
    const auto tick = CommonTheme::getTickBoxLayout (2.0f, 0.0f, 20.0f, 20.0f);
    expectRect (tick.box, { 2.0f, 1.0f, 18.0f, 18.0f });
    expectRect (tick.tick, { 5.6f, 4.6f, 10.8f, 10.8f });

    // Disabled wins over the other three flags and gives the thinnest line. Otherwise focus, hover
    // or press is each enough for 1.2, and 0.7 remains for a button at rest.
    struct Case { bool enabled, focus, highlighted, down; float thickness; };
    for (const auto c : { Case { false, true, true, true, 0.4f }, Case { true, false, false, false, 0.7f },
                          Case { true, true, false, false, 1.2f }, Case { true, false, true, false, 1.2f },
                          Case { true, false, false, true, 1.2f } })
        EXPECT_FLOAT_EQ (CommonTheme::getTickBoxOutlineThickness (c.enabled, c.focus, c.highlighted, c.down), c.thickness);
}

// For the group, 74 = 50 + 24 and 26 = 14 + 12 give the title tab. The body starts at 20, so it
// reaches 6 pixels under the tab, and ends at 94, 6 short of the height.
TEST (SharedThemeGeometry, GroupTitleBarAndProgressBar)
{
    const auto group = CommonTheme::getGroupOutlineLayout (200, 100, 14.0f, 50.0f);
    expectRect (group.titleTab, { 0.0f, 0.0f, 74.0f, 26.0f });
    expectRect (group.body, { 0.0f, 20.0f, 200.0f, 74.0f });

    // The title space starts at x 20 and is 300 wide. In the last row the widths 22 + 100 = 122
    // are centred, (400 - 122) / 2 = 139, and the gap of 4 then moves the name to 139 + 22 + 4 =
    // 165. The icon is centred in the height, (30 - 18) / 2 = 6.
    struct Case { int nameWidth, iconWidth, iconHeight; bool onLeft; juce::Rectangle<int> icon, text; };
    const Case cases[] {
        { 100, 0, 0, false, {}, { 150, 0, 100, 30 } },                        // centred in a 400-wide bar
        { 100, 0, 0, true, {}, { 20, 0, 100, 30 } },                          // on the left of the title space
        { 500, 0, 0, false, {}, { 20, 0, 300, 30 } },                         // clipped to the title space
        { 100, 22, 18, false, { 139, 6, 22, 18 }, { 165, 0, 100, 30 } },      // icon, 4 pixels, name
    };
    for (const auto& c : cases)
    {
        const auto layout = CommonTheme::getTitleBarLayout (400, 30, 20, 300, c.nameWidth, c.iconWidth, c.iconHeight,
                                                            c.onLeft);
        // Rows without an icon expect an empty rectangle at the origin, so the position is fixed
        // there too.
        EXPECT_EQ (layout.icon, c.icon) << c.nameWidth << " " << c.iconWidth;
        EXPECT_EQ (layout.text, c.text) << c.nameWidth << " " << c.iconWidth;
    }

    // Progress counts as known from 0 up to but not including 1; a bar that has reached 1.0 is
    // treated like one whose progress is unknown.
    for (const auto progress : { 1.0, -0.1, 1.5, -1.0 })
        EXPECT_TRUE (CommonTheme::isProgressIndeterminate (progress)) << progress;
    for (const auto progress : { 0.0, 0.5, 0.999 })
        EXPECT_FALSE (CommonTheme::isProgressIndeterminate (progress)) << progress;
    // One pixel of border on each side leaves 100 of the 102, so 0.5 fills 50. At 0 the fill keeps
    // its place and height and has no width.
    expectRect (CommonTheme::getProgressBarFill (102, 10, 0.5), { 1.0f, 1.0f, 50.0f, 8.0f });
    expectRect (CommonTheme::getProgressBarFill (102, 10, 0.0), { 1.0f, 1.0f, 0.0f, 8.0f });
}

// The width is the larger of the title's own and the subtitle's, with the subtitle counted as 200
// at most. A long title is not capped, as the third comparison shows.
TEST (SharedThemeGeometry, HeaderTitleWidthCapsTheSubtitleAt200)
{
    const DarkTheme theme (vexo::localization::English);
    const juce::String title ("Zentil");
    const auto titleWidth = theme.getHeaderFont().getStringWidthFloat (title);
    // A precondition for the checks below: with a title of 200 or more, the cap on the subtitle
    // could not be seen in the result. The second ASSERT makes sure in the same way that the
    // subtitle really exceeds the cap.
    ASSERT_LT (titleWidth, 200.0f);

    const auto longSubtitle = juce::String::repeatedString ("Track ", 30);
    ASSERT_GT (theme.getSubtitleFont().getStringWidthFloat (longSubtitle), 400.0f);
    EXPECT_FLOAT_EQ (theme.getHeaderTitleWidth (title, longSubtitle), 200.0f);
    EXPECT_FLOAT_EQ (theme.getHeaderTitleWidth (title, {}), titleWidth);

    const auto longTitle = juce::String::repeatedString ("Zentil ", 10);
    EXPECT_FLOAT_EQ (theme.getHeaderTitleWidth (longTitle, longSubtitle),
                     theme.getHeaderFont().getStringWidthFloat (longTitle));

    // The modern header's title is a point larger.
    const ModernTheme modern (vexo::localization::English);
    EXPECT_FLOAT_EQ (modern.getHeaderFont().getHeight(), 22.0f);
    EXPECT_FLOAT_EQ (theme.getHeaderFont().getHeight(), 21.0f);
    // The scale applies once to the header font: 21 * 1.2 = 25.2.
    EXPECT_NEAR (DarkTheme (vexo::localization::SimplifiedChinese).getHeaderFont().getHeight(), 25.2f, tolerance);
}

// The header's title and the host's track name below it at every font scale: the title's letters (down to their
// baseline) stay above the track name's line and inside the strip; at the English scale both keep the theme's
// fonts, and the title block the header lays out is as wide as the title drawn.
TEST (SharedThemeGeometry, HeaderTitleAndTrackNameKeepApartAtEveryFontScale)
{
    constexpr int height = CommonTheme::standardHeaderHeight;
    for (const auto language : { localization::English, localization::Japanese })
    {
        // The callback runs with one theme at a time and tells them apart by type, since the two
        // headers place their text differently. The language is captured for the check further
        // down and also handed to the helper.
        vexo::test::inBothThemes ([language] (vexo::BaseTheme& baseTheme, const char*)
        {
            // A cast to a reference throws if the theme is not a CommonTheme, so the pointer needs
            // no null check. The pointer cast on the next line yields null for the modern theme
            // instead, which is what selects the branch.
            const auto* theme = &dynamic_cast<const CommonTheme&> (baseTheme);
            const bool isDark = dynamic_cast<const DarkTheme*> (theme) != nullptr;
            SCOPED_TRACE (testing::Message() << "at scale " << theme->getFontScale());

            // The flag says whether a track name is shown. Both variants are needed, because a
            // title by itself may use more of the strip than one that shares it.
            const auto alone = theme->getHeaderFonts (height, false);
            const auto both = theme->getHeaderFonts (height, true);
            if (isDark)
            {
                // The last pixel row is left out, as in the dark header layout, whose title area
                // is 39 high in a strip of 40.
                EXPECT_LE (alone.title.getHeight(), height - 1.0f) << "centred in the strip";
                // The title hangs from y 2, the track name stands on y height - 4.
                EXPECT_LE (2.0f + both.title.getAscent(), height - 4.0f - both.subtitle.getHeight() + 0.01f);
            }
            else
            {
                // 17 is the y at which the modern header layout puts a title without a track name.
                EXPECT_LE (17.0f + alone.title.getHeight(), height + 0.01f) << "hanging from y 17";
                // The track name's line starts 20 pixels below the title's top.
                EXPECT_LE (both.title.getAscent(), 20.01f);
            }

            // At scale 1.2 the fonts may be reduced to fit the strip, so the unreduced size can
            // only be demanded at scale 1.
            if (language == localization::English)
            {
                EXPECT_EQ (both.title.getHeight(), theme->getHeaderFont().getHeight());
                EXPECT_EQ (alone.title.getHeight(), theme->getHeaderFont().getHeight());
            }
            // The title block must be at least as wide as the title drawn in it, or the end of the
            // title would be cut off.
            EXPECT_GE (theme->getHeaderTitleWidth ("Zentil", "Lead Vocals"), both.title.getStringWidthFloat ("Zentil"));
        }, language);
    }
}

// Values that do not depend on a component. The two themes get languages of different scale, so
// the font scales at the end follow from the language, whereas the margins of 8 and 16 follow from
// the theme.
TEST (SharedThemeGeometry, FixedAnswersOfBothThemes)
{
    const DarkTheme dark (vexo::localization::English);
    const ModernTheme modern (vexo::localization::TraditionalChinese);

    // Both entries are cast to the common base because an initializer list needs a single element
    // type.
    for (const CommonTheme* theme : { static_cast<const CommonTheme*> (&dark), static_cast<const CommonTheme*> (&modern) })
    {
        EXPECT_EQ (theme->getShadowColour().getARGB(), 0x32000000u);
        EXPECT_FLOAT_EQ (theme->getLineThickness(), 1.5f);

        juce::Colour half, fifth;
        // The two variants are a half and a fifth of the alpha: 255 gives 127.5, rounded to 0x80,
        // and 51 = 0x33. The channels stay as they are.
        theme->getTranslucentVariants (juce::Colour (0xff102030), half, fifth);
        EXPECT_EQ (half.getARGB(), 0x80102030u);
        EXPECT_EQ (fifth.getARGB(), 0x33102030u);
        // A very small alpha shows the rounding rule: 5 / 2 = 2.5 becomes 2, and 5 / 5 = 1.
        theme->getTranslucentVariants (juce::Colour (0x05102030), half, fifth);
        EXPECT_EQ (half.getARGB(), 0x02102030u) << "2.5 rounds half to even";
        EXPECT_EQ (fifth.getARGB(), 0x01102030u);
    }

    EXPECT_FLOAT_EQ (dark.getFontScale(), 1.0f);
    EXPECT_FLOAT_EQ (modern.getFontScale(), 1.2f);
    EXPECT_EQ (dark.getHeaderMargin(), 8);
    EXPECT_EQ (modern.getHeaderMargin(), 16);
}

TEST (SharedThemeGeometry, TitleBarButtonsAreIconButtonsWithoutBackground)
{
    DarkTheme theme (vexo::localization::English);
    // JUCE's button types are the single flags 1, 2 and 4. A value that is none of them, such as 0
    // or the combination 3, must give no button. The caller owns what is returned, hence the
    // unique_ptr.
    EXPECT_EQ (std::unique_ptr<juce::Button> (theme.createDocumentWindowButton (3)), nullptr);
    EXPECT_EQ (std::unique_ptr<juce::Button> (theme.createDocumentWindowButton (0)), nullptr);

    struct Case { int type; const char* name; };
    for (const auto c : { Case { 4, "close" }, Case { 1, "minimize" }, Case { 2, "maximize" } })
    {
        std::unique_ptr<juce::Button> button (theme.createDocumentWindowButton (c.type));
        // A second, non-owning view of the button, needed for the flags and the icon that
        // juce::Button does not have.
        auto* iconButton = dynamic_cast<vexo::IconButton*> (button.get());
        ASSERT_NE (iconButton, nullptr) << c.name;
        EXPECT_EQ (iconButton->getName(), c.name);
        EXPECT_TRUE (iconButton->getTooltip().isEmpty());
        EXPECT_EQ (iconButton->getFlags(), vexo::IconButton::noBackgroundFlag);
        EXPECT_NE (iconButton->getIcon(), nullptr);
        // These are the dark palette's control and accent colours: grey while the button is off,
        // the accent while it is on.
        EXPECT_EQ (iconButton->findColour (juce::TextButton::textColourOffId).getARGB(), 0xffc3c6ccu);
        EXPECT_EQ (iconButton->findColour (juce::TextButton::textColourOnId).getARGB(), 0xffeeac18u);
    }
}

//==============================================================================
TEST (DarkThemeGeometry, RotaryKnobAndPointer)
{
    // 30 x 30: ring radius 13, knob 2 * 13 * 0.8 * 0.9, pointer of radius 0.17 r centred 0.5 r out.
    const auto g = DarkTheme::getRotarySliderGeometry (0, 0, 30, 30, 0.0f, 0.0f, 5.0f);
    // The radius is half the shorter side less 2 pixels, 15 - 2 = 13, so the ring spans 2 to 28.
    EXPECT_FLOAT_EQ (g.radius, 13.0f);
    EXPECT_FLOAT_EQ (g.knobDiameter, 18.72f);
    EXPECT_FLOAT_EQ (g.ringInnerProportion, 0.8f);
    expectRect (g.ringBounds, { 2.0f, 2.0f, 26.0f, 26.0f });

    // At angle 0 the pointer points up: its apex 6.5 + 2.21 above the centre, its base 2.21 / 2 below its own centre.
    const auto pointer = DarkTheme::createRotaryPointer (g).getBounds();
    // y grows downwards, so parts above the centre are subtracted from 15. The pointer's radius is
    // 0.17 * 13 = 2.21.
    EXPECT_NEAR (pointer.getY(), 15.0f - 6.5f - 2.21f, 1.0e-3f);
    EXPECT_NEAR (pointer.getBottom(), 15.0f - 6.5f + 1.105f, 1.0e-3f);
    EXPECT_NEAR (pointer.getCentreX(), 15.0f, 1.0e-3f);
    // The base corners of an equilateral triangle lie 60 degrees off its axis, so its width is 2 *
    // 2.21 * sin (60 degrees), about 3.83.
    EXPECT_NEAR (pointer.getWidth(), 2.0f * 2.21f * std::sin (juce::MathConstants<float>::pi / 3.0f), 1.0e-3f);

    // The value angle interpolates between the ends; odd sizes use integer halves.
    const auto turned = DarkTheme::getRotarySliderGeometry (10, 20, 41, 30, 0.25f, -2.0f, 2.0f);
    // A quarter of the way from -2 to 2: -2 + 0.25 * 4 = -1.
    EXPECT_FLOAT_EQ (turned.angle, -1.0f);
    // The shorter side of 41 x 30 decides, so the extra width leaves the radius at 13. The centre
    // keeps its half pixel, 10 + 20.5 = 30.5.
    EXPECT_FLOAT_EQ (turned.radius, 13.0f);
    EXPECT_FLOAT_EQ (turned.centre.x, 30.5f);
    EXPECT_FLOAT_EQ (turned.centre.y, 35.0f);
}

// The factor is 1 + height / 160 and reaches its limit at 32: 23 / 160 = 0.14375 and 32 / 160 =
// 0.2. The 23 is a height of 24 less one pixel.
TEST (DarkThemeGeometry, ShadingGradientGrowsWithHeightUpTo1Point2)
{
    EXPECT_FLOAT_EQ (DarkTheme::getShadingFactor (23), 1.14375f); // a button 24 high
    EXPECT_FLOAT_EQ (DarkTheme::getShadingFactor (0), 1.0f);
    EXPECT_FLOAT_EQ (DarkTheme::getShadingFactor (32), 1.2f);
    EXPECT_FLOAT_EQ (DarkTheme::getShadingFactor (300), 1.2f);

    // The gradient runs straight down from the first position to the second, so colour 0 is the
    // one at the top edge.
    const auto gradient = DarkTheme::createShadedGradient (juce::Colour (0xff606060), 0, 23);
    EXPECT_FLOAT_EQ (gradient.point1.y, 0.0f);
    EXPECT_FLOAT_EQ (gradient.point2.y, 23.0f);
    EXPECT_GT (gradient.getColour (0).getBrightness(), gradient.getColour (1).getBrightness()) << "lit from above";
}

// The title starts at 48, the margin of 8 plus the strip height of 40. Without a track name it
// runs to the full width, 600 - 48 = 552.
TEST (DarkThemeGeometry, HeaderLayout)
{
    const auto plain = DarkTheme::getHeaderLayout (600, 40, 300, false);
    expectRect (plain.title, { 48.0f, 0.0f, 552.0f, 39.0f });
    EXPECT_TRUE (plain.subtitle.isEmpty());

    // With a track name the third argument, 300, is the right edge of both texts: 300 - 48 = 252
    // and 300 - 64 = 236. The marker covers x 48 to 60, which leaves 4 pixels before the subtitle.
    // With an edge at 58 only 10 of the 16 pixels of indent are left, so the subtitle starts at 58
    // with no width.
    const auto withTrack = DarkTheme::getHeaderLayout (600, 40, 300, true);
    expectRect (withTrack.title, { 48.0f, 2.0f, 252.0f, 34.0f });
    expectRect (withTrack.subtitle, { 64.0f, 2.0f, 236.0f, 34.0f });
    EXPECT_EQ (withTrack.markerCentre, juce::Point<float> (54.0f, 28.0f));
    EXPECT_FLOAT_EQ (withTrack.markerRadius, 6.0f);

    // A title area narrower than the marker indent moves the subtitle by what is left.
    expectRect (DarkTheme::getHeaderLayout (600, 40, 58, true).subtitle, { 58.0f, 2.0f, 0.0f, 34.0f });
}

TEST (DarkThemeGeometry, LinearSliderTrackAndKnob)
{
    // Horizontal, thumb radius 14: a 14-high track centred, the value inset by 3.
    const auto h = DarkTheme::getLinearTrackLayout (10, 0, 200, 40, 110.0f, juce::Slider::LinearHorizontal, 14);
    // The track reaches 3 pixels past the slider at both ends, 7 to 213, which keeps a 3 pixel
    // frame round the value bar. The bar runs from the slider's start at 10 to the thumb at 110.
    expectRect (h.track, { 7.0f, 13.0f, 206.0f, 14.0f });
    expectRect (h.value, { 10.0f, 16.0f, 100.0f, 8.0f });

    // A vertical slider fills from the thumb down to the bottom, 210 - 60 = 150, since larger
    // values lie higher up.
    const auto v = DarkTheme::getLinearTrackLayout (0, 10, 40, 200, 60.0f, juce::Slider::LinearVertical, 14);
    expectRect (v.track, { 13.0f, 7.0f, 14.0f, 206.0f });
    expectRect (v.value, { 16.0f, 60.0f, 8.0f, 150.0f });

    // The knob radius is the thumb radius less 6 (JUCE's own: less 2).
    const auto vk = DarkTheme::getLinearThumbLayout (0, 10, 40, 200, 60.0f, juce::Slider::LinearVertical, 14);
    // The knob radius is 14 - 6 = 8. That makes it 16 across and 16 * 1.4 = 22.4 along the track,
    // centred on the thumb at 60; the gradient covers 60 - 8 to 60 + 8.
    expectRect (vk.knob, { 12.0f, 48.8f, 16.0f, 22.4f });
    expectRect (vk.groove, { 16.0f, 60.0f, 8.0f, 1.0f });
    EXPECT_EQ (vk.gradientTop, 52);
    EXPECT_EQ (vk.gradientBottom, 68);

    // The half pixel in 110.5 moves the knob, 110.5 - 11.2 = 99.3, but is dropped for the
    // one-pixel groove at 110. Here the gradient spans the slider's full height and does not
    // follow the knob.
    const auto hk = DarkTheme::getLinearThumbLayout (10, 0, 200, 40, 110.5f, juce::Slider::LinearHorizontal, 14);
    expectRect (hk.knob, { 99.3f, 12.0f, 22.4f, 16.0f });
    expectRect (hk.groove, { 110.0f, 16.0f, 1.0f, 8.0f });
    EXPECT_EQ (hk.gradientTop, 0);
    EXPECT_EQ (hk.gradientBottom, 40);
}

TEST (DarkThemeGeometry, TextButtonFontAndIconColour)
{
    const DarkTheme english (vexo::localization::English);
    // Six tenths of the button's height with a limit of 15: 24 gives 14.4, while 40 would give 24
    // and is held at 15. The limit grows with the language scale, 15 * 1.2 = 18.
    EXPECT_FLOAT_EQ (english.getTextButtonFontHeight (24), 14.4f);
    EXPECT_FLOAT_EQ (english.getTextButtonFontHeight (40), 15.0f);
    EXPECT_FLOAT_EQ (DarkTheme (vexo::localization::Japanese).getTextButtonFontHeight (40), 18.0f);

    // The highlight does not change an icon in this theme; disabled halves the alpha.
    const juce::Colour grey (0xff808080);
    // Of the flags varied here only the middle one changes the result: false takes the alpha from
    // 0xff to 0x80, while the last one makes no difference.
    EXPECT_EQ (english.getIconColour (grey, true, true, false).getARGB(), 0xff808080u);
    EXPECT_EQ (english.getIconColour (grey, true, true, true).getARGB(), 0xff808080u);
    EXPECT_EQ (english.getIconColour (grey, true, false, false).getARGB(), 0x80808080u);
}

//==============================================================================
TEST (ModernThemeGeometry, RotaryRingIsFourPixelsWide)
{
    // r = 20: ring proportion 0.8, knob 2 * 20 * 0.8 * 0.7.
    const auto g = ModernTheme::getRotarySliderGeometry (0, 0, 44, 44, 0.0f, 0.0f, 5.0f);
    // As in the dark theme, half the size less 2. The ring proportion is what remains inside a
    // ring 4 pixels wide, (20 - 4) / 20 = 0.8, so it changes with the size.
    EXPECT_FLOAT_EQ (g.radius, 20.0f);
    EXPECT_FLOAT_EQ (g.ringInnerProportion, 0.8f);
    EXPECT_FLOAT_EQ (g.knobDiameter, 22.4f);

    // The pointer: base 0.65 * r / 2 from the centre, apex 0.65 * 7.254 further out, 0.65 * 12.4 wide.
    const auto pointer = ModernTheme::createRotaryPointer (g).getBounds();
    // At angle 0 the pointer points up, so its bottom edge is the base nearest the centre, 0.65 *
    // 10 = 6.5 above 22.
    EXPECT_NEAR (pointer.getBottom(), 22.0f - 6.5f, 1.0e-3f);
    EXPECT_NEAR (pointer.getY(), 22.0f - 0.65f * (10.0f + 7.254f), 1.0e-3f);
    EXPECT_NEAR (pointer.getWidth(), 0.65f * 12.4f, 1.0e-3f);

    // Too small for a 4-pixel ring: all ring, no knob, no division by zero.
    const auto tiny = ModernTheme::getRotarySliderGeometry (0, 0, 10, 10, 0.5f, 0.0f, 5.0f);
    // 5 - 2 = 3 is less than the ring's 4 pixels, so the proportion would be negative and is held
    // at 0; the knob's diameter, being a multiple of it, is 0 as well.
    EXPECT_FLOAT_EQ (tiny.radius, 3.0f);
    EXPECT_FLOAT_EQ (tiny.ringInnerProportion, 0.0f);
    EXPECT_FLOAT_EQ (tiny.knobDiameter, 0.0f);
}

// The positions are the dark header's moved right by 8, the difference between the margins, with
// widths unchanged; the right edge thus lies at 308 for an argument of 300.
TEST (ModernThemeGeometry, HeaderLayout)
{
    const auto plain = ModernTheme::getHeaderLayout (600, 40, 300, false);
    expectRect (plain.title, { 56.0f, 17.0f, 552.0f, 39.0f });
    EXPECT_TRUE (plain.subtitle.isEmpty());

    const auto withTrack = ModernTheme::getHeaderLayout (600, 40, 300, true);
    expectRect (withTrack.title, { 56.0f, 11.0f, 252.0f, 34.0f });
    // The track name starts 20 pixels below the title's top, 11 + 20 = 31, and both areas end at y
    // 45. The indent of 12 is the 8 pixel mark plus a gap of 4.
    expectRect (withTrack.subtitle, { 68.0f, 31.0f, 240.0f, 14.0f });
    EXPECT_EQ (withTrack.markOrigin, juce::Point<float> (56.0f, 34.0f));
    // The mark is built at the origin, so it has to be moved to markOrigin for drawing.
    expectRect (ModernTheme::createHeaderMark().getBounds(), { 0.0f, 0.0f, 8.0f, 8.0f });
}

TEST (ModernThemeGeometry, LinearSliderTrackAndKnob)
{
    const auto h = ModernTheme::getLinearTrackLayout (10, 0, 200, 40, 110.0f, juce::Slider::LinearHorizontal);
    // The track is 4 thick and centred, (40 - 4) / 2 = 18. Unlike the dark theme's it ends with
    // the slider, and the value bar has the same thickness without an inset.
    expectRect (h.track, { 10.0f, 18.0f, 200.0f, 4.0f });
    expectRect (h.value, { 10.0f, 18.0f, 100.0f, 4.0f });

    const auto v = ModernTheme::getLinearTrackLayout (0, 10, 40, 200, 60.0f, juce::Slider::LinearVertical);
    expectRect (v.track, { 18.0f, 10.0f, 4.0f, 200.0f });
    expectRect (v.value, { 18.0f, 60.0f, 4.0f, 150.0f });

    // Thumb radius 14: e = 7.
    const auto vk = ModernTheme::getLinearThumbLayout (0, 10, 40, 200, 60.0f, juce::Slider::LinearVertical, 14);
    // Along the track the knob measures 2 * e = 14 and is centred on the thumb, 60 - 7 = 53. The
    // groove is 2 thick and also centred on the thumb, at 59.
    expectRect (vk.knob, { 6.0f, 53.0f, 28.0f, 14.0f });
    expectRect (vk.groove, { 14.0f, 59.0f, 12.0f, 2.0f });

    const auto hk = ModernTheme::getLinearThumbLayout (10, 0, 200, 40, 110.0f, juce::Slider::LinearHorizontal, 14);
    // Lying on its side the knob is 21 across the track and not 28, hence the half pixel at 20 -
    // 10.5 = 9.5. The groove keeps its 12 by 2.
    expectRect (hk.knob, { 103.0f, 9.5f, 14.0f, 21.0f });
    expectRect (hk.groove, { 109.0f, 14.0f, 2.0f, 12.0f });

    // A slider too narrow for a knob gets an empty one, never an inside-out rectangle.
    const auto narrow = ModernTheme::getLinearThumbLayout (0, 0, 8, 200, 60.0f, juce::Slider::LinearVertical, 6);
    EXPECT_FLOAT_EQ (narrow.knob.getWidth(), 0.0f);
}

TEST (ModernThemeGeometry, TooltipOpensAwayFromTheNearestCorner)
{
    ModernTheme theme (vexo::localization::English);
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const juce::String tip ("Ceiling of the output in dB");

    // The text is measured with the theme's own function, so the expected bounds follow the font
    // in use. The padding is 16 in width and 12 in height, and fractions are cut off as whole
    // pixels are needed.
    const auto layout = ModernTheme::layoutTooltipText (tip, juce::Colours::black);
    const auto w = static_cast<int> (layout.getWidth() + 16.0f);
    const auto h = static_cast<int> (layout.getHeight() + 12.0f);
    ASSERT_GT (w, 16);
    ASSERT_LE (layout.getWidth(), 400.0f);

    // (900, 700) is past the middle of the 1000 x 800 parent in both directions, so the tip opens
    // to the left and upwards, 12 and 6 pixels away. (100, 100) is before the middle and opens to
    // the right and downwards, at 100 + 24 and 100 + 6.
    EXPECT_EQ (theme.getTooltipBounds (tip, { 900, 700 }, parent), juce::Rectangle<int> (900 - w - 12, 700 - h - 6, w, h));
    EXPECT_EQ (theme.getTooltipBounds (tip, { 100, 100 }, parent), juce::Rectangle<int> (124, 106, w, h));

    // Near an edge it stays inside the parent area.
    const auto clamped = theme.getTooltipBounds (tip, { 480, 10 }, { 0, 0, 500, 800 });
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 500, 800).contains (clamped)) << clamped.toString();

    // Long texts wrap at 400 pixels.
    const auto longTip = juce::String::repeatedString ("limiter ", 60);
    EXPECT_LE (ModernTheme::layoutTooltipText (longTip, juce::Colours::black).getWidth(), 400.0f);
    EXPECT_GT (ModernTheme::layoutTooltipText (longTip, juce::Colours::black).getNumLines(), 1);

    // 4 pixels are taken off each side. A button of 6 would be left with 6 - 8 = -2, which is held
    // at 0 so that the area stays valid.
    EXPECT_EQ (ModernTheme::getButtonTextArea (100, 30), juce::Rectangle<int> (4, 4, 92, 22));
    EXPECT_EQ (ModernTheme::getButtonTextArea (6, 6), juce::Rectangle<int> (4, 4, 0, 0));
}

TEST (SharedThemeGeometry, FontsFollowTheLanguageScale)
{
    struct Case { vexo::localization::Language language; float scale; };
    for (const auto c : { Case { vexo::localization::English, 1.0f }, Case { vexo::localization::Dutch, 1.0f },
                          Case { vexo::localization::SimplifiedChinese, 1.2f }, Case { vexo::localization::Japanese, 1.2f } })
    {
        DarkTheme dark (c.language);
        ModernTheme modern (c.language);
        // The theme multiplies the label's own font height, so Japanese gives 14 * 1.2 = 16.8. The
        // label must stay unchanged by the question: it is shared by both themes, and a stored
        // scale would count twice for the second.
        juce::Label label ({}, "x");
        label.setFont (juce::Font (14.0f));
        juce::TextButton button;
        juce::MenuBarComponent menuBar;

        for (CommonTheme* theme : { static_cast<CommonTheme*> (&dark), static_cast<CommonTheme*> (&modern) })
        {
            // The font heights are base size times scale: popup and menu bar text at 15 becomes
            // 18, the subtitle's 17 becomes 20.4.
            EXPECT_NEAR (theme->getPopupMenuFont().getHeight(), 15.0f * c.scale, tolerance);
            EXPECT_NEAR (theme->getMenuBarFont (menuBar, 0, "File").getHeight(), 15.0f * c.scale, tolerance);
            EXPECT_NEAR (theme->getLabelFont (label).getHeight(), 14.0f * c.scale, tolerance);
            EXPECT_NEAR (theme->getSubtitleFont().getHeight(), 17.0f * c.scale, tolerance);
            EXPECT_NEAR (theme->getDefaultFontHeight(), 14.0f * c.scale, tolerance);
        }
        // Asked of the modern theme with a height of 40, tall enough for the limit of 15 to decide
        // the size.
        EXPECT_NEAR (modern.getTextButtonFont (button, 40).getHeight(), 15.0f * c.scale, tolerance);
    }
}

TEST (SharedThemeGeometry, DefaultFontsResolveToTheBuiltInRobotoForWesternLanguages)
{
    DarkTheme dark (vexo::localization::German);
    ModernTheme modern (vexo::localization::English);
    // Called through juce::LookAndFeel, the way JUCE itself asks a theme for a typeface, so the
    // themes' overrides are what gets tested.
    for (juce::LookAndFeel* theme : { static_cast<juce::LookAndFeel*> (&dark), static_cast<juce::LookAndFeel*> (&modern) })
    {
        const auto regular = theme->getTypefaceForFont (juce::Font (14.0f));
        const auto bold = theme->getTypefaceForFont (juce::Font (14.0f, juce::Font::bold));
        // Both pointers are used below, so a missing typeface ends the test here instead of
        // crashing it.
        ASSERT_NE (regular, nullptr);
        ASSERT_NE (bold, nullptr);
        EXPECT_EQ (regular->getName(), "Roboto");
        EXPECT_EQ (bold->getName(), "Roboto");
        // The family name is the same for both weights; the style is what proves that a bold font
        // gets the bold face and not the regular one.
        EXPECT_EQ (bold->getStyle(), "Bold");
    }
}

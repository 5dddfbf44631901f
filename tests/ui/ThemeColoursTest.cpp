/*
 * Pins the colours the dark and the modern theme answer for BaseTheme and JUCE colour ids, down to
 * the ARGB value. Three tests per theme build it in English: one for the palette and display
 * components, one for JUCE widget ids, and one for ids that must still match a plain
 * LookAndFeel_V3. The first two hand a table of id and colour to expectColours, the third hands a
 * list of ids to expectJuceDefaults. Palette values are written out again in the widget tests
 * instead of being read from the theme, so a palette change has to be made in both places.
 */
#include <gtest/gtest.h>

#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"

#include <vector>

namespace
{
using vexo::BaseTheme;

// One row of a colour table, written as a brace pair; the order of the two fields matters because
// the tables below fill them by position.
struct ColourCase
{
    // A plain int, so that BaseTheme's ids and those of different JUCE widget classes can stand in
    // the same table and go straight to findColour.
    int id;
    // Compared through getARGB, so alpha counts as much as the channels: two fully transparent
    // colours with different red, green or blue do not match.
    juce::Colour expected;
};

/** Every id of the table is compared; a failure names the id in hex, as the colour tables list them. */
void expectColours (const juce::LookAndFeel& theme, const std::vector<ColourCase>& cases)
{
    // EXPECT instead of ASSERT keeps the loop going after a mismatch, so one run lists every wrong
    // id of the table. An id the theme has no entry for comes back from JUCE's findColour as
    // opaque black, which shows up as "got 0xff000000". The casts to int keep the 32 bits as they
    // are, so the hex output still reads as ARGB.
    for (const auto& c : cases)
        EXPECT_EQ (theme.findColour (c.id).getARGB(), c.expected.getARGB())
            << "colour id 0x" << juce::String::toHexString (c.id) << ": got 0x"
            << juce::String::toHexString (static_cast<int> (theme.findColour (c.id).getARGB())) << ", want 0x"
            << juce::String::toHexString (static_cast<int> (c.expected.getARGB()));
}

// The top byte is alpha, so a value needs all eight digits: 0xffc3c6cc is opaque, 0x10ffffff is
// white at alpha 16 of 255, and a six-digit value would be fully transparent.
juce::Colour argb (juce::uint32 value)
{
    // An unsigned 32-bit argument picks the constructor that takes packed ARGB.
    return juce::Colour (value);
}

// White at an alpha given on the 0 to 255 scale, for example white (0x1a) is 0x1affffff. The cast
// below keeps the low eight bits, so alpha must not exceed 0xff.
juce::Colour white (int alpha)
{
    // withAlpha is overloaded for uint8 (0 to 255) and float (0 to 1); the cast selects the first,
    // as a bare int would be ambiguous.
    return juce::Colours::white.withAlpha (static_cast<juce::uint8> (alpha));
}

/** Ids neither theme table names: they must keep JUCE's own look-and-feel values. */
const std::vector<int> idsLeftToJuceInBoth {
    juce::Label::backgroundColourId,       juce::ScrollBar::trackColourId,       juce::TreeView::oddItemsColourId,
    juce::TreeView::evenItemsColourId,     juce::HyperlinkButton::textColourId,  juce::ToggleButton::tickColourId,
    juce::ToggleButton::tickDisabledColourId
};

// Checks that a theme leaves the given ids alone, by comparing it with a look-and-feel that no
// theme code has touched. An id that neither side knows reads as black on both and passes.
void expectJuceDefaults (const juce::LookAndFeel& theme, const std::vector<int>& ids)
{
    // The expected values are read from JUCE at run time, so no literals need updating if the
    // library's defaults change. The comparison is with the V3 scheme in particular: a theme that
    // started from the colours of another scheme would fail here.
    const juce::LookAndFeel_V3 reference;
    for (const auto id : ids)
        EXPECT_EQ (theme.findColour (id).getARGB(), reference.findColour (id).getARGB())
            << "colour id 0x" << juce::String::toHexString (id);
}
} // namespace

// The dark palette, followed by the ids of the meter, the axis and the curve editor. The level
// meter's mid, high and low colours repeat the general meter colours, and both axis colours repeat
// the control colour, so a change to one of these needs its partner row changed as well.
TEST (DarkThemeColours, PaletteAndDisplayComponentColours)
{
    // A const theme is enough, since findColour does not modify it; the language is fixed to
    // English because no colour expected here depends on it.
    const vexo::DarkTheme theme (vexo::localization::English);
    const auto window = argb (0xff454954);
    // Also the source of two level meter rows: the background is the panel itself, and the unlit
    // segments are the panel moved towards white by brighter (0.2f), which lifts red from 22 to
    // about 60.
    const auto panel = argb (0xff16161c);

    expectColours (theme, {
        { BaseTheme::controlColourId, argb (0xffc3c6cc) },
        { BaseTheme::foregroundColourId, argb (0xff000000) },
        { BaseTheme::accentColourId, argb (0xffeeac18) },
        { BaseTheme::windowColourId, window },
        { BaseTheme::panelColourId, panel },
        // Never set: read as opaque black, so highlights keep the base colour.
        { BaseTheme::buttonHighlightColourId, argb (0xff000000) },
        { BaseTheme::iconHighlightColourId, argb (0xff000000) },
        { BaseTheme::meterMidColourId, argb (0xffffde6f) },
        { BaseTheme::meterHighColourId, argb (0xffcd5c5c) },
        { BaseTheme::meterLowColourId, argb (0xff40d040) },
        { BaseTheme::axisTickColourId, argb (0xffc3c6cc) },
        { BaseTheme::axisLabelColourId, argb (0xffc3c6cc) },
        { BaseTheme::curveEditorBackgroundColourId, argb (0xff232429) },
        { BaseTheme::curveEditorBorderColourId, juce::Colours::white.withBrightness (0.3f) },
        { BaseTheme::curveEditorGridColourId, juce::Colours::white.withBrightness (0.3f) },
        { BaseTheme::curveEditorLabelColourId, juce::Colours::white },
        { BaseTheme::levelMeterBackgroundColourId, panel },
        { BaseTheme::levelMeterUnlitColourId, panel.brighter (0.2f).withAlpha (static_cast<juce::uint8> (0xff)) },
        { BaseTheme::levelMeterMidColourId, argb (0xffffde6f) },
        { BaseTheme::levelMeterHighColourId, argb (0xffcd5c5c) },
        { BaseTheme::levelMeterLowColourId, argb (0xff40d040) },
    });
}

// The widget ids, written as expressions over the palette where the colour is derived, so that the
// table shows the rule as well as the result.
TEST (DarkThemeColours, WidgetColoursDeriveFromThePalette)
{
    // Repeating the palette below as literals means that a wrong palette entry in the theme cannot
    // cancel itself out: the derived rows fail too.
    const vexo::DarkTheme theme (vexo::localization::English);
    const auto control = argb (0xffc3c6cc);
    const auto accent = argb (0xffeeac18);
    const auto window = argb (0xff454954);
    const auto panel = argb (0xff16161c);
    const auto whiteOpaque = juce::Colours::white;

    // The derived rows follow juce::Colour's arithmetic. darker (0.4f) divides the channels by
    // 1.4, so the window's red of 69 becomes 49 in the popup menu background. withMultipliedAlpha
    // (0.2f) takes the text box outline from alpha 255 to 51. The toolbar's mouse-over colour is
    // the accent at 0x99 = 153 of 255, which is 60 %, while mouse-down uses the accent at full
    // strength.
    expectColours (theme, {
        { juce::Label::textColourId, whiteOpaque },
        { juce::Label::backgroundWhenEditingColourId, control },
        { juce::Label::textWhenEditingColourId, juce::Colours::black },
        { juce::Slider::thumbColourId, control },
        { juce::Slider::rotarySliderFillColourId, accent },
        { juce::Slider::textBoxHighlightColourId, accent },
        { juce::Slider::textBoxBackgroundColourId, control },
        { juce::Slider::textBoxOutlineColourId, control.withMultipliedAlpha (0.2f) },
        { juce::TextButton::buttonColourId, control },
        { juce::TextButton::buttonOnColourId, accent },
        { juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack },
        { juce::DrawableButton::backgroundOnColourId, white (0x1a) },
        { juce::DrawableButton::textColourId, whiteOpaque },
        { juce::DrawableButton::textColourOnId, whiteOpaque },
        { juce::TextEditor::backgroundColourId, control },
        { juce::TextEditor::highlightColourId, accent },
        { juce::TextEditor::focusedOutlineColourId, accent },
        { juce::ComboBox::buttonColourId, accent },
        { juce::ComboBox::backgroundColourId, control },
        { juce::ListBox::backgroundColourId, argb (0xff16161c) },
        { juce::ListBox::textColourId, whiteOpaque },
        { juce::ToggleButton::textColourId, whiteOpaque },
        { juce::GroupComponent::outlineColourId, argb (0x10ffffff) },
        { juce::GroupComponent::textColourId, whiteOpaque },
        { juce::PopupMenu::highlightedTextColourId, whiteOpaque },
        { juce::PopupMenu::headerTextColourId, whiteOpaque },
        { juce::PopupMenu::highlightedBackgroundColourId, accent },
        { juce::PopupMenu::backgroundColourId, window.darker (0.4f) },
        { juce::PopupMenu::textColourId, whiteOpaque },
        { juce::Toolbar::backgroundColourId, control },
        { juce::Toolbar::buttonMouseOverBackgroundColourId, accent.withAlpha (static_cast<juce::uint8> (0x99)) },
        { juce::Toolbar::buttonMouseDownBackgroundColourId, accent },
        { juce::AlertWindow::backgroundColourId, window },
        { juce::AlertWindow::textColourId, whiteOpaque },
        { juce::DocumentWindow::textColourId, whiteOpaque },
        { juce::ProgressBar::backgroundColourId, window },
        { juce::ProgressBar::foregroundColourId, accent },
        { juce::TreeView::backgroundColourId, panel },
        { juce::TreeView::linesColourId, control },
        { juce::TreeView::dragAndDropIndicatorColourId, accent },
        { juce::TreeView::selectedItemBackgroundColourId, accent },
        { juce::TabbedButtonBar::tabOutlineColourId, window.withMultipliedBrightness (0.8f) },
        { juce::TabbedButtonBar::tabTextColourId, whiteOpaque },
        { juce::TabbedButtonBar::frontOutlineColourId, accent },
        { juce::TabbedButtonBar::frontTextColourId, accent },
        { juce::PropertyComponent::backgroundColourId, window },
        { juce::PropertyComponent::labelTextColourId, whiteOpaque },
        { juce::ScrollBar::backgroundColourId, white (0x26) },
        { juce::ScrollBar::thumbColourId, argb (0xffc3c6cc) },
        { juce::ResizableWindow::backgroundColourId, window.darker (0.1f) },
    });
}

// The counterpart of the two tables above: ids the dark theme must not override. If the dark theme
// starts to set one of them, its row belongs in the widget table and its id has to leave this
// list.
TEST (DarkThemeColours, IdsOutsideItsTablesKeepJuceValues)
{
    const vexo::DarkTheme theme (vexo::localization::English);
    // A copy, because the shared list is const and the modern theme's test needs it without the
    // additions made here.
    auto ids = idsLeftToJuceInBoth;
    // Set by the modern theme only.
    ids.insert (ids.end(), { juce::Slider::trackColourId, juce::Slider::textBoxTextColourId,
                             juce::TextButton::textColourOffId, juce::TextButton::textColourOnId,
                             juce::TextEditor::textColourId, juce::ComboBox::textColourId, juce::ComboBox::arrowColourId,
                             juce::ComboBox::outlineColourId, juce::Label::outlineColourId,
                             juce::TooltipWindow::backgroundColourId, juce::TooltipWindow::textColourId });
    // The eleven added ids each have a row in the modern widget table, so together the tests fix
    // this difference between the themes from both sides.
    expectJuceDefaults (theme, ids);
}

// The same ids as in the dark palette test, so the two tables can be read side by side; the four
// curve editor rows hold equal values in both.
TEST (ModernThemeColours, PaletteAndDisplayComponentColours)
{
    const vexo::ModernTheme theme (vexo::localization::English);
    // Named because the general meter and the level meter both use the accent as their middle
    // colour; in the dark theme that is a yellow of its own.
    const auto accent = argb (0xffffc531);

    // Both highlight ids have values of their own here, so a highlight is visible in this theme.
    // The level meter's background carries the window's value 0xff1e1e1e and its unlit segments
    // the panel's 0xff121212, whereas in the dark theme it is the background that equals the
    // panel.
    expectColours (theme, {
        { BaseTheme::controlColourId, argb (0xff323232) },
        { BaseTheme::foregroundColourId, white (0xb2) },
        { BaseTheme::accentColourId, accent },
        { BaseTheme::windowColourId, argb (0xff1e1e1e) },
        { BaseTheme::panelColourId, argb (0xff121212) },
        { BaseTheme::buttonHighlightColourId, argb (0xff141414) },
        { BaseTheme::iconHighlightColourId, argb (0xffffffff) },
        { BaseTheme::meterMidColourId, accent },
        { BaseTheme::meterHighColourId, argb (0xffff4a4a) },
        { BaseTheme::meterLowColourId, argb (0xff00ad50) },
        { BaseTheme::axisTickColourId, argb (0x66ffffff) },
        { BaseTheme::axisLabelColourId, argb (0x66ffffff) },
        { BaseTheme::curveEditorBackgroundColourId, argb (0xff232429) },
        { BaseTheme::curveEditorBorderColourId, juce::Colours::white.withBrightness (0.3f) },
        { BaseTheme::curveEditorGridColourId, juce::Colours::white.withBrightness (0.3f) },
        { BaseTheme::curveEditorLabelColourId, juce::Colours::white },
        { BaseTheme::levelMeterBackgroundColourId, argb (0xff1e1e1e) },
        { BaseTheme::levelMeterUnlitColourId, argb (0xff121212) },
        { BaseTheme::levelMeterMidColourId, accent },
        { BaseTheme::levelMeterHighColourId, argb (0xffff4a4a) },
        { BaseTheme::levelMeterLowColourId, argb (0xff00ad50) },
    });
}

// Same method as the dark widget test, with more rows, because this theme also sets outline,
// caret, tooltip and further text colours.
TEST (ModernThemeColours, WidgetColoursDeriveFromThePalette)
{
    const vexo::ModernTheme theme (vexo::localization::English);
    const auto control = argb (0xff323232);
    // Translucent white, 0xb2 = 178 of 255 or about 70 %. Text in this colour takes on some of
    // what lies below it: over the window's grey of 30 it ends up near 187.
    const auto foreground = white (0xb2);
    const auto accent = argb (0xffffc531);
    const auto window = argb (0xff1e1e1e);
    const auto panel = argb (0xff121212);
    // Alpha and channels are all zero. As whole ARGB values are compared, an id set to transparent
    // white would fail although it looks the same on screen.
    const auto none = juce::Colours::transparentBlack;
    const auto whiteOpaque = juce::Colours::white;
    // The accent at alpha 128, expected for the focused outline of both text editors and combo
    // boxes.
    const auto halfAccent = argb (0x80ffc531);

    // Some rows hold literals on purpose. The scroll bar thumb is 0xffc3c6cc, as in the dark
    // theme, and does not follow this theme's control colour 0xff323232. The popup menu background
    // is the panel colour at alpha 0xfc, slightly translucent. The text box outline equals the
    // text box background, so no edge shows, and the combo box button is the control colour where
    // the dark theme uses the accent.
    expectColours (theme, {
        { juce::Label::textColourId, foreground },
        { juce::Label::textWhenEditingColourId, foreground },
        { juce::Label::backgroundWhenEditingColourId, control },
        { juce::Label::outlineColourId, none },
        { juce::Slider::backgroundColourId, none },
        { juce::Slider::rotarySliderOutlineColourId, none },
        { juce::Slider::thumbColourId, control },
        { juce::Slider::trackColourId, panel },
        { juce::Slider::rotarySliderFillColourId, accent },
        { juce::Slider::textBoxHighlightColourId, accent },
        { juce::Slider::textBoxTextColourId, foreground },
        { juce::Slider::textBoxBackgroundColourId, control },
        { juce::Slider::textBoxOutlineColourId, control },
        { juce::TextButton::buttonColourId, control },
        { juce::TextButton::buttonOnColourId, accent },
        { juce::TextButton::textColourOffId, foreground },
        { juce::TextButton::textColourOnId, window },
        { juce::DrawableButton::backgroundColourId, none },
        { juce::DrawableButton::backgroundOnColourId, white (0x1a) },
        { juce::DrawableButton::textColourId, whiteOpaque },
        { juce::DrawableButton::textColourOnId, whiteOpaque },
        { juce::TextEditor::backgroundColourId, control },
        { juce::TextEditor::textColourId, foreground },
        { juce::CaretComponent::caretColourId, foreground },
        { juce::TextEditor::highlightedTextColourId, window },
        { juce::TextEditor::highlightColourId, accent },
        { juce::TextEditor::focusedOutlineColourId, halfAccent },
        { juce::TextEditor::outlineColourId, none },
        { juce::TextEditor::shadowColourId, none },
        { juce::ComboBox::backgroundColourId, control },
        { juce::ComboBox::buttonColourId, control },
        { juce::ComboBox::textColourId, foreground },
        { juce::ComboBox::arrowColourId, foreground },
        { juce::ComboBox::outlineColourId, none },
        { juce::ComboBox::focusedOutlineColourId, halfAccent },
        { juce::ListBox::backgroundColourId, panel },
        { juce::ListBox::outlineColourId, none },
        { juce::ListBox::textColourId, whiteOpaque },
        { juce::ToggleButton::textColourId, whiteOpaque },
        { juce::GroupComponent::outlineColourId, argb (0x10ffffff) },
        { juce::GroupComponent::textColourId, whiteOpaque },
        { juce::PopupMenu::textColourId, white (0xcc) },
        { juce::PopupMenu::highlightedTextColourId, argb (0xff000000) },
        { juce::PopupMenu::headerTextColourId, argb (0xffffffff) },
        { juce::PopupMenu::highlightedBackgroundColourId, accent },
        { juce::PopupMenu::backgroundColourId, argb (0xfc121212) },
        { juce::Toolbar::backgroundColourId, control },
        { juce::Toolbar::buttonMouseOverBackgroundColourId, argb (0x99ffc531) },
        { juce::Toolbar::buttonMouseDownBackgroundColourId, accent },
        { juce::AlertWindow::backgroundColourId, window },
        { juce::ProgressBar::backgroundColourId, window },
        { juce::AlertWindow::textColourId, whiteOpaque },
        { juce::DocumentWindow::textColourId, whiteOpaque },
        { juce::ProgressBar::foregroundColourId, accent },
        { juce::TreeView::backgroundColourId, panel },
        { juce::TreeView::linesColourId, control },
        { juce::TreeView::dragAndDropIndicatorColourId, accent },
        { juce::TreeView::selectedItemBackgroundColourId, accent },
        { juce::TabbedButtonBar::tabOutlineColourId, window },
        { juce::TabbedButtonBar::tabTextColourId, whiteOpaque },
        { juce::TabbedButtonBar::frontOutlineColourId, accent },
        { juce::TabbedButtonBar::frontTextColourId, accent },
        { juce::PropertyComponent::backgroundColourId, window },
        { juce::PropertyComponent::labelTextColourId, whiteOpaque },
        { juce::ScrollBar::backgroundColourId, white (0x26) },
        { juce::ScrollBar::thumbColourId, argb (0xffc3c6cc) },
        { juce::TooltipWindow::textColourId, whiteOpaque },
        { juce::TooltipWindow::outlineColourId, whiteOpaque },
        { juce::TooltipWindow::backgroundColourId, panel },
        { juce::ResizableWindow::backgroundColourId, window.darker (0.1f) },
    });
}

// Uses the shared list as it stands; the ids that the dark theme's test adds are set by this theme
// and checked in the table above.
TEST (ModernThemeColours, IdsOutsideItsTablesKeepJuceValues)
{
    const vexo::ModernTheme theme (vexo::localization::English);
    expectJuceDefaults (theme, idsLeftToJuceInBoth);
}

#include "tools/gallery/GallerySheet.h"

#include "ui/Icons.h"

namespace vexo::gallery
{
namespace
{
/** Popup-menu items drawn as data: a shown menu needs a window, and headless rendering has none. */
class PopupMenuPicture : public juce::Component
{
public:
    static constexpr int itemHeight = 24;
    static constexpr int separatorHeight = 9;

    // Filled by position further down, so the order of the flags matters: separator, active,
    // highlighted, ticked, submenu. A separator can stop after its first flag because the rest
    // have defaults.
    struct Item
    {
        juce::String text, shortcut;
        bool isSeparator = false, isActive = true, isHighlighted = false, isTicked = false, hasSubMenu = false;
    };

    explicit PopupMenuPicture (std::vector<Item> menuItems) : items (std::move (menuItems)) {}

    // The 4 is a margin of 2 above and 2 below, matching the y = 2 at which paint starts. Six
    // items and one separator give 4 + 6 * 24 + 9 = 157.
    static int heightFor (const std::vector<Item>& items)
    {
        auto height = 4;
        for (const auto& item : items)
            height += item.isSeparator ? separatorHeight : itemHeight;
        return height;
    }

    void paint (juce::Graphics& g) override
    {
        // Found through the component, so it is the sheet's theme once this picture has been added
        // as a child.
        auto& theme = getLookAndFeel();
        theme.drawPopupMenuBackground (g, getWidth(), getHeight());
        auto y = 2;
        for (const auto& item : items)
        {
            const auto height = item.isSeparator ? separatorHeight : itemHeight;
            // The two null pointers are the icon and the text colour, which leaves the theme to
            // use its own text colour.
            theme.drawPopupMenuItem (g, { 0, y, getWidth(), height }, item.isSeparator, item.isActive,
                                           item.isHighlighted, item.isTicked, item.hasSubMenu, item.text, item.shortcut,
                                           nullptr, nullptr);
            y += height;
        }
    }

private:
    std::vector<Item> items;
};

class TooltipPicture : public juce::Component
{
public:
    explicit TooltipPicture (juce::String tipText) : text (std::move (tipText)) {}

    void paint (juce::Graphics& g) override { getLookAndFeel().drawTooltip (g, text, getWidth(), getHeight()); }

    // Asks the theme how large the tip wants to be. The 1000 by 1000 area only gives it room to
    // lay out in; the position it picks is dropped and the size kept. The result depends on the
    // look-and-feel in force at the time of the call.
    juce::Rectangle<int> getTipSize()
    {
        return getLookAndFeel().getTooltipBounds (text, { 0, 0 }, { 0, 0, 1000, 1000 }).withPosition (0, 0);
    }

private:
    juce::String text;
};

class ResizerPicture : public juce::Component
{
public:
    // The two false values say that the mouse is neither over the grip nor dragging it.
    void paint (juce::Graphics& g) override { getLookAndFeel().drawCornerResizer (g, getWidth(), getHeight(), false, false); }
};

std::unique_ptr<juce::TextButton> makeTextButton (const juce::String& text)
{
    return std::make_unique<juce::TextButton> (text);
}

std::unique_ptr<juce::ToggleButton> makeToggle (const juce::String& text, bool on)
{
    auto toggle = std::make_unique<juce::ToggleButton> (text);
    toggle->setToggleState (on, juce::dontSendNotification);
    return toggle;
}

// Slider from 0 to 1 in steps of 0.01. The range is set before the value because setValue fits the
// value to the range and step that apply at that moment.
std::unique_ptr<juce::Slider> makeSlider (juce::Slider::SliderStyle style, double value,
                                          juce::Slider::TextEntryBoxPosition textBox = juce::Slider::NoTextBox)
{
    auto slider = std::make_unique<juce::Slider> (style, textBox);
    slider->setRange (0.0, 1.0, 0.01);
    slider->setValue (value, juce::dontSendNotification);
    if (textBox != juce::Slider::NoTextBox)
        slider->setTextBoxStyle (textBox, false, 60, 20);
    return slider;
}

std::unique_ptr<juce::Label> makeLabel (const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (juce::Font (14.0f));
    return label;
}

std::unique_ptr<IconButton> makeIconButton (const juce::String& name, Icons::Id icon, int flags)
{
    auto button = std::make_unique<IconButton> (name, juce::String());
    button->setIcon (Icons::create (icon));
    button->setFlags (flags);
    return button;
}
} // namespace

// The theme is kept by reference and must outlive the sheet. It is attached before children are
// added, so they inherit it from their parent. The add methods must run before the loops at the
// end, since they fill the two button lists.
GallerySheet::GallerySheet (BaseTheme& sheetTheme) : theme (sheetTheme)
{
    setLookAndFeel (&theme);
    setSize (sheetWidth, sheetHeight);

    addButtons();
    addTextControls();
    addSliders();
    addContainers();
    addMenusAndIcons();

    // Shown after the children are visible: becoming visible recomputes a button's state from the mouse.
    for (auto* button : buttonsToShowOver)
        button->setState (juce::Button::buttonOver);
    for (auto* button : buttonsToShowDown)
        button->setState (juce::Button::buttonDown);
}

GallerySheet::~GallerySheet()
{
    // The controls go first, while the theme and progressValue, which the progress bar refers to,
    // still exist. This also removes the window that has the theme set on itself. The pointers in
    // the two button lists are invalid from here on.
    controls.clear();
    setLookAndFeel (nullptr);
}

// Takes ownership and returns the control in its own type, so callers can go on configuring it.
// The reference is taken before the pointer is moved, and it stays valid when the vector grows
// because only the pointers are relocated. Later additions lie in front of earlier ones.
template <typename ComponentType>
ComponentType& GallerySheet::add (std::unique_ptr<ComponentType> component, juce::Rectangle<int> bounds)
{
    auto& reference = *component;
    reference.setBounds (bounds);
    addAndMakeVisible (reference);
    controls.push_back (std::move (component));
    return reference;
}

void GallerySheet::addButtons()
{
    auto x = 16;
    // Hands out the current left edge and moves x on by the width plus a gap of 8. Five buttons of
    // width 88 start at 16, 112, 208, 304 and 400 and leave x at 496.
    const auto next = [&x] (int width) { const auto left = x; x += width + 8; return left; };
    constexpr int rowY = 64;

    add (makeTextButton ("Normal"), { next (88), rowY, 88, 26 });
    auto& on = add (makeTextButton ("On"), { next (88), rowY, 88, 26 });
    on.setToggleState (true, juce::dontSendNotification);
    buttonsToShowOver.push_back (&add (makeTextButton ("Hovered"), { next (88), rowY, 88, 26 }));
    buttonsToShowDown.push_back (&add (makeTextButton ("Pressed"), { next (88), rowY, 88, 26 }));
    add (makeTextButton ("Disabled"), { next (88), rowY, 88, 26 }).setEnabled (false);
    // From here x stays at 496. The pair touches, 496 to 566 and 566 to 636, so that the connected
    // edges can be drawn as one joined shape.
    auto& left = add (makeTextButton ("Left"), { x, rowY, 70, 26 });
    left.setConnectedEdges (juce::Button::ConnectedOnRight);
    auto& right = add (makeTextButton ("Right"), { x + 70, rowY, 70, 26 });
    right.setConnectedEdges (juce::Button::ConnectedOnLeft);
    add (makeTextButton ("A much longer button label"), { x + 156, rowY, 120, 26 });

    x = 16;
    constexpr int toggleY = 102;
    add (makeToggle ("Off", false), { next (84), toggleY, 84, 24 });
    add (makeToggle ("On", true), { next (84), toggleY, 84, 24 });
    buttonsToShowOver.push_back (&add (makeToggle ("Hovered", true), { next (100), toggleY, 100, 24 }));
    add (makeToggle ("Disabled", true), { next (100), toggleY, 100, 24 }).setEnabled (false);
    auto& radioA = add (makeToggle ("Radio A", true), { next (96), toggleY, 96, 24 });
    auto& radioB = add (makeToggle ("Radio B", false), { next (96), toggleY, 96, 24 });
    // JUCE looks for the members of a radio group among siblings, so both toggles are already
    // children of the sheet here. Only A is on, which means joining the group switches nothing
    // off.
    radioA.setRadioGroupId (1);
    radioB.setRadioGroupId (1);

    // Power switches: toggles without text.
    add (makeToggle ({}, false), { next (28), toggleY, 28, 24 });
    add (makeToggle ({}, true), { next (28), toggleY, 28, 24 });
    buttonsToShowOver.push_back (&add (makeToggle ({}, true), { next (28), toggleY, 28, 24 }));
    add (makeToggle ({}, true), { next (28), toggleY, 28, 24 }).setEnabled (false);
}

void GallerySheet::addTextControls()
{
    constexpr int rowY = 140;

    auto& combo = add (std::make_unique<juce::ComboBox>(), { 16, rowY, 150, 26 });
    // Item ids start at 1 because 0 stands for no selection in a ComboBox. Id 2 below therefore
    // picks Oversampling 4x.
    combo.addItemList ({ "Oversampling 1x", "Oversampling 4x" }, 1);
    combo.setSelectedId (2, juce::dontSendNotification);
    auto& disabledCombo = add (std::make_unique<juce::ComboBox>(), { 174, rowY, 150, 26 });
    disabledCombo.addItem ("Disabled", 1);
    disabledCombo.setSelectedId (1, juce::dontSendNotification);
    disabledCombo.setEnabled (false);

    auto& editor = add (std::make_unique<juce::TextEditor>(), { 332, rowY, 130, 26 });
    // The false suppresses the change message; the text is only there to be drawn.
    editor.setText ("-0.3 dB", false);

    add (makeLabel ("Ceiling"), { 470, rowY, 90, 26 });
    auto& boxed = add (makeLabel ("Release 50 ms"), { 568, rowY, 120, 26 });
    // Both colours are copied from the theme now, so this label would not follow a later change of
    // the theme's colours.
    boxed.setColour (juce::Label::backgroundColourId, theme.findColour (BaseTheme::panelColourId));
    boxed.setColour (juce::Label::outlineColourId, theme.findColour (BaseTheme::accentColourId));
    add (makeLabel ("Disabled label"), { 696, rowY, 120, 26 }).setEnabled (false);
}

void GallerySheet::addSliders()
{
    constexpr int rowY = 184;
    constexpr int knob = 72;

    add (makeSlider (juce::Slider::RotaryHorizontalVerticalDrag, 0.0), { 16, rowY, knob, knob });
    add (makeSlider (juce::Slider::RotaryHorizontalVerticalDrag, 0.35), { 96, rowY, knob, knob });
    // The text box is taken out of the slider's own bounds. The 22 extra pixels of height make
    // room for the 20-pixel box, so the dial stays about as large as its neighbours.
    add (makeSlider (juce::Slider::RotaryHorizontalVerticalDrag, 1.0, juce::Slider::TextBoxBelow),
         { 176, rowY, knob, knob + 22 });
    add (makeSlider (juce::Slider::RotaryHorizontalVerticalDrag, 0.6), { 256, rowY, knob, knob }).setEnabled (false);
    add (makeSlider (juce::Slider::RotaryHorizontalVerticalDrag, 0.8), { 336, rowY + 20, 36, 36 });

    add (makeSlider (juce::Slider::LinearHorizontal, 0.4, juce::Slider::TextBoxRight), { 390, rowY, 280, 32 });
    add (makeSlider (juce::Slider::LinearHorizontal, 0.7), { 390, rowY + 36, 280, 32 }).setEnabled (false);
    add (makeSlider (juce::Slider::LinearBar, 0.55), { 390, rowY + 74, 280, 24 });

    auto& range = add (makeSlider (juce::Slider::TwoValueHorizontal, 0.0), { 390, rowY + 104, 280, 32 });
    // The two thumbs are placed by the minimum and maximum values, here at 20 % and 75 % of the
    // range.
    range.setMinAndMaxValues (0.2, 0.75, juce::dontSendNotification);

    add (makeSlider (juce::Slider::LinearVertical, 0.3), { 690, rowY, 40, 150 });
    add (makeSlider (juce::Slider::LinearVertical, 0.8, juce::Slider::TextBoxBelow), { 738, rowY, 64, 150 });
    add (makeSlider (juce::Slider::LinearVertical, 0.5), { 810, rowY, 18, 150 });
}

void GallerySheet::addContainers()
{
    constexpr int rowY = 350;

    auto& vertical = add (std::make_unique<juce::ScrollBar> (true), { 16, rowY, 20, 150 });
    // The limits come first because the current range is fitted into them. The second number of
    // the current range is a size, not an end: this thumb covers 20 to 50, the horizontal one 50
    // to 90.
    vertical.setRangeLimits (0.0, 100.0);
    vertical.setCurrentRange (20.0, 30.0);
    auto& horizontal = add (std::make_unique<juce::ScrollBar> (false), { 48, rowY, 220, 20 });
    horizontal.setRangeLimits (0.0, 100.0);
    horizontal.setCurrentRange (50.0, 40.0);

    auto& group = add (std::make_unique<juce::GroupComponent> (juce::String(), "Detection"), { 48, rowY + 30, 220, 120 });
    // The toggle is a sibling of the group, not its child, so its bounds are in sheet coordinates.
    // The group at 48, 380 with 220 by 120 gives 60, 392 with 196 by 96 after reducing, then 60,
    // 416 below the caption, cut to a height of 24.
    add (makeToggle ("True peak", true), group.getBounds().reduced (12).withTrimmedTop (24).withHeight (24));

    // The bar keeps a reference to progressValue, so that member has to live longer than the bar.
    // Its 0.4 shows as 40 %.
    auto& progress = add (std::make_unique<juce::ProgressBar> (progressValue), { 284, rowY, 200, 22 });
    progress.setPercentageDisplay (true);

    auto& table = add (std::make_unique<juce::TableHeaderComponent>(), { 284, rowY + 34, 300, 26 });
    table.addColumn ("Preset", 1, 140);
    table.addColumn ("Ceiling", 2, 80);
    table.addColumn ("Release", 3, 80);
    // Sorts by column id, not by position; ids must not be 0. Here the sort arrow lands on
    // Ceiling, in forward order. The column widths add up to the header's 300.
    table.setSortColumnId (2, true);

    // The last false keeps the window off the desktop, so it needs no display and can be added as
    // an ordinary child.
    auto window = std::make_unique<juce::DocumentWindow> ("Zentil settings", juce::Colours::black,
                                                          juce::DocumentWindow::allButtons, false);
    window->setUsingNativeTitleBar (false);
    window->setTitleBarHeight (26);
    auto& windowReference = add (std::move (window), { 284, rowY + 72, 300, 80 });
    // Replaces the black given to the constructor with the theme's window colour.
    windowReference.setColour (juce::ResizableWindow::backgroundColourId,
                               theme.findColour (juce::ResizableWindow::backgroundColourId));
    // Set on the window itself although the sheet has the same theme: the resulting look-and-feel
    // change makes a DocumentWindow rebuild its title-bar buttons, which were first created with
    // the default look.
    windowReference.setLookAndFeel (&theme);
}

void GallerySheet::addMenusAndIcons()
{
    constexpr int rowY = 350;
    // Made from a code point because juce::String expects a plain char literal to be ASCII.
    const auto space = juce::String::charToString (static_cast<juce::juce_wchar> (0x2423));

    std::vector<PopupMenuPicture::Item> items;
    items.push_back ({ "Default preset", {}, false, true, false, true, false });
    items.push_back ({ "Mastering", "Ctrl + M", false, true, true, false, false });
    items.push_back ({ "Factory presets", {}, false, true, false, false, true });
    items.push_back ({ {}, {}, true });
    items.push_back ({ "Copy", "Ctrl + C", false, true, false, false, false });
    items.push_back ({ "Paste", "Ctrl + V", false, false, false, false, false });
    items.push_back ({ "Bypass", "Ctrl + " + space, false, true, false, false, false });
    // Measured before the items are moved into the picture, as the vector can't be relied on
    // afterwards. The tooltip below is placed from the same height: 350 + 157 + 12 = 519.
    const auto menuHeight = PopupMenuPicture::heightFor (items);
    add (std::make_unique<PopupMenuPicture> (std::move (items)), { 600, rowY, 220, menuHeight });

    auto tooltip = std::make_unique<TooltipPicture> ("Ceiling: the highest level the output reaches");
    // The tooltip has no parent yet and would measure with the default look-and-feel. It borrows
    // the theme for the measurement, then gives it up so that it inherits from the sheet like the
    // other children.
    tooltip->setLookAndFeel (&theme);
    const auto tipBounds = tooltip->getTipSize();
    tooltip->setLookAndFeel (nullptr);
    add (std::move (tooltip), tipBounds.withPosition (600, rowY + menuHeight + 12));

    add (std::make_unique<ResizerPicture>(), { 920, 720, 24, 24 });

    constexpr int iconY = 530;
    auto x = 16;
    const auto next = [&x] (int width) { const auto left = x; x += width + 8; return left; };
    add (makeIconButton ("settings", Icons::Id::settings, IconButton::noBackgroundFlag), { next (32), iconY, 32, 32 });
    add (makeIconButton ("undo", Icons::Id::undo, 1), { next (32), iconY, 32, 32 });
    buttonsToShowOver.push_back (&add (makeIconButton ("redo", Icons::Id::redo, 1), { next (32), iconY, 32, 32 }));
    add (makeIconButton ("search", Icons::Id::search, 1), { next (32), iconY, 32, 32 }).setEnabled (false);
    auto& toggled = add (makeIconButton ("menu", Icons::Id::menu, 1), { next (32), iconY, 32, 32 });
    toggled.setToggleState (true, juce::dontSendNotification);
    auto& withText = add (makeIconButton ("A", Icons::Id::chevronLeft, IconButton::showTextFlag), { next (120), iconY, 120, 32 });
    withText.setButtonText ("Preset name");
    add (makeIconButton ("arrow", Icons::Id::logo, IconButton::dropDownArrowFlag), { next (64), iconY, 64, 32 });
    auto& textOnly = add (makeIconButton ("B", Icons::Id::plus, IconButton::showTextFlag), { next (60), iconY, 60, 32 });
    // Without an icon, only the text is left to draw.
    textOnly.setIcon (nullptr);
    textOnly.setButtonText ("Copy");
}

void GallerySheet::paint (juce::Graphics& g)
{
    theme.drawBackground (g, getWidth(), getHeight());
    theme.drawHeader (g, getWidth(), headerHeight, headerTitleAreaWidth, "Zentil", "Audio 1 - Master bus",
                      juce::Colour (trackColour));

    // The header again without a track name, near the bottom.
    juce::Graphics::ScopedSaveState state (g);
    // drawHeader takes a size but no position, so the origin is moved instead. The saved state
    // above puts it back when paint ends.
    g.setOrigin (0, 600);
    theme.drawHeader (g, getWidth(), headerHeight, 200, "Zentil", {}, juce::Colours::transparentBlack);
}
} // namespace vexo::gallery

#pragma once

#include "ui/BaseTheme.h"
#include "ui/IconButton.h"

#include <memory>
#include <vector>

namespace vexo::gallery
{
/**
    One page showing every control a theme draws, in the states that can be shown without a mouse:
    the editor header, buttons, toggles, tick boxes and power switches, combo boxes, labels, a text editor,
    rotary and linear sliders, scroll bars, a group, a progress bar, a table header, popup-menu items, a
    tooltip, the resize grip, icon buttons and a window title bar.
*/
class GallerySheet : public juce::Component
{
public:
    static constexpr int sheetWidth = 960;
    static constexpr int sheetHeight = 760;

    /** Where the header with a track name is drawn, and the point of its marker (dark theme). */
    static constexpr int headerHeight = 40;
    static constexpr int headerTitleAreaWidth = 300;

    /** The host track colour the header shows. */
    static constexpr juce::uint32 trackColour = 0xff3c8ce6;

    /** A spot of plain background, away from every control. */
    static constexpr int emptyX = 940;
    static constexpr int emptyY = 60;

    explicit GallerySheet (BaseTheme& theme);
    ~GallerySheet() override;

    void paint (juce::Graphics& g) override;

private:
    template <typename ComponentType>
    ComponentType& add (std::unique_ptr<ComponentType> component, juce::Rectangle<int> bounds);

    void addButtons();
    void addTextControls();
    void addSliders();
    void addContainers();
    void addMenusAndIcons();

    BaseTheme& theme;
    double progressValue = 0.4;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<juce::Button*> buttonsToShowOver, buttonsToShowDown;
};
} // namespace vexo::gallery

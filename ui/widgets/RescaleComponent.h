#pragma once

#include "ui/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vexo
{
/**
    The settings menu's UI-scaling item: "-" and "+" step through fixed percentages, Apply writes the
    shown step and Reset writes 1.0 into the caller's factor, and either closes the menu. It never applies
    the scale itself: the menu's owner reads the factor afterwards. A menu dismissed otherwise leaves the
    factor as it was.
*/
class RescaleComponent : public juce::PopupMenu::CustomComponent, public juce::Button::Listener
{
public:
    static constexpr int idealWidth = 216;
    static constexpr int idealHeight = 70;

    /** scaleToEdit (1.0 = 100 %) is owned by the caller and must outlive the component. */
    explicit RescaleComponent (float* scaleToEdit);
    ~RescaleComponent() override;

    void getIdealSize (int& width, int& height) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** The selectable steps in percent, ascending. */
    static const std::vector<int>& getPercentages();

    /** The index of the step nearest to factor; of two equally near steps the lower. */
    static int nearestStepIndex (float factor);

    int getSelectedIndex() const noexcept { return index; }
    int getSelectedPercentage() const { return getPercentages()[static_cast<std::size_t> (index)]; }

    IconButton& getDecreaseButton() noexcept { return decreaseButton; }
    juce::TextButton& getValueButton() noexcept { return valueButton; }
    IconButton& getIncreaseButton() noexcept { return increaseButton; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    juce::TextButton& getApplyButton() noexcept { return applyButton; }

private:
    void showSelectedStep();

    float* scale;
    IconButton decreaseButton;
    juce::TextButton valueButton;
    IconButton increaseButton;
    juce::TextButton resetButton;
    juce::TextButton applyButton;
    int index = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RescaleComponent)
};
} // namespace vexo

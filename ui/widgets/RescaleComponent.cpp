/*
 * Lets the user pick a UI scale inside a popup menu. The caller's factor is read once, at
 * construction, to choose the nearest step; from then on index holds the selection, and the step
 * buttons change only index and the label. The factor is written just before the menu item is
 * triggered, by Apply from index or by Reset with a fixed 1.0.
 */
#include "ui/widgets/RescaleComponent.h"

#include "ui/Icons.h"

#include <algorithm>
#include <cmath>

namespace vexo
{
namespace
{
constexpr float stepButtonMarginFactor = 0.1667f;
} // namespace

RescaleComponent::RescaleComponent (float* scaleToEdit)
    : juce::PopupMenu::CustomComponent (false), // a click inside must not close the menu
      scale (scaleToEdit),
      decreaseButton ("-", juce::translate ("Decrease UI scaling")),
      increaseButton ("+", juce::translate ("Increase UI scaling")),
      resetButton (juce::translate ("Reset")),
      applyButton (juce::translate ("Apply"))
{
    decreaseButton.setIcon (Icons::create (Icons::Id::minus));
    decreaseButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    decreaseButton.setMarginFactor (stepButtonMarginFactor);

    increaseButton.setIcon (Icons::create (Icons::Id::plus));
    increaseButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    increaseButton.setMarginFactor (stepButtonMarginFactor);

    // The three form one segmented control.
    valueButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    // valueButton is listened to as well, but buttonClicked has no branch for it, so it acts as a
    // label.
    for (auto* button : std::initializer_list<juce::Button*> { &decreaseButton, &valueButton, &increaseButton,
                                                              &resetButton, &applyButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    // Without a factor the display starts at 100%, index 3.
    index = nearestStepIndex (scale != nullptr ? *scale : 1.0f);
    showSelectedStep();
}

RescaleComponent::~RescaleComponent() = default;

const std::vector<int>& RescaleComponent::getPercentages()
{
    // The order matters: index moves by position, so ascending values make "+" enlarge.
    static const std::vector<int> percentages { 50, 75, 90, 100, 110, 125, 150, 175, 200 };
    return percentages;
}

int RescaleComponent::nearestStepIndex (float factor)
{
    const auto& percentages = getPercentages();
    int best = 0;
    auto bestDistance = std::abs (factor - static_cast<float> (percentages.front()) / 100.0f);

    for (int i = 1; i < static_cast<int> (percentages.size()); ++i)
    {
        const auto distance = std::abs (factor - static_cast<float> (percentages[static_cast<std::size_t> (i)]) / 100.0f);
        // The strict comparison keeps the lower step on a tie. A factor of 1.2 is 0.1 from 110%
        // and 0.05 from 125%, so index 5 wins; 3.0 ends at the last step, 200%.
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }

    return best;
}

void RescaleComponent::getIdealSize (int& width, int& height)
{
    width = idealWidth;
    height = idealHeight;
}

void RescaleComponent::resized()
{
    // At the ideal 216 x 70 the area is 192 x 54 after the margins. The bottom row gives Apply 94,
    // a gap of 6 and Reset 92; above it, two 24-wide step buttons leave 144 for the value.
    auto area = juce::Rectangle<int> (8, 8, std::max (0, getWidth() - 16), std::max (0, getHeight() - 16));
    area.removeFromLeft (8);

    auto bottomRow = area.removeFromBottom (24);
    applyButton.setBounds (bottomRow.removeFromLeft (std::max (0, (bottomRow.getWidth() - 4) / 2)));
    bottomRow.removeFromLeft (6);
    resetButton.setBounds (bottomRow);

    area.removeFromBottom (6);
    decreaseButton.setBounds (area.removeFromLeft (24));
    increaseButton.setBounds (area.removeFromRight (24));
    valueButton.setBounds (area);
}

void RescaleComponent::buttonClicked (juce::Button* button)
{
    const auto lastIndex = static_cast<int> (getPercentages().size()) - 1;

    if (button == &decreaseButton)
    {
        index = std::max (0, index - 1);
        showSelectedStep();
    }
    else if (button == &increaseButton)
    {
        index = std::min (lastIndex, index + 1);
        showSelectedStep();
    }
    else if (button == &applyButton)
    {
        // Written before the trigger, so the new factor is in place when the menu's owner reads
        // it.
        if (scale != nullptr)
            *scale = static_cast<float> (getSelectedPercentage()) / 100.0f;
        triggerMenuItem();
    }
    else if (button == &resetButton)
    {
        if (scale != nullptr)
            *scale = 1.0f;
        triggerMenuItem();
    }
}

void RescaleComponent::showSelectedStep()
{
    valueButton.setButtonText (juce::String (getSelectedPercentage()) + "%");
}
} // namespace vexo

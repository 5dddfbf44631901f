/*
 * Tests a RescaleComponent that gets a pointer to a float scale factor. On opening it picks the
 * nearest of its fixed percentage steps, the decrease and increase buttons move only the shown
 * step, and the factor itself changes only through Apply or Reset. Each test keeps the float
 * outside the component, so it can compare what is shown with what was written, and clicks travel
 * through the real buttons and the message loop. The layout is checked by setting sizes and
 * comparing the buttons' bounds.
 */
#include "ui/widgets/RescaleComponent.h"

#include <gtest/gtest.h>

namespace vexo
{
namespace
{
/** A click as the user makes it: through the button, whose listener runs on the message loop. */
void click (juce::Button& button)
{
    button.triggerClick();
    // triggerClick() posts a message, so the click takes effect only while the loop runs; without
    // this the checks would see the state before it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

TEST (RescaleComponentTest, OpensAtTheNearestStepTheFirstOfTwoEquallyNearOnes)
{
    struct Case
    {
        float factor;
        int percentage;
    };
    // 1.3 is 5 points from 125 and 20 from 150. The ties are exact, because 1.875 and 0.625 have
    // exact float forms: 187.5 lies midway between 175 and 200, 62.5 midway between 50 and 75, and
    // the lower step wins. Factors outside the range end at 50 or 200.
    const Case cases[] = { { 1.0f, 100 }, { 1.3f, 125 }, { 0.3f, 50 }, { 3.0f, 200 }, { 0.0f, 50 },
                           { 1.875f, 175 }, { 0.625f, 50 }, { 0.93f, 90 }, { 1.06f, 110 } };

    for (const auto& c : cases)
    {
        auto scale = c.factor;
        RescaleComponent component (&scale);
        EXPECT_EQ (component.getSelectedPercentage(), c.percentage) << c.factor;
        EXPECT_EQ (component.getValueButton().getButtonText(), juce::String (c.percentage) + "%") << c.factor;
        // An exact comparison is right here, since the factor must be untouched and not merely
        // close.
        EXPECT_EQ (scale, c.factor) << "opening writes nothing";
    }

    EXPECT_EQ (RescaleComponent::getPercentages(), (std::vector<int> { 50, 75, 90, 100, 110, 125, 150, 175, 200 }));
}

TEST (RescaleComponentTest, StepsClampAtBothEndsAndOnlyApplyOrResetWrite)
{
    struct Case
    {
        const char* name;
        float start;
        // The decreases are clicked before the increases, then Apply or Reset if set.
        int decreases, increases;
        bool apply, reset;
        int shownPercentage;
        float written;
    };
    // Steps are not evenly spaced: three up from 100 goes over 110 and 125 to 150. Clicks at an
    // end are dropped and not saved up, so after three decreases at 50 a single increase already
    // shows 75. Reset writes 1.0 but leaves the shown step alone, hence 200 next to 1.0.
    const Case cases[] = {
        { "three up, apply", 1.0f, 0, 3, true, false, 150, 1.5f },
        { "down at 50 %", 0.5f, 2, 0, true, false, 50, 0.5f },
        { "up at 200 %", 2.0f, 0, 2, true, false, 200, 2.0f },
        { "down from the bottom and back", 0.5f, 3, 1, true, false, 75, 0.75f },
        { "stepping alone", 1.0f, 2, 0, false, false, 75, 1.0f },
        { "reset after stepping", 1.5f, 0, 2, false, true, 200, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto scale = c.start;
        RescaleComponent component (&scale);
        for (int i = 0; i < c.decreases; ++i)
            click (component.getDecreaseButton());
        for (int i = 0; i < c.increases; ++i)
            click (component.getIncreaseButton());
        click (component.getValueButton()); // does nothing

        if (c.apply)
            click (component.getApplyButton());
        if (c.reset)
            click (component.getResetButton());

        EXPECT_EQ (component.getSelectedPercentage(), c.shownPercentage) << c.name;
        EXPECT_EQ (component.getValueButton().getButtonText(), juce::String (c.shownPercentage) + "%") << c.name;
        // The shown step and the factor are checked apart, because after stepping alone or a reset
        // they differ.
        EXPECT_FLOAT_EQ (scale, c.written) << c.name;
    }
}

TEST (RescaleComponentTest, LaysOutOneSegmentedStepperAboveApplyAndReset)
{
    float scale = 1.0f;
    RescaleComponent component (&scale);
    int width = 0, height = 0;
    component.getIdealSize (width, height);
    EXPECT_EQ (width, 216);
    EXPECT_EQ (height, 70);

    struct Case
    {
        int width, height;
        juce::Rectangle<int> apply, reset, decrease, value, increase;
    };
    // In the first case the content runs from x 16 to 208 and y 8 to 62. Apply and Reset take the
    // lowest 24 pixels, with 6 between them and 6 above. The stepper gets the remaining height, 90
    // - 8 - 8 - 24 - 6 = 44 in the second case, and its three parts touch without a gap. At 40 x
    // 30 only 14 pixels of height are left: the lower row takes them all and the stepper gets 0.
    const Case cases[] = {
        { 216, 70, { 16, 38, 94, 24 }, { 116, 38, 92, 24 }, { 16, 8, 24, 24 }, { 40, 8, 144, 24 }, { 184, 8, 24, 24 } },
        { 300, 90, { 16, 58, 136, 24 }, { 158, 58, 134, 24 }, { 16, 8, 24, 44 }, { 40, 8, 228, 44 }, { 268, 8, 24, 44 } },
        // Too small: nothing is taken beyond what is left.
        { 40, 30, { 16, 8, 6, 14 }, { 28, 8, 4, 14 }, { 16, 8, 16, 0 }, { 32, 8, 0, 0 }, { 32, 8, 0, 0 } },
        { 0, 0, { 8, 8, 0, 0 }, { 8, 8, 0, 0 }, { 8, 8, 0, 0 }, { 8, 8, 0, 0 }, { 8, 8, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        // JUCE lays a component out again within setSize() only if the size changes, and
        // neighbouring cases differ in size.
        component.setSize (c.width, c.height);
        const auto where = std::to_string (c.width) + " x " + std::to_string (c.height);
        EXPECT_EQ (component.getApplyButton().getBounds(), c.apply) << where;
        EXPECT_EQ (component.getResetButton().getBounds(), c.reset) << where;
        EXPECT_EQ (component.getDecreaseButton().getBounds(), c.decrease) << where;
        EXPECT_EQ (component.getValueButton().getBounds(), c.value) << where;
        EXPECT_EQ (component.getIncreaseButton().getBounds(), c.increase) << where;
    }
}

TEST (RescaleComponentTest, ButtonsFormOneSegmentedControlWithIconsAndTooltips)
{
    float scale = 1.0f;
    RescaleComponent component (&scale);
    auto& decrease = component.getDecreaseButton();
    auto& increase = component.getIncreaseButton();

    EXPECT_EQ (decrease.getName(), "-");
    EXPECT_EQ (increase.getName(), "+");
    EXPECT_EQ (decrease.getTooltip(), "Decrease UI scaling");
    EXPECT_EQ (increase.getTooltip(), "Increase UI scaling");
    EXPECT_NE (decrease.getIcon(), nullptr);
    EXPECT_NE (increase.getIcon(), nullptr);
    EXPECT_FLOAT_EQ (decrease.getMarginFactor(), 0.1667f);
    EXPECT_FLOAT_EQ (increase.getMarginFactor(), 0.1667f);
    // Each segment is joined on the side where it touches its neighbour, so the value button in
    // the middle is joined on both.
    EXPECT_EQ (decrease.getConnectedEdgeFlags(), juce::Button::ConnectedOnRight);
    EXPECT_EQ (increase.getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft);
    EXPECT_EQ (component.getValueButton().getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    EXPECT_EQ (component.getApplyButton().getButtonText(), "Apply");
    EXPECT_EQ (component.getResetButton().getButtonText(), "Reset");
    // Decrease, value, increase, Apply and Reset, with no further child.
    EXPECT_EQ (component.getNumChildComponents(), 5);
    for (auto* child : component.getChildren())
        EXPECT_TRUE (child->isVisible());
    EXPECT_FALSE (component.isTriggeredAutomatically()) << "a click inside must not close the menu by itself";
}
} // namespace
} // namespace vexo

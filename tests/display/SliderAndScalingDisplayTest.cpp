#include "tests/display/DisplayEvents.h"
#include "tests/ui/SliderTestProcessor.h"
#include "tests/support/SnapshotFile.h"
#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/widgets/ProcessorParameterSlider.h"
#include "ui/widgets/RescaleComponent.h"

#include <gtest/gtest.h>

#include <functional>

// The slider, the scaling item and the about dialog in real windows: mouse events through the window's peer
// take JUCE's whole delivery path, and a shown menu closes only through the item.
namespace vexo
{
namespace
{
using test::pump;
using test::SliderTestProcessor;

/** A top-level window holding one slider bound to the gain parameter, driven through its peer. */
struct SliderWindow
{
    explicit SliderWindow (juce::Slider::SliderStyle style)
    {
        slider.setSliderStyle (style);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setParameter (processor, SliderTestProcessor::gainIndex);
        slider.setClock ([this] { return nowMs; });
        window.setBounds (100, 100, 200, 30);
        window.addAndMakeVisible (slider);
        slider.setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
        pump (50);
    }

    ~SliderWindow()
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        window.removeFromDesktop();
    }

    void send (juce::Point<float> position, int mods)
    {
        eventTime += 200; // far apart: never a double-click
        // As the platform layer does: the keys held are read from the global modifiers.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (mods);
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys (mods),
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, eventTime);
    }

    SliderTestProcessor processor;
    ProcessorParameterSlider slider { "Gain" };
    juce::Component window;
    double nowMs = 1000.0;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};

TEST (SliderDisplay, EveryEventReachesTheSliderOnceSoADragIsOneGesture)
{
    constexpr int left = juce::ModifierKeys::leftButtonModifier;
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

    struct Case
    {
        const char* name;
        juce::Slider::SliderStyle style;
        int mods;
        float expectedValue; // < -100: only that it moved
    };
    const Case cases[] = {
        { "plain drag", juce::Slider::LinearHorizontal, 0, -1000.0f },
        { "Ctrl drag: fine steps", juce::Slider::RotaryHorizontalDrag, ctrl, 0.4f },
    };

    for (const auto& c : cases)
    {
        SliderWindow w (c.style);
        // The plain press lands left of the thumb (at 0), so the press itself changes the value.
        w.send ({ 60.0f, 15.0f }, 0); // move in
        w.send ({ 60.0f, 15.0f }, c.mods | left);
        for (const auto x : { 68.0f, 76.0f })
        {
            w.nowMs += 60.0;
            w.send ({ x, 15.0f }, c.mods | left);
        }
        w.send ({ 76.0f, 15.0f }, c.mods);

        EXPECT_EQ (w.processor.count ("began"), 1) << c.name;
        EXPECT_EQ (w.processor.count ("ended"), 1) << c.name;
        EXPECT_EQ (w.processor.events.back(), "ended 0") << c.name;
        if (c.expectedValue > -100.0f)
            EXPECT_NEAR (w.slider.getValue(), c.expectedValue, 1.0e-6) << c.name;
        else
            EXPECT_LT (w.slider.getValue(), 0.0) << c.name;
    }
}

TEST (SliderDisplay, ACtrlWheelNotchIsOneFineStep)
{
    SliderWindow w (juce::Slider::RotaryHorizontalVerticalDrag);
    w.send ({ 100.0f, 15.0f }, 0);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.1f;
    w.window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, { 100.0f, 15.0f }, w.eventTime + 300, wheel);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();

    EXPECT_NEAR (w.slider.getValue(), 0.1, 1.0e-9);
    EXPECT_EQ (w.processor.events, (std::vector<std::string> { "began 0", "value 0", "ended 0" }));
}

/** The window a menu is shown for; focused, since a menu closes at once when no window of the process has the focus. */
struct MenuOwner
{
    MenuOwner()
    {
        component.setBounds (100, 100, 300, 200);
        component.setWantsKeyboardFocus (true);
        component.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        component.setVisible (true);
    }

    ~MenuOwner() { component.removeFromDesktop(); }

    void focus()
    {
        component.toFront (true);
        component.grabKeyboardFocus();
        pump (100);
    }

    juce::Component component;
};

RescaleComponent* findScalingItem (juce::Component& component)
{
    if (auto* found = dynamic_cast<RescaleComponent*> (&component))
        return found;
    for (auto* child : component.getChildren())
        if (auto* found = findScalingItem (*child))
            return found;
    return nullptr;
}

/** Shows a menu with a "UI Scaling" section holding the scaling item (id 100) and finds the item. */
struct ScalingMenu
{
    ScalingMenu (MenuOwner& owner, juce::LookAndFeel& theme)
    {
        menu.setLookAndFeel (&theme);
        menu.addSectionHeader ("UI Scaling");
        menu.addCustomItem (100, std::make_unique<RescaleComponent> (&scale), nullptr, "UI Scaling");
        menu.addSeparator();
        menu.addItem (8193, "About");

        // Without a window manager the focus can flicker while the menu's window maps, and JUCE then closes
        // the menu at once: wait for the owner to hold the focus, and show the menu again when that happened.
        for (int attempt = 0; attempt < 5 && item == nullptr; ++attempt)
        {
            owner.focus();
            const auto focused = [&owner]
            { return juce::Process::isForegroundProcess() && owner.component.getPeer()->isFocused(); };
            for (int wait = 0; wait < 40 && ! focused(); ++wait)
                pump (25);

            result = -1;
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&owner.component),
                                [this] (int r) { result = r; });
            pump (300);

            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents() && item == nullptr; ++i)
            {
                auto* window = juce::Desktop::getInstance().getComponent (i);
                if ((item = findScalingItem (*window)) != nullptr)
                    menuWindow = window;
            }

            if (result != -1)
            {
                item = nullptr;
                menuWindow = nullptr;
            }
        }
    }

    ~ScalingMenu()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50);
    }

    float scale = 1.0f;
    int result = -1;
    juce::PopupMenu menu;
    RescaleComponent* item = nullptr;
    juce::Component* menuWindow = nullptr;
};

TEST (ScalingMenuDisplay, ApplyAndResetCloseTheMenuWithTheirFactorAndDismissingWritesNothing)
{
    struct Case
    {
        const char* name;
        int increases;
        std::function<void (ScalingMenu&)> close;
        int expectedResult;
        float expectedScale;
    };
    const Case cases[] = {
        { "Apply", 2, [] (ScalingMenu& m) { m.item->getApplyButton().triggerClick(); }, 100, 1.25f },
        { "Reset", 2, [] (ScalingMenu& m) { m.item->getResetButton().triggerClick(); }, 100, 1.0f },
        { "clicked elsewhere", 3, [] (ScalingMenu&) { juce::PopupMenu::dismissAllActiveMenus(); }, 0, 1.0f },
    };

    DarkTheme theme (localization::English);
    MenuOwner owner;
    for (const auto& c : cases)
    {
        // A bare display's focus flicker can close a shown menu at any moment; a menu that stepping really
        // closed closes on every attempt, one closed by the flicker stays open on the next.
        bool keptOpen = false;
        for (int attempt = 0; attempt < 4 && ! keptOpen; ++attempt)
        {
            ScalingMenu m (owner, theme);
            ASSERT_NE (m.item, nullptr) << c.name << ": the menu was not shown, result " << m.result;
            for (int i = 0; i < c.increases; ++i)
                m.item->getIncreaseButton().triggerClick();
            pump (50);
            if (m.result != -1)
                continue;

            keptOpen = true;
            c.close (m);
            pump (300);
            EXPECT_EQ (m.result, c.expectedResult) << c.name;
            EXPECT_FLOAT_EQ (m.scale, c.expectedScale) << c.name;
        }
        EXPECT_TRUE (keptOpen) << c.name << ": stepping keeps the menu open";
    }
}

TEST (ScalingMenuDisplay, PicturesOfTheShownMenu)
{
    DarkTheme dark (localization::English);
    ModernTheme modern (localization::English);
    const std::pair<const char*, juce::LookAndFeel*> themes[] = { { "dark", &dark }, { "modern", &modern } };

    MenuOwner owner;
    for (const auto& [name, theme] : themes)
    {
        ScalingMenu m (owner, *theme);
        ASSERT_NE (m.menuWindow, nullptr);
        EXPECT_GE (m.item->getWidth(), RescaleComponent::idealWidth);
        EXPECT_EQ (m.item->getHeight(), RescaleComponent::idealHeight);

        for (const auto scale : { 1.0f, 2.0f })
        {
            const auto image = m.menuWindow->createComponentSnapshot (m.menuWindow->getLocalBounds(), true, scale);
            test::writeSnapshot (image, juce::String ("ui-scaling-menu-") + name + (scale > 1.5f ? "-200.png" : "-100.png"));
        }
    }
}

TEST (AboutDialogDisplay, OkHidesTheWindowItSitsIn)
{
    AboutDialog dialog;
    dialog.setTitle ("Zentil");
    juce::DocumentWindow window ("Zentil", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setContentNonOwned (&dialog, true);
    window.setUsingNativeTitleBar (true);
    window.addToDesktop();
    window.setVisible (true);
    pump (100);
    ASSERT_TRUE (window.isVisible());

    dialog.getOkButton().triggerClick();
    pump (100);
    EXPECT_FALSE (window.isVisible());
    window.clearContentComponent();
}
} // namespace
} // namespace vexo

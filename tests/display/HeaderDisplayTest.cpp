#include "tests/display/DisplayEvents.h"
#include "tests/ui/HeaderTestEditor.h"
#include "tests/support/SnapshotFile.h"

#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"
#include "ui/dialogs/AboutDialog.h"
#include "ui/widgets/RescaleComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The header's windows: the About box, the help notice and the settings menu, on a real display.
namespace vexo
{
namespace
{
using test::pump;
using test::pumpUntil;
using test::windowsOfType;

/** The editor content with its header in a window of its own, as a host shows it. */
class HeaderDisplayTest : public ::testing::Test
{
protected:
    HeaderDisplayTest()
    {
        data.writePreset ("Beta", -6.0f);
        processor = std::make_unique<test::PresetProcessor>();
        makeEditor();
    }

    void makeEditor()
    {
        editor = std::make_unique<test::HeaderTestEditor> (*processor);
        editor->setTopLeftPosition (100, 100);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        pump (50);
    }

    ~HeaderDisplayTest() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pump (100);
        editor.reset();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
        workingDirectory.setAsCurrentWorkingDirectory();
    }

    juce::Component* openSettingsMenu() { return openMenuOf (editor->header.getMenuButton()); }

    /** Clicks a header button that opens a menu and returns the menu's window, or null when the menu did not stay
        open. */
    juce::Component* openMenuOf (juce::Button& button)
    {
        // A shown menu closes at once unless a window of the process holds the focus: try again.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            editor->setWantsKeyboardFocus (true);
            editor->toFront (true);
            editor->grabKeyboardFocus();
            pump (100);
            editor->header.buttonClicked (&button);
            pump (300);
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            {
                auto* window = juce::Desktop::getInstance().getComponent (i);
                if (window != editor.get() && window->isShowing() && window->getNumChildComponents() > 0)
                    return window;
            }
        }
        return nullptr;
    }

    juce::File workingDirectory = juce::File::getCurrentWorkingDirectory();
    test::TemporaryDataFolders data;
    std::unique_ptr<test::PresetProcessor> processor;
    std::unique_ptr<test::HeaderTestEditor> editor;
};

TEST_F (HeaderDisplayTest, EachAboutOpensAWindowOnTopCentredOnTheEditor)
{
    editor->header.handleSettingsMenuResult (ProcessorHeaderComponent::aboutItemId);
    pump (100);
    auto windows = windowsOfType<juce::DialogWindow>();
    ASSERT_EQ (windows.size(), 1u);
    auto* window = windows[0];
    EXPECT_EQ (window->getName(), "About Zentil");
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getBackgroundColour(), juce::Colour (juce::Colours::white));
    auto* about = dynamic_cast<AboutDialog*> (window->getContentComponent());
    ASSERT_NE (about, nullptr);
    EXPECT_EQ (about->getTitleLabel().getText(), "Zentil");
    EXPECT_LE (std::abs (window->getBounds().getCentreX() - editor->getScreenBounds().getCentreX()), 1);

    editor->header.showAboutDialog();
    pump (100);
    EXPECT_EQ (windowsOfType<juce::DialogWindow>().size(), 2u) << "a second About while the first is open";

    // OK closes its window, which deletes itself.
    about->buttonClicked (&about->getOkButton());
    pump (100);
    EXPECT_EQ (windowsOfType<juce::DialogWindow>().size(), 1u);
}

TEST_F (HeaderDisplayTest, HelpWithNothingInstalledShowsAMessageBox)
{
    editor->header.setDesktopActions (ProcessorHeaderComponent::DesktopActions::createDefault());
    editor->header.showHelp();
    pump (100);
    const auto boxes = windowsOfType<juce::AlertWindow>();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0]->getName(), "Help Zentil");
}

TEST_F (HeaderDisplayTest, CurrentPresetButtonOpensTheEditorsPresetMenu)
{
    EXPECT_EQ (editor->getPresetMenu().getNumItems(), 0);
    // The click returns while the menu is open: no modal loop holds the host's callback.
    EXPECT_NE (openMenuOf (editor->header.getCurrentPresetButton()), nullptr);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu is open";

    bool listsBeta = false;
    for (juce::PopupMenu::MenuItemIterator it (editor->getPresetMenu(), true); it.next();)
        listsBeta |= it.getItem().text == "Beta";
    EXPECT_TRUE (listsBeta) << "the menu was built from the preset folders";
}

TEST_F (HeaderDisplayTest, ShownSettingsMenuDismissedStillWritesTheScale)
{
    for (const bool modern : { false, true })
    {
        std::unique_ptr<BaseTheme> theme;
        if (modern)
            theme = std::make_unique<ModernTheme> (localization::English);
        else
            theme = std::make_unique<DarkTheme> (localization::English);
        editor->setLookAndFeel (theme.get());
        juce::Desktop::getInstance().setGlobalScaleFactor (1.5f);
        editor->setProperty (audio::ProcessorUI::uiScalingId, 100, false);

        auto* menuWindow = openSettingsMenu();
        ASSERT_NE (menuWindow, nullptr) << "the menu did not stay open";

        bool holdsScalingItem = false;
        for (auto* child : menuWindow->getChildren())
            for (auto* grandChild : child->getChildren())
                holdsScalingItem |= dynamic_cast<RescaleComponent*> (grandChild) != nullptr;
        EXPECT_TRUE (holdsScalingItem);

        test::writeSnapshot (menuWindow->createComponentSnapshot (menuWindow->getLocalBounds(), true, 1.0f),
                             juce::String ("header-settings-menu-") + (modern ? "modern" : "dark") + ".png");

        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        pump (100);
        EXPECT_EQ (editor->getProperty<int> (audio::ProcessorUI::uiScalingId), 150);
        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.5f);
        editor->setLookAndFeel (nullptr);
    }
}

TEST_F (HeaderDisplayTest, ClosingTheEditorClosesItsOpenSettingsMenu)
{
    ASSERT_NE (openSettingsMenu(), nullptr) << "the menu did not stay open";

    editor.reset(); // the host closes the window while the menu is open
    pump (100);
    EXPECT_EQ (windowsOfType<juce::Component>().size(), 0u) << "no menu whose scaling item could write into the deleted header";
}

TEST_F (HeaderDisplayTest, ClosingTheEditorClosesItsAboutBoxAndHelpNotice)
{
    const std::pair<const char*, std::function<void (ProcessorHeaderComponent&)>> openers[] = {
        { "about", [] (ProcessorHeaderComponent& header) { header.showAboutDialog(); } },
        { "help notice",
          [] (ProcessorHeaderComponent& header)
          {
              header.setDesktopActions (ProcessorHeaderComponent::DesktopActions::createDefault());
              header.showHelp(); // nothing is installed
          } },
    };
    const auto noWindowOpen = [] { return windowsOfType<juce::TopLevelWindow>().empty(); };
    for (const auto& [name, open] : openers)
    {
        SCOPED_TRACE (name);
        makeEditor();
        open (editor->header);
        ASSERT_TRUE (pumpUntil ([] { return windowsOfType<juce::TopLevelWindow>().size() == 1; })) << "nothing opened";
        EXPECT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);

        editor.reset(); // the host closes the editor meanwhile
        EXPECT_TRUE (pumpUntil (noWindowOpen)) << "the window outlived the editor and blocks the module's other windows";

        // Whatever stayed must not meet the next case.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpUntil (noWindowOpen);
    }
}
} // namespace
} // namespace vexo

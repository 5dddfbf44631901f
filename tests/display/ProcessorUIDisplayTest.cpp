/*
 * Changes the interface language through an editor in a real window and checks that a single
 * message box appears for it, without blocking, and that the box goes away when dismissed.
 */
#include "tests/settings/TestProcessors.h"
#include "tests/ui/TestEditor.h"

#include "engine/core/GlobalProperties.h"
#include "engine/settings/Localization.h"

#include <gtest/gtest.h>

namespace vexo::test
{
namespace
{
/** The alert windows on the desktop. */
std::vector<juce::AlertWindow*> alertWindows()
{
    std::vector<juce::AlertWindow*> result;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            result.push_back (alert);
    return result;
}

TEST (ProcessorUIDisplay, LanguageChangeShowsOneMessageBoxOverTheEditor)
{
    const auto savedLanguage = localization::getCurrentLanguage();
    // The language is shared by the whole process: it starts from English here so that German is a
    // real change, and the saved one is put back at the end.
    getGlobalProperties().setProperty (uiLanguagePropertyId, Variant (localization::English), false);

    NineParameterProcessor processor;
    EditorEvents events;
    TestEditor editor (processor, events);
    editor.showRealNotices = true;
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible (true);

    // The second call repeats the value and must not bring up another box.
    editor.setProperty (audio::ProcessorUI::uiLanguageId, Variant (localization::German), true);
    editor.setProperty (audio::ProcessorUI::uiLanguageId, Variant (localization::German), true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    const auto alerts = alertWindows();
    ASSERT_EQ (alerts.size(), 1u) << "one box for the one real change";
    EXPECT_EQ (alerts.front()->getName(), "Language changed");
    EXPECT_EQ (alerts.front()->getNumButtons(), 1);
    EXPECT_TRUE (alerts.front()->isCurrentlyModal()) << "shown without waiting for an answer";
    EXPECT_TRUE (editor.getScreenBounds().contains (alerts.front()->getScreenBounds().getCentre()))
        << "centred over its editor";

    // Ends the box as an answer would; the messages run next let it leave the desktop before the
    // check.
    alerts.front()->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (alertWindows().empty());

    editor.removeFromDesktop();
    getGlobalProperties().setProperty (uiLanguagePropertyId, Variant (savedLanguage), false);
}
} // namespace
} // namespace vexo::test

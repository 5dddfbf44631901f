/*
 * Checks how a plug-in editor follows its processor, keeps its own settings and lays itself out.
 * Every test starts from a fixture with one processor and one editor, which records refreshes,
 * parameter changes and notices in an EditorEvents that outlives it. Processor notifications
 * arrive in two steps: the notifying call only posts a message, and the editor reacts once the
 * message loop runs, so tests check before and after deliverMessages(). Settings take effect
 * inside setProperty() when its last argument is true. Language and desktop scale belong to the
 * whole process, so whatever changes them must put them back.
 */
#include "tests/support/DisplayTestSupport.h"
#include "tests/settings/TestProcessors.h"
#include "tests/ui/TestEditor.h"

#include "engine/core/GlobalProperties.h"
#include "engine/core/MultipleChoiceRepresentation.h"
#include "engine/files/MemoryStream.h"
#include "engine/settings/Localization.h"
#include "engine/settings/PersistedSettings.h"
#include "engine/settings/ProcessorSettingsManager.h"
#include "engine/settings/SettingsKey.h"
#include "ui/DarkTheme.h"
#include "ui/properties/PropertyEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vexo::test
{
namespace
{
using vexo::audio::ProcessorUI;

/** Delivers the messages posted so far. */
void deliverMessages()
{
    // Runs the loop for 30 ms on the calling thread, which has to be the message thread. Messages
    // posted by a handler during that time are delivered too.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

/** Counts the notifications a container sends its listeners. */
struct PropertyCounter : PropertyContainer::Listener
{
    // Id and value are ignored: any notification counts, so a count of 0 means complete silence.
    void propertyChanged (int, const Variant&) override { ++count; }
    int count = 0;
};

// Gives each test a fresh processor and an English editor. The language is stored process-wide, so
// it is saved before the editor is built and put back afterwards; otherwise the outcome of a test
// would depend on those run before it.
class ProcessorUITest : public ::testing::Test
{
protected:
    ProcessorUITest()
    {
        savedLanguage = localization::getCurrentLanguage();
        // Set before the editor is built, because the editor takes its language from here during
        // construction. The false keeps listeners from being told.
        getGlobalProperties().setProperty (uiLanguagePropertyId, Variant (localization::English), false);
        editor = std::make_unique<TestEditor> (processor, events);
        deliverMessages(); // nothing of another test may still be queued
        // Drops whatever construction and the delivery above recorded, so tests count from zero.
        events = {};
    }

    ~ProcessorUITest() override
    {
        // Some tests have already deleted the editor; resetting an empty pointer does nothing.
        editor.reset();
        getGlobalProperties().setProperty (uiLanguagePropertyId, Variant (savedLanguage), false);
    }

    /** The pointer the editor's own controls pass as sender. */
    const void* editorAsSender() const { return static_cast<const ProcessorUI*> (editor.get()); }

    // The order of these members matters: the editor is constructed with references to the
    // processor and the events, so both are declared before it and destroyed after it.
    NineParameterProcessor processor;
    EditorEvents events;
    std::unique_ptr<TestEditor> editor;
    localization::Language savedLanguage = localization::English;
};

//==============================================================================
TEST_F (ProcessorUITest, ForeignParameterChangesArriveOnceEachOnTheMessageThread)
{
    // Only the address is used, as a sender that is neither null nor the editor.
    int hostAutomation = 0;
    std::thread automation ([&]
    {
        // A null sender and an unknown one both count as foreign, so the editor has to hear of
        // both changes.
        processor.setParameterValue (1, -6.0f, nullptr, true);
        processor.setParameterValue (0, 3.0f, &hostAutomation, true);
        processor.setParameterValue (0, 3.001f, nullptr, true); // below the change threshold: no notification
    });
    // After the join all three calls have returned, so the checks below can neither miss a late
    // call nor race with the other thread.
    automation.join();

    // The notifying thread only posted: nothing reached the editor yet.
    EXPECT_TRUE (events.parameterChanges.empty());
    EXPECT_EQ (events.updates, 0);

    deliverMessages();
    // Delivery keeps the order of the calls, parameter 1 before parameter 0, and the step from 3.0
    // to 3.001 leaves no entry.
    EXPECT_EQ (events.parameterChanges, (std::vector<std::pair<int, float>> { { 1, -6.0f }, { 0, 3.0f } }));
    EXPECT_EQ (events.updates, 2) << "the base refreshes everything per change";

    deliverMessages();
    EXPECT_EQ (events.parameterChanges.size(), 2u) << "each change is delivered once";
}

// The sender pointer identifies who made a change. It has to be the address of the ProcessorUI
// part, which may differ from that of the whole TestEditor, hence the cast in editorAsSender().
TEST_F (ProcessorUITest, OwnChangesAreNotEchoed)
{
    processor.setParameterValue (1, -9.0f, editorAsSender(), true);
    processor.setParameterValue (3, 500.0f, editorAsSender(), true);
    deliverMessages();

    EXPECT_TRUE (events.parameterChanges.empty());
    EXPECT_EQ (events.updates, 0);
    EXPECT_EQ (processor.getParameterValue (1), -9.0f) << "the change itself is made";
}

// Changes of the whole state reach the editor as a single refresh and not as one change per
// parameter. The cases share one processor and build on each other, so their order is part of the
// test.
TEST_F (ProcessorUITest, WholeStateChangesAskForOneFullRefresh)
{
    const auto layout = [] (int channels)
    {
        // The sample rate is the same for all layouts, so they differ in the number of channels
        // only.
        audio::ChannelLayout result;
        result.setNumChannels (channels);
        result.sampleRate = 48000.0;
        return result;
    };
    const auto mono = layout (1);
    const auto stereo = layout (2);

    struct Case
    {
        const char* name;
        std::function<void (NineParameterProcessor&)> change;
        int updates;
    };
    // The layout cases form a chain: stereo/stereo is new and gives 1 refresh, the same pair again
    // gives 0, and mono/stereo differs from the pair before it and gives 1. The last one calls
    // prepare() on another thread but joins it, so the notification is posted before the case
    // returns.
    const std::vector<Case> cases {
        { "restored state", [] (NineParameterProcessor& p)
          {
              auto state = std::make_shared<files::MemoryStream>();
              p.writeState (state);
              // Writing moved the position forward; reading has to start at the first byte
              // written.
              state->setPosition (0);
              p.readState (state);
          }, 1 },
        { "state restored from outside", [] (NineParameterProcessor& p) { p.notifyStateRestored(); }, 1 },
        { "new layout", [&] (NineParameterProcessor& p) { p.prepare (stereo, stereo); }, 1 },
        { "the same layout again", [&] (NineParameterProcessor& p) { p.prepare (stereo, stereo); }, 0 },
        { "another layout, from another thread", [&] (NineParameterProcessor& p)
          { std::thread ([&] { p.prepare (mono, stereo); }).join(); }, 1 },
    };

    for (const auto& c : cases)
    {
        // Cleared for each case, so the expected number of updates is not a running total.
        events = {};
        c.change (processor);
        EXPECT_EQ (events.updates, 0) << c.name << ": nothing on the notifying call";
        deliverMessages();
        EXPECT_EQ (events.updates, c.updates) << c.name;
        EXPECT_TRUE (events.parameterChanges.empty()) << c.name;
    }
}

// Deleting the editor has to cover two situations: messages posted before the deletion and changes
// made after it. The events object belongs to the fixture and can still be inspected once the
// editor is gone.
TEST_F (ProcessorUITest, MessagesStillQueuedAreDroppedWithTheEditor)
{
    processor.setParameterValue (1, -3.0f, nullptr, true);
    processor.notifyStateRestored();
    // Both messages are still queued here, since the loop has not run since they were posted.
    editor.reset();

    deliverMessages();
    EXPECT_TRUE (events.parameterChanges.empty());
    EXPECT_EQ (events.updates, 0);

    processor.setParameterValue (1, -4.0f, nullptr, true); // unregistered: nothing is posted to a dead editor
    deliverMessages();
    EXPECT_TRUE (events.parameterChanges.empty());
}

// Use EXPECT and not ASSERT while the automation thread runs: a failed ASSERT returns from the
// test at once, and destroying a std::thread that was not joined terminates the process.
TEST_F (ProcessorUITest, EditorsComeAndGoWhileAutomationRuns)
{
    // Host automation keeps notifying while editors open and close on the message thread: every change
    // an open editor hears is posted, none reaches an editor that is gone.
    std::atomic<bool> running { true };
    // The lambda works on the processor and the flag by reference, so the thread has to be joined
    // before either goes away.
    std::thread automation ([&]
    {
        for (int step = 0; running; ++step)
        {
            // Alternates between two values 6 apart, so each step is a real change; repeating one
            // value would stay below the change threshold and notify nobody.
            processor.setParameterValue (1, (step % 2 == 0) ? -6.0f : -12.0f, nullptr, true);
            std::this_thread::sleep_for (std::chrono::microseconds (200)); // a host's pace, not a flood
        }
    });

    for (int round = 0; round < 20; ++round)
    {
        // Declared outside the inner block so that it outlives the editor and a late delivery
        // would show up in it.
        EditorEvents roundEvents;
        {
            TestEditor another (processor, roundEvents);
            // Kept short on purpose: with a pause of at least 200 microseconds per step, around
            // ten changes at most fall into these 2 ms, and the editor closes while the automation
            // is still posting.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        // Taken after the editor is destroyed; the longer delivery that follows must not add to
        // it.
        const auto heard = roundEvents.parameterChanges.size();
        deliverMessages();
        EXPECT_EQ (roundEvents.parameterChanges.size(), heard) << "nothing arrives after the editor is gone";
        for (const auto& [index, value] : roundEvents.parameterChanges)
            EXPECT_TRUE (index == 1 && (value == -6.0f || value == -12.0f));
    }

    // Has to come before the join, which would otherwise wait forever for the loop to end.
    running = false;
    automation.join();
}

//==============================================================================
TEST_F (ProcessorUITest, ConstructionStoresTheDefaultsAndTheModuleLanguage)
{
    EXPECT_EQ (editor->getName(), "Zentil");
    EXPECT_EQ (editor->getProperty<int> (ProcessorUI::widthId), TestEditor::initialWidth) << "set by the first layout";
    EXPECT_EQ (editor->getProperty<int> (ProcessorUI::heightId), TestEditor::initialHeight);
    EXPECT_EQ (editor->getProperty<bool> (ProcessorUI::enableTooltipsId), true);
    EXPECT_EQ (editor->getProperty<int> (ProcessorUI::uiScalingId), 100);
    EXPECT_EQ (editor->getProperty<localization::Language> (ProcessorUI::uiLanguageId), localization::English);
    EXPECT_EQ (editor->getDefaultWidth(), TestEditor::initialWidth);
    EXPECT_EQ (editor->getDefaultHeight(), TestEditor::initialHeight);

    // Stored before the second editor is built, as only construction reads it without a
    // notification. The fixture's destructor puts the saved language back.
    getGlobalProperties().setProperty (uiLanguagePropertyId, Variant (localization::Dutch), false);
    EditorEvents otherEvents;
    TestEditor dutch (processor, otherEvents);
    EXPECT_EQ (dutch.getProperty<localization::Language> (ProcessorUI::uiLanguageId), localization::Dutch);
    EXPECT_TRUE (otherEvents.notices.empty()) << "taking the module's language is no change";
}

// The editor finds the manager by looking at what its processor really is; nothing registers it.
TEST_F (ProcessorUITest, SettingsManagerIsFoundOnlyWhenTheProcessorIsOne)
{
    EXPECT_EQ (editor->getSettingsManager(), nullptr);

    // With two base classes the manager part may have another address than the object itself, so
    // the expectation below casts to that base before comparing.
    struct ManagedProcessor : NineParameterProcessor, ProcessorSettingsManager
    {
    } managed;
    EditorEvents otherEvents;
    TestEditor managedEditor (managed, otherEvents);
    EXPECT_EQ (managedEditor.getSettingsManager(), static_cast<ProcessorSettingsManager*> (&managed));
}

//==============================================================================
TEST_F (ProcessorUITest, StoredSizeIsClampedToTheFirstLayout)
{
    // The expected size is the larger of the stored value and the first layout's 400 x 300: a
    // width of 250 gives 400, 650 stays 650, and a height of -480 gives 300. A value that is not
    // an int counts as the default and also ends at the minimum.
    struct Case
    {
        const char* name;
        int id;
        Variant value;
        int width, height;
    };
    const std::vector<Case> cases {
        { "width 0 (the default)", ProcessorUI::widthId, 0, 400, 300 },
        { "width below the minimum", ProcessorUI::widthId, 250, 400, 300 },
        { "larger width", ProcessorUI::widthId, 650, 650, 300 },
        { "width of another type", ProcessorUI::widthId, std::string ("650"), 400, 300 },
        { "height 0", ProcessorUI::heightId, 0, 400, 300 },
        { "larger height", ProcessorUI::heightId, 480, 400, 480 },
        { "negative height", ProcessorUI::heightId, -480, 400, 300 },
    };

    for (const auto& c : cases)
    {
        // A new editor for each case, because a size enlarged by one case would carry over into
        // the next.
        EditorEvents otherEvents;
        TestEditor fresh (processor, otherEvents);
        // A position other than the origin shows that applying a size leaves the top left corner
        // where it is.
        fresh.setTopLeftPosition (10, 20);
        fresh.setProperty (c.id, c.value, true);
        EXPECT_EQ (fresh.getBounds(), juce::Rectangle<int> (10, 20, c.width, c.height)) << c.name;
        // The clamped size is written back: after storing 250 the property reads 400, so what gets
        // saved later is the size actually shown.
        EXPECT_EQ (fresh.getProperty<int> (ProcessorUI::widthId), c.width) << c.name << ": the stored size follows";
        EXPECT_EQ (fresh.getProperty<int> (ProcessorUI::heightId), c.height) << c.name;
    }
}

TEST_F (ProcessorUITest, ResizingStoresTheSizeSilentlyAndKeepsTheGripInTheCorner)
{
    PropertyCounter counter;
    // Listens during the resize only, and is removed before the counter goes out of scope.
    editor->addListener (&counter);
    editor->setSize (520, 410);
    editor->removeListener (&counter);

    EXPECT_EQ (counter.count, 0) << "dragging the grip causes no settings traffic";
    EXPECT_EQ (editor->getProperty<int> (ProcessorUI::widthId), 520);
    EXPECT_EQ (editor->getProperty<int> (ProcessorUI::heightId), 410);
    // The grip is 16 x 16 and sits flush in the corner: 520 - 16 = 504 and 410 - 16 = 394.
    EXPECT_EQ (editor->resizeCorner->getBounds(), juce::Rectangle<int> (504, 394, 16, 16));
    EXPECT_EQ (editor->constrainer.getMinimumWidth(), TestEditor::initialWidth) << "only the first layout sets it";
    EXPECT_EQ (editor->constrainer.getMinimumHeight(), TestEditor::initialHeight);
}

TEST_F (ProcessorUITest, DoubleClickOnTheGripRestoresTheMinimumSize)
{
    editor->setBounds (30, 40, 700, 520);
    // A double click in the middle of the 16 x 16 grip, passed straight to the listener, so no
    // real mouse input is needed.
    const auto doubleClick = mouseEventOn (*editor->resizeCorner, { 8, 8 }, juce::ModifierKeys::leftButtonModifier, 2);
    editor->resizeGripListener.mouseDoubleClick (doubleClick);

    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (30, 40, 400, 300)) << "never 0 x 0";
    EXPECT_EQ (editor->getProperty<int> (ProcessorUI::widthId), 400);
    EXPECT_EQ (editor->getProperty<int> (ProcessorUI::heightId), 300);
}

TEST_F (ProcessorUITest, PreferencesPageCoversEverythingBelowTheHeaderBar)
{
    // The editor is itself the property container of the page, which is why the page has to be
    // deleted while the editor still exists.
    editor->preferencesPage = std::make_unique<PropertyEditor> ("Preferences", editor.get(), PropertyEditor::hideWhenClosed);
    // Without this the page would choose its own height from its rows and work against the bounds
    // the editor gives it.
    editor->preferencesPage->disableAutoSize();
    editor->addChildComponent (*editor->preferencesPage);

    editor->setSize (520, 410);
    // The header bar takes the top 40, leaving 410 - 40 = 370.
    EXPECT_EQ (editor->preferencesPage->getBounds(), juce::Rectangle<int> (0, 40, 520, 370));
    // An editor lower than the header bar: 30 - 40 would be negative, so the height of the page
    // stops at 0. setSize() does not pass through the constrainer, so a size below the minimum can
    // be set here.
    editor->setSize (450, 30);
    EXPECT_EQ (editor->preferencesPage->getBounds(), juce::Rectangle<int> (0, 40, 450, 0));

    // The page listens to the editor's container: it goes first when the editor is deleted.
    editor.reset();
}

// Lists which settings are saved and under which names. The language is not among them, and
// without resizing the two size keys drop out as well.
TEST_F (ProcessorUITest, SettingsKeysWithAndWithoutResizing)
{
    const auto keysOf = [] (ProcessorUI& ui)
    {
        std::list<SettingsKey> keys;
        ui.getSettingsKeys (keys);
        std::vector<std::pair<std::string, int>> result;
        for (const auto& key : keys)
            result.emplace_back (key.name, key.propertyId);
        return result;
    };

    using Keys = std::vector<std::pair<std::string, int>>;
    // These names become the element names in the saved settings, as the round trip test below
    // shows, so renaming one loses the values users have already stored.
    EXPECT_EQ (keysOf (*editor), (Keys { { "Width", 4096 }, { "Height", 4097 }, { "EnableTooltips", 4098 }, { "UIScaling", 4100 } }));

    editor->disableResizing();
    EXPECT_EQ (keysOf (*editor), (Keys { { "EnableTooltips", 4098 }, { "UIScaling", 4100 } }));
    EXPECT_FALSE (editor->resizeCorner->isVisible());

    // Notified like any other setting, yet the bounds stay at 400 x 300 once resizing is off.
    editor->setProperty (ProcessorUI::widthId, 800, true);
    editor->setProperty (ProcessorUI::heightId, 700, true);
    EXPECT_EQ (editor->getBounds().getWidth(), 400) << "the size settings change nothing without resizing";
    EXPECT_EQ (editor->getBounds().getHeight(), 300);
}

TEST_F (ProcessorUITest, UiSettingsRoundTripThroughThePropertiesFile)
{
    auto& desktop = juce::Desktop::getInstance();
    // Applying the UI scaling changes the scale of the whole process, so it is put back at the
    // end.
    const float savedScale = desktop.getGlobalScaleFactor();

    editor->setSize (560, 340);
    editor->setProperty (ProcessorUI::enableTooltipsId, false, true);
    editor->setProperty (ProcessorUI::uiScalingId, 150, true);

    // An in-memory property set stands for the file, so nothing is written to disk.
    juce::PropertySet file;
    std::list<SettingsKey> keys;
    editor->getSettingsKeys (keys);
    PersistedSettings::saveUISettings (file, "Zentil", *editor, keys);

    // The value is stored under the given name followed by "-Settings", as XML with one element
    // per key.
    const auto stored = juce::parseXML (file.getValue ("Zentil-Settings"));
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getTagName(), "UI-SETTINGS");
    juce::StringArray children;
    for (const auto* child : stored->getChildIterator())
        children.add (child->getTagName() + "=" + child->getStringAttribute ("val"));
    EXPECT_EQ (children.joinIntoString (" "), "Width=560 Height=340 EnableTooltips=0 UIScaling=150") << "in key order";

    // Saving 150 has already set the scale to 1.5. Back at 1.0, the check further down can only
    // pass if loading applies it again.
    desktop.setGlobalScaleFactor (1.0f);
    EditorEvents reopenedEvents;
    TestEditor reopened (processor, reopenedEvents);
    std::list<SettingsKey> reopenedKeys;
    reopened.getSettingsKeys (reopenedKeys);
    PersistedSettings::loadUISettings (file, "Zentil", reopened, reopenedKeys);
    EXPECT_EQ (reopened.getBounds().getWidth(), 560);
    EXPECT_EQ (reopened.getBounds().getHeight(), 340);
    EXPECT_FALSE (reopened.tooltipsEnabled());
    EXPECT_FLOAT_EQ (desktop.getGlobalScaleFactor(), 1.5f);

    // A file written by a smaller editor opens at this editor's minimum size.
    file.setValue ("Zentil-Settings", "<UI-SETTINGS><Width val=\"120\"/><Height val=\"90\"/></UI-SETTINGS>");
    // Both stored sizes, 120 and 90, are below the minimum, so loading runs into the same clamping
    // as setting the properties directly. The XML has no entries for the remaining keys.
    TestEditor grown (processor, reopenedEvents);
    PersistedSettings::loadUISettings (file, "Zentil", grown, reopenedKeys);
    EXPECT_EQ (grown.getBounds().getWidth(), TestEditor::initialWidth);
    EXPECT_EQ (grown.getBounds().getHeight(), TestEditor::initialHeight);

    desktop.setGlobalScaleFactor (savedScale);
}

//==============================================================================
TEST_F (ProcessorUITest, TooltipsAreSwitchedOnAndOff)
{
    // Counts direct children by their type, so the other controls of the editor do not disturb the
    // result.
    const auto tooltipWindows = [this]
    {
        int count = 0;
        for (auto* child : editor->getChildren())
            count += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;
        return count;
    };
    EXPECT_EQ (tooltipWindows(), 0) << "the adapter creates the first one, not the constructor";

    // Tooltips already read as enabled after construction, so the window appears because of the
    // notification and not because the value differs. The second call must not add another window.
    editor->setProperty (ProcessorUI::enableTooltipsId, true, true);
    editor->setProperty (ProcessorUI::enableTooltipsId, true, true);
    EXPECT_EQ (tooltipWindows(), 1) << "switching on twice leaves one window";
    EXPECT_TRUE (editor->tooltipsEnabled());

    // No window of this process has had the keyboard focus (there is no display at all), as for a freshly
    // opened editor in a host's window: JUCE's own tooltip window gives no tip then, the editor's does.
    ASSERT_FALSE (juce::Process::isForegroundProcess());
    editor->threshold.setTooltip ("Sets the threshold");
    // A stock window for comparison: it shows that the tip found below comes from the editor's own
    // window class.
    juce::TooltipWindow plain;
    EXPECT_TRUE (plain.getTipFor (editor->threshold).isEmpty());
    juce::TooltipWindow* window = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* tooltips = dynamic_cast<juce::TooltipWindow*> (child))
            window = tooltips;
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getTipFor (editor->threshold), "Sets the threshold");

    editor->setProperty (ProcessorUI::enableTooltipsId, false, true);
    EXPECT_EQ (tooltipWindows(), 0);
    EXPECT_FALSE (editor->tooltipsEnabled());

    // tooltipsEnabled() follows the stored property and not the window: a string is not a bool, so
    // it reads as the default true while no window exists.
    editor->setProperty (ProcessorUI::enableTooltipsId, std::string ("0"), true);
    EXPECT_EQ (tooltipWindows(), 0) << "a value of another type switches nothing";
    EXPECT_TRUE (editor->tooltipsEnabled()) << "and reads as the default";
}

TEST_F (ProcessorUITest, LanguageNoticeOnlyForARealChange)
{
    editor->setProperty (ProcessorUI::uiLanguageId, Variant (localization::English), true);
    EXPECT_TRUE (events.notices.empty()) << "the module's language already";

    editor->setProperty (ProcessorUI::uiLanguageId, Variant (localization::German), true);
    // An ASSERT, because front() on an empty container is undefined.
    ASSERT_EQ (events.notices.size(), 1u);
    const auto& notice = events.notices.front();
    EXPECT_EQ (notice.getTitle(), "Language changed");
    EXPECT_EQ (notice.getMessage(), "The language will be changed when you restart your host application.");
    EXPECT_EQ (notice.getNumButtons(), 1);
    EXPECT_EQ (notice.getButtonText (0), "OK");
    EXPECT_EQ (notice.getIconType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (notice.getAssociatedComponent(), editor.get());
    // The new language is stored at once, although the notice announces it for the next start and
    // is itself still in English.
    EXPECT_EQ (localization::getCurrentLanguage(), localization::German) << "becomes the module's language";

    // Registered after the German change, so it covers the calls below, including the one that
    // really stores a new language.
    PropertyCounter moduleListener;
    getGlobalProperties().addListener (&moduleListener);
    editor->setProperty (ProcessorUI::uiLanguageId, Variant (localization::German), true); // applied again
    editor->setProperty (ProcessorUI::uiLanguageId, Variant (localization::Japanese), false); // not notified
    editor->setProperty (ProcessorUI::uiLanguageId, Variant (42), true); // no language
    editor->setProperty (ProcessorUI::uiLanguageId, Variant (std::string ("fr")), true);
    // A plain int is accepted as long as it is the number of a language; 42 and the string "fr"
    // above are not.
    editor->setProperty (ProcessorUI::uiLanguageId, Variant (static_cast<int> (localization::French)), true);
    getGlobalProperties().removeListener (&moduleListener);

    EXPECT_EQ (events.notices.size(), 2u) << "only the French number is a change";
    EXPECT_EQ (localization::getCurrentLanguage(), localization::French);
    EXPECT_EQ (moduleListener.count, 0) << "the module's language is stored silently";
}

TEST_F (ProcessorUITest, UiScalingSetsTheProcessWideFactor)
{
    auto& desktop = juce::Desktop::getInstance();
    const float saved = desktop.getGlobalScaleFactor();

    // The factor is the percentage divided by 100, limited to 0.5 to 2.0: 75 gives 0.75, -200 ends
    // at 0.5, and 100000 would be 1000 but ends at 2.0. A float is not an int and reads as the
    // default 100, hence 1.0.
    struct Case
    {
        const char* name;
        Variant value;
        float factor;
    };
    const std::vector<Case> cases {
        { "150 %", 150, 1.5f },          { "75 %", 75, 0.75f },
        { "another type", 1.5f, 1.0f },  { "zero, from a damaged file", 0, 0.5f },
        { "negative", -200, 0.5f },      { "far too large", 100000, 2.0f },
        { "200 %", 200, 2.0f },
    };
    for (const auto& c : cases)
    {
        editor->setProperty (ProcessorUI::uiScalingId, c.value, true);
        EXPECT_FLOAT_EQ (desktop.getGlobalScaleFactor(), c.factor) << c.name;
    }

    // The last case left the factor at 2.0, so 1.25 here would mean that a silent change had been
    // applied.
    editor->setProperty (ProcessorUI::uiScalingId, 125, false);
    EXPECT_FLOAT_EQ (desktop.getGlobalScaleFactor(), 2.0f) << "only a notified change applies";

    desktop.setGlobalScaleFactor (saved);
}

// Notified properties from the processor's id range are passed on to the processor: 8192 and 9000
// arrive, while 4101 and 0 lie below that range and stay with the editor.
TEST_F (ProcessorUITest, ProcessorSettingsAreForwarded)
{
    editor->setProperty (8192, 3, true);
    editor->setProperty (9000, std::string ("x"), true);
    editor->setProperty (8193, 5, false);
    editor->setProperty (4101, 7, true);
    editor->setProperty (0, 7, true);

    // The fallback -1 differs from the 3 that was set, so a property that never arrived cannot
    // pass.
    EXPECT_EQ (processor.getProperty<int> (8192, -1), 3);
    EXPECT_EQ (processor.getProperty<std::string> (9000, ""), "x");
    EXPECT_FALSE (processor.hasProperty (8193)) << "not notified";
    EXPECT_FALSE (processor.hasProperty (4101)) << "the editor's own range";
    EXPECT_FALSE (processor.hasProperty (0));
}

//==============================================================================
TEST_F (ProcessorUITest, ControlsAreFoundByParameterName)
{
    // The match is exact: another case or a trailing space is enough to miss, and a miss gives -1.
    const std::vector<std::pair<juce::String, int>> cases {
        { "Input gain", 0 }, { "Threshold", 1 }, { "True peak", 8 },
        { "threshold", -1 }, { "Threshold ", -1 }, { "", -1 },
    };
    for (const auto& [name, index] : cases)
    {
        // A bare component that was never added to the editor: the lookup goes by name alone.
        juce::Component control (name);
        EXPECT_EQ (editor->getControlParameterIndex (control), index) << name;
    }
    EXPECT_EQ (editor->getControlParameterIndex (editor->truePeak), 8);
}

TEST_F (ProcessorUITest, HighlightColoursAreSetAndUndone)
{
    // Gives the editor a known source of colours, so that the undone state can be compared with
    // it.
    DarkTheme theme (localization::English);
    editor->setLookAndFeel (&theme);

    // A grandchild of the same name is no control of this editor.
    juce::Component panel;
    juce::Slider nested;
    nested.setName ("Threshold");
    panel.addChildComponent (nested);
    editor->addChildComponent (panel);

    const juce::Colour red (0xffff0000);
    struct Case
    {
        const char* name;
        int parameter;
        juce::Component* control;
        std::vector<int> colourIds;
    };
    // Each kind of control is coloured through its own ids. The text button needs two, since it
    // uses different colours for its on and off states.
    const std::vector<Case> cases {
        { "slider", 1, &editor->threshold, { juce::Slider::rotarySliderFillColourId } },
        { "toggle button", 8, &editor->truePeak, { juce::ToggleButton::textColourId } },
        { "text button", 7, &editor->autoRelease, { juce::TextButton::textColourOnId, juce::TextButton::textColourOffId } },
    };

    for (const auto& c : cases)
    {
        editor->setControlHighlight (c.parameter, true, red);
        EXPECT_EQ (editor->highlightColours.count (c.parameter), 1u) << c.name;
        for (int id : c.colourIds)
            EXPECT_EQ (c.control->findColour (id), red) << c.name;

        // Switching off ignores the colour passed and removes the override, so findColour() falls
        // back to the theme.
        editor->setControlHighlight (c.parameter, false, red);
        EXPECT_EQ (editor->highlightColours.count (c.parameter), 0u) << c.name;
        for (int id : c.colourIds)
            EXPECT_EQ (c.control->findColour (id), theme.findColour (id)) << c.name << ": the theme's colour again";
    }

    editor->setControlHighlight (1, true, red);
    EXPECT_NE (nested.findColour (juce::Slider::rotarySliderFillColourId), red);

    // An index without parameter names nothing: the unnamed children keep their colours.
    editor->setControlHighlight (42, true, red);
    EXPECT_FALSE (editor->resizeCorner->isColourSpecified (juce::Slider::rotarySliderFillColourId));
    // Entries 1 and 42: a highlight is recorded even if no control carries that index.
    EXPECT_EQ (editor->highlightColours.size(), 2u);

    editor->removeChildComponent (&panel);
    // The theme is a local object and the editor outlives it, so the editor has to let go of it
    // first.
    editor->setLookAndFeel (nullptr);
}

TEST_F (ProcessorUITest, PreferencesRowsOfTheUserInterfaceSettings)
{
    std::list<std::shared_ptr<BasePropertyRepresentation>> rows;
    editor->getPreferencesProperties (rows);
    // An ASSERT, since the iterator below steps through exactly three rows: the header, the
    // language and the tooltips.
    ASSERT_EQ (rows.size(), 3u);

    auto row = rows.begin();
    EXPECT_EQ ((*row)->getType(), BasePropertyRepresentation::headerType);
    EXPECT_EQ ((*row)->caption, "User Interface Settings");
    EXPECT_EQ ((*row)->propertyId, -1);

    // Flattens the choices into text and stored value. The reference cast throws if a row is not a
    // multiple choice, which fails the test.
    const auto choicesOf = [] (const BasePropertyRepresentation& representation)
    {
        std::vector<std::pair<std::string, std::string>> result;
        for (const auto& choice : dynamic_cast<const MultipleChoiceBase&> (representation).choices)
            result.emplace_back (choice.text, choice.value.toString());
        return result;
    };
    using Choices = std::vector<std::pair<std::string, std::string>>;

    ++row;
    EXPECT_EQ ((*row)->caption, "UI language");
    EXPECT_EQ ((*row)->propertyId, ProcessorUI::uiLanguageId);
    EXPECT_EQ (choicesOf (**row), (Choices { { "English", "0" }, { "German", "1" }, { "French", "2" },
                                             { "Spanish", "3" }, { "Italian", "4" }, { "Japanese", "7" } }));
    const auto& language = dynamic_cast<const MultipleChoiceBase&> (**row);
    // Selected indices count from 1, so English, the first entry, is 1 and "Yes" further down is
    // 2. They are not the stored values: Japanese is the sixth entry but stored as 7.
    EXPECT_EQ (language.getSelectedIndex (*editor), 1);
    editor->setProperty (ProcessorUI::uiLanguageId, Variant (localization::Dutch), false);
    EXPECT_EQ (language.getSelectedIndex (*editor), -1) << "a language not offered matches no entry";

    ++row;
    EXPECT_EQ ((*row)->caption, "Show tooltips");
    EXPECT_EQ ((*row)->propertyId, ProcessorUI::enableTooltipsId);
    EXPECT_EQ (choicesOf (**row), (Choices { { "No", "0" }, { "Yes", "1" } }));
    EXPECT_EQ (dynamic_cast<const MultipleChoiceBase&> (**row).getSelectedIndex (*editor), 2);
}
} // namespace
} // namespace vexo::test

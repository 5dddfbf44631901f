/*
 * Checks the window that ProcessorEditorWrapper puts around a processor's editor content. Sizes
 * travel both ways between window and content, and closing stores size and scaling in the
 * properties file, from which the next editor opens. Most tests use a small test processor whose
 * content reports its own deletion, which makes the order of saving and deleting visible. Others
 * check the static rules that derive behaviour from the host program's name and the displays, and
 * the last one opens the real limiter's editor.
 */
#include "engine/host/ProcessorEditorWrapper.h"
#include "engine/host/ZentilProcessor.h"
#include "engine/settings/PersistedSettings.h"
#include "engine/settings/SettingsKey.h"
#include "limiter_ui/ZentilUI.h"
#include "tests/host/WrapperFixture.h"
#include "tests/ui/HeaderTestEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>

namespace vexo
{
namespace
{
/** Editor content that tells what it sees at its deletion. */
class WatchedEditor : public test::HeaderTestEditor
{
public:
    WatchedEditor (audio::BaseAudioProcessor& processorToShow, std::function<void()> onDeletionToUse)
        : HeaderTestEditor (processorToShow), onDeletion (std::move (onDeletionToUse))
    {
    }
    ~WatchedEditor() override
    {
        // Runs before the base class is destroyed, so the content is still whole while the
        // callback looks around. An empty callback is allowed.
        if (onDeletion)
            onDeletion();
    }

private:
    std::function<void()> onDeletion;
};

/** The test processor with presets that shows a header and two sliders. */
struct ProcessorWithEditor : test::PresetProcessor
{
    bool hasEditor() override { return true; }
    // The callback is copied into the new editor, so it has to be set before the editor is opened;
    // later changes affect only editors created afterwards.
    audio::ProcessorUI* createEditor() override { return new WatchedEditor (*this, onEditorDeletion); }
    std::function<void()> onEditorDeletion;
};

class ProcessorEditorWrapperTest : public test::WrapperFixture
{
protected:
    // The processor member is already built when this body runs, although it is declared further
    // down.
    ProcessorEditorWrapperTest() { makeWrapper (processor); }

    std::unique_ptr<ProcessorEditorWrapper> openEditor()
    {
        // The caller owns the editor. A result of another type becomes null, which the tests check
        // where it matters.
        return std::unique_ptr<ProcessorEditorWrapper> (dynamic_cast<ProcessorEditorWrapper*> (wrapper->createEditor()));
    }

    std::unique_ptr<ProcessorEditorWrapper> openEditorForHost (const juce::String& hostPath)
    {
        // Builds the editor directly instead of through the wrapper, so that a test can choose the
        // host's path instead of the path of the test program.
        return std::make_unique<ProcessorEditorWrapper> (processor->createEditor(), *wrapper, hostPath);
    }

    /** The UI settings element stored in the properties file, as text. */
    juce::String storedUISettings() const
    {
        // Returns text, so the tests can look for single elements without parsing the XML.
        return wrapper->getPropertiesFile().getValue (PersistedSettings::getUISettingsKeyName ("Zentil"));
    }

    std::shared_ptr<ProcessorWithEditor> processor = std::make_shared<ProcessorWithEditor>();
};

TEST_F (ProcessorEditorWrapperTest, WindowTakesTheContentsSizeAndFollowsItsResizesOnly)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    auto& content = editor->getProcessorUI();
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, test::HeaderTestEditor::initialWidth,
                                                          test::HeaderTestEditor::initialHeight));
    EXPECT_EQ (content.getParentComponent(), editor.get());

    // From the inside out: a resize of the content changes the window.
    content.setSize (912, 432); // the grip or a Width/Height setting
    EXPECT_EQ (editor->getWidth(), 912);
    EXPECT_EQ (editor->getHeight(), 432);

    content.setTopLeftPosition (5, 7);
    EXPECT_EQ (editor->getWidth(), 912) << "a move is no resize";
    // Puts the content back, so the check after the host's resize starts from a regular layout.
    content.setTopLeftPosition (0, 0);

    // From the outside in: the content fills the window completely.
    editor->setSize (1000, 500); // the host resizes its window
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 1000, 500));
}

TEST_F (ProcessorEditorWrapperTest, ClosingSavesTheSizeOfThatMomentBeforeTheContentIsDeleted)
{
    juce::String storedWhenContentWasDeleted;
    // Captures what was stored at the moment the content goes away. If the size were saved only
    // afterwards, the text would lack the new values.
    processor->onEditorDeletion = [&] { storedWhenContentWasDeleted = storedUISettings(); };

    auto editor = openEditor();
    editor->getProcessorUI().setSize (900, 420);
    // Set after the size and never saved explicitly, so it can reach the file only through
    // closing.
    editor->getProcessorUI().setProperty (audio::ProcessorUI::uiScalingId, 150, false);
    editor.reset();
    // The editor reopened below would otherwise get this callback too and overwrite the captured
    // text when it closes.
    processor->onEditorDeletion = nullptr;

    EXPECT_TRUE (storedWhenContentWasDeleted.contains ("<Width val=\"900\"/>")) << storedWhenContentWasDeleted;
    EXPECT_TRUE (storedWhenContentWasDeleted.contains ("<Height val=\"420\"/>"));
    EXPECT_TRUE (storedWhenContentWasDeleted.contains ("<UIScaling val=\"150\"/>"));

    // The next editor opens with what was saved.
    auto reopened = openEditor();
    EXPECT_EQ (reopened->getWidth(), 900);
    EXPECT_EQ (reopened->getHeight(), 420);
    EXPECT_EQ (reopened->getProcessorUI().getProperty<int> (audio::ProcessorUI::uiScalingId), 150);
    reopened.reset();
    // The desktop is shared by all tests in the process, so it is left at a neutral scale.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

TEST_F (ProcessorEditorWrapperTest, UiScalingScalesThisWindowAndNotTheProcess)
{
    const auto hostSizeOf = [] (ProcessorEditorWrapper& editor)
    {
        // What a format wrapper measures: the editor's bounds through its transform.
        juce::Component hostSide;
        // The editor needs a parent for this measurement, since its transform takes effect only
        // when its area is converted into the parent's coordinates.
        hostSide.addChildComponent (editor);
        const auto size = hostSide.getLocalArea (&editor, editor.getLocalBounds());
        // The parent lives only as long as this call, so the editor is detached before it goes.
        hostSide.removeChildComponent (&editor);
        return size;
    };

    auto editor = openEditor();
    const auto width = editor->getWidth(), height = editor->getHeight();
    editor->getProcessorUI().setProperty (audio::ProcessorUI::uiScalingId, 200, true); // the settings menu's way
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
    // A setting of 200 is a percentage and becomes a factor of 2.
    EXPECT_EQ (editor->getProcessorUI().getUiScale(), 2.0f);
    EXPECT_EQ (editor->getWidth(), width) << "the content keeps its own size";
    EXPECT_EQ (hostSizeOf (*editor), juce::Rectangle<int> (0, 0, 2 * width, 2 * height));

    // A host that scales for its display multiplies the setting.
    editor->setScaleFactor (1.5f);
    // 2.0 from the setting times 1.5 from the host.
    EXPECT_EQ (editor->getCombinedScale(), 3.0f);
    editor.reset();

    // The next editor opens at the stored scale; the process is never scaled.
    auto reopened = openEditor();
    // Only the user's setting comes back; the host's 1.5 belonged to the closed window and is not
    // stored.
    EXPECT_EQ (reopened->getCombinedScale(), 2.0f);
    EXPECT_EQ (hostSizeOf (*reopened), juce::Rectangle<int> (0, 0, 2 * width, 2 * height));
    EXPECT_EQ (reopened->getWidth(), width) << "the stored size is the unscaled one";
    EXPECT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
}

TEST_F (ProcessorEditorWrapperTest, ContentSharesTheProcessorAndAnswersTheHostsControlQuestions)
{
    auto editor = openEditor();
    auto& content = dynamic_cast<test::HeaderTestEditor&> (editor->getProcessorUI());
    EXPECT_EQ (&content.getProcessor(), processor.get());
    EXPECT_EQ (&content.header.getProcessorUI()->getProcessor(), processor.get());
    // A lower bound, because other parts may hold references as well.
    EXPECT_GE (processor.use_count(), 3) << "fixture, adapter and editor";

    EXPECT_EQ (editor->getControlParameterIndex (content.threshold), 1);
    // The header is no parameter control, which is reported as -1.
    EXPECT_EQ (editor->getControlParameterIndex (content.header), -1);

    // Index 2 belongs to the ceiling slider, whose fill colour has to take on the host's colour.
    editor->setControlHighlight ({ 2, true, juce::Colours::red });
    EXPECT_EQ (content.ceiling.findColour (juce::Slider::rotarySliderFillColourId), juce::Colours::red);
}

TEST_F (ProcessorEditorWrapperTest, HostProgramNameChoosesResizingAndDensityScaling)
{
    struct Case
    {
        const char* path;
        bool resizable;
    };
    for (const auto& c : { Case { "C:\\Program Files\\Grass Valley\\EDIUS X\\EDIUS.exe", false },
                           Case { "/opt/resolve/bin/Resolve", true },
                           Case { "/usr/bin/ardour7", true } })
    {
        SCOPED_TRACE (c.path);
        auto editor = openEditorForHost (c.path);
        auto& content = dynamic_cast<test::HeaderTestEditor&> (editor->getProcessorUI());
        // The corner may be missing or just hidden; both count as not resizable.
        EXPECT_EQ (content.resizeCorner != nullptr && content.resizeCorner->isVisible(), c.resizable);
        // Without a display no display is flagged main, so no scale is set.
        EXPECT_TRUE (editor->getTransform().isIdentity());

        // Resized by code and then closed, so each case shows whether closing writes a width for
        // this host.
        editor->getProcessorUI().setSize (880, 410);
        editor.reset();
        EXPECT_EQ (storedUISettings().contains ("<Width "), c.resizable) << "a fixed size is not persisted";
        // Removes the stored settings, so the next case does not open with, or find, what this one
        // saved.
        wrapper->getPropertiesFile().removeValue (PersistedSettings::getUISettingsKeyName ("Zentil"));
    }
}

TEST (ProcessorEditorWrapperRules, HostNameIsTheExecutablesNameWithoutExtension)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    // Both kinds of slash separate folders on every platform. Only what follows the last dot of
    // the file name is cut, so "ardour-7.3.0" becomes "ardour-7.3".
    for (const auto& c : { Case { "C:\\Program Files\\EDIUS\\EDIUS.exe", "EDIUS" },
                           Case { "C:\\Tools.v2\\host", "host" }, // the last dot lies in a folder name
                           Case { "/opt/resolve/bin/resolve", "resolve" },
                           Case { "/usr/lib/ardour7/ardour-7.3.0", "ardour-7.3" },
                           Case { "plain", "plain" },
                           Case { "", "" } })
        EXPECT_EQ (ProcessorEditorWrapper::getHostName (c.path), juce::String (c.name)) << c.path;

    struct HostCase
    {
        const char* name;
        bool scales, forbidsResizing;
    };
    // The names are searched for anywhere in the host's name and regardless of case, as
    // "myEdiusHost" shows. The two rules are independent: Resolve is scaled but may be resized.
    for (const auto& c : { HostCase { "EDIUS", true, true }, HostCase { "myEdiusHost", true, true },
                           HostCase { "DaVinci RESOLVE", true, false }, HostCase { "Reaper", false, false } })
    {
        EXPECT_EQ (ProcessorEditorWrapper::scalesByDisplayDensity (c.name), c.scales) << c.name;
        EXPECT_EQ (ProcessorEditorWrapper::forbidsResizing (c.name), c.forbidsResizing) << c.name;
    }
}

TEST (ProcessorEditorWrapperRules, DensityScaleComesFromTheMainDisplayOnly)
{
    juce::Displays::Display side {}, main {};
    side.isMain = false;
    side.dpi = 192.0;
    main.isMain = true;
    main.dpi = 144.0;

    // 144 dpi over the base of 96 gives 1.5. The side display comes first in the list and would
    // give 2.0, so taking the first entry would fail here.
    EXPECT_EQ (ProcessorEditorWrapper::getDisplayScaleFactor ({ side, main }), std::optional<float> (1.5f));
    // Without a main display there is no fallback to another one; an empty result is distinct from
    // a scale of 1.
    EXPECT_EQ (ProcessorEditorWrapper::getDisplayScaleFactor ({ side }), std::nullopt);
    EXPECT_EQ (ProcessorEditorWrapper::getDisplayScaleFactor ({}), std::nullopt);
}

TEST_F (ProcessorEditorWrapperTest, TheProductOpensTheLimitersEditorAndKeepsItsDisplayRange)
{
    auto product = std::make_shared<audio::ZentilProcessor>();
    // Replaces the wrapper the fixture made for the test processor, so openEditor now opens the
    // product's editor.
    makeWrapper (product);
    ASSERT_TRUE (wrapper->hasEditor());

    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    auto* content = dynamic_cast<ZentilUI*> (&editor->getProcessorUI());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 680, 424));
    EXPECT_EQ (content->getGainRange(), -30.0f);
    // The open editor is attached to the processor with one writer for the output and one for the
    // gain. Closing it must bring both counts back to 0, as checked below, so that the processor
    // does not go on serving a deleted display.
    EXPECT_EQ (product->getNumOutputWriters(), 1);
    EXPECT_EQ (product->getNumGainWriters(), 1);

    content->displayRangeMenuItemSelected (5); // "-50"
    editor.reset();
    EXPECT_EQ (product->getNumOutputWriters(), 0);
    EXPECT_EQ (product->getNumGainWriters(), 0);
    EXPECT_TRUE (storedUISettings().contains ("GainRange")) << storedUISettings();

    // The next editor opens with what the last one left.
    editor = openEditor();
    // The earlier pointer went with its editor and has to be fetched anew.
    content = dynamic_cast<ZentilUI*> (&editor->getProcessorUI());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getGainRange(), -50.0f);
    EXPECT_EQ (content->getDynamicRangeButton().getButtonText(), "-50");
    // The button's text and the lower end of the level axis must both follow the restored range,
    // not just the stored number.
    EXPECT_EQ (content->getLevelAxis().getRange().first, -50.0);
}
} // namespace
} // namespace vexo

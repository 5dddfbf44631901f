/*
 * Checks the editor against a real limiter in both directions. Host-side changes are made on the
 * limiter with a null source and reach the controls once runMessages has run the message loop.
 * User-side edits go through the controls or the editor's handlers, and the limiter's value, the
 * gesture log and the undo steps are read straight afterwards. The fixture keeps a limiter and one
 * open editor; tests start the event log after their own preparation, so that it holds just the
 * step under test. The last tests put a second thread on the limiter while editors open and close.
 */
#include "limiter_ui/ZentilUI.h"
#include "tests/limiter_ui/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>

// The limiter's editor on the real limiter: layout, texts, how each control changes the limiter (and
// records undo steps and gestures), the display range, the history curves and the meters' registration.
namespace vexo
{
namespace
{
using test::runMessages;

/** Records the gestures and foreign parameter changes the processor announces. */
struct ProcessorEvents : audio::BaseAudioProcessor::Listener
{
    // Logging starts here, so changes made earlier are absent from the lists. The destructor
    // unregisters, which means the processor has to outlive this object.
    explicit ProcessorEvents (audio::BaseAudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }
    ~ProcessorEvents() override { processor.removeListener (this); }

    // Keeps the index alone; a test that cares about the value reads it from the limiter.
    void parameterValueChanged (int index, float, const void*) override { changes.push_back (index); }
    // Begins and ends of all parameters share one list, so a test can compare how the gestures of
    // two parameters interleave, as in "begin 0", "begin 1", "end 0", "end 1".
    void parameterGestureBegan (int index) override { gestures.push_back ("begin " + std::to_string (index)); }
    void parameterGestureEnded (int index) override { gestures.push_back ("end " + std::to_string (index)); }

    audio::BaseAudioProcessor& processor;
    std::vector<int> changes;
    std::vector<std::string> gestures;
};

/** Holds the modifier keys down, as JUCE reads them, for one scope. */
struct ScopedModifiers
{
    // This is process-wide state, not part of an event. The end of the scope clears it to no keys
    // instead of restoring the earlier ones, so these scopes must not be nested.
    explicit ScopedModifiers (juce::ModifierKeys mods) { juce::ModifierKeys::currentModifiers = mods; }
    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = {}; }
    // A copy would let go of the keys when it is destroyed, while the first object's scope is
    // still running.
    ScopedModifiers (const ScopedModifiers&) = delete;
    ScopedModifiers& operator= (const ScopedModifiers&) = delete;
};

// Gives each test a fresh limiter with its editor already open.
struct EditorFixture : ::testing::Test
{
    // Searches the direct children by component name. A missing child is recorded as a non-fatal
    // failure and returned as null, so callers test the pointer and carry on with their remaining
    // rows.
    juce::Component* child (const juce::String& name)
    {
        for (auto* component : editor->getChildren())
            if (component->getName() == name)
                return component;
        ADD_FAILURE() << "no child named " << name;
        return nullptr;
    }

    // Declared before the editor because members are destroyed in reverse order: the editor
    // unregisters from the limiter in its destructor and needs it alive then.
    test::LimiterWithSettings setup;
    audio::Limiter& limiter = setup.limiter;
    // Held by pointer so that a test can close the editor early with reset() and look at what it
    // leaves behind on the limiter.
    std::unique_ptr<ZentilUI> editor = std::make_unique<ZentilUI> (setup.limiter);
};

//==============================================================================
TEST_F (EditorFixture, LaysOutEveryControlAtTheFirstSizeAndWhenLarger)
{
    // The expected place is a function of the editor's width and height, so one table serves both
    // sizes tried below.
    struct Row
    {
        const char* name;
        std::function<juce::Rectangle<int> (int, int)> bounds;
    };
    // Terms with w follow the right edge and terms with h the bottom edge. At 680 x 424 the curve
    // display becomes (160, 64, 680 - 248, 424 - 256) = (160, 64, 432, 168). The axes reach 16
    // pixels past it at both ends: the level axis runs from y 48 to 248 around the display's 64 to
    // 232, the time axis from x 144 to 608 around 160 to 592.
    const Row rows[] {
        { "header", [] (int w, int) { return juce::Rectangle<int> (0, 0, w, 48); } },
        { "Input level", [] (int, int h) { return juce::Rectangle<int> (8, 96, 64, h - 256); } },
        { "Output level", [] (int, int h) { return juce::Rectangle<int> (80, 96, 64, h - 256); } },
        { "gainCurveComponent", [] (int w, int h) { return juce::Rectangle<int> (160, 64, w - 248, h - 256); } },
        { "levelMeter", [] (int w, int h) { return juce::Rectangle<int> (w - 88, 64, 16, h - 256); } },
        { "changeMeter", [] (int w, int h) { return juce::Rectangle<int> (w - 72, 64, 16, h - 256); } },
        { "m_levelAxis", [] (int w, int h) { return juce::Rectangle<int> (w - 56, 48, 48, h - 224); } },
        { "timeAxis", [] (int w, int h) { return juce::Rectangle<int> (144, h - 192, w - 216, 48); } },
        { "dynamicRangeButton", [] (int w, int h) { return juce::Rectangle<int> (w - 52, h - 203, 26, 18); } },
        { "preCompressorLabel", [] (int, int h) { return juce::Rectangle<int> (16, h - 144, 264, 20); } },
        { "peakSuppressionLabel", [] (int, int h) { return juce::Rectangle<int> (280, h - 144, 192, 20); } },
        { "attackTimeLabel", [] (int, int h) { return juce::Rectangle<int> (16, h - 124, 80, 32); } },
        { "releaseTimeLabel", [] (int, int h) { return juce::Rectangle<int> (104, h - 124, 80, 32); } },
        { "longTermLabel", [] (int, int h) { return juce::Rectangle<int> (192, h - 124, 80, 32); } },
        { "lookAheadTimeLabel", [] (int, int h) { return juce::Rectangle<int> (292, h - 124, 80, 32); } },
        { "transientsLabel", [] (int, int h) { return juce::Rectangle<int> (380, h - 124, 80, 32); } },
        { "Attack time", [] (int, int h) { return juce::Rectangle<int> (16, h - 92, 80, 80); } },
        { "Release time", [] (int, int h) { return juce::Rectangle<int> (104, h - 92, 80, 80); } },
        { "Compressor channel linking", [] (int, int h) { return juce::Rectangle<int> (192, h - 92, 80, 80); } },
        { "Look-ahead time", [] (int, int h) { return juce::Rectangle<int> (292, h - 92, 80, 80); } },
        { "Peak channel linking", [] (int, int h) { return juce::Rectangle<int> (380, h - 92, 80, 80); } },
        { "Auto-Release", [] (int, int h) { return juce::Rectangle<int> (94, h - 33, 20, 22); } },
        { "oversamplingLabel", [] (int w, int h) { return juce::Rectangle<int> (w - 112, h - 54, 95, 24); } },
        { "Oversampling", [] (int w, int h) { return juce::Rectangle<int> (w - 108, h - 32, 84, 20); } },
        // These two keep their place whatever the size.
        { "inputLabel", [] (int, int) { return juce::Rectangle<int> (8, 56, 64, 32); } },
        { "outputLabel", [] (int, int) { return juce::Rectangle<int> (80, 56, 64, 32); } },
    };

    // Read before the first setSize, so these are the bounds the constructor chose.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 680, 424));
    EXPECT_EQ (editor->getDefaultWidth(), 680);
    EXPECT_EQ (editor->getDefaultHeight(), 424);
    EXPECT_EQ (editor->getCurveDisplay().getBounds(), juce::Rectangle<int> (160, 64, 432, 168));
    EXPECT_EQ (editor->getLevelMeter().getBounds(), juce::Rectangle<int> (592, 64, 16, 168));
    EXPECT_EQ (editor->getChangeMeter().getBounds(), juce::Rectangle<int> (608, 64, 16, 168));

    // Setting the size it already has does not make JUCE lay the editor out again, so the first
    // round tests the constructor's layout and the second one a real resize.
    for (const auto size : { juce::Point<int> (680, 424), juce::Point<int> (1000, 700) })
    {
        editor->setSize (size.x, size.y);
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (row.name) + " at " + std::to_string (size.x) + " x " + std::to_string (size.y));
            if (auto* component = child (row.name))
            {
                EXPECT_EQ (component->getBounds(), row.bounds (size.x, size.y));
                EXPECT_TRUE (component->isVisible());
            }
        }
    }

    // A thin meter stands upright, without a scale or settings button.
    EXPECT_TRUE (editor->getLevelMeter().getLayout().isVertical);
    EXPECT_FALSE (editor->getChangeMeter().hasSettingsButton());
}

TEST_F (EditorFixture, ShowsTheTextsAndTooltipsItIsTranslatedBy)
{
    const std::pair<const char*, const char*> labels[] {
        { "inputLabel", "Input\n(dB)" },
        { "outputLabel", "Output\n(dB)" },
        { "attackTimeLabel", "Attack\ntime (ms)" },
        { "releaseTimeLabel", "Release\ntime (ms)" },
        { "lookAheadTimeLabel", "Look ahead\ntime (ms)" },
        { "transientsLabel", "Channel\nLinking (%)" },
        { "longTermLabel", "Channel\nLinking (%)" },
        { "oversamplingLabel", "Oversampling" },
        { "preCompressorLabel", "PRE-COMPRESSOR" },
        { "peakSuppressionLabel", "PEAK SUPPRESSION" },
    };
    // A missing child has been reported by child() already; casting its null pointer gives null
    // again, and the loop moves on to the next label.
    for (const auto& [name, text] : labels)
        if (auto* label = dynamic_cast<juce::Label*> (child (name)))
        {
            EXPECT_EQ (label->getText(), juce::String (text)) << name;
            EXPECT_FALSE (label->isEditable()) << name;
        }

    // Spelling included: these texts are the keys of the translation files.
    const std::pair<const char*, const char*> tooltips[] {
        { "Attack time", "Sets the reaction time in milliseconds of the dynamic processor when the level is increasing." },
        { "Release time", "Sets the reaction time in milliseconds of the dynamic processor when the level is decreasing." },
        { "Look-ahead time", "Sets the latency and look-ahead time in milliseconds." },
        { "Peak channel linking", "Adjusts how indepentandly the channels are processed from 0% (completely independent) "
                                  "to 100% (linked) in the peak supression." },
        { "Compressor channel linking", "Adjusts how indepentandly the channels are processed from 0% (completely "
                                        "independent) to 100% (linked) in the pre-compressor." },
        { "Oversampling", "Sets the oversampling factor. Higher factors reduce modulation artifacts at the cost of CPU usage." },
        { "Auto-Release", "Enables or disables automatic release time. When enabled, the release time knob defines the "
                          "maximum allowed release time and the algorithm adjusts the release depending on the audio material." },
        { "dynamicRangeButton", "Click to modify the dynamic range in dB of the display" },
        { "Input level", "" },
        { "Output level", "" },
    };
    // Sliders, buttons and combo boxes share this tooltip interface, so one loop can read them all
    // without knowing their types.
    for (const auto& [name, tooltip] : tooltips)
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (child (name)))
        {
            EXPECT_EQ (client->getTooltip(), juce::String (tooltip)) << name;
        }

    EXPECT_EQ (editor->getAutoReleaseButton().getButtonText(), "A");
    EXPECT_EQ (editor->getTimeAxis().getCaption(), "Time (s)");
    EXPECT_EQ (editor->getLevelAxis().getCaption(), "Output level & change (dB)");
}

TEST_F (EditorFixture, TheOversamplingChoiceFollowsTheParameterWithoutRecordingAnything)
{
    // Delivers what the construction may have posted before the log starts, so that it is not
    // mistaken for a reaction to the changes below.
    runMessages (30);
    ProcessorEvents events (limiter);
    // 3.0 has no item of its own and shows as the next lower one, "2x", while the parameter itself
    // has to stay at 3.
    const std::pair<float, const char*> cases[] { { 1.0f, "Off" }, { 2.0f, "2x" }, { 3.0f, "2x" }, { 4.0f, "4x" } };
    for (const auto& [value, text] : cases)
    {
        // As a host or a preset changes it: from elsewhere, and the editor hears of it by message.
        limiter.setParameterValue (ZentilUI::oversamplingIndex, value, nullptr, true);
        // The box is updated by message, so its text may be read only after the loop has run.
        runMessages (30);
        EXPECT_EQ (editor->getOversamplingBox().getText(), juce::String (text)) << value;
    }

    // Opening the editor and following the parameter set nothing back and left nothing to undo.
    EXPECT_EQ (events.changes, std::vector<int> (4, ZentilUI::oversamplingIndex));
    EXPECT_FALSE (setup.limiter.canUndo());
    EXPECT_EQ (limiter.getParameterValue (ZentilUI::oversamplingIndex), 4.0f);
}

TEST_F (EditorFixture, PickingAnOversamplingChoiceSetsTheParameterInOneGestureWithOneUndoStep)
{
    limiter.setParameterValue (ZentilUI::oversamplingIndex, 1.0f, nullptr, true); // from the host: "Off"
    runMessages (30);
    ASSERT_EQ (editor->getOversamplingBox().getText(), "Off");
    ProcessorEvents events (limiter);
    auto& box = editor->getOversamplingBox();
    // The synchronous notification runs the editor's handler before this call returns, which is
    // why the parameter and the gestures can be checked without running messages.
    box.setSelectedItemIndex (2, juce::sendNotificationSync); // "4x", as the user picks it

    EXPECT_EQ (limiter.getParameterValue (ZentilUI::oversamplingIndex), 4.0f);
    // The numbers in the log are parameter indices; 7 is the oversampling parameter.
    EXPECT_EQ (events.gestures, (std::vector<std::string> { "begin 7", "end 7" }));
    runMessages (30);
    EXPECT_EQ (box.getText(), "4x");
    // Counts the steps and undoes them as well: the next line finds the value from before the
    // pick.
    EXPECT_EQ (setup.takeBackUndoSteps(), 1);
    EXPECT_EQ (limiter.getParameterValue (ZentilUI::oversamplingIndex), 1.0f);
}

TEST_F (EditorFixture, ShiftLinksTheOutputLevelToTheInputLevel)
{
    const float outputLevel = limiter.getParameterValue (ZentilUI::outputLevelIndex);
    {
        // Sends a drag start when constructed and a drag end when destroyed, so the closing brace
        // stands for releasing the mouse.
        const juce::Slider::ScopedDragNotification drag (editor->getInputSlider());
        editor->getInputSlider().setValue (3.0, juce::sendNotificationSync);
    }
    EXPECT_EQ (limiter.getParameterValue (ZentilUI::inputLevelIndex), 3.0f);
    // Without Shift the output level must stay where it was; this is the control case for the
    // linked drag below.
    EXPECT_EQ (limiter.getParameterValue (ZentilUI::outputLevelIndex), outputLevel);

    // A Shift drag: the output level moves in one gesture of its own that ends with the drag.
    ProcessorEvents events (limiter);
    {
        // Declared before the drag, hence destroyed after it: Shift is still down when the drag
        // end arrives.
        const ScopedModifiers shift (juce::ModifierKeys::shiftModifier);
        const juce::Slider::ScopedDragNotification drag (editor->getInputSlider());
        editor->getInputSlider().setValue (5.0, juce::sendNotificationSync);
        editor->getInputSlider().setValue (6.0, juce::sendNotificationSync);
    }
    EXPECT_EQ (limiter.getParameterValue (ZentilUI::inputLevelIndex), 6.0f);
    // The output level takes the negated input level, so 6 in gives -6 out and the overall gain
    // stays the same.
    EXPECT_EQ (limiter.getParameterValue (ZentilUI::outputLevelIndex), -6.0f);
    // The output's gesture (1) opens at the first value change and is not opened again for the
    // second one. It closes after the input's own (0).
    EXPECT_EQ (events.gestures, (std::vector<std::string> { "begin 0", "begin 1", "end 0", "end 1" }));
    runMessages (30);
    EXPECT_EQ (editor->getOutputSlider().getValue(), -6.0);
}

TEST_F (EditorFixture, AutoReleaseTogglesAsAGestureAndShowsTheStateThatComesBack)
{
    limiter.setParameterValue (ZentilUI::autoReleaseIndex, 1.0f, nullptr, true);
    runMessages (30);
    auto& button = editor->getAutoReleaseButton();
    ASSERT_TRUE (button.getToggleState());

    ProcessorEvents events (limiter);
    // Calls the handler directly, without a mouse click on the button. The toggle state is checked
    // only after the messages have run, when the parameter change has come back.
    editor->buttonClicked (&button);
    EXPECT_EQ (limiter.getParameterValue (ZentilUI::autoReleaseIndex), 0.0f);
    EXPECT_EQ (events.gestures, (std::vector<std::string> { "begin 8", "end 8" }));
    runMessages (30);
    EXPECT_FALSE (button.getToggleState());

    // One undo step, like every other edit: undo brings it back on.
    EXPECT_EQ (setup.takeBackUndoSteps(), 1);
    EXPECT_EQ (limiter.getParameterValue (ZentilUI::autoReleaseIndex), 1.0f);
    runMessages (30);

    // Starts from the state that undo restored, so the second press has to switch off again
    // instead of going by the result of the first.
    editor->buttonClicked (&button);
    EXPECT_EQ (limiter.getParameterValue (ZentilUI::autoReleaseIndex), 0.0f);
}

// An Alt-press on Input level resets it and starts no drag, so no drag end follows; Shift held in the fine drag after
// it still moves the Output level in a gesture of its own, which the release ends with the input's.
TEST_F (EditorFixture, ShiftInTheFineDragAfterAnAltPressEndsBothGesturesOnRelease)
{
    auto& slider = editor->getInputSlider();
    double nowMs = 1000.0;
    // The slider reads its time from nowMs, so the test decides how much time passes between mouse
    // events and does not depend on the machine's speed.
    slider.setClock ([&nowMs] { return nowMs; });
    limiter.setParameterValue (ZentilUI::inputLevelIndex, 3.0f, nullptr, true);
    runMessages (30);

    constexpr int alt = juce::ModifierKeys::altModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int button = juce::ModifierKeys::leftButtonModifier;
    const juce::Point<float> down { 32.0f, 80.0f };
    // Builds an event the given number of pixels above the press point. Y grows downwards, so the
    // rise is subtracted: a rise of 8 puts the pointer at y 72, while the press position stays at
    // 80.
    const auto mouse = [&] (float rise, int mods)
    {
        const juce::Time time (static_cast<juce::int64> (nowMs));
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), down.translated (0.0f, -rise),
                                 juce::ModifierKeys (mods), juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f,
                                 0.0f, &slider, &slider, time, down, time, 1, false);
    };

    ProcessorEvents events (limiter);
    slider.mouseDown (mouse (0.0f, alt | button));
    // Stops the test here if the press did not reset, because everything below assumes a drag that
    // starts from the default value.
    ASSERT_EQ (limiter.getParameterValue (ZentilUI::inputLevelIndex), slider.getDefaultValue()) << "no reset";
    {
        // The events carry their own modifiers for the slider; the shared state is set too, since
        // Shift linking also works in the tests above that send no mouse events. It stays set
        // until after mouseUp.
        const ScopedModifiers held (alt | shift | button);
        for (const float rise : { 8.0f, 16.0f })
        {
            nowMs += 60.0;
            slider.mouseDrag (mouse (rise, alt | shift | button));
        }
        // The button flag is gone on release while Alt and Shift remain, so the gestures have to
        // end through the mouse release and not through a change of keys.
        slider.mouseUp (mouse (16.0f, alt | shift));
    }

    const float input = limiter.getParameterValue (ZentilUI::inputLevelIndex);
    EXPECT_GT (input, slider.getDefaultValue());
    EXPECT_EQ (limiter.getParameterValue (ZentilUI::outputLevelIndex), -input);
    // The first pair is the reset made by the press. The other four entries are the fine drag, in
    // the same order as in an ordinary Shift drag.
    EXPECT_EQ (events.gestures, (std::vector<std::string> { "begin 0", "end 0", "begin 0", "begin 1", "end 0", "end 1" }));
}

TEST_F (EditorFixture, ClosingDuringAShiftDragEndsBothGestures)
{
    ProcessorEvents events (limiter);
    {
        const ScopedModifiers shift (juce::ModifierKeys::shiftModifier);
        // Starts the drag without a scoped helper, so no drag end follows and both gestures are
        // still open when the editor is deleted.
        editor->getInputSlider().startedDragging();
        editor->getInputSlider().setValue (4.0, juce::sendNotificationSync);
    }
    ASSERT_EQ (events.gestures, (std::vector<std::string> { "begin 0", "begin 1" }));

    editor.reset();
    // Here the output's gesture ends first, the reverse of a normal release. A gesture left open
    // would leave the host waiting for an end that no editor could send any more.
    EXPECT_EQ (events.gestures, (std::vector<std::string> { "begin 0", "begin 1", "end 1", "end 0" }));
}

/** A limiter on which the host moves Input level right after every read of it, while moving is set. */
struct LimiterMovedAfterEachRead : audio::Limiter
{
    // The value is read before the move, so the caller gets one that is already out of date: a
    // read that returns 3 is followed by a request for 4. The move is announced with a null
    // source, like a change from the host.
    float getParameterValue (int index) override
    {
        const float value = audio::Limiter::getParameterValue (index);
        if (moving && index == ZentilUI::inputLevelIndex)
            setParameterValue (index, value + 1.0f, nullptr, true);
        return value;
    }

    bool moving = false;
};

// A host change may come at any moment while the editor is being built, also after its last read of a value: it
// must still be shown.
TEST (ZentilUIConstruction, ShowsAHostChangeThatCameWhileItWasBuilt)
{
    // Must be declared before the editor, which refers to it until its own destruction at the end
    // of the test.
    LimiterMovedAfterEachRead limiter;
    limiter.prepare (test::makeLayout (2, 48000.0), test::makeLayout (2, 48000.0));
    // Switched on after prepare, so the moves fall within the construction of the editor.
    limiter.moving = true;
    ZentilUI editor (limiter);
    // Must be off before messages run and before the comparison: otherwise every further read of
    // the level would start another change and the two values could not settle.
    limiter.moving = false;
    runMessages (30);
    EXPECT_EQ (editor.getInputSlider().getValue(), limiter.getParameterValue (ZentilUI::inputLevelIndex));
}

TEST_F (EditorFixture, ADragStartRecordsAnUndoStep)
{
    // The step is recorded at the start of the drag, before a value has changed, so that undo
    // returns to the value from before the whole drag.
    editor->sliderDragStarted (&editor->getInputSlider());
    EXPECT_EQ (setup.takeBackUndoSteps(), 1);
}

//==============================================================================
TEST_F (EditorFixture, AFreshEditorShowsThirtyDecibels)
{
    EXPECT_TRUE (editor->isPropertyOfType<float> (ZentilUI::gainRangeId));
    // The fallback of 0 differs from the expected value, so a property that was not set would show
    // up here.
    EXPECT_EQ (editor->getProperty<float> (ZentilUI::gainRangeId, 0.0f), -30.0f);
    EXPECT_EQ (editor->getLevelAxis().getRange(), std::make_pair (-30.0, 0.0));
    EXPECT_EQ (editor->getDynamicRangeButton().getButtonText(), "-30");
    EXPECT_EQ (editor->getLevelMeter().getThreshold(), -30.0f);
    EXPECT_EQ (editor->getChangeMeter().getMode(), LevelMeter::GainChange);

    std::list<SettingsKey> keys;
    editor->getSettingsKeys (keys);
    // Calling back() on an empty list is undefined, hence the assertion. Just the last key is
    // examined; others may stand before it.
    ASSERT_FALSE (keys.empty());
    EXPECT_EQ (keys.back().name, "GainRange");
    EXPECT_EQ (keys.back().propertyId, 0);
}

TEST_F (EditorFixture, TheDisplayRangeMenuSetsAxisButtonAndMetersAndResetsTheMeters)
{
    // Builds the menu without opening it, so its items can be read without a user or a modal loop.
    const auto menu = editor->createDisplayRangeMenu();
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
    {
        texts.add (item.getItem().text);
        EXPECT_TRUE (item.getItem().isEnabled);
        EXPECT_FALSE (item.getItem().isTicked);
        // IDs count from 1 in the order of the items. JUCE reports 0 for a dismissed menu, so no
        // item may use it.
        EXPECT_EQ (item.getItem().itemID, texts.size());
    }
    EXPECT_EQ (texts, juce::StringArray ({ "-10", "-20", "-30", "-40", "-50", "-60" }));

    // Something to reset: the meters measure what the limiter hands them.
    for (int i = 0; i < 10; ++i)
    {
        setup.play (10);
        runMessages (20);
    }
    // Makes sure there is a measured maximum; without it the check for 0 after the reset would
    // pass for a meter that had measured nothing.
    ASSERT_GT (editor->getLevelMeter().getLevels().overallMaximum, 0.1f);

    // Item 4 stands for -40, ten decibels per item.
    editor->displayRangeMenuItemSelected (4);
    EXPECT_EQ (editor->getProperty<float> (ZentilUI::gainRangeId, 0.0f), -40.0f);
    EXPECT_EQ (editor->getLevelAxis().getRange(), std::make_pair (-40.0, 0.0));
    EXPECT_EQ (editor->getDynamicRangeButton().getButtonText(), "-40");
    for (auto* meter : { &editor->getLevelMeter(), &editor->getChangeMeter() })
    {
        EXPECT_EQ (meter->getThreshold(), -40.0f);
        EXPECT_EQ (meter->getBottom(), -40.0f);
    }
    EXPECT_EQ (editor->getLevelMeter().getLevels().overallMaximum, 0.0f);

    // Dismissed or unknown: nothing changes.
    for (const int result : { 0, 7, -1 })
    {
        editor->displayRangeMenuItemSelected (result);
        EXPECT_EQ (editor->getProperty<float> (ZentilUI::gainRangeId, 0.0f), -40.0f);
    }
}

TEST_F (EditorFixture, StoredRangesReachTheDisplayAndDamagedOnesFallBack)
{
    // As the host bridge loads the UI settings: in place, with notification.
    const std::pair<Variant, float> cases[] {
        { Variant (-60.0f), -60.0f },
        { Variant (-25.4f), -25.4f },
        { Variant (0.0f), -30.0f },
        { Variant (12.0f), -30.0f },
        { Variant (std::numeric_limits<float>::quiet_NaN()), -30.0f },
        { Variant (std::string ("-20")), -30.0f },
    };
    for (const auto& [stored, shown] : cases)
    {
        SCOPED_TRACE (stored.toString());
        editor->setProperty (ZentilUI::gainRangeId, stored, true);
        EXPECT_EQ (editor->getGainRange(), shown);
        // The float is widened rather than compared with a double literal: -25.4f and -25.4 are
        // not the same number.
        EXPECT_EQ (editor->getLevelAxis().getRange().first, static_cast<double> (shown));
        // The button shows whole decibels, so -25.4 reads "-25" while the axis keeps the exact
        // value.
        EXPECT_EQ (editor->getDynamicRangeButton().getButtonText(), juce::String (juce::roundToInt (shown)));
    }
}

TEST (ZentilUIHistory, MapsDecibelsOntoTheDisplayRange)
{
    // A gain maps to 1 - dB / range, limited to 0 to 1. At a range of -30, -15 dB gives 1 - 15 /
    // 30 = 0.5, while -45 dB would fall below 0 and a gain of 2 (about +6 dB) above 1. Silence has
    // no finite decibel value and NaN no order, so both have to end at the bottom.
    const std::pair<float, float> cases[] {
        { std::pow (10.0f, -15.0f / 20.0f), 0.5f },
        { std::pow (10.0f, -30.0f / 20.0f), 0.0f },
        { std::pow (10.0f, -45.0f / 20.0f), 0.0f },
        { 1.0f, 1.0f },
        { 2.0f, 1.0f },
        { 0.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    // One channel with one sample per case, so that a sample's index is also its case number.
    audio::Signal<float> history (1, static_cast<int> (std::size (cases)));
    for (size_t i = 0; i < std::size (cases); ++i)
        history.getWritePointer (0)[i] = cases[i].first;

    const auto proportions = ZentilUI::historyToProportions (history, -30.0f);
    // The loop below reads as many samples as there are cases, so the length has to be right
    // first.
    ASSERT_EQ (proportions.numSamples, history.numSamples);
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_NEAR (proportions.getReadPointer (0)[i], cases[i].second, 1e-5f) << "case " << i;

    // The same -15 dB sample on a range of -60: 1 - 15 / 60 = 0.75.
    EXPECT_NEAR (ZentilUI::historyToProportions (history, -60.0f).getReadPointer (0)[0], 0.75f, 1e-5f);
    EXPECT_TRUE (ZentilUI::historyToProportions ({}, -30.0f).isEmpty());
}

TEST (ZentilUIOversampling, ItemForEachParameterValue)
{
    // Values between two items go down to the lower one, as 1.4 to item 0 and 3 to item 1, and 0,
    // which lies below the smallest factor, counts as "Off".
    const std::pair<float, int> cases[] { { 1.0f, 0 }, { 1.4f, 0 }, { 2.0f, 1 }, { 3.0f, 1 }, { 4.0f, 2 }, { 0.0f, 0 } };
    for (const auto& [value, index] : cases)
        EXPECT_EQ (ZentilUI::oversamplingItemIndexFor (value), index) << value;
}

TEST_F (EditorFixture, TheCurvesShowTheLastFiveSecondsOfLevelAndGainChange)
{
    for (int i = 0; i < 20; ++i) // two seconds of a tone 12 dB over full scale
    {
        setup.play (10);
        runMessages (20);
    }
    // Called directly, so the curves hold the latest windows without waiting for the editor's own
    // refresh.
    editor->updateHistoryCurves();

    auto& display = editor->getCurveDisplay();
    // Curve 0 is the level and curve 1 the gain change; both are fetched by index below, so the
    // number is asserted first.
    ASSERT_EQ (display.getNumCurves(), 2);
    const auto level = display.getCurve (0);
    const auto change = display.getCurve (1);
    ASSERT_EQ (level.points.size(), 250); // one point per 20 ms over five seconds
    ASSERT_EQ (change.points.size(), 250);
    // The baseline at 1 makes the gain change fill downwards from the top of the display.
    EXPECT_EQ (change.fillBaseline, 1.0f);
    EXPECT_EQ (level.fillColour, juce::Colour (0x80d3d3d3));
    EXPECT_EQ (change.fillColour, juce::Colour (0x80ff0000));
    // The outline is fully transparent, so the level appears as a filled area alone.
    EXPECT_EQ (level.lineColour.getAlpha(), 0);

    // The newest windows: the limited output near full scale, about 12 dB of gain change below the top.
    const auto newestLevel = level.points.getLast().y;
    const auto newestChange = change.points.getLast().y;
    // On the 30 dB range 0.9 stands for -3 dB.
    EXPECT_GT (newestLevel, 0.9f);
    // A reduction of 12 dB lands at 1 - 12 / 30 = 0.6; the tolerance of 0.1 allows 3 dB either
    // way.
    EXPECT_NEAR (newestChange, 1.0f - 12.0f / 30.0f, 0.1f);
    // The oldest: before the tone, silence and no gain change.
    EXPECT_EQ (level.points.getFirst().y, 0.0f);
    // Two seconds of tone fill the right part of the five-second span, so the first point still
    // shows a gain of 1, which is 0 dB at the top.
    EXPECT_EQ (change.points.getFirst().y, 1.0f);
    EXPECT_EQ (level.points.getLast().x, 1.0f);
}

//==============================================================================
TEST_F (EditorFixture, RegistersOneWriterOfEachKindWhileOpen)
{
    // The fixture's editor accounts for these two: one writer for the output level and one for the
    // gain change.
    EXPECT_EQ (limiter.getNumOutputWriters(), 1);
    EXPECT_EQ (limiter.getNumGainWriters(), 1);
    {
        // A second editor on the same limiter adds its own pair and must take away just that pair
        // at the end of the scope.
        const ZentilUI second (limiter);
        EXPECT_EQ (limiter.getNumOutputWriters(), 2);
        EXPECT_EQ (limiter.getNumGainWriters(), 2);
    }
    EXPECT_EQ (limiter.getNumOutputWriters(), 1);
    editor.reset();
    EXPECT_EQ (limiter.getNumOutputWriters(), 0);
    EXPECT_EQ (limiter.getNumGainWriters(), 0);
}

TEST_F (EditorFixture, ALayoutChangeWithTheLimiterLockHeldDoesNotWaitForTheMessageThread)
{
    // The first flag tells this thread that the preparer owns the limiter's lock; the second calls
    // off the watchdog.
    std::atomic<bool> locked { false }, done { false };
    // A deadlock would hang the test run: fail it instead.
    std::thread watchdog ([&] {
        // 200 waits of 100 ms give the test about 20 seconds before it counts as hung; once done
        // is set, the watchdog returns within one wait.
        for (int i = 0; i < 200 && ! done; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        if (! done)
        {
            std::fputs ("layout change deadlocked with the message thread\n", stderr);
            // Leaves at once without running destructors, because deadlocked threads could not be
            // joined.
            std::_Exit (1);
        }
    });

    std::thread preparer ([&] {
        // The mutex is recursive, so prepare may lock it again on this thread.
        const std::lock_guard<std::recursive_mutex> guard (limiter.getLock());
        locked = true;
        // The editor hears of the mono layout here, inside prepare, while the message thread waits for
        // this lock below.
        limiter.prepare (test::makeLayout (1, 44100.0), test::makeLayout (1, 44100.0));
        // Keeps the lock for a while after prepare, giving the message thread time to run into it
        // while constructing the second editor.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    });
    // Without this wait the second editor could take the lock first, and the test would pass
    // without the two threads having met.
    while (! locked)
        std::this_thread::yield();

    {
        const ZentilUI second (limiter); // registers its meters: takes the limiter's lock on the message thread
        EXPECT_EQ (limiter.getNumOutputWriters(), 2);
    }
    // done is set only after the preparer has ended, so the watchdog covers this join as well.
    // Both threads must be joined before they go out of scope, or std::thread ends the program.
    preparer.join();
    done = true;
    watchdog.join();

    // The meters' own layout followed on the message thread.
    runMessages (50);
    // A meter has one bar per channel, so the mono layout leaves one.
    EXPECT_EQ (editor->getLevelMeter().getLayout().bars.size(), 1u);
    EXPECT_EQ (editor->getChangeMeter().getLayout().bars.size(), 1u);
}

TEST_F (EditorFixture, EditorsComeAndGoWhileAnotherThreadPreparesAndPlays)
{
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        for (int round = 0; ! stop; ++round)
        {
            // Alternates between one and two channels, so the layout changes in every round while
            // editors are opening and closing.
            const int channels = round % 2 + 1;
            limiter.prepare (test::makeLayout (channels, 48000.0), test::makeLayout (channels, 48000.0));
            // The block has the channel count just prepared; 480 samples are 10 ms at 48 kHz.
            limiter.process (audio::Signal<float> (channels, 480, 0.5f), false);
        }
    });

    for (int i = 0; i < 20; ++i)
    {
        auto another = std::make_unique<ZentilUI> (limiter);
        // Gives messages caused by the other thread a chance to reach this editor while it is
        // open; later ones may still be on their way when it is deleted.
        runMessages (5);
        another.reset();
    }
    // The thread uses stop and the limiter by reference, so it has to be joined before either goes
    // away. Joining first also means that the counts below are read with no other thread at work.
    stop = true;
    audio.join();
    editor.reset();
    // Had one of the twenty editors left a writer behind, the count would stay above 0 here.
    EXPECT_EQ (limiter.getNumOutputWriters(), 0);
    EXPECT_EQ (limiter.getNumGainWriters(), 0);
}
} // namespace
} // namespace vexo

/*
 * Checks a slider bound to one processor parameter by sending it synthetic mouse events and
 * reading back two things: the slider's value and the processor's log of "began", "value" and
 * "ended" entries. SliderDriver builds the events and owns the clock the slider reads, so time
 * limits are tested without waiting. BoundSlider joins a processor, a slider and a driver for the
 * common case, and tests that need a different lifetime or two sliders build the parts themselves.
 * The expected numbers mostly rest on the gain parameter, with its range of -20 to 20, interval of
 * 0.1 and default of 0.
 */
#include "tests/ui/SliderTestProcessor.h"
#include "ui/widgets/ProcessorParameterSlider.h"

#include <gtest/gtest.h>

namespace vexo
{
namespace
{
using test::SliderTestProcessor;
using Mods = juce::ModifierKeys;

// Plain ints, so that they can be combined with | and passed on as the mods argument, which
// event() turns into ModifierKeys.
constexpr int leftButton = Mods::leftButtonModifier;
constexpr int ctrl = Mods::ctrlModifier;
constexpr int alt = Mods::altModifier;

/** Drives a slider with synthetic mouse events of the main mouse source, on a clock the test sets. */
class SliderDriver
{
public:
    explicit SliderDriver (ProcessorParameterSlider& sliderToDrive) : slider (sliderToDrive)
    {
        // The lambda captures this driver, so the driver must stay at the same address for as long
        // as the slider may read the clock.
        slider.setClock ([this] { return nowMs; });
    }

    // The position is relative to the target, which is the slider itself unless a child is given.
    // The press position in the event comes from the last press(), or is the origin if there was
    // none.
    juce::MouseEvent event (juce::Point<float> position, int mods, juce::Component* target = nullptr) const
    {
        auto* component = target != nullptr ? target : &slider;
        const auto time = juce::Time (static_cast<juce::int64> (nowMs));
        return { juce::Desktop::getInstance().getMainMouseSource(), position, Mods (mods),
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, component, component, time,
                 downPosition, time, 1, false };
    }

    void press (juce::Point<float> position, int mods)
    {
        // Must be set before event() runs, because event() copies it into the event as the point
        // where the button went down.
        downPosition = position;
        slider.mouseDown (event (position, mods | leftButton));
    }

    // Adds the left button, as press() does, so tests name only the keyboard modifiers. release()
    // passes just those modifiers on, without the button.
    void drag (juce::Point<float> position, int mods) { slider.mouseDrag (event (position, mods | leftButton)); }
    void release (juce::Point<float> position, int mods) { slider.mouseUp (event (position, mods)); }

    // Each call moves the clock on by 1 ms, which tests that count time since the last step have
    // to include. The pointer position is fixed because only the deltas and flags vary between
    // tests.
    void wheel (int mods, float deltaY, bool reversed = false, bool inertial = false, float deltaX = 0.0f)
    {
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = reversed;
        details.isSmooth = false;
        details.isInertial = inertial;
        nowMs += 1.0; // JUCE drops a wheel event with the same time as the last one
        slider.mouseWheelMove (event ({ 50.0f, 15.0f }, mods), details);
    }

    // Public so that tests can advance it. Only wheel() moves it by itself; presses, drags and
    // releases happen at whatever time the test has set.
    double nowMs = 1000.0;

private:
    ProcessorParameterSlider& slider;
    juce::Point<float> downPosition;
};

/** A bound, laid-out slider on the test processor. */
struct BoundSlider
{
    explicit BoundSlider (int index = SliderTestProcessor::gainIndex,
                          juce::Slider::SliderStyle style = juce::Slider::LinearHorizontal)
    {
        slider.setSliderStyle (style);
        // Without a text box the slider has its full 200 pixels of width for the mouse positions
        // used in the tests.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setSize (200, 30);
        slider.setParameter (processor, index);
    }

    // Declared before the slider and so destroyed after it: a slider that goes away with an open
    // gesture still reports the end to its processor. The driver comes last because it takes a
    // reference to the slider.
    SliderTestProcessor processor;
    ProcessorParameterSlider slider { "Gain" };
    SliderDriver mouse { slider };
};

TEST (ProcessorParameterSliderTest, BindingTakesRangeIntervalDefaultAndValueWithoutWritingOrGesture)
{
    struct Case
    {
        int index;
        float processorValue;
        double minimum, maximum, interval, defaultValue;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        { SliderTestProcessor::gainIndex, -12.3f, -20.0, 20.0, 0.1, 0.0, 1, "-12.3" },
        { SliderTestProcessor::ceilingIndex, -0.25f, -30.0, 0.0, 0.01, -0.1, 2, "-0.25" },
        { SliderTestProcessor::releaseIndex, 250.0f, 1.0, 1000.0, 1.0, 100.0, 0, "250" },
    };

    for (const auto& c : cases)
    {
        SliderTestProcessor processor;
        processor.setParameterValue (c.index, c.processorValue, nullptr, false);
        // Start from an empty log, so that the check at the end sees only what happens from here
        // on.
        processor.events.clear();

        ProcessorParameterSlider slider ("slider");
        slider.setParameter (processor, c.index);

        EXPECT_DOUBLE_EQ (slider.getMinimum(), c.minimum) << c.index;
        EXPECT_DOUBLE_EQ (slider.getMaximum(), c.maximum) << c.index;
        EXPECT_NEAR (slider.getInterval(), c.interval, 1.0e-7) << c.index;
        EXPECT_FLOAT_EQ (slider.getFineStep(), static_cast<float> (c.interval)) << c.index;
        // The decimals follow from the interval: 0.1 gives one, 0.01 gives two and 1.0 gives none,
        // so the three values read "-12.3", "-0.25" and "250".
        EXPECT_EQ (slider.getNumDecimalPlacesToDisplay(), c.decimals) << c.index;
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), juce::String (c.text)) << c.index;
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled()) << c.index;
        EXPECT_NEAR (slider.getDoubleClickReturnValue(), c.defaultValue, 1.0e-6) << c.index;

        // Re-reading after a change made elsewhere shows it, again without echo.
        processor.setParameterValue (c.index, static_cast<float> (c.minimum), nullptr, false);
        slider.updateFromParameter();
        EXPECT_DOUBLE_EQ (slider.getValue(), c.minimum) << c.index;

        EXPECT_TRUE (processor.events.empty()) << c.index << ": binding wrote a value or opened a gesture";
        EXPECT_FALSE (slider.isGestureOpen());
    }
}

TEST (ProcessorParameterSliderTest, AValueChangeWritesTheProcessorAndAnUnboundSliderOnlyItself)
{
    BoundSlider s;
    // Sent synchronously, so the processor already holds the value on the next line. No mouse is
    // involved, so nothing ends the gesture until stoppedDragging() is called directly.
    s.slider.setValue (7.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (s.processor.getParameterValue (SliderTestProcessor::gainIndex), 7.3f);
    // Outside a drag bracket the gesture stays open until the next drag end.
    EXPECT_EQ (s.processor.events, (std::vector<std::string> { "began 0", "value 0" }));
    EXPECT_TRUE (s.slider.isGestureOpen());
    s.slider.stoppedDragging();
    EXPECT_EQ (s.processor.count ("ended"), 1);

    // With no processor behind it, each of these calls has to be harmless, and a value change must
    // not open a gesture.
    ProcessorParameterSlider unbound ("unbound");
    unbound.setValue (3.0, juce::sendNotificationSync);
    unbound.stoppedDragging();
    unbound.updateFromParameter();
    EXPECT_FALSE (unbound.isGestureOpen());

    // An index without a parameter: changes reach nobody.
    BoundSlider empty (SliderTestProcessor::emptyIndex);
    empty.slider.setValue (1.0, juce::sendNotificationSync);
    empty.slider.stoppedDragging();
    EXPECT_TRUE (empty.processor.events.empty());

    // An index outside the vector throws and leaves the binding as it was.
    EXPECT_THROW (s.slider.setParameter (s.processor, 99), std::out_of_range);
    EXPECT_EQ (s.slider.getParameterIndex(), SliderTestProcessor::gainIndex);
    // The interval is checked as well as the index: a failed call that had already replaced the
    // range would otherwise go unnoticed.
    EXPECT_NEAR (s.slider.getInterval(), 0.1, 1.0e-12);
}

TEST (ProcessorParameterSliderTest, DoubleClickAndAltClickReturnToTheDefaultInOneGesture)
{
    for (const bool altClick : { false, true })
    {
        BoundSlider s;
        // Puts the value away from the default of 0, so that the return to it is a real change.
        // The exact event list below also relies on this set-up leaving no entries in the log.
        s.processor.setParameterValue (SliderTestProcessor::gainIndex, 12.0f, nullptr, false);
        s.slider.updateFromParameter();

        if (altClick)
        {
            // A plain press at x = 150 of 200 would move a linear slider well above 0, so ending
            // on 0 also shows that the Alt-click did not take its value from the position.
            s.mouse.press ({ 150.0f, 15.0f }, alt);
            s.mouse.release ({ 150.0f, 15.0f }, alt);
        }
        else
        {
            // Called directly, since the driver has no double-click of its own and builds its
            // events with a click count of one.
            s.slider.mouseDoubleClick (s.mouse.event ({ 150.0f, 15.0f }, 0));
        }

        EXPECT_DOUBLE_EQ (s.slider.getValue(), 0.0) << altClick;
        EXPECT_FLOAT_EQ (s.processor.getParameterValue (SliderTestProcessor::gainIndex), 0.0f) << altClick;
        EXPECT_EQ (s.processor.events, (std::vector<std::string> { "began 0", "value 0", "ended 0" })) << altClick;
    }
}

TEST (ProcessorParameterSliderTest, FineWheelStepsOneIntervalInItsDirectionAtMostEvery50ms)
{
    struct Case
    {
        const char* name;
        int mods;
        float deltaY;
        bool reversed, inertial;
        double elapsedMs;
        // Counts the intervals moved by the second wheel event alone: 1 ends at 0.2, 0 stays at
        // 0.1 and -1 goes back to 0.0.
        int expectedIntervals;
        // Last and with a default, so that only the sideways case has to give it. There, -0.5 with
        // no vertical delta is expected to step up, as a positive deltaY does.
        float deltaX = 0.0f;
    };
    const Case cases[] = {
        { "ctrl up", ctrl, 0.1f, false, false, 100.0, 1 },
        { "alt up", alt, 0.1f, false, false, 100.0, 1 },
        { "ctrl down", ctrl, -0.1f, false, false, 100.0, -1 },
        { "reversed up", ctrl, 0.1f, true, false, 100.0, -1 },
        { "reversed down", ctrl, -0.1f, true, false, 100.0, 1 },
        { "sideways counts as up", ctrl, 0.0f, false, false, 100.0, 1, -0.5f },
        { "inertial", ctrl, 0.1f, false, true, 100.0, 0 },
        { "40 ms after the last step", ctrl, 0.1f, false, false, 40.0, 0 },
        { "50 ms after the last step", ctrl, 0.1f, false, false, 50.0, 0 },
        { "51 ms after the last step", ctrl, 0.1f, false, false, 51.0, 1 },
    };

    for (const auto& c : cases)
    {
        BoundSlider s;
        s.mouse.wheel (ctrl, 0.1f); // a first step, which also starts the 50 ms
        ASSERT_NEAR (s.slider.getValue(), 0.1, 1.0e-9) << c.name;

        // The first wheel() leaves the clock at 1001. For 50 ms this line makes it 1050 and the
        // next wheel() 1051, exactly 50 ms later, which is still too early; for 51 ms the event
        // comes at 1052 and steps. The limit therefore has to be exceeded, not just reached.
        s.mouse.nowMs += c.elapsedMs - 1.0; // wheel() adds the last millisecond
        s.mouse.wheel (c.mods, c.deltaY, c.reversed, c.inertial, c.deltaX);

        EXPECT_NEAR (s.slider.getValue(), 0.1 + 0.1 * c.expectedIntervals, 1.0e-9) << c.name;
        EXPECT_NEAR (s.processor.getParameterValue (SliderTestProcessor::gainIndex), 0.1f + 0.1f * (float) c.expectedIntervals,
                     1.0e-6f)
            << c.name;
        // Every step is a complete gesture of its own.
        const auto steps = 1 + (c.expectedIntervals != 0 ? 1 : 0);
        // An event that is ignored must not leave an empty gesture behind, so the count stays at 1
        // for the cases that expect no step.
        EXPECT_EQ (s.processor.count ("began"), steps) << c.name;
        EXPECT_EQ (s.processor.count ("ended"), steps) << c.name;
        EXPECT_FALSE (s.slider.isGestureOpen()) << c.name;
    }
}

TEST (ProcessorParameterSliderTest, InertialTailOfAFineWheelMovementIsSwallowedUntilANewMovement)
{
    BoundSlider s;
    s.mouse.wheel (ctrl, 0.1f);
    ASSERT_NEAR (s.slider.getValue(), 0.1, 1.0e-9);

    // Ctrl released while the trackpad still coasts.
    for (int i = 0; i < 3; ++i)
        s.mouse.wheel (0, 0.3f, false, true);
    // These events carry no modifier and a larger delta, so if they were taken as ordinary wheel
    // steps the value would have moved away from 0.1.
    EXPECT_NEAR (s.slider.getValue(), 0.1, 1.0e-9);

    // A new movement is an ordinary coarse wheel step, and so is its own tail.
    s.mouse.wheel (0, 0.1f);
    const auto afterCoarseStep = s.slider.getValue();
    // More than five intervals above 0.1 cannot be a fine step of 0.1, so this shows that the
    // event without inertia ended the swallowing and was handled as a coarse one.
    EXPECT_GT (afterCoarseStep, 0.1 + 0.5);
    // The same kind of inertial event as above, but it now follows a coarse step and has to move
    // the value.
    s.mouse.wheel (0, 0.1f, false, true);
    EXPECT_GT (s.slider.getValue(), afterCoarseStep);
    EXPECT_EQ (s.processor.count ("began"), s.processor.count ("ended"));
}

TEST (ProcessorParameterSliderTest, FineDragFollowsTheStyleDirectionAtAQuarterIntervalPerPixel)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        juce::Point<float> move;
        // One quarter step per pixel along the style's axis, positive to the right or upwards.
        // With an interval of 0.1, 8 pixels give 8 * 0.1 / 4 = 0.2 and -12 give -0.3. The
        // distances are multiples of 4, so each result is a whole number of intervals and snapping
        // does not change it.
        int expectedQuarterSteps;
    };
    const Case cases[] = {
        { juce::Slider::LinearHorizontal, { 8.0f, 0.0f }, 8 },
        { juce::Slider::LinearHorizontal, { 0.0f, -8.0f }, 0 },
        { juce::Slider::LinearBar, { -8.0f, 0.0f }, -8 },
        { juce::Slider::TwoValueHorizontal, { 8.0f, 3.0f }, 8 },
        { juce::Slider::RotaryHorizontalDrag, { 8.0f, 0.0f }, 8 },
        { juce::Slider::LinearVertical, { 0.0f, -8.0f }, 8 },
        { juce::Slider::LinearVertical, { 8.0f, 0.0f }, 0 },
        { juce::Slider::RotaryVerticalDrag, { 0.0f, 12.0f }, -12 },
        { juce::Slider::RotaryHorizontalVerticalDrag, { 0.0f, -8.0f }, 8 },
        { juce::Slider::Rotary, { 0.0f, -8.0f }, 8 },
    };

    for (const auto& c : cases)
    {
        BoundSlider s (SliderTestProcessor::gainIndex, c.style);
        const juce::Point<float> start { 100.0f, 15.0f };
        // Alt-press: at the default already, so the reset changes nothing.
        s.mouse.press (start, alt);
        // More than 50 ms after the press, so that the single move is applied at once and not held
        // back.
        s.mouse.nowMs += 60.0;
        s.mouse.drag (start + c.move, alt);
        EXPECT_NEAR (s.slider.getValue(), 0.1 * c.expectedQuarterSteps / 4.0, 1.0e-9) << (int) c.style;
    }
}

TEST (ProcessorParameterSliderTest, FineDragMovesWithin50msAddUpAndSubIntervalStepsAreSnappedAway)
{
    BoundSlider s;
    const juce::Point<float> start { 100.0f, 15.0f };
    s.mouse.press (start, ctrl);
    // Read back rather than assumed, because a Ctrl-press on a linear slider may itself set the
    // value from the position. The later checks are relative to it.
    const auto afterPress = s.slider.getValue();

    // Five moves 10 ms apart, 8 pixels in all: nothing yet, the last one is exactly 50 ms after the press.
    for (const auto x : { 102.0f, 104.0f, 106.0f, 107.0f, 108.0f })
    {
        s.mouse.nowMs += 10.0;
        s.mouse.drag ({ x, 15.0f }, ctrl);
        EXPECT_DOUBLE_EQ (s.slider.getValue(), afterPress);
    }

    s.mouse.nowMs += 10.0;
    // The pointer has not moved since the last event, so the whole step comes from the distance
    // collected earlier: 8 pixels * 0.025 = 0.2, two intervals, now that 60 ms have passed.
    s.mouse.drag ({ 108.0f, 15.0f }, ctrl);
    EXPECT_NEAR (s.slider.getValue(), afterPress + 2 * 0.1, 1.0e-9);

    // One pixel is a quarter interval: snapped away, and its distance is not kept.
    s.mouse.nowMs += 60.0;
    s.mouse.drag ({ 109.0f, 15.0f }, ctrl);
    EXPECT_NEAR (s.slider.getValue(), afterPress + 2 * 0.1, 1.0e-9);
    s.mouse.nowMs += 60.0;
    // Another single pixel. If the one before had been kept, the two would make 0.05, half an
    // interval, and could round up to a step.
    s.mouse.drag ({ 110.0f, 15.0f }, ctrl);
    EXPECT_NEAR (s.slider.getValue(), afterPress + 2 * 0.1, 1.0e-9);

    // Ctrl-press started JUCE's drag: mouse up closes the one gesture.
    s.mouse.release ({ 110.0f, 15.0f }, ctrl);
    EXPECT_EQ (s.processor.count ("began"), 1);
    EXPECT_EQ (s.processor.count ("ended"), 1);
    EXPECT_EQ (s.processor.events.back(), "ended 0");
}

// Where a fine drag ends decides the value, not how quickly its last moves came: what the throttle held back is
// applied at the release.
TEST (ProcessorParameterSliderTest, FineDragMovementHeldBackByTheThrottleCountsAtRelease)
{
    BoundSlider s;
    s.mouse.press ({ 100.0f, 15.0f }, ctrl);
    const auto afterPress = s.slider.getValue();
    s.mouse.nowMs += 10.0;
    // Only 10 ms after the press, so these 4 pixels are held back.
    s.mouse.drag ({ 104.0f, 15.0f }, ctrl);
    s.mouse.nowMs += 10.0;
    // The release is also within the 50 ms and brings 4 more pixels. Together they make 8 pixels,
    // or 0.2, so both the held distance and the release position have to count.
    s.mouse.release ({ 108.0f, 15.0f }, ctrl);
    EXPECT_NEAR (s.slider.getValue(), afterPress + 2 * 0.1, 1.0e-9);
    EXPECT_NEAR (s.processor.getParameterValue (0), afterPress + 2 * 0.1, 1.0e-5);
}

TEST (ProcessorParameterSliderTest, ADragIsOneGestureOpenedByItsFirstChange)
{
    BoundSlider s;
    // A press at x = 40 makes a linear slider jump to that position, so the first change, and with
    // it the gesture, can come before any drag event.
    s.mouse.press ({ 40.0f, 15.0f }, 0);
    s.mouse.drag ({ 80.0f, 15.0f }, 0);
    s.mouse.drag ({ 120.0f, 15.0f }, 0);
    EXPECT_TRUE (s.slider.isGestureOpen());
    s.mouse.release ({ 120.0f, 15.0f }, 0);

    // At least a "began", two values and an "ended". It is an ASSERT because front() and back()
    // below must not be called on an empty vector.
    ASSERT_GE (s.processor.events.size(), 4u);
    EXPECT_EQ (s.processor.events.front(), "began 0");
    EXPECT_EQ (s.processor.events.back(), "ended 0");
    EXPECT_EQ (s.processor.count ("began"), 1);
    EXPECT_EQ (s.processor.count ("ended"), 1);
    EXPECT_GE (s.processor.count ("value"), 2);
    EXPECT_FLOAT_EQ (s.processor.getParameterValue (SliderTestProcessor::gainIndex), static_cast<float> (s.slider.getValue()));

    // A press and release that change nothing open no gesture (a drag style does not jump on press).
    BoundSlider rotary (SliderTestProcessor::gainIndex, juce::Slider::RotaryVerticalDrag);
    rotary.mouse.press ({ 100.0f, 15.0f }, 0);
    rotary.mouse.release ({ 100.0f, 15.0f }, 0);
    EXPECT_TRUE (rotary.processor.events.empty());
}

TEST (ProcessorParameterSliderTest, TwoSlidersOnOneParameterAnnounceOneGesture)
{
    // Declared before both sliders so that it outlives them.
    SliderTestProcessor processor;
    ProcessorParameterSlider first ("Gain"), second ("Gain");
    SliderDriver firstMouse (first), secondMouse (second);
    for (auto* slider : { &first, &second })
    {
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setSize (200, 30);
        slider->setParameter (processor, SliderTestProcessor::gainIndex);
    }

    firstMouse.press ({ 40.0f, 15.0f }, 0);
    firstMouse.drag ({ 60.0f, 15.0f }, 0);
    // The second drag starts and ends while the first is still open. Its release must not announce
    // the end, which is left to the release of the first slider.
    secondMouse.press ({ 140.0f, 15.0f }, 0);
    secondMouse.drag ({ 160.0f, 15.0f }, 0);
    secondMouse.release ({ 160.0f, 15.0f }, 0);
    firstMouse.release ({ 60.0f, 15.0f }, 0);

    EXPECT_EQ (processor.count ("began"), 1);
    EXPECT_EQ (processor.count ("ended"), 1);
    EXPECT_FALSE (first.isGestureOpen());
    EXPECT_FALSE (second.isGestureOpen());
}

TEST (ProcessorParameterSliderTest, AltPressResetsThenFineStepsFromTheDefaultInASecondGestureClosedAtRelease)
{
    BoundSlider s;
    // Away from the default, so that the Alt-press has something to reset and logs a first
    // complete gesture before the drag begins.
    s.processor.setParameterValue (SliderTestProcessor::gainIndex, 5.0f, nullptr, false);
    s.slider.updateFromParameter();

    s.mouse.press ({ 100.0f, 15.0f }, alt);
    EXPECT_DOUBLE_EQ (s.slider.getValue(), 0.0);
    s.mouse.nowMs += 60.0;
    // 8 pixels at 0.025 each give 0.2, counted from the default of 0 and not from the earlier
    // value of 5.
    s.mouse.drag ({ 108.0f, 15.0f }, alt);
    EXPECT_NEAR (s.slider.getValue(), 0.2, 1.0e-9);
    s.mouse.release ({ 108.0f, 15.0f }, alt);

    EXPECT_EQ (s.processor.events, (std::vector<std::string> { "began 0", "value 0", "ended 0",
                                                               "began 0", "value 0", "ended 0" }));
    EXPECT_FALSE (s.slider.isGestureOpen());
}

// A slider that reports only on release (one whose every change re-prepares the processor) reports a fine drag
// once too, as it does a plain one: after a Ctrl-press inside JUCE's drag, after an Alt-press (a reset, which
// starts none) from the mouse up.
TEST (ProcessorParameterSliderTest, AFineDragOfASliderThatReportsOnReleaseReportsOnceOnRelease)
{
    for (const int modifier : { ctrl, alt })
    {
        SCOPED_TRACE (modifier == ctrl ? "Ctrl" : "Alt");
        // A vertical drag style does not jump on press, so with either modifier the drag starts
        // from the default of 0.
        BoundSlider s (SliderTestProcessor::gainIndex, juce::Slider::RotaryVerticalDrag);
        s.slider.setChangeNotificationOnlyOnRelease (true);
        s.mouse.press ({ 100.0f, 15.0f }, modifier);
        s.processor.events.clear(); // the Alt-press's reset to the default
        for (int step = 1; step <= 4; ++step)
        {
            s.mouse.nowMs += 60.0;
            // Moves up 8 pixels a time, from y = 15 to 7, -1, -9 and -17. Each move is 60 ms after
            // the last and adds 0.2, which makes 0.8 after four.
            s.mouse.drag ({ 100.0f, 15.0f - 8.0f * (float) step }, modifier);
        }
        EXPECT_NEAR (s.slider.getValue(), 0.8, 1.0e-9);
        // The slider already shows the new value while the processor has been told nothing, not
        // even that a gesture began.
        EXPECT_TRUE (s.processor.events.empty());

        // The same point as the last drag event, so the release adds no movement and only delivers
        // the 0.8 already reached.
        s.mouse.release ({ 100.0f, -17.0f }, modifier);
        EXPECT_EQ (s.processor.events, (std::vector<std::string> { "began 0", "value 0", "ended 0" }));
        EXPECT_FLOAT_EQ (s.processor.getParameterValue (SliderTestProcessor::gainIndex), 0.8f);
        EXPECT_FALSE (s.slider.isGestureOpen());
    }
}

TEST (ProcessorParameterSliderTest, ADeletedSliderClosesTheGestureOfItsDrag)
{
    // Outside the inner block, so that its log can still be read after the slider has been
    // destroyed.
    SliderTestProcessor processor;
    {
        ProcessorParameterSlider slider ("Gain");
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setSize (200, 30);
        slider.setParameter (processor, SliderTestProcessor::gainIndex);
        SliderDriver mouse (slider);
        // No release follows this drag, so the end of the gesture can only come from the slider's
        // destruction.
        mouse.press ({ 40.0f, 15.0f }, 0);
        mouse.drag ({ 80.0f, 15.0f }, 0);
        ASSERT_TRUE (slider.isGestureOpen());
    }
    EXPECT_EQ (processor.count ("began"), 1);
    EXPECT_EQ (processor.count ("ended"), 1);
    EXPECT_EQ (processor.events.back(), "ended 0");
}

// The value box reads typed text as a host's text entry does.
TEST (ProcessorParameterSliderTest, TypedTextIsReadAsTheHostReadsItAndNonsenseKeepsTheValue)
{
    BoundSlider s;
    // A value other than the default, so that text which cannot be read is seen to return the
    // current value, 5, and not 0.
    s.processor.setParameterValue (SliderTestProcessor::gainIndex, 5.0f, nullptr, false);
    s.slider.updateFromParameter();

    const struct
    {
        const char* text;
        // 5.0 marks text that is refused, such as "nan" or a number with two commas. A single
        // comma counts as the decimal point, a unit after the number is ignored in either case,
        // and 99 is limited to the maximum of 20.
        double value;
    } cases[] = { { "abc", 5.0 },  { "", 5.0 },        { "3,5", 3.5 },   { "-3.5 dB", -3.5 }, { "12DB", 12.0 },
                  { "1,2,3", 5.0 }, { "99", 20.0 },     { "\xe2\x88\x92" "2", -2.0 }, { "+4", 4.0 }, { "nan", 5.0 } };
    // The texts go through CharPointer_UTF8 because one of them holds a character outside ASCII,
    // which has to reach the slider as one character and not as separate bytes.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (s.slider.getValueFromText (juce::String (juce::CharPointer_UTF8 (c.text))), c.value) << c.text;
}

TEST (ProcessorParameterSliderTest, TheTextBoxsMouseEventsStartNoFineDrag)
{
    BoundSlider s;
    s.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    // 60 pixels wider than in the other tests, which makes up for the text box.
    s.slider.setSize (260, 30);
    ASSERT_GT (s.slider.getNumChildComponents(), 0);
    auto* textBox = s.slider.getChildComponent (0);

    // Built with event() because press() always names the slider as the target. The slider
    // receives the call, but the event says that it belongs to the text box.
    s.slider.mouseDown (s.mouse.event ({ 5.0f, 5.0f }, ctrl | leftButton, textBox));
    s.mouse.nowMs += 60.0;
    // 40 pixels after 60 ms would be a fine drag of 40 * 0.025 = 1.0 on the slider itself, so a
    // value still at 0 shows that the event was left alone.
    s.slider.mouseDrag (s.mouse.event ({ 45.0f, 5.0f }, ctrl | leftButton, textBox));
    s.slider.mouseEnter (s.mouse.event ({ 5.0f, 5.0f }, 0, textBox));
    s.slider.mouseExit (s.mouse.event ({ 5.0f, 5.0f }, 0, textBox));

    EXPECT_DOUBLE_EQ (s.slider.getValue(), 0.0);
    EXPECT_TRUE (s.processor.events.empty());
}
} // namespace
} // namespace vexo

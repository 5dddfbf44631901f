#include "ui/widgets/ProcessorParameterSlider.h"

#include "engine/audio/ParameterTextReader.h"

#include <cmath>

namespace vexo
{
ProcessorParameterSlider::ProcessorParameterSlider (const juce::String& name)
    : juce::Slider (name)
{
    addMouseListener (&childMouseWatcher, true);
}

ProcessorParameterSlider::~ProcessorParameterSlider()
{
    removeMouseListener (&childMouseWatcher);

    // An editor closed in the middle of a drag must not leave the host inside the gesture.
    if (gestureOpen)
        closeGesture();
}

void ProcessorParameterSlider::setChangeNotificationOnlyOnRelease (bool onlyOnRelease)
{
    notifyOnlyOnRelease = onlyOnRelease;
    juce::Slider::setChangeNotificationOnlyOnRelease (onlyOnRelease);
}

void ProcessorParameterSlider::setParameter (vexo::audio::BaseAudioProcessor& processorToControl, int index)
{
    // Read first: an index outside the processor's vector throws here and leaves the slider as it was.
    const auto info = processorToControl.getParameterInfo (index);
    const auto value = processorToControl.getParameterValue (index);
    processor = &processorToControl;
    parameterIndex = index;

    defaultValue = info.defaultValue;
    fineStep = static_cast<float> (std::pow (static_cast<double> (0.1f), info.precision));
    // The exact decimal, not the float step: 0.1f is 0.1000000015, which would shift JUCE's snapping grid
    // away from round values across the range (a reset to 0 dB landed on 3e-7).
    snapInterval = std::pow (10.0, -info.precision);

    // The interval also sets the decimals of the text box.
    setRange (info.min, info.max, snapInterval);
    setValue (value, juce::dontSendNotification);
    setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
}

void ProcessorParameterSlider::updateFromParameter()
{
    if (processor == nullptr)
        return;

    float minimum = 0.0f, maximum = 0.0f;
    processor->getParameterRange (parameterIndex, minimum, maximum);
    setRange (minimum, maximum, snapInterval);
    setValue (processor->getParameterValue (parameterIndex), juce::dontSendNotification);
}

void ProcessorParameterSlider::setClock (Clock newClock)
{
    clock = std::move (newClock);
}

double ProcessorParameterSlider::now() const
{
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes();
}

bool ProcessorParameterSlider::isFineModifier (const juce::ModifierKeys& mods) noexcept
{
    return mods.isCtrlDown() || mods.isAltDown();
}

bool ProcessorParameterSlider::usesHorizontalFineDrag (juce::Slider::SliderStyle style) noexcept
{
    return style == RotaryHorizontalDrag || style == LinearHorizontal || style == LinearBar
           || style == TwoValueHorizontal || style == ThreeValueHorizontal;
}

void ProcessorParameterSlider::ChildMouseWatcher::mouseEnter (const juce::MouseEvent& e)
{
    // The slider's own events reach its overrides directly.
    if (e.eventComponent != &slider)
        slider.repaint();
}

void ProcessorParameterSlider::ChildMouseWatcher::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent != &slider)
        slider.repaint();
}

void ProcessorParameterSlider::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        juce::Slider::mouseEnter (e);
    else
        repaint();
}

void ProcessorParameterSlider::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        juce::Slider::mouseExit (e);
    else
        repaint();
}

void ProcessorParameterSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;

    // JUCE's press handling also does the Alt-click reset to the default.
    juce::Slider::mouseDown (e);
    lastMousePosition = e.getPosition();
    lastFineStepTime = now();
}

void ProcessorParameterSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;

    if (! isFineModifier (e.mods))
    {
        juce::Slider::mouseDrag (e);
        return;
    }

    if (now() - lastFineStepTime <= minimumFineStepIntervalMs)
        return; // the distance adds up into the next step, or into the release

    applyFineDrag (e);
}

void ProcessorParameterSlider::applyFineDrag (const juce::MouseEvent& e)
{
    const auto delta = usesHorizontalFineDrag (getSliderStyle()) ? e.position.x - static_cast<float> (lastMousePosition.x)
                                                                  : static_cast<float> (lastMousePosition.y) - e.position.y;
    const auto change = static_cast<double> (delta * fineStep) * fineDragFactor;
    if (notifyOnlyOnRelease)
    {
        // Inside a JUCE drag (a Ctrl-press) JUCE sends the value on release; after an Alt-press mouseUp does.
        if (! dragInProgress && ! silentFineStepsFrom)
            silentFineStepsFrom = getValue();
        setValue (getValue() + change, juce::dontSendNotification);
    }
    else
    {
        setValue (getValue() + change, juce::sendNotificationSync);
    }
    lastMousePosition = e.getPosition();
    lastFineStepTime = now();
}

void ProcessorParameterSlider::mouseUp (const juce::MouseEvent& e)
{
    // Movement that the throttle held back still counts: where the drag ends, not how fast the events came,
    // decides the value.
    if (e.eventComponent == this && isFineModifier (e.mods) && e.getPosition() != lastMousePosition)
        applyFineDrag (e);

    juce::Slider::mouseUp (e);

    if (e.eventComponent == this && silentFineStepsFrom)
    {
        // Sent as one change from where the silent steps started, bracketed like a drag.
        const auto released = getValue();
        setValue (*silentFineStepsFrom, juce::dontSendNotification);
        silentFineStepsFrom.reset();
        const ScopedDragNotification release (*this);
        setValue (released, juce::sendNotificationSync);
    }

    // Fine steps after an Alt-press (which resets instead of starting a drag) have no drag end of their
    // own: close their gesture with the press, so that the host is not left inside a gesture.
    if (e.eventComponent == this && gestureOpen)
        closeGesture();
}

void ProcessorParameterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (isFineModifier (e.mods))
    {
        fineWheelActive = true;

        if (now() - lastFineStepTime > minimumFineStepIntervalMs)
        {
            if (! wheel.isInertial)
            {
                const auto sign = wheel.isReversed ? -1.0 : 1.0;
                const auto direction = wheel.deltaY >= 0.0f ? 1.0 : -1.0;
                const auto newValue = getValue() + sign * direction * static_cast<double> (fineStep);

                // Bracketed like JUCE's own wheel steps, so each step is one complete gesture; while a
                // button is down the drag's end closes it.
                if (e.mods.isAnyMouseButtonDown())
                {
                    setValue (newValue, juce::sendNotificationSync);
                }
                else
                {
                    const ScopedDragNotification step (*this);
                    setValue (newValue, juce::sendNotificationSync);
                }
            }

            lastFineStepTime = now();
        }

        return;
    }

    if (! wheel.isInertial)
        fineWheelActive = false;

    // The momentum tail of a fine wheel movement must not turn into coarse steps once the key is released.
    if (fineWheelActive)
        return;

    juce::Slider::mouseWheelMove (e, wheel);
}

void ProcessorParameterSlider::startedDragging()
{
    // The gesture opens with the first value change: a press that changes nothing opens none.
    dragInProgress = true;
}

void ProcessorParameterSlider::stoppedDragging()
{
    dragInProgress = false;
    if (gestureOpen)
        closeGesture();
}

double ProcessorParameterSlider::getValueFromText (const juce::String& text)
{
    if (processor == nullptr)
        return juce::Slider::getValueFromText (text);

    const auto value = audio::ParameterTextReader (*processor, parameterIndex).read (text);
    return value ? static_cast<double> (*value) : getValue();
}

void ProcessorParameterSlider::closeGesture()
{
    if (processor != nullptr)
        processor->endParameterGesture (parameterIndex);

    gestureOpen = false;
    if (onGestureEnd != nullptr)
        onGestureEnd();
}

void ProcessorParameterSlider::valueChanged()
{
    if (processor == nullptr)
        return;

    if (! gestureOpen)
    {
        // Announced once, even when another control on the same parameter holds the gesture already.
        processor->beginParameterGesture (parameterIndex);
        gestureOpen = true;
    }

    processor->setParameterValue (parameterIndex, static_cast<float> (getValue()), nullptr, true);
}
} // namespace vexo

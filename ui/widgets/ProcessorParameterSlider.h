#pragma once

#include "engine/audio/BaseAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace vexo
{
/**
    A slider bound to one parameter of a processor by index: range, interval and default come from the
    parameter, every value change with notification is written back, and a user's change is bracketed in
    the parameter's change gesture, so that the host sees one gesture per drag.

    Holding Ctrl or Alt switches the wheel and drags to fine steps of one interval (wheel) or a quarter
    interval per pixel (drag), at most one step per 50 ms. Styles, text box and popup are the owner's.
    The processor is not owned and must outlive the slider; a gesture still open when the slider goes (an
    editor closed during a drag) is closed then. Message thread only.
*/
class ProcessorParameterSlider : public juce::Slider
{
public:
    /** Milliseconds on a monotonic clock; the high-resolution counter unless a test replaces it. */
    using Clock = std::function<double()>;

    static constexpr double minimumFineStepIntervalMs = 50.0;
    static constexpr double fineDragFactor = 0.25;

    explicit ProcessorParameterSlider (const juce::String& name);
    ~ProcessorParameterSlider() override;

    /** Binds to parameterIndex of processorToControl and shows its value; writes nothing to the processor
        and opens no gesture. May be called again to rebind. */
    void setParameter (vexo::audio::BaseAudioProcessor& processorToControl, int parameterIndex);

    /** Re-reads the bound parameter's range and value without notification; nothing when unbound. */
    void updateFromParameter();

    vexo::audio::BaseAudioProcessor* getProcessor() const noexcept { return processor; }
    int getParameterIndex() const noexcept { return parameterIndex; }
    float getFineStep() const noexcept { return fineStep; }
    float getDefaultValue() const noexcept { return defaultValue; }

    /** Like juce::Slider's: the value reaches the processor only when the mouse is released, for plain and fine
        drags alike (a parameter whose every change is costly, such as one that changes the latency). */
    void setChangeNotificationOnlyOnRelease (bool onlyOnRelease);

    /** Whether this slider holds a gesture that no drag end has closed yet. */
    bool isGestureOpen() const noexcept { return gestureOpen; }

    /** Called after the slider's gesture has ended, however it ended: a drag's end, the release after an
        Alt-press (which starts no drag, so listeners hear no drag end), or the slider's deletion. */
    std::function<void()> onGestureEnd;

    /** Replaces the clock of the fine-step throttle (tests). */
    void setClock (Clock newClock);

    /** Whether mods select the fine mode (Ctrl or Alt). */
    static bool isFineModifier (const juce::ModifierKeys& mods) noexcept;

    /** Whether the slider style drags horizontally in the fine mode (the rest drag upwards). */
    static bool usesHorizontalFineDrag (juce::Slider::SliderStyle style) noexcept;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;

    /** Typed text is read as a host's text entry reads it (words of steps, numbers with or without the unit, a
        lone decimal comma); a text that names no value keeps the current one. */
    double getValueFromText (const juce::String& text) override;

private:
    /** One fine step: the movement since the last step, scaled down, applied to the value. */
    void applyFineDrag (const juce::MouseEvent& e);

    /** Told about the mouse events of the slider's children (the text box), which the slider's own
        overrides never see. A separate listener, because a component registered as a mouse listener of
        itself gets each of its own events twice. */
    class ChildMouseWatcher : public juce::MouseListener
    {
    public:
        explicit ChildMouseWatcher (ProcessorParameterSlider& sliderToRepaint) : slider (sliderToRepaint) {}
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;

    private:
        ProcessorParameterSlider& slider;
    };

    void closeGesture();
    double now() const;

    vexo::audio::BaseAudioProcessor* processor = nullptr;
    int parameterIndex = -1;
    float fineStep = 1.0f;
    double snapInterval = 1.0; // the slider's interval: fineStep as the exact decimal
    float defaultValue = 0.0f;
    juce::Point<int> lastMousePosition;
    double lastFineStepTime = 0.0;
    bool fineWheelActive = false;
    bool gestureOpen = false;
    bool notifyOnlyOnRelease = false;
    bool dragInProgress = false; // between JUCE's drag start and drag end
    // Fine steps taken silently outside a JUCE drag (after an Alt-press), sent on release from this value.
    std::optional<double> silentFineStepsFrom;

    Clock clock;
    ChildMouseWatcher childMouseWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorParameterSlider)
};
} // namespace vexo

#pragma once

#include "engine/audio/Signal.h"
#include "limiter_ui/Axis.h"
#include "limiter_ui/CurveEditor.h"
#include "limiter_ui/LevelMeter.h"
#include "ui/editor/ProcessorHeaderComponent.h"
#include "ui/editor/ProcessorUI.h"
#include "ui/widgets/ProcessorParameterSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace vexo::audio
{
class Limiter;
}

namespace vexo
{
/**
    The limiter's editor: input and output sliders, the gain-curve display of the last five seconds with
    its time and level axes, an output level meter and a gain-change meter fed by the limiter on the audio
    thread, the five time and linking knobs, Auto-Release, the oversampling choice and the button that
    picks the displayed dynamic range, below the header bar.

    It takes the limiter itself; when the limiter is also a settings manager (the product's processor
    is), user changes record undo steps first. The two meters are registered as the limiter's writers
    while the editor lives. Message thread, except channelLayoutsChanged (see there).
*/
class ZentilUI : public audio::ProcessorUI,
                 public juce::Timer,
                 public juce::Slider::Listener,
                 public juce::ComboBox::Listener,
                 public juce::Button::Listener
{
public:
    /** UI setting in the editor's own container: the displayed dynamic range in dB (negative). */
    enum ZentilSettingId : int
    {
        gainRangeId = 0
    };

    static constexpr float defaultGainRange = -30.0f;
    /** The first size, which is also the smallest. */
    static constexpr int initialWidth = 680;
    static constexpr int initialHeight = 424;
    static constexpr int historyTimerMs = 20;
    static constexpr float meterPeakHoldSeconds = 5.0f;

    /** The parameters the controls show, by index. */
    enum ParameterIndex : int
    {
        inputLevelIndex = 0,
        outputLevelIndex = 1,
        attackIndex = 2,
        releaseIndex = 3,
        lookAheadIndex = 4,
        peakLinkingIndex = 5,
        compressorLinkingIndex = 6,
        oversamplingIndex = 7,
        autoReleaseIndex = 8
    };

    /** The limiter outlives the editor. */
    explicit ZentilUI (audio::Limiter& limiterToShow);
    ~ZentilUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void updateUI() override;
    void getSettingsKeys (std::list<SettingsKey>& keys) override;
    void propertyChanged (int id, const Variant& value) override;

    /** Comes from the thread that prepares the limiter, with the limiter's lock held: the meters take the
        layout under their own locks and move their component layout to the message thread, so nothing
        here waits for the message thread (which takes the limiter's lock to register the meters). */
    void channelLayoutsChanged (const audio::ChannelLayout& input, const audio::ChannelLayout& output) override;

    /** Axis, button text, meter scales and grid lines for the current "GainRange". */
    void updateDisplayRange();

    /** "GainRange", or the default when it is absent, of another type, not finite or not below 0 dB (a
        damaged settings file must not collapse the scale to nothing). */
    float getGainRange() const;

    /** The dynamic-range choices, as data; an item's id is its index + 1. */
    juce::PopupMenu createDisplayRangeMenu() const;

    /** Applies a dynamic-range menu result; 0 (dismissed) and unknown ids change nothing. */
    void displayRangeMenuItemSelected (int result);

    /** Turns a meter's peak history (linear, oldest first) into the curve's y proportions: dB mapped
        linearly from range (0) to 0 dB (1), clipped; silence, NaN and anything below the range give 0. */
    static audio::Signal<float> historyToProportions (const audio::Signal<float>& history, float range);

    /** The oversampling item index for a value of the oversampling parameter: floor (log2 (round (v))). */
    static int oversamplingItemIndexFor (float parameterValue);

    /** Refreshes the history curves from the meters (what the timer does every 20 ms). */
    void updateHistoryCurves();

    // The children, for tests and for the host's lookup of controls by parameter name.
    ProcessorParameterSlider& getInputSlider() noexcept { return *inputSlider; }
    ProcessorParameterSlider& getOutputSlider() noexcept { return *outputSlider; }
    juce::ComboBox& getOversamplingBox() noexcept { return *oversamplingBox; }
    juce::TextButton& getAutoReleaseButton() noexcept { return *autoReleaseButton; }
    juce::TextButton& getDynamicRangeButton() noexcept { return *dynamicRangeButton; }
    CurveEditor& getCurveDisplay() noexcept { return *gainCurveComponent; }
    LevelMeter& getLevelMeter() noexcept { return *levelMeter; }
    LevelMeter& getChangeMeter() noexcept { return *changeMeter; }
    Axis& getLevelAxis() noexcept { return *m_levelAxis; }
    Axis& getTimeAxis() noexcept { return *timeAxis; }

    void timerCallback() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    /** Only a pick by the user reaches here: the editor's own updates select without notification. */
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;

private:

    void pushUndoState();
    void endLinkedOutputGesture();
    void selectOversamplingItem();
    void updateGridLines();
    std::unique_ptr<ProcessorParameterSlider> createSlider (const juce::String& parameterName,
                                                            juce::Slider::SliderStyle style, int textBoxWidth,
                                                            const juce::String& tooltip);
    std::unique_ptr<juce::Label> createLabel (const juce::String& name, const juce::String& text);

    audio::Limiter& limiter;

    /** Whether the Shift link holds the Output level's gesture for the input's gesture in progress. */
    bool linkedOutputGestureOpen = false;

    /** Whether layout changes may reach the meters: set and cleared under the limiter's lock. */
    std::atomic<bool> metersReady { false };

    // Children, in the order they are created, laid out and deleted.
    std::unique_ptr<ProcessorParameterSlider> inputSlider;
    std::unique_ptr<juce::Label> inputLabel;
    std::unique_ptr<juce::Label> outputLabel;
    std::unique_ptr<CurveEditor> gainCurveComponent;
    std::unique_ptr<LevelMeter> levelMeter;
    std::unique_ptr<LevelMeter> changeMeter;
    std::unique_ptr<ProcessorParameterSlider> attackSlider;
    std::unique_ptr<juce::Label> attackTimeLabel;
    std::unique_ptr<ProcessorParameterSlider> releaseSlider;
    std::unique_ptr<juce::Label> releaseTimeLabel;
    std::unique_ptr<ProcessorParameterSlider> lookAheadSlider;
    std::unique_ptr<juce::Label> lookAheadTimeLabel;
    std::unique_ptr<Axis> timeAxis;
    std::unique_ptr<ProcessorParameterSlider> peakLinkingSlider;
    std::unique_ptr<juce::Label> transientsLabel;
    std::unique_ptr<juce::Label> oversamplingLabel;
    std::unique_ptr<juce::ComboBox> oversamplingBox;
    std::unique_ptr<Axis> m_levelAxis;
    std::unique_ptr<ProcessorParameterSlider> outputSlider;
    std::unique_ptr<ProcessorParameterSlider> compressorLinkingSlider;
    std::unique_ptr<juce::Label> longTermLabel;
    std::unique_ptr<juce::Label> preCompressorLabel;
    std::unique_ptr<juce::Label> peakSuppressionLabel;
    std::unique_ptr<ProcessorHeaderComponent> header;
    std::unique_ptr<juce::TextButton> autoReleaseButton;
    std::unique_ptr<juce::TextButton> dynamicRangeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZentilUI)
};
} // namespace vexo

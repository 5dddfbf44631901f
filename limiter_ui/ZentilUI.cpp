/*
 * Builds the editor of a limiter: knobs and sliders tied to processor parameters, two level
 * meters, and a graph of recent output level and gain change. Edits travel from the controls into
 * the processor, while updateUI carries parameter values back to the controls. The limiter feeds
 * the meters directly, and a timer regularly turns their peak histories into the two curves. One
 * negative number, the display range in dB, is shared by the level axis, the range button, both
 * meters and the curves, so a change of it goes through updateDisplayRange. The limiter's lock and
 * metersReady decide when layout changes may reach the meters, both while the editor is built and
 * while it is torn down.
 */
#include "limiter_ui/ZentilUI.h"

#include "engine/dsp/Limiter.h"
#include "engine/dsp/SignalFunctions.h"
#include "engine/settings/ProcessorSettingsManager.h"

#include <cmath>
#include <mutex>

namespace vexo
{
namespace
{
// The menu's item ids are positions in this array plus one, so reordering it changes what an id
// selects. Entries have to be negative, because getGainRange replaces anything else with the
// default.
constexpr float displayRanges[] = { -10.0f, -20.0f, -30.0f, -40.0f, -50.0f, -60.0f };

// The top byte is the alpha: 0x40 of 0xff lets about three quarters of the background show
// through.
constexpr juce::uint32 preCompressorBandColour = 0x4030801e;
constexpr juce::uint32 peakSuppressionBandColour = 0x40801e1e;
constexpr juce::uint8 meterBarAlpha = 0x33;
// About half opaque, so that where the level and gain-change fills overlap both stay visible.
constexpr juce::uint8 historyFillAlpha = 0x80;
} // namespace

ZentilUI::ZentilUI (audio::Limiter& limiterToShow) : ProcessorUI (limiterToShow), limiter (limiterToShow)
{
    inputSlider = createSlider ("Input level", juce::Slider::LinearVertical, 50, {});
    inputLabel = createLabel ("inputLabel", "Input\n(dB)");
    outputLabel = createLabel ("outputLabel", "Output\n(dB)");

    gainCurveComponent = std::make_unique<CurveEditor>();
    gainCurveComponent->setName ("gainCurveComponent");
    addAndMakeVisible (*gainCurveComponent);

    levelMeter = std::make_unique<LevelMeter>();
    levelMeter->setName ("levelMeter");
    addAndMakeVisible (*levelMeter);
    changeMeter = std::make_unique<LevelMeter>();
    changeMeter->setName ("changeMeter");
    addAndMakeVisible (*changeMeter);

    attackSlider = createSlider ("Attack time", juce::Slider::RotaryVerticalDrag, 52,
                                 "Sets the reaction time in milliseconds of the dynamic processor when the level is increasing.");
    attackTimeLabel = createLabel ("attackTimeLabel", "Attack\ntime (ms)");
    releaseSlider = createSlider ("Release time", juce::Slider::RotaryVerticalDrag, 56,
                                  "Sets the reaction time in milliseconds of the dynamic processor when the level is decreasing.");
    releaseTimeLabel = createLabel ("releaseTimeLabel", "Release\ntime (ms)");
    lookAheadSlider = createSlider ("Look-ahead time", juce::Slider::RotaryVerticalDrag, 52,
                                    "Sets the latency and look-ahead time in milliseconds.");
    lookAheadTimeLabel = createLabel ("lookAheadTimeLabel", "Look ahead\ntime (ms)");

    timeAxis = std::make_unique<Axis>();
    timeAxis->setName ("timeAxis");
    timeAxis->setOrientation (Axis::horizontalLabelsBelow);
    // The curves cover the meters' peak-hold time, meterPeakHoldSeconds, so this range has to span
    // the same number of seconds for the time ticks to match them.
    timeAxis->setRange (-5.0, 0.0);
    timeAxis->setCaption (juce::translate ("Time (s)"));
    addAndMakeVisible (*timeAxis);

    // The tooltip texts are the keys of the translation files: they stay as they are, spelling included.
    peakLinkingSlider = createSlider ("Peak channel linking", juce::Slider::RotaryVerticalDrag, 52,
                                      "Adjusts how indepentandly the channels are processed from 0% (completely "
                                      "independent) to 100% (linked) in the peak supression.");
    transientsLabel = createLabel ("transientsLabel", "Channel\nLinking (%)");
    oversamplingLabel = createLabel ("oversamplingLabel", "Oversampling");
    oversamplingLabel->setJustificationType (juce::Justification::centredLeft);

    oversamplingBox = std::make_unique<juce::ComboBox> ("Oversampling");
    oversamplingBox->setTooltip (juce::translate (
        "Sets the oversampling factor. Higher factors reduce modulation artifacts at the cost of CPU usage."));
    oversamplingBox->setEditableText (false);
    oversamplingBox->setJustificationType (juce::Justification::centredLeft);
    oversamplingBox->setTextWhenNothingSelected ({});
    oversamplingBox->setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    // The order of the items carries the meaning: index 0, 1 and 2 stand for factor 1, 2 and 4,
    // computed as 1 << index in comboBoxChanged and reversed in oversamplingItemIndexFor. The ids
    // start at 1 because a ComboBox uses 0 for no selection.
    oversamplingBox->addItem (juce::translate ("Off"), 1);
    oversamplingBox->addItem (juce::translate ("2x"), 2);
    oversamplingBox->addItem (juce::translate ("4x"), 3);
    oversamplingBox->addListener (this);
    addAndMakeVisible (*oversamplingBox);

    m_levelAxis = std::make_unique<Axis>();
    m_levelAxis->setName ("m_levelAxis");
    m_levelAxis->setOrientation (Axis::verticalLabelsRight);
    m_levelAxis->setCaption (juce::translate ("Output level & change (dB)"));
    addAndMakeVisible (*m_levelAxis);

    outputSlider = createSlider ("Output level", juce::Slider::LinearVertical, 50, {});
    compressorLinkingSlider = createSlider ("Compressor channel linking", juce::Slider::RotaryVerticalDrag, 52,
                                            "Adjusts how indepentandly the channels are processed from 0% (completely "
                                            "independent) to 100% (linked) in the pre-compressor.");
    longTermLabel = createLabel ("longTermLabel", "Channel\nLinking (%)");

    preCompressorLabel = createLabel ("preCompressorLabel", "PRE-COMPRESSOR");
    peakSuppressionLabel = createLabel ("peakSuppressionLabel", "PEAK SUPPRESSION");
    // Replaces the regular 13 point font that createLabel gave these two.
    for (auto* band : { preCompressorLabel.get(), peakSuppressionLabel.get() })
        band->setFont (juce::Font (14.0f).withTypefaceStyle ("Bold"));
    preCompressorLabel->setColour (juce::Label::backgroundColourId, juce::Colour (preCompressorBandColour));
    peakSuppressionLabel->setColour (juce::Label::backgroundColourId, juce::Colour (peakSuppressionBandColour));

    header = std::make_unique<ProcessorHeaderComponent>();
    header->setName ("header");
    addAndMakeVisible (*header);

    autoReleaseButton = std::make_unique<juce::TextButton> ("Auto-Release");
    autoReleaseButton->setTooltip (juce::translate (
        "Enables or disables automatic release time. When enabled, the release time knob defines the maximum "
        "allowed release time and the algorithm adjusts the release depending on the audio material."));
    autoReleaseButton->setButtonText ("A");
    autoReleaseButton->addListener (this);
    addAndMakeVisible (*autoReleaseButton);

    dynamicRangeButton = std::make_unique<juce::TextButton> ("dynamicRangeButton");
    dynamicRangeButton->setTooltip (juce::translate ("Click to modify the dynamic range in dB of the display"));
    // Holds only until updateDisplayRange, further down, writes the stored range.
    dynamicRangeButton->setButtonText ("-30");
    dynamicRangeButton->addListener (this);
    addAndMakeVisible (*dynamicRangeButton);

    // These two stay where they are when the editor grows.
    inputLabel->setBounds (8, 56, 64, 32);
    outputLabel->setBounds (80, 56, 64, 32);

    // Calls resized at once, which dereferences the children as soon as header exists. It
    // therefore has to follow the creation of the last child.
    setSize (initialWidth, initialHeight);

    inputSlider->setParameter (processor, inputLevelIndex);
    // The Output level's gesture lasts as long as the input's: a drag's end, and the release after an Alt-press,
    // which ends no drag, end both.
    inputSlider->onGestureEnd = [this] { endLinkedOutputGesture(); };
    outputSlider->setParameter (processor, outputLevelIndex);
    attackSlider->setParameter (processor, attackIndex);
    // A skew below 1 gives short times more of the knob's travel. With 0.4 the middle position
    // lies at 0.5^(1/0.4), about 18 % of the range; with the release knob's 0.3 it is about 10 %.
    attackSlider->setSkewFactor (0.4);
    releaseSlider->setParameter (processor, releaseIndex);
    releaseSlider->setSkewFactor (0.3);
    peakLinkingSlider->setParameter (processor, peakLinkingIndex);
    compressorLinkingSlider->setParameter (processor, compressorLinkingIndex);
    lookAheadSlider->setParameter (processor, lookAheadIndex);
    // Every look-ahead change re-prepares the limiter: only the value the knob is released at counts.
    lookAheadSlider->setChangeNotificationOnlyOnRelease (true);

    selectOversamplingItem();
    header->setProcessorUI (*this);

    for (auto* meter : { levelMeter.get(), changeMeter.get() })
    {
        meter->setSettingsButtonHidden (1);
        meter->setPeakHoldTime (meterPeakHoldSeconds);
        meter->setColour (LevelMeter::backgroundColourId, juce::Colours::transparentBlack);
        meter->setColour (LevelMeter::barColourId, juce::Colours::black.withAlpha (meterBarAlpha));
        // A factor of 1 measures plain sample peaks, so the meters need no oversampled copy of the
        // signal.
        meter->setOversamplingFactor (1);
    }

    {
        const std::lock_guard<std::recursive_mutex> guard (limiter.getLock());
        levelMeter->prepare (processor.outputLayout);
        changeMeter->prepare (processor.outputLayout);
        // The limiter receives plain pointers while the editor keeps ownership, so the destructor
        // has to take both writers out before it destroys the meters.
        limiter.addOutputWriter (levelMeter.get());
        limiter.addGainWriter (changeMeter.get());
        // Under the lock that prepare holds while it tells the listeners: a layout change either came
        // before, and the meters were prepared with it above, or comes after and finds them complete.
        metersReady = true;
    }

    // Writes the default only where no range is stored yet, so an existing choice survives
    // reopening the editor.
    if (! hasProperty (gainRangeId))
        setProperty (gainRangeId, defaultGainRange, false);

    updateDisplayRange();
    // Started only now that the meters, axes and graph exist, since each tick uses them.
    startTimer (historyTimerMs);
    // Listening before reading: a host change from here on reaches the editor as a message, one before it is read.
    startListening();
    updateUI();
}

ZentilUI::~ZentilUI()
{
    // A tick reads the meters and the graph, so the ticks end before anything is taken apart.
    stopTimer();
    // Closed during a Shift drag: the host must not be left inside the Output level's gesture.
    endLinkedOutputGesture();
    // No notification may reach the meters while they go: a prepare on another thread would otherwise
    // find them half destroyed.
    stopListening();

    {
        // Under the limiter's lock, clearing the flag and removing the writers form one step for
        // any thread that takes the same lock. After this block the limiter holds no pointer to
        // either meter, and they can be destroyed.
        const std::lock_guard<std::recursive_mutex> guard (limiter.getLock());
        metersReady = false;
        limiter.removeOutputWriter (levelMeter.get());
        limiter.removeGainWriter (changeMeter.get());
    }

    // Destroyed here, while the editor is still a complete component and listener, rather than
    // later as its members go.
    inputSlider.reset();
    inputLabel.reset();
    outputLabel.reset();
    gainCurveComponent.reset();
    levelMeter.reset();
    changeMeter.reset();
    attackSlider.reset();
    attackTimeLabel.reset();
    releaseSlider.reset();
    releaseTimeLabel.reset();
    lookAheadSlider.reset();
    lookAheadTimeLabel.reset();
    timeAxis.reset();
    peakLinkingSlider.reset();
    transientsLabel.reset();
    oversamplingLabel.reset();
    oversamplingBox.reset();
    m_levelAxis.reset();
    outputSlider.reset();
    compressorLinkingSlider.reset();
    longTermLabel.reset();
    preCompressorLabel.reset();
    peakSuppressionLabel.reset();
    header.reset();
    autoReleaseButton.reset();
    dynamicRangeButton.reset();
}

// Makes a slider that reports to this editor and is already a visible child. The caller has to
// keep the returned pointer, because the parent component does not own its children. The parameter
// itself is attached later with setParameter.
std::unique_ptr<ProcessorParameterSlider> ZentilUI::createSlider (const juce::String& parameterName,
                                                                  juce::Slider::SliderStyle style, int textBoxWidth,
                                                                  const juce::String& tooltip)
{
    auto slider = std::make_unique<ProcessorParameterSlider> (parameterName);
    slider->setSliderStyle (style);
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, 20);
    // The two level sliders pass an empty text and get no tooltip.
    if (tooltip.isNotEmpty())
        slider->setTooltip (juce::translate (tooltip));
    slider->addListener (this);
    addAndMakeVisible (*slider);
    return slider;
}

std::unique_ptr<juce::Label> ZentilUI::createLabel (const juce::String& name, const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (name, juce::translate (text));
    label->setFont (juce::Font (13.0f).withTypefaceStyle ("Regular"));
    label->setJustificationType (juce::Justification::centred);
    label->setEditable (false, false, false);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (*label);
    return label;
}

//==============================================================================
void ZentilUI::paint (juce::Graphics& g)
{
    drawBackground (g, getWidth(), getHeight());
}

void ZentilUI::resized()
{
    ProcessorUI::resized();
    if (header == nullptr)
        return; // the base sizes the component before the children exist

    // Extra height goes to the graph, meters, level sliders and level axis; the knob strip keeps
    // its size and follows the bottom edge. With h = 600 the graph runs from 64 to 64 + 344 = 408,
    // exactly where the time axis starts (600 - 192). The offsets belong together, so changing one
    // means checking its neighbours.
    const int w = getWidth();
    const int h = getHeight();

    header->setBounds (0, 0, w, 48);
    inputSlider->setBounds (8, 96, 64, h - 256);
    outputSlider->setBounds (80, 96, 64, h - 256);
    gainCurveComponent->setBounds (160, 64, w - 248, h - 256);
    levelMeter->setBounds (w - 88, 64, 16, h - 256);
    changeMeter->setBounds (w - 72, 64, 16, h - 256);
    // Reaches 16 pixels beyond the graph at the top and bottom, as the time axis does at the left
    // and right. At h = 600 this is 48 to 424 around a graph from 64 to 408.
    m_levelAxis->setBounds (w - 56, 48, 48, h - 224);
    timeAxis->setBounds (144, h - 192, w - 216, 48);
    dynamicRangeButton->setBounds (w - 52, h - 203, 26, 18);
    // The two bands meet at x = 280. Below them the columns are 88 pixels apart: three from x = 16
    // under the first band, two from x = 292 under the second.
    preCompressorLabel->setBounds (16, h - 144, 264, 20);
    peakSuppressionLabel->setBounds (280, h - 144, 192, 20);
    attackTimeLabel->setBounds (16, h - 124, 80, 32);
    releaseTimeLabel->setBounds (104, h - 124, 80, 32);
    longTermLabel->setBounds (192, h - 124, 80, 32);
    lookAheadTimeLabel->setBounds (292, h - 124, 80, 32);
    transientsLabel->setBounds (380, h - 124, 80, 32);
    attackSlider->setBounds (16, h - 92, 80, 80);
    releaseSlider->setBounds (104, h - 92, 80, 80);
    compressorLinkingSlider->setBounds (192, h - 92, 80, 80);
    lookAheadSlider->setBounds (292, h - 92, 80, 80);
    peakLinkingSlider->setBounds (380, h - 92, 80, 80);
    // Overlaps the bounds of the release knob, which start at x = 104. It stays in front and
    // clickable because it was added to the editor after the knob.
    autoReleaseButton->setBounds (94, h - 33, 20, 22);
    oversamplingLabel->setBounds (w - 112, h - 54, 95, 24);
    oversamplingBox->setBounds (w - 108, h - 32, 84, 20);

    // Has to come last: the tick positions are read from the axes, which have just received their
    // new bounds.
    updateGridLines();
}

//==============================================================================
void ZentilUI::updateUI()
{
    // Values flow from the processor to the controls here, with no undo step pushed by this
    // method.
    for (auto* slider : { inputSlider.get(), outputSlider.get(), attackSlider.get(), releaseSlider.get(),
                          lookAheadSlider.get(), peakLinkingSlider.get(), compressorLinkingSlider.get() })
        slider->updateFromParameter();

    // Values above 0.5 count as on. Without a notification, a change from the host is not taken
    // for a click.
    autoReleaseButton->setToggleState (processor.getParameterValue (autoReleaseIndex) > 0.5f,
                                       juce::dontSendNotification);
    selectOversamplingItem();
}

void ZentilUI::selectOversamplingItem()
{
    // Silently: a notification would reach comboBoxChanged, which is for the user's picks (an undo step and
    // a parameter change). Opening the editor or a change from the host or a preset is neither.
    oversamplingBox->setSelectedItemIndex (oversamplingItemIndexFor (processor.getParameterValue (oversamplingIndex)),
                                           juce::dontSendNotification);
}

// Picks the item for a factor, rounding first: 1.6 becomes 2 and gives index 1, 3 also gives 1,
// and 4 or more gives 2. Anything below 2 gives 0, as do NaN and infinities, whatever the rounding
// made of them.
int ZentilUI::oversamplingItemIndexFor (float parameterValue)
{
    const long factor = std::lround (parameterValue);
    if (! std::isfinite (parameterValue) || factor < 2)
        return 0;
    return factor < 4 ? 1 : 2;
}

// Adds the display range to the base's keys, pairing the name it is stored under with its property
// id.
void ZentilUI::getSettingsKeys (std::list<SettingsKey>& keys)
{
    ProcessorUI::getSettingsKeys (keys);
    keys.push_back ({ "GainRange", gainRangeId });
}

// Follows a range that was changed through the property rather than picked from the menu, so axis,
// button and meters stay in step.
void ZentilUI::propertyChanged (int id, const Variant& value)
{
    ProcessorUI::propertyChanged (id, value);
    if (id == gainRangeId)
        updateDisplayRange();
}

// Can run on the thread that prepares the limiter. LevelMeter::prepare allows that: it guards its
// measurement state with its own lock and posts the bar layout to the message thread.
void ZentilUI::channelLayoutsChanged (const audio::ChannelLayout& input, const audio::ChannelLayout& output)
{
    ProcessorUI::channelLayoutsChanged (input, output);
    // The base registers the editor as a listener before the meters exist.
    if (! metersReady)
        return;
    levelMeter->prepare (input);
    changeMeter->prepare (input);
}

//==============================================================================
float ZentilUI::getGainRange() const
{
    const float range = getProperty<float> (gainRangeId, defaultGainRange);
    // The result is finite and below zero, which the callers rely on: it is the lower end of a
    // scale ending at 0 dB, and historyToProportions divides by its negation. A stored 0, positive
    // number or NaN gives the default.
    return std::isfinite (range) && range < 0.0f ? range : defaultGainRange;
}

// Passes the range to everything drawn on the dB scale. Setting a meter's scale also resets the
// meter, so a new range empties the peak history and the curves start afresh.
void ZentilUI::updateDisplayRange()
{
    const float range = getGainRange();

    m_levelAxis->setRange (range, 0.0);
    dynamicRangeButton->setButtonText (juce::String (static_cast<int> (std::nearbyint (range))));

    // Threshold and bottom are equal, so no part of the scale is compressed. Each dB takes the
    // same height, as it does in historyToProportions, and bars and curves agree.
    levelMeter->setMeterScale (LevelMeter::DigitalFullScale, range, range);
    // In this mode the meter rests at a gain of 1 and follows the minima, so the deepest reduction
    // is what shows.
    changeMeter->setMeterScale (LevelMeter::GainChange, range, range);

    updateGridLines();
}

// The grid is a copy of the axes' ticks, so this has to run again after a change of size or of
// range.
void ZentilUI::updateGridLines()
{
    gainCurveComponent->setGridLines (m_levelAxis->getTickPositions(), timeAxis->getTickPositions());
}

juce::PopupMenu ZentilUI::createDisplayRangeMenu() const
{
    juce::PopupMenu menu;
    // Ids start at 1 because a popup menu reports 0 when it is dismissed without a choice.
    int itemId = 1;
    for (const float range : displayRanges)
        menu.addItem (itemId++, juce::String (static_cast<int> (range)), true, false);
    return menu;
}

void ZentilUI::displayRangeMenuItemSelected (int result)
{
    // Lets a dismissed menu (0) and unknown ids pass without effect. With the present array, id 3
    // selects displayRanges[2], which is -30.
    if (result < 1 || result > static_cast<int> (std::size (displayRanges)))
        return;

    setProperty (gainRangeId, displayRanges[result - 1], true);
    updateDisplayRange();
}

//==============================================================================
audio::Signal<float> ZentilUI::historyToProportions (const audio::Signal<float>& history, float range)
{
    // A meter that is not yet prepared returns an empty history, and there would be no channel to
    // write to below.
    if (history.isEmpty())
        return {};

    auto proportions = audio::toDecibels (history);
    // Only channel 0 is converted to proportions; any other channel would keep its dB values.
    auto* values = proportions.getWritePointer (0);
    for (int i = 0; i < proportions.numSamples; ++i)
    {
        // Maps the range to 0 and 0 dB to 1. With a range of -30, a level of -15 dB gives (-15 +
        // 30) / 30 = 0.5. Levels above 0 dB are cut to 1 below.
        const float proportion = (values[i] - range) / -range;
        // NaN and -inf (silence) fail the comparison and land at the bottom.
        values[i] = proportion > 0.0f ? std::min (proportion, 1.0f) : 0.0f;
    }
    return proportions;
}

void ZentilUI::updateHistoryCurves()
{
    // Read once, so both curves of a pass use the same scale.
    const float range = getGainRange();

    Curve level (historyToProportions (levelMeter->getPeakHistory(), range), 0, juce::Colours::transparentBlack,
                 juce::Colour (0xffd3d3d3).withAlpha (historyFillAlpha), 1.0f);
    // A gain of 1 is 0 dB and gives proportion 1, which lies on the baseline set below and leaves
    // nothing to fill. With a range of -30, a 6 dB reduction gives 0.8 and fills from 0.8 up to 1.
    Curve change (historyToProportions (changeMeter->getPeakHistory(), range), 0, juce::Colours::transparentBlack,
                  juce::Colour (0xffff0000).withAlpha (historyFillAlpha), 1.0f);
    // The gain change hangs down from the top of the display.
    change.fillBaseline = 1.0f;

    gainCurveComponent->setCurve (0, level);
    gainCurveComponent->setCurve (1, change);
    gainCurveComponent->repaint();
}

void ZentilUI::timerCallback()
{
    updateHistoryCurves();
}

//==============================================================================
void ZentilUI::pushUndoState()
{
    // Without a settings manager the edit still goes ahead, just with no undo step.
    if (auto* manager = getSettingsManager())
        manager->pushUndoState();
}

void ZentilUI::sliderDragStarted (juce::Slider*)
{
    // Taken once as the drag begins, before the value moves, so undoing returns to the value
    // before the whole drag instead of stepping through it.
    pushUndoState();
}

void ZentilUI::endLinkedOutputGesture()
{
    // The flag is set only when the processor accepted the beginning of the gesture, so begin and
    // end stay paired. Calling this again, or after a drag without Shift, does nothing to the
    // processor.
    if (linkedOutputGestureOpen)
        processor.endParameterGesture (outputLevelIndex);
    linkedOutputGestureOpen = false;
}

void ZentilUI::sliderValueChanged (juce::Slider* slider)
{
    // Shift is checked at each change, so it can be pressed or let go in mid-drag. Once it is let
    // go the output stops following, but an open gesture lasts until the input's own gesture ends.
    if (slider != inputSlider.get() || ! juce::ModifierKeys::currentModifiers.isShiftDown())
        return;

    // Shift links the output to the input, so that the level through the limiter stays the same. The host
    // records the Output level as one gesture for the whole drag, as it records the input.
    if (! linkedOutputGestureOpen)
        linkedOutputGestureOpen = processor.beginParameterGesture (outputLevelIndex);
    const auto* sender = static_cast<const ProcessorUI*> (this);
    // The output gets the negated input level: raising the input to +6 dB sets the output to -6
    // dB.
    processor.setParameterValue (outputLevelIndex, -static_cast<float> (inputSlider->getValue()), sender, true);
}

void ZentilUI::comboBoxChanged (juce::ComboBox* box)
{
    pushUndoState();
    if (box == oversamplingBox.get())
    {
        const int index = oversamplingBox->getSelectedItemIndex();
        // An index of -1 means nothing is selected and must not reach the shift. Otherwise index 2
        // gives 1 << 2 = 4, the factor stored in the parameter.
        if (index >= 0)
            processor.setParameterValueAsGesture (oversamplingIndex, static_cast<float> (1 << index));
    }
}

void ZentilUI::buttonClicked (juce::Button* button)
{
    if (button == autoReleaseButton.get())
    {
        // One undo step like every other edit; the toggle state follows when the change comes back.
        pushUndoState();
        // The button does not flip by itself, so the state it shows is still the old one and the
        // opposite value is sent.
        processor.setParameterValueAsGesture (autoReleaseIndex, autoReleaseButton->getToggleState() ? 0.0f : 1.0f);
    }
    else if (button == dynamicRangeButton.get())
    {
        // The menu does not block: the choice arrives later through the callback, and this branch
        // changes nothing itself.
        showMenuAsync (createDisplayRangeMenu(), juce::PopupMenu::Options().withTargetComponent (dynamicRangeButton.get()),
                       [this] (int result) { displayRangeMenuItemSelected (result); });
    }
}
} // namespace vexo

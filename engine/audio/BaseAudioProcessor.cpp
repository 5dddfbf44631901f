/*
 * Gives an audio processor its default behaviour: parameters reached by index, listener calls,
 * channel layouts, pass-through audio and saved state. Value changes go through setParameterValue,
 * which drops changes too small to matter and then tells the listeners if asked; the gesture
 * methods put begin and end calls around a change. State is a list of index and value pairs,
 * followed by a marked custom section when the object is also a BaseCustomData. Reading checks all
 * of it before applying any, then sends one stateRestored instead of a call per parameter.
 */
#include "engine/audio/BaseAudioProcessor.h"

#include "engine/audio/BaseCustomData.h"
#include "engine/audio/CustomDataEntries.h"
#include "engine/files/BinaryInputStream.h"
#include "engine/files/BinaryOutputStream.h"
#include "engine/files/MemoryStream.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace vexo::audio
{
// The empty bodies let a listener override just the events it cares about.
void BaseAudioProcessor::Listener::parameterValueChanged (int, float, const void*) {}
void BaseAudioProcessor::Listener::parameterGestureBegan (int) {}
void BaseAudioProcessor::Listener::parameterGestureEnded (int) {}
void BaseAudioProcessor::Listener::stateRestored() {}
void BaseAudioProcessor::Listener::channelLayoutsChanged (const ChannelLayout&, const ChannelLayout&) {}

// Zero, negative, infinite and NaN rates are refused; the highest rate itself is accepted.
bool BaseAudioProcessor::isUsableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 && sampleRate <= highestSampleRate;
}
void BaseAudioProcessor::Listener::parameterInfoChanged (int) {}

BaseAudioProcessor::BaseAudioProcessor() = default;
BaseAudioProcessor::~BaseAudioProcessor() = default;

// Repeating the current pair of layouts returns true without calling the listeners, so they hear
// of real changes only.
bool BaseAudioProcessor::prepare (const ChannelLayout& input, const ChannelLayout& output)
{
    if (! (input != inputLayout) && ! (output != outputLayout))
        return true;

    inputLayout = input;
    outputLayout = output;
    // Called after both members are stored, so a listener that queries the processor already finds
    // the new layouts.
    callListeners ([this] (Listener& listener) { listener.channelLayoutsChanged (inputLayout, outputLayout); });
    return true;
}

void BaseAudioProcessor::setMaximumBlockSize (int blockSize)
{
    maximumBlockSize = blockSize;
}

LatencyInfo BaseAudioProcessor::getLatencyInfo()
{
    return {};
}

// Falls back on the current latency, so a processor whose latency can grow needs its own answer
// here.
LatencyInfo BaseAudioProcessor::getMaximumLatencyInfo()
{
    return getLatencyInfo();
}

bool BaseAudioProcessor::supportsDifferentInputOutputLayouts()
{
    return false;
}

// Has two kinds of miss: an index outside the reported count throws, while one inside it that has
// no parameter gives null. Callers must still check the pointer.
ProcessorParameter* BaseAudioProcessor::findParameter (int index)
{
    if (index < 0 || index >= getNumParameters())
        throw std::out_of_range ("Parameter index");

    return parameterAt (index);
}

ProcessorParameter* BaseAudioProcessor::parameterAt (int index) const noexcept
{
    // A subclass may report more parameters than its vector holds: those indexes have none.
    if (index < 0 || static_cast<size_t> (index) >= parameters.size())
        return nullptr;

    return parameters[static_cast<size_t> (index)];
}

void BaseAudioProcessor::getParameterRange (int index, float& min, float& max)
{
    if (auto* parameter = findParameter (index))
    {
        parameter->getRange (min, max);
        return;
    }

    min = 0.0f;
    max = 0.0f;
}

// A negative index needs no test here because parameterAt returns null for it. The upper test
// hides parameters beyond the reported count even if the vector holds them.
bool BaseAudioProcessor::hasParameter (int index)
{
    return index < getNumParameters() && parameterAt (index) != nullptr;
}

float BaseAudioProcessor::getParameterValue (int index)
{
    auto* parameter = findParameter (index);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

// Throws for an index outside the reported count and ignores one without a parameter. The sender
// is handed to the listeners untouched.
void BaseAudioProcessor::setParameterValue (int index, float value, const void* sender, bool notify)
{
    auto* parameter = findParameter (index);
    if (parameter == nullptr)
        return;

    // The difference is taken wider than float and rounded to float before it is compared, so that
    // the threshold sees the same figure for every value near the current one.
    const auto difference = static_cast<float> (static_cast<double> (parameter->getValue()) - static_cast<double> (value));
    const double change = std::fabs (static_cast<double> (difference));
    // Half a step of the last decimal: precision 2 gives 0.5 x 0.01 = 0.005, so going from 1.0 to
    // 1.004 is ignored and to 1.01 is applied.
    const double threshold = 0.5 * std::pow (10.0, -static_cast<double> (parameter->getPrecision()));

    // Negated rather than written as <= so that a NaN value, for which the comparison is false, is
    // dropped as well.
    if (! (change > threshold))
        return;

    parameter->setValue (value);

    // The parameter is updated first, so a listener reading it back sees the new state; the value
    // passed on is the one requested.
    if (notify)
        callListeners ([&] (Listener& listener) { listener.parameterValueChanged (index, value, sender); });
}

void BaseAudioProcessor::setParameterValueAsGesture (int index, float value)
{
    // Checked first, so that the host never sees a gesture that is begun and not ended.
    findParameter (index);

    // Begin and end are sent even when setParameterValue finds the change too small, so listeners
    // may see a gesture with no value in between. The gestureActive flag plays no part here.
    callListeners ([index] (Listener& listener) { listener.parameterGestureBegan (index); });
    setParameterValue (index, value, nullptr, true);
    callListeners ([index] (Listener& listener) { listener.parameterGestureEnded (index); });
}

void BaseAudioProcessor::resetParameter (int index)
{
    if (auto* parameter = findParameter (index))
        setParameterValueAsGesture (index, parameter->getDefaultValue());
}

// Returns false for a bad index, without throwing, and for a gesture already open, so a second
// begin does not reach the listeners.
bool BaseAudioProcessor::beginParameterGesture (int index)
{
    auto* parameter = parameterAt (index);
    if (parameter == nullptr || parameter->gestureActive)
        return false;

    // Set before the listeners run, so one that calls back into this method gets false instead of
    // starting another round.
    parameter->gestureActive = true;
    callListeners ([index] (Listener& listener) { listener.parameterGestureBegan (index); });
    return true;
}

void BaseAudioProcessor::endParameterGesture (int index)
{
    auto* parameter = parameterAt (index);
    if (parameter == nullptr || ! parameter->gestureActive)
        return;

    // Cleared before the calls for the same reason: a nested end finds nothing open and returns.
    parameter->gestureActive = false;
    callListeners ([index] (Listener& listener) { listener.parameterGestureEnded (index); });
}

// Unlike findParameter, a bad index does not throw here but yields a default ParameterInfo.
ParameterInfo BaseAudioProcessor::getParameterInfo (int index)
{
    const auto* parameter = hasParameter (index) ? parameterAt (index) : nullptr;
    return parameter != nullptr ? parameter->getInfo() : ParameterInfo {};
}

std::string BaseAudioProcessor::getParameterText (int index, float value)
{
    const auto* parameter = hasParameter (index) ? parameterAt (index) : nullptr;
    if (parameter == nullptr)
        return {};

    // A parameter's own function replaces the whole text, unit included. Otherwise 1.5 with
    // precision 2 and unit dB becomes "1.50 dB"; a negative precision counts as 0.
    if (parameter->valueToText)
        return parameter->valueToText (value);

    // The classic locale keeps the decimal point a point whatever the host process set.
    std::ostringstream text;
    text.imbue (std::locale::classic());
    text << std::fixed << std::setprecision (std::max (0, parameter->getPrecision())) << value << ' ' << parameter->unit;
    return text.str();
}

int BaseAudioProcessor::getNumParameters()
{
    return static_cast<int> (parameters.size());
}

void BaseAudioProcessor::reset() {}

void BaseAudioProcessor::processBuses (const std::vector<Signal<float>>& inputs, std::vector<Signal<float>>& outputs, bool)
{
    // Passing one vector as both arguments means processing in place, which leaves nothing to
    // copy.
    if (&inputs != &outputs)
        outputs = inputs;
}

// Wraps the signal as a single bus, so a subclass that overrides processBuses is served here too.
// Output buses after the first are discarded, and no output gives an empty signal.
Signal<float> BaseAudioProcessor::process (const Signal<float>& input, bool bypassed)
{
    const std::vector<Signal<float>> inputs { input };
    std::vector<Signal<float>> outputs;
    processBuses (inputs, outputs, bypassed);
    return outputs.empty() ? Signal<float>() : outputs.front();
}

// Writes the count and then 8 bytes per index, so three parameters take 4 + 3 x 8 = 28 bytes
// before any custom section. readState relies on this exact order.
bool BaseAudioProcessor::writeState (std::shared_ptr<vexo::files::BinaryOutputStream> stream)
{
    if (stream == nullptr)
        return false;

    const int numParameters = getNumParameters();
    stream->writeInt32 (numParameters);
    for (int index = 0; index < numParameters; ++index)
    {
        stream->writeInt32 (index);
        // Indexes without a parameter still get a pair, so that the pairs match the count already
        // written; readState skips them.
        stream->writeFloat (hasParameter (index) ? getParameterValue (index) : 0.0f);
    }

    if (auto* customData = dynamic_cast<BaseCustomData*> (this))
    {
        std::vector<CustomDataEntry> entries;
        customData->getCustomData (entries);

        // The two marker words let readState tell this section from bytes a caller has stored
        // after the state.
        stream->writeUInt32 (customDataId[0]);
        stream->writeUInt32 (customDataId[1]);
        CustomDataEntries::write (*stream, entries);
    }

    return true;
}

bool BaseAudioProcessor::readState (std::shared_ptr<vexo::files::BinaryInputStream> stream)
{
    if (stream == nullptr)
        return false;

    const auto start = stream->getPosition();
    const auto fail = [&]
    {
        // Rewinds to where the state began, so after a failure the caller can try to read the same
        // bytes another way.
        stream->setPosition (start);
        return false;
    };

    // Everything is read and checked before anything is applied: a damaged state changes nothing.
    std::int32_t numPairs = 0;
    if (! stream->readInt32 (numPairs))
        return fail();

    // A negative count is read as an empty list, not as a failure.
    numPairs = std::max (numPairs, 0);
    // Tested before the vector is allocated, so a damaged count cannot ask for huge memory. The
    // product is taken in 64 bits: a count of 2,000,000,000 means 16,000,000,000 bytes, which
    // would overflow 32.
    if (static_cast<std::int64_t> (numPairs) * 8 > stream->getNumBytesRemaining())
        return fail();

    std::vector<std::pair<std::int32_t, float>> pairs (static_cast<size_t> (numPairs));
    for (auto& [index, value] : pairs)
        if (! stream->readInt32 (index) || ! stream->readFloat (value))
            return fail();

    auto* customData = dynamic_cast<BaseCustomData*> (this);
    std::vector<CustomDataEntry> entries;
    bool hasCustomData = false;

    // A state that ends right after its pairs is valid and leaves the custom data alone.
    if (customData != nullptr && stream->getPosition() < stream->getSize())
    {
        const auto sectionStart = stream->getPosition();
        std::uint32_t marker[2] = {};
        if (stream->readUInt32 (marker[0]) && stream->readUInt32 (marker[1]) && marker[0] == customDataId[0]
            && marker[1] == customDataId[1])
        {
            // Once the marker has matched, a section that cannot be read fails the whole state,
            // parameters included.
            if (! CustomDataEntries::read (*stream, entries))
                return fail();
            // Kept apart from the entries so that a stored but empty list still reaches
            // setCustomData.
            hasCustomData = true;
        }
        else
        {
            // Not ours: those bytes belong to the caller.
            stream->setPosition (sectionStart);
        }
    }

    // Unknown indexes are skipped, so a state holding more parameters than this processor still
    // loads. The threshold in setParameterValue applies here too, so a value within half a step of
    // the current one is not set.
    for (const auto& [index, value] : pairs)
        if (hasParameter (index))
            setParameterValue (index, value, nullptr, false);

    if (hasCustomData)
        customData->setCustomData (entries);

    // Sent last, when parameters and custom data are both in place.
    callListeners ([] (Listener& listener) { listener.stateRestored(); });
    return true;
}

// Reports the current value to the listeners as a complete gesture without changing it, which
// suits a value set earlier with notify off. An index without a parameter is ignored.
void BaseAudioProcessor::announceParameterValue (int index)
{
    const auto* parameter = parameterAt (index);
    if (parameter == nullptr)
        return;

    const auto value = parameter->getValue();
    callListeners ([index] (Listener& listener) { listener.parameterGestureBegan (index); });
    callListeners ([index, value] (Listener& listener) { listener.parameterValueChanged (index, value, nullptr); });
    callListeners ([index] (Listener& listener) { listener.parameterGestureEnded (index); });
}

void BaseAudioProcessor::notifyStateRestored()
{
    callListeners ([] (Listener& listener) { listener.stateRestored(); });
}

std::string BaseAudioProcessor::getName()
{
    return {};
}

vexo::Uuid BaseAudioProcessor::getProcessorId()
{
    return {};
}

bool BaseAudioProcessor::hasEditor()
{
    return false;
}

ProcessorUI* BaseAudioProcessor::createEditor()
{
    return nullptr;
}

void BaseAudioProcessor::addListener (Listener* listener)
{
    listeners.add (listener);
}

void BaseAudioProcessor::removeListener (Listener* listener)
{
    listeners.remove (listener);
}
} // namespace vexo::audio

#pragma once

#include "engine/audio/ChannelLayout.h"
#include "engine/audio/ConcurrentListenerList.h"
#include "engine/audio/LatencyInfo.h"
#include "engine/audio/ParameterInfo.h"
#include "engine/audio/ProcessorParameter.h"
#include "engine/audio/Uuid.h"
#include "engine/core/PropertyContainer.h"
#include "engine/audio/Signal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexo::files
{
class BinaryInputStream;
class BinaryOutputStream;
} // namespace vexo::files

namespace vexo::audio
{
/** The editor of a processor; lives in the UI code, which the engine never includes. */
class ProcessorUI;

/**
    The system's own model of an audio processor, independent of the plug-in framework: channel
    layouts, parameters addressed by index, block processing, a binary state, a name and identifier,
    an editor factory and observers.

    Parameters are members of the subclass, entered into `parameters` by its constructor and never
    changed afterwards; parameter values are atomics, so getting and setting them is safe on any
    thread. prepare, reset and process are called by the host adapter; subclasses serialise them with
    their own lock. Listeners are added and removed on the message thread only; notifications run
    synchronously on whatever thread made the change.
*/
class BaseAudioProcessor : public vexo::PropertyContainer
{
public:
    /** Observer of a processor; every operation does nothing unless overridden. An observer that
        itself changes a value passes itself as sender and ignores notifications it sent. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterValueChanged (int index, float value, const void* sender);
        virtual void parameterGestureBegan (int index);
        virtual void parameterGestureEnded (int index);
        virtual void stateRestored();
        virtual void channelLayoutsChanged (const ChannelLayout& input, const ChannelLayout& output);
        /** For a changed parameter description; nothing in the engine sends it. */
        virtual void parameterInfoChanged (int index);
    };

    BaseAudioProcessor();
    ~BaseAudioProcessor() override;

    BaseAudioProcessor (const BaseAudioProcessor&) = delete;
    BaseAudioProcessor& operator= (const BaseAudioProcessor&) = delete;

    /** Takes the layouts when either differs from the current one (rates compared as doubles, so a
        NaN rate is always a change) and tells the listeners; returns true. Overrides take their own
        lock, call this, rebuild their state and call reset. */
    virtual bool prepare (const ChannelLayout& input, const ChannelLayout& output);

    virtual void setMaximumBlockSize (int blockSize);
    virtual LatencyInfo getLatencyInfo();

    /** The largest latency the current preparation can report whatever the parameters are set to, so that the
        host adapter can make room for it once; the base reports getLatencyInfo. */
    virtual LatencyInfo getMaximumLatencyInfo();
    virtual bool supportsDifferentInputOutputLayouts();

    /** Throws std::out_of_range "Parameter index" outside the parameter vector; an index without a
        parameter gives 0 and 0. */
    virtual void getParameterRange (int index, float& min, float& max);

    virtual bool hasParameter (int index);

    /** Throws std::out_of_range "Parameter index" outside the vector; 0 for an index without parameter. */
    virtual float getParameterValue (int index);

    /** Stores value (clamped and rounded by the parameter) only when it differs from the current value
        by more than half a unit of the parameter's last decimal, then, when notify is true, tells the
        listeners the value as passed. NaN is never stored. Throws std::out_of_range "Parameter index"
        outside the vector; ignores an index without parameter. */
    virtual void setParameterValue (int index, float value, const void* sender, bool notify);

    /** setParameterValue (notifying, no sender) between parameterGestureBegan and parameterGestureEnded,
        so that the host sees a complete gesture. An index outside the vector throws before any
        gesture is begun. */
    virtual void setParameterValueAsGesture (int index, float value);

    /** Sets the parameter's default as a gesture; throws std::out_of_range outside the vector. */
    virtual void resetParameter (int index);

    /** Opens the change gesture of an editor control on parameter index: unless one is open already
        (another control on the same parameter holds it), marks it open and tells the listeners
        parameterGestureBegan. Returns whether this call opened it; false without a parameter.
        Message thread only. */
    bool beginParameterGesture (int index);

    /** Closes the open gesture of parameter index and tells the listeners parameterGestureEnded. Without
        an open gesture nothing happens, so that two controls sharing one gesture announce one end.
        Message thread only. */
    void endParameterGesture (int index);

    /** The parameter's description, or the default record (isValid false) without a parameter. */
    virtual ParameterInfo getParameterInfo (int index);

    /** The parameter's own text for value, else the value with precision decimals, a space and the
        unit ("-3.50 dB"); empty without a parameter. */
    virtual std::string getParameterText (int index, float value);

    /** The size of the parameter vector, entries without parameter included. */
    virtual int getNumParameters();

    /** Clears processing state; the base has none. */
    virtual void reset();

    /** The base copies inputs to outputs (a pass-through). */
    virtual void processBuses (const std::vector<Signal<float>>& inputs, std::vector<Signal<float>>& outputs,
                               bool bypassed);

    /** One block of the main bus; the base runs processBuses with the one input and returns its
        first output (an empty signal when there is none). */
    virtual Signal<float> process (const Signal<float>& input, bool bypassed);

    /** Parameter count, index and value pairs, then the custom data of a processor that implements
        BaseCustomData. Always true. */
    virtual bool writeState (std::shared_ptr<vexo::files::BinaryOutputStream> stream);

    /** Reads what writeState wrote from the stream's position and leaves the position right after it.
        A stream that ends inside the state gives false and changes nothing; otherwise the values are
        set without notification, then every listener hears stateRestored. */
    virtual bool readState (std::shared_ptr<vexo::files::BinaryInputStream> stream);

    virtual std::string getName();
    virtual vexo::Uuid getProcessorId();
    virtual bool hasEditor();

    /** A new editor that the caller owns, or null; the base has none. */
    virtual ProcessorUI* createEditor();

    /** Appends; no duplicate check. Message thread only. */
    void addListener (Listener* listener);

    /** Removes every registration of listener. Message thread only; once it returns, no other thread
        is still inside a call of listener. */
    void removeListener (Listener* listener);

    /** Tells the listeners the parameter's current value as a gesture of its own (began, value, ended), for a
        value that was set without notification on behalf of the user, such as a restored undo step, so that
        the host hears of it like of any other edit. Nothing for an index without parameter. */
    void announceParameterValue (int index);

    /** Tells every listener that the state was restored; for whole-state changes made from outside,
        such as presets and resets applied by the settings manager. */
    void notifyStateRestored();

    /** Marks the custom-data section of the binary state. */
    static constexpr std::uint32_t customDataId[2] = { 0x045DD0AFu, 0x96A005EBu };

    ChannelLayout inputLayout;
    ChannelLayout outputLayout;

    /** The adapter admits no more host buses than these. */
    std::int32_t maxNumInputBuses = 1;
    std::int32_t maxNumOutputBuses = 1;

    /** -1 until setMaximumBlockSize. */
    std::int32_t maximumBlockSize = -1;

    /** The longest block a processor makes room for, whatever a host announces: the host adapter processes a longer
        block in pieces of this size, so that no block-size product overflows and no storage grows without bound. */
    static constexpr int largestBlockSize = 1 << 16;

    /** What a host that announces no block size (0 or below) is prepared for, as if it had announced this. */
    static constexpr int defaultBlockSize = 1024;

    /** The highest sample rate a processor is prepared for: twice the fastest audio interface's 768 kHz. The storage
        of look-ahead and filters grows with the rate, so a host that sets an absurd one gets silence instead. */
    static constexpr double highestSampleRate = 1536000.0;

    /** The block size to make room for when a host announces this one: the default for none, at most the largest. */
    static constexpr int blockSizeToPrepare (int announcedBlockSize) noexcept
    {
        return announcedBlockSize <= 0 ? defaultBlockSize
                                       : (announcedBlockSize < largestBlockSize ? announcedBlockSize : largestBlockSize);
    }

    /** A rate a processor can be prepared for: finite, above 0 and at most highestSampleRate. */
    static bool isUsableSampleRate (double sampleRate) noexcept;

protected:
    /** Calls callback (Listener&) for every listener in registration order. */
    template <typename Callback>
    void callListeners (Callback&& callback)
    {
        listeners.call (std::forward<Callback> (callback));
    }

    /** Filled by the subclass's constructor (null for an index without parameter), fixed afterwards. */
    std::vector<ProcessorParameter*> parameters;

private:
    /** Throws std::out_of_range "Parameter index" outside getNumParameters; null without a parameter. */
    ProcessorParameter* findParameter (int index);

    /** Null outside the vector or without a parameter; never throws. */
    ProcessorParameter* parameterAt (int index) const noexcept;

    ConcurrentListenerList<Listener> listeners;
};
} // namespace vexo::audio

# JUCE 7.0.5's VST3 wrapper splits the state a host restores into the processor's chunk and its own record (the
# bypass switch, behind "JUCEPrivateData") by a size field it never checks, and hands the record to a tree reader
# that trusts every count in it: a damaged session crashes or hangs the host. The VST3 module therefore compiles a
# copy of the wrapper, made here, whose setStateInformation asks vexo::Vst3WrapperRecord where the parts lie and
# whether the record is safe to read. The copy also meets hosts that announce absurd block sizes, keep wider buses
# than they asked for, and remove the plug-in while it tells them a latency (each explained below). Each replaced
# text must be found exactly once, so a JUCE update that moves it stops the configuration instead of building the
# unchecked wrapper.

set(VEXO_VST3_WRAPPER_DIR ${CMAKE_CURRENT_BINARY_DIR}/patched-vst3-wrapper)

include(VexoPatchedJuceSource)

vexo_read_wrapper(vexo_wrapper VST3/juce_VST3_Wrapper.cpp)

# The channel mapping of each bus was copied by value in every process call (an allocation and a free on the
# audio thread): the wrapper includes a copy of the shared VST3 header that takes it by reference. Nothing else in
# the module includes that header, so the copy is the only definition there.
vexo_read_juce_source(vexo_vst3_common juce_audio_processors/format_types/juce_VST3Common.h)
vexo_replace_once(vexo_vst3_common "            const auto mapping = map[busIndex];\n"
                                   "            const auto& mapping = map[busIndex];\n")

# A host may keep a bus wider than the layout it asked for and prepared: Ardour passes both channels of its bus to a
# plug-in on a mono track. JUCE then outputs silence; here the layout's channels are processed and the host's further
# output channels cleared, but for one on the buffer of a layout channel. A bus narrower than the layout is still
# refused (silence).
vexo_replace_once(vexo_vst3_common [=[
        auto** busPtr = getAudioBusPointer (detail::Tag<FloatType>{}, *it);
        const auto anyChannelIsNull = std::any_of (busPtr, busPtr + it->numChannels, [] (auto* ptr) { return ptr == nullptr; });

        // Null channels are allowed if the bus is inactive
        if (mapIterator->isHostActive() && (anyChannelIsNull || (int) mapIterator->size() != it->numChannels))
            return false;
]=] [=[
        auto** busPtr = getAudioBusPointer (detail::Tag<FloatType>{}, *it);
        const auto used = (int) mapIterator->size();

        // Null channels are allowed if the bus is inactive
        if (mapIterator->isHostActive()
            && (it->numChannels < used || std::any_of (busPtr, busPtr + used, [] (auto* ptr) { return ptr == nullptr; })))
            return false;
]=])
vexo_replace_once(vexo_vst3_common [=[
                else
                {
                    for (size_t j = 0; j < mapping.size(); ++j)
                    {
                        auto* hostChannel = getAudioBusPointer (detail::Tag<FloatType>{}, bus)[j];
                        FloatVectorOperations::clear (hostChannel, (size_t) data.numSamples);
                    }
                }
]=] [=[
                else
                {
                    for (size_t j = 0; j < mapping.size(); ++j)
                    {
                        auto* hostChannel = getAudioBusPointer (detail::Tag<FloatType>{}, bus)[j];
                        FloatVectorOperations::clear (hostChannel, (size_t) data.numSamples);
                    }
                }

                // A further channel on the buffer of one of the layout's carries that channel's output.
                auto** hostChannels = getAudioBusPointer (detail::Tag<FloatType>{}, bus);
                auto** usedEnd = hostChannels + mapping.size();

                for (auto j = (int) mapping.size(); j < (int) bus.numChannels; ++j)
                    if (auto* hostChannel = hostChannels[j];
                        hostChannel != nullptr && std::find (hostChannels, usedEnd, hostChannel) == usedEnd)
                        FloatVectorOperations::clear (hostChannel, (size_t) data.numSamples);
]=])
# The restarter's pending restart can be dropped when the host clears its handler (see setComponentHandler below).
vexo_replace_once(vexo_vst3_common [=[
private:
    void handleAsyncUpdate() override
    {
        listener.restartComponentOnMessageThread (flags.exchange (0));
    }
]=] [=[
    /** Drops a restart not made yet. With the message manager's lock held, or on the message thread, none is being
        made either. */
    void cancel()
    {
        cancelPendingUpdate();
        flags = 0;
    }

private:
    void handleAsyncUpdate() override
    {
        listener.restartComponentOnMessageThread (flags.exchange (0));
    }
]=])
vexo_write_copy(${VEXO_VST3_WRAPPER_DIR}/juce_VST3Common.h "${vexo_vst3_common}")

vexo_replace_once(vexo_wrapper "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n" [=[
#include "../juce_VST3Common.h"
#include "engine/host/ProcessorWrapper.h"
#include "engine/host/Vst3WrapperRecord.h"
]=])

# The controller calls the host's handler from the module's message thread (restartComponent from the restarter, for a
# latency the adapter's timer tells among others, and the editor's edits), while the host replaces or clears the
# handler on a thread of its own and may free the old one, and terminate the controller, as soon as its call returns.
# JUCE read the handler there with nothing ordering it against the host's call: a restart begun before could end in a
# freed handler. The handler is swapped, and the controller terminated, with the message manager's lock held instead.
vexo_replace_once(vexo_wrapper [=[
    tresult PLUGIN_API terminate() override
    {
        if (auto* pluginInstance = getPluginInstance())
            pluginInstance->removeListener (this);

        audioProcessor = nullptr;

        return EditController::terminate();
    }
]=] [=[
    /*  Every call the module makes through the handler from a thread of its own comes from the message thread. The
        message manager's lock is had only while that thread is between two messages, so once it is had, a call that
        thread was making through the old handler has returned, and from its next message on it finds the new handler
        (or none). No host code runs while the lock is held: the references to the handlers are taken before and
        released after it. The message thread holds no lock of the module's while it calls the host, so a host that
        waits in restartComponent for a thread of its own that is preparing the plug-in still goes on; a host that
        waits there for the thread that is clearing the handler waits for itself.
        Clearing the handler also stops what would call it: the adapter's latency timer, and a pending restart. */
    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* newHandler) override
    {
        if (newHandler == componentHandler)
            return kResultTrue;

        Vst::IComponentHandler2* newHandler2 = nullptr;

        if (newHandler != nullptr)
        {
            newHandler->addRef();
            newHandler->queryInterface (Vst::IComponentHandler2::iid, (void**) &newHandler2);
        }

        auto* oldHandler = componentHandler;
        auto* oldHandler2 = componentHandler2;
        auto* adapter = dynamic_cast<vexo::ProcessorWrapper*> (getPluginInstance());

        {
            const MessageManagerLock messageThreadBetweenMessages;
            componentHandler = newHandler;
            componentHandler2 = newHandler2;

            if (newHandler == nullptr)
            {
                componentRestarter.cancel();

                if (adapter != nullptr)
                    adapter->stopLatencyReports();
            }
        }

        if (newHandler != nullptr && adapter != nullptr)
            adapter->resumeLatencyReports();

        if (oldHandler2 != nullptr)
            oldHandler2->release();

        if (oldHandler != nullptr)
            oldHandler->release();

        return kResultTrue;
    }

    /*  The handler goes as above. The message thread may be telling this controller of a change the processor made (the
        adapter's timer, a preset the editor loaded) until the lock is had; from then on the controller no longer
        listens. */
    tresult PLUGIN_API terminate() override
    {
        setComponentHandler (nullptr);

        {
            const MessageManagerLock messageThreadBetweenMessages;

            if (auto* pluginInstance = getPluginInstance())
                pluginInstance->removeListener (this);

            audioProcessor = nullptr;
        }

        return EditController::terminate();
    }
]=])

# A host asks for the latency on its own thread, while the adapter tells the framework a new one on the module's
# message thread (on Linux a thread of the module's own): the host gets the copy the adapter keeps for that.
vexo_replace_once(vexo_wrapper [=[
        return (Steinberg::uint32) jmax (0, getPluginInstance().getLatencySamples());
]=] [=[
        if (auto* adapter = dynamic_cast<vexo::ProcessorWrapper*> (&getPluginInstance()))
            return (Steinberg::uint32) jmax (0, adapter->getLatencyForHost());

        return (Steinberg::uint32) jmax (0, getPluginInstance().getLatencySamples());
]=])

# A host may announce any block size in setupProcessing, and JUCE makes its scratch buffers for it as it comes: none
# (0) gives buffers that every block overruns, an absurd one an allocation that escapes the host's call. The wrapper
# prepares for the size the processor prepares for (the default for none, at most the longest block), and storage
# that cannot be had leaves the blocks silent until the host prepares again.
vexo_replace_once(vexo_wrapper [=[
    void preparePlugin (double sampleRate, int bufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        auto& p = getPluginInstance();

        p.setRateAndBufferSizeDetails (sampleRate, bufferSize);

        if (callPrepareToPlay == CallPrepareToPlay::yes)
            p.prepareToPlay (sampleRate, bufferSize);

        midiBuffer.ensureSize (2048);
        midiBuffer.clear();

        bufferMapper.updateFromProcessor (p);
        bufferMapper.prepare (bufferSize);
    }
]=] [=[
    void preparePlugin (double sampleRate, int announcedBufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        const auto bufferSize = vexo::audio::BaseAudioProcessor::blockSizeToPrepare (announcedBufferSize);
        preparedBlockSize = 0;

        try
        {
            auto& p = getPluginInstance();

            p.setRateAndBufferSizeDetails (sampleRate, bufferSize);

            if (callPrepareToPlay == CallPrepareToPlay::yes)
                p.prepareToPlay (sampleRate, bufferSize);

            midiBuffer.ensureSize (2048);
            midiBuffer.clear();

            bufferMapper.updateFromProcessor (p);
            bufferMapper.prepare (bufferSize);
            preparedBlockSize = bufferSize;
        }
        catch (const std::exception& error)
        {
            std::cerr << error.what();
        }
    }
]=])

# A host may send more samples than it announced in setupProcessing, for which the wrapper's scratch buffers were
# made; JUCE then writes past them. Such a block is processed in pieces of the prepared size. The host's counts are
# checked first, each on its own so that absurd ones cannot add up past the limits: every count is walked through
# the host's lists, and the pieces' lists are sized by the limits.
vexo_replace_once(vexo_wrapper [=[
    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
        ClientRemappedBuffer<FloatType> remappedBuffer { bufferMapper, data };
]=] [=[
    static constexpr int maximumBuses = 16, maximumChannels = 256;

    /** The block size the scratch buffers were made for; 0 while preparing or after it failed. */
    std::atomic<int> preparedBlockSize { 0 };

    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
        const auto pieceLength = (Steinberg::int32) preparedBlockSize.load();

        if (pieceLength <= 0 || ! hasWorkableCounts (data))
        {
            clearOutputsWithinLimits<FloatType> (data);
            return;
        }

        if (data.numSamples > pieceLength)
            processAudioInPieces<FloatType> (data, pieceLength);
        else
            processAudioPiece<FloatType> (data);
    }

    static bool hasWorkableCounts (const Vst::ProcessData& data)
    {
        if (data.numSamples < 0)
            return false;

        int totalChannels = 0;
        for (auto [buses, count] : { std::pair (data.inputs, data.numInputs), std::pair (data.outputs, data.numOutputs) })
        {
            if (count < 0 || count > maximumBuses || (count > 0 && buses == nullptr))
                return false;

            for (int bus = 0; bus < count; ++bus)
            {
                if (buses[bus].numChannels < 0 || buses[bus].numChannels > maximumChannels)
                    return false;

                totalChannels += (int) buses[bus].numChannels;
            }
        }

        return totalChannels <= maximumChannels;
    }

    /** Silences the output buses whose counts can be walked; the others are left alone. */
    template <typename FloatType>
    static void clearOutputsWithinLimits (Vst::ProcessData& data)
    {
        if (data.outputs == nullptr || data.numSamples <= 0 || data.numOutputs < 0 || data.numOutputs > maximumBuses)
            return;

        for (int bus = 0; bus < data.numOutputs; ++bus)
            if (auto** samples = getAudioBusPointer (detail::Tag<FloatType>{}, data.outputs[bus]);
                samples != nullptr && data.outputs[bus].numChannels <= maximumChannels)
                for (int channel = 0; channel < data.outputs[bus].numChannels; ++channel)
                    if (samples[channel] != nullptr)
                        FloatVectorOperations::clear (samples[channel], (int) data.numSamples);
    }

    /** The host's buses with every channel pointer moved on by the pieces already done; the bus and channel lists
        live on the stack, so that no piece allocates. */
    template <typename FloatType>
    void processAudioInPieces (Vst::ProcessData& data, Steinberg::int32 pieceLength)
    {
        std::array<Vst::AudioBusBuffers, maximumBuses> inputs, outputs;
        std::array<FloatType*, maximumChannels> channels {};

        for (Steinberg::int32 start = 0; start < data.numSamples; start += pieceLength)
        {
            auto piece = data;
            piece.numSamples = jmin (pieceLength, data.numSamples - start);
            int used = 0;

            const auto offsetBuses = [&] (Vst::AudioBusBuffers* from, Steinberg::int32 count, Vst::AudioBusBuffers* to)
            {
                for (int bus = 0; bus < count; ++bus)
                {
                    to[bus] = from[bus];
                    auto** samples = getAudioBusPointer (detail::Tag<FloatType>{}, from[bus]);

                    if (samples == nullptr)
                        continue;

                    for (int channel = 0; channel < from[bus].numChannels; ++channel)
                        channels[(size_t) (used + channel)] = samples[channel] != nullptr ? samples[channel] + start : nullptr;

                    getAudioBusPointer (detail::Tag<FloatType>{}, to[bus]) = channels.data() + used;
                    used += (int) from[bus].numChannels;
                }
            };

            if (data.inputs != nullptr)
            {
                offsetBuses (data.inputs, data.numInputs, inputs.data());
                piece.inputs = inputs.data();
            }

            if (data.outputs != nullptr)
            {
                offsetBuses (data.outputs, data.numOutputs, outputs.data());
                piece.outputs = outputs.data();
            }

            processAudioPiece<FloatType> (piece);
        }
    }

    template <typename FloatType>
    void processAudioPiece (Vst::ProcessData& data)
    {
        ClientRemappedBuffer<FloatType> remappedBuffer { bufferMapper, data };
]=])

vexo_replace_once(vexo_wrapper [=[
        auto size = (uint64) sizeAsInt;

        // Check if this data was written with a newer JUCE version
        // and if it has the JUCE private data magic code at the end
        auto jucePrivDataIdentifierSize = std::strlen (kJucePrivateDataIdentifier);

        if ((size_t) size >= jucePrivDataIdentifierSize + sizeof (int64))
        {
            auto buffer = static_cast<const char*> (data);

            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize),
                          CharPointer_UTF8 (buffer + size));

            if (magic == kJucePrivateDataIdentifier)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
            }
        }

        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
]=] [=[
        // The record's size field and its tree come from the host's file: checked before either is used. A
        // record that cannot be read is left out (the bypass switch stays as it is); the chunk is still read.
        const auto parts = vexo::Vst3WrapperRecord::locate (data, (size_t) jmax (0, sizeAsInt));

        if (parts.recordSize > 0 && vexo::Vst3WrapperRecord::isReadableTree (parts.record, parts.recordSize))
            setJucePrivateStateInformation (parts.record, static_cast<int> (parts.recordSize));

        if (parts.chunkSize > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (parts.chunkSize));
]=])

vexo_use_patched_wrapper(juce_audio_plugin_client_VST3 juce_audio_plugin_client_VST3.cpp VST3/juce_VST3_Wrapper.cpp
                         "${vexo_wrapper}" ${VEXO_VST3_WRAPPER_DIR})

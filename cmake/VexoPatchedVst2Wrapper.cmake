# JUCE 7.0.5's VST2 wrapper gives an output channel that the host shares with another output, or leaves out (a null
# pointer), a scratch channel of its own: allocated in the first process call that meets it (a heap call on the
# host's audio thread), twice the announced block size long, and filled with the whole block, so that a host sending
# more samples than it announced writes past its end. The VST2 module therefore compiles a copy of the wrapper, made
# here, that makes those channels when the host resumes the plug-in and processes a longer block in pieces of the
# prepared size before anything is copied. The copy also meets what a host should not send, but may, without a
# crash: no announced block size, a double-precision call, null channel lists and channels, and null result
# pointers. Each replaced text must be found exactly once (vexo_replace_once).

set(VEXO_VST2_WRAPPER_DIR ${CMAKE_CURRENT_BINARY_DIR}/patched-vst2-wrapper)

include(VexoPatchedJuceSource)

vexo_read_wrapper(vexo_vst2_wrapper VST/juce_VST_Wrapper.cpp)

# The speaker arrangements a host reads back. JUCE gives the speakers of a channel set one by one from their JUCE types,
# which do not map one to one onto VST2's: its surround pairs (surround, side, rear) stand for different VST2 speakers
# in different arrangements, its side pair has no VST2 speaker at all (speaker 0, "M"), its mono set's centre is C
# where 2.4's mono arrangement has M, and its 7.0/7.1/8.0/8.1 Cine table entries have top front speakers where 2.4 has
# Lc and Rc, listed out of their set's order, so that 8.0 and 8.1 Cine read back as user-defined. A set of a named
# arrangement now reads back with the speakers 2.4 defines for it (a set's channels come in the order of their types,
# as the speakers of every 2.4 arrangement do), the Cine arrangements a host sets become the sets of those speakers,
# and a user-defined set keeps JUCE's speakers. The wrapper includes this copy; nothing else in the module includes
# the header.
vexo_read_juce_source(vexo_vst_common juce_audio_processors/format_types/juce_VSTCommon.h)
foreach(cine [=[{ left, right, centre, leftSurround, rightSurround, topFrontLeft, topFrontRight, unknown } },]=]
             [=[{ left, right, centre, LFE, leftSurround, rightSurround, topFrontLeft, topFrontRight, unknown } },]=]
             [=[{ left, right, centre, leftSurround, rightSurround, topFrontLeft, topFrontRight, surround, unknown } },]=]
             [=[{ left, right, centre, LFE, leftSurround, rightSurround, topFrontLeft, topFrontRight, surround, unknown } },]=])
    string(REPLACE "topFrontLeft, topFrontRight" "leftCentre, rightCentre" centre_pair "${cine}")
    vexo_replace_once(vexo_vst_common "${cine}" "${centre_pair}")
endforeach()
vexo_replace_once(vexo_vst_common [=[
    static void channelSetToVstArrangement (const AudioChannelSet& channels, Vst2::VstSpeakerArrangement& result)
    {
        result.type = channelSetToVstArrangementType (channels);
        result.numChannels = channels.size();

        for (int i = 0; i < result.numChannels; ++i)
        {
            auto& speaker = result.speakers[i];

            zeromem (&speaker, sizeof (Vst2::VstSpeakerProperties));
            speaker.type = getSpeakerType (channels.getTypeOfChannel (i));
        }
    }
]=] [=[
    /** The speakers VST 2.4 defines for a named arrangement, in channel order. */
    struct Vst24Speakers
    {
        int32 arrangement;
        int numSpeakers;
        int32 speakers[12];
    };

    /** The 2.4 speakers of an arrangement of that type and size; null for a user-defined or an empty one. */
    static const Vst24Speakers* findVst24Speakers (int32 arrangement, int numChannels) noexcept
    {
        using namespace Vst2;

        static const Vst24Speakers table[] =
        {
            { kSpeakerArrMono,           1, { kSpeakerM } },
            { kSpeakerArrStereo,         2, { kSpeakerL, kSpeakerR } },
            { kSpeakerArrStereoSurround, 2, { kSpeakerLs, kSpeakerRs } },
            { kSpeakerArrStereoCenter,   2, { kSpeakerLc, kSpeakerRc } },
            { kSpeakerArrStereoSide,     2, { kSpeakerSl, kSpeakerSr } },
            { kSpeakerArrStereoCLfe,     2, { kSpeakerC, kSpeakerLfe } },
            { kSpeakerArr30Cine,         3, { kSpeakerL, kSpeakerR, kSpeakerC } },
            { kSpeakerArr30Music,        3, { kSpeakerL, kSpeakerR, kSpeakerS } },
            { kSpeakerArr31Cine,         4, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLfe } },
            { kSpeakerArr31Music,        4, { kSpeakerL, kSpeakerR, kSpeakerLfe, kSpeakerS } },
            { kSpeakerArr40Cine,         4, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerS } },
            { kSpeakerArr40Music,        4, { kSpeakerL, kSpeakerR, kSpeakerLs, kSpeakerRs } },
            { kSpeakerArr41Cine,         5, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLfe, kSpeakerS } },
            { kSpeakerArr41Music,        5, { kSpeakerL, kSpeakerR, kSpeakerLfe, kSpeakerLs, kSpeakerRs } },
            { kSpeakerArr50,             5, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLs, kSpeakerRs } },
            { kSpeakerArr51,             6, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLfe, kSpeakerLs, kSpeakerRs } },
            { kSpeakerArr60Cine,         6, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLs, kSpeakerRs, kSpeakerS } },
            { kSpeakerArr60Music,        6, { kSpeakerL, kSpeakerR, kSpeakerLs, kSpeakerRs, kSpeakerSl, kSpeakerSr } },
            { kSpeakerArr61Cine,         7, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLfe, kSpeakerLs, kSpeakerRs, kSpeakerS } },
            { kSpeakerArr61Music,        7, { kSpeakerL, kSpeakerR, kSpeakerLfe, kSpeakerLs, kSpeakerRs, kSpeakerSl, kSpeakerSr } },
            { kSpeakerArr70Cine,         7, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLs, kSpeakerRs, kSpeakerLc, kSpeakerRc } },
            { kSpeakerArr70Music,        7, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLs, kSpeakerRs, kSpeakerSl, kSpeakerSr } },
            { kSpeakerArr71Cine,         8, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLfe, kSpeakerLs, kSpeakerRs, kSpeakerLc, kSpeakerRc } },
            { kSpeakerArr71Music,        8, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLfe, kSpeakerLs, kSpeakerRs, kSpeakerSl, kSpeakerSr } },
            { kSpeakerArr80Cine,         8, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLs, kSpeakerRs, kSpeakerLc, kSpeakerRc, kSpeakerS } },
            { kSpeakerArr80Music,        8, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLs, kSpeakerRs, kSpeakerS, kSpeakerSl, kSpeakerSr } },
            { kSpeakerArr81Cine,         9, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLfe, kSpeakerLs, kSpeakerRs, kSpeakerLc, kSpeakerRc, kSpeakerS } },
            { kSpeakerArr81Music,        9, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLfe, kSpeakerLs, kSpeakerRs, kSpeakerS, kSpeakerSl, kSpeakerSr } },
            { kSpeakerArr102,           12, { kSpeakerL, kSpeakerR, kSpeakerC, kSpeakerLfe, kSpeakerLs, kSpeakerRs, kSpeakerTfl, kSpeakerTfc,
                                              kSpeakerTfr, kSpeakerTrl, kSpeakerTrr, kSpeakerLfe2 } }
        };

        for (const auto& entry : table)
            if (entry.arrangement == arrangement)
                return entry.numSpeakers == numChannels ? &entry : nullptr;

        return nullptr;
    }

    static void channelSetToVstArrangement (const AudioChannelSet& channels, Vst2::VstSpeakerArrangement& result)
    {
        result.type = channelSetToVstArrangementType (channels);
        result.numChannels = channels.size();
        const auto* named = findVst24Speakers (result.type, result.numChannels);

        for (int i = 0; i < result.numChannels; ++i)
        {
            auto& speaker = result.speakers[i];

            zeromem (&speaker, sizeof (Vst2::VstSpeakerProperties));
            speaker.type = named != nullptr ? named->speakers[i] : getSpeakerType (channels.getTypeOfChannel (i));
        }
    }
]=])
vexo_write_copy(${VEXO_VST2_WRAPPER_DIR}/VST/juce_VSTCommon.h "${vexo_vst_common}")

vexo_replace_once(vexo_vst2_wrapper "#include <juce_audio_processors/format_types/juce_VSTCommon.h>\n" [=[
#include "juce_VSTCommon.h"
#include "engine/audio/BaseAudioProcessor.h"
#include "engine/host/ProcessorWrapper.h"
]=])

# The scratch channels belong to a buffer made in resume(); the list of channels in use only points into it.
vexo_replace_once(vexo_vst2_wrapper [=[
        void release() noexcept
        {
            for (auto* c : tempChannels)
                delete[] c;

            tempChannels.clear();
        }

        HeapBlock<FloatType*> channels;
        Array<FloatType*> tempChannels;  // see note in processReplacing()
        juce::AudioBuffer<FloatType> processTempBuffer;
    };
]=] [=[
        void release() noexcept
        {
            tempChannels.clear();
        }

        /** Made while the host resumes the plug-in, for the block size the processor prepares for when the host
            announced blockSize (the default for none, at most the longest block): a channel for each output the
            host shares or leaves out, and the channel lists of the pieces a longer block is processed in. Storage
            that cannot be had leaves preparedBlockSize 0, and the blocks silent. */
        void prepare (int numInputs, int numOutputs, int32 blockSize)
        {
            preparedBlockSize = 0;

            try
            {
                const auto size = (int32) vexo::audio::BaseAudioProcessor::blockSizeToPrepare ((int) blockSize);
                scratch.setSize (jmax (1, numOutputs), (int) size);
                pieceInputs.calloc ((size_t) jmax (1, numInputs));
                pieceOutputs.calloc ((size_t) jmax (1, numOutputs));
                numPieceInputs = numInputs;
                numPieceOutputs = numOutputs;

                if (pieceInputs != nullptr && pieceOutputs != nullptr)
                    preparedBlockSize = size;
            }
            catch (const std::bad_alloc&)
            {
            }
        }

        HeapBlock<FloatType*> channels;
        Array<FloatType*> tempChannels;  // see note in processReplacing(); points into scratch
        juce::AudioBuffer<FloatType> processTempBuffer;
        juce::AudioBuffer<FloatType> scratch;
        HeapBlock<FloatType*> pieceInputs, pieceOutputs;
        int numPieceInputs = 0, numPieceOutputs = 0;
        int32 preparedBlockSize = 0;
    };
]=])

vexo_replace_once(vexo_vst2_wrapper [=[
    template <typename FloatType>
    void internalProcessReplacing (FloatType** inputs, FloatType** outputs,
                                   int32 numSamples, VstTempBuffers<FloatType>& tmpBuffers)
    {
        const bool isMidiEffect = processor->isMidiEffect();
]=] [=[
    template <typename FloatType>
    void internalProcessReplacing (FloatType** inputs, FloatType** outputs,
                                   int32 numSamples, VstTempBuffers<FloatType>& tmpBuffers)
    {
        // A host that processes before resuming is resumed by the first call (as processPiece would), here, so that
        // the announced size is known before the block is cut.
        if (firstProcessCallback && ! isProcessing)
            resume();

        if (outputs == nullptr || numSamples <= 0)
            return;

        const auto pieceLength = tmpBuffers.preparedBlockSize;

        // No input list, or no storage for the block: what can be cleared is, and nothing is processed.
        if (inputs == nullptr || pieceLength <= 0)
        {
            clearOutputs (outputs, numSamples);
            return;
        }

        if (numSamples <= pieceLength)
        {
            processPiece (inputs, outputs, numSamples, tmpBuffers);
            return;
        }

        // Only the channels the processor uses are read from the host's lists, which may be no longer than those.
        const auto numIn  = jmin (processor->getTotalNumInputChannels(),  tmpBuffers.numPieceInputs);
        const auto numOut = jmin (processor->getTotalNumOutputChannels(), tmpBuffers.numPieceOutputs);

        for (int32 start = 0; start < numSamples; start += pieceLength)
        {
            for (int i = 0; i < numIn; ++i)
                tmpBuffers.pieceInputs[i] = inputs[i] != nullptr ? inputs[i] + start : nullptr;

            for (int i = 0; i < numOut; ++i)
                tmpBuffers.pieceOutputs[i] = outputs[i] != nullptr ? outputs[i] + start : nullptr;

            // MIDI events, which this plug-in neither takes nor makes, would go with the first piece.
            processPiece (tmpBuffers.pieceInputs.get(), tmpBuffers.pieceOutputs.get(),
                          jmin (pieceLength, numSamples - start), tmpBuffers);
        }
    }

    template <typename FloatType>
    void clearOutputs (FloatType** outputs, int32 numSamples)
    {
        for (int i = 0; i < processor->getTotalNumOutputChannels(); ++i)
            if (outputs[i] != nullptr)
                FloatVectorOperations::clear (outputs[i], numSamples);
    }

    template <typename FloatType>
    void processPiece (FloatType** inputs, FloatType** outputs,
                       int32 numSamples, VstTempBuffers<FloatType>& tmpBuffers)
    {
        const bool isMidiEffect = processor->isMidiEffect();
]=])

vexo_replace_once(vexo_vst2_wrapper [=[
                        if (bufferPointerReusedForOtherChannels || chan == nullptr)
                        {
                            chan = new FloatType [(size_t) blockSize * 2];
                            tmpBuffers.tempChannels.set (i, chan);
                        }
]=] [=[
                        if (bufferPointerReusedForOtherChannels || chan == nullptr)
                        {
                            chan = tmpBuffers.scratch.getWritePointer (i);
                            tmpBuffers.tempChannels.set (i, chan);
                        }
]=])

vexo_replace_once(vexo_vst2_wrapper [=[
            floatTempBuffers .channels.calloc (numInAndOutChannels);
            doubleTempBuffers.channels.calloc (numInAndOutChannels);
]=] [=[
            floatTempBuffers .channels.calloc (numInAndOutChannels);
            doubleTempBuffers.channels.calloc (numInAndOutChannels);

            const auto numIns  = jmax (vstEffect.numInputs,  processor->getTotalNumInputChannels());
            const auto numOuts = jmax (vstEffect.numOutputs, processor->getTotalNumOutputChannels());
            floatTempBuffers.prepare (numIns, numOuts, blockSize);

            if (processor->supportsDoublePrecisionProcessing())
                doubleTempBuffers.prepare (numIns, numOuts, blockSize);
]=])

# A null input channel reads as silence (a null output already gets a scratch channel).
vexo_replace_once(vexo_vst2_wrapper [=[
                    if (i < numIn)
                    {
                        if (chan != inputs[i])
                            memcpy (chan, inputs[i], (size_t) numSamples * sizeof (FloatType));
                    }
]=] [=[
                    if (i < numIn && inputs[i] != nullptr)
                    {
                        if (chan != inputs[i])
                            memcpy (chan, inputs[i], (size_t) numSamples * sizeof (FloatType));
                    }
]=])

# The processor prepares for the size the scratch channels are made for, and the host is given the latency the
# adapter decided on while preparing, which another thread may still be telling the framework.
vexo_replace_once(vexo_vst2_wrapper [=[
            auto currentBlockSize = blockSize;
]=] [=[
            auto currentBlockSize = (int32) vexo::audio::BaseAudioProcessor::blockSizeToPrepare ((int) blockSize);
]=])
vexo_replace_once(vexo_vst2_wrapper [=[
            midiEvents.clear();

            vstEffect.initialDelay = processor->getLatencySamples();
]=] [=[
            midiEvents.clear();

            // Preparing wrote a changed latency here already, before it posted the notification on whose thread the
            // host may read it: written again only where another thread is still telling a newer one.
            publishLatencyForHost();
]=])

# The channels announced in numInputs and numOutputs are those of the layout the processor runs, stereo when the effect
# is made: JUCE announced the widest layout the main bus takes (36 here), and a host that never sets a speaker
# arrangement passed that many channels, of which all but the layout's came back unprocessed. An arrangement a host sets
# while the effect is suspended and the processor takes sets the counts, and the host is told with audioMasterIOChanged
# when they changed, on its own thread before the call returns. While the effect is resumed the host processes with the
# counts it read: an arrangement offered then changes nothing, and only the one in use is answered as taken.
vexo_replace_once(vexo_vst2_wrapper [=[
        vstEffect.numInputs = maxNumInChannels;
        vstEffect.numOutputs = maxNumOutChannels;
]=] [=[
        announceLayoutChannels();
]=])
vexo_replace_once(vexo_vst2_wrapper [=[
    pointer_sized_int handleSetSpeakerConfiguration (VstOpCodeArguments args)
    {
        auto* pluginInput  = reinterpret_cast<Vst2::VstSpeakerArrangement*> (args.value);
        auto* pluginOutput = reinterpret_cast<Vst2::VstSpeakerArrangement*> (args.ptr);
]=] [=[
    pointer_sized_int handleSetSpeakerConfiguration (VstOpCodeArguments args)
    {
        if (isProcessing)
            return offersLayoutInUse (args) ? 1 : 0;

        if (setSpeakerConfiguration (args) == 0)
            return 0;

        if (announceLayoutChannels() && hostCallback != nullptr)
            hostCallback (&vstEffect, Vst2::audioMasterIOChanged, 0, 0, nullptr, 0);

        return 1;
    }

    /** Writes the channel counts of the processor's layout where the host reads them; true when they changed. Only the
        host's thread writes them, while the effect is suspended, but a host told of a new latency on the module's
        message thread may read them there: the stores are atomic. */
    bool announceLayoutChannels()
    {
        const auto numIns  = processor->getTotalNumInputChannels();
        const auto numOuts = processor->getTotalNumOutputChannels();

        if (numIns == vstEffect.numInputs && numOuts == vstEffect.numOutputs)
            return false;

        __atomic_store_n (&vstEffect.numInputs,  numIns,  __ATOMIC_RELEASE);
        __atomic_store_n (&vstEffect.numOutputs, numOuts, __ATOMIC_RELEASE);
        return true;
    }

    /** Whether each arrangement the host gives is the one the processor's main bus on that side runs. */
    bool offersLayoutInUse (VstOpCodeArguments args) const
    {
        const auto isInUse = [this] (const Vst2::VstSpeakerArrangement* arrangement, bool isInput)
        {
            if (arrangement == nullptr)
                return true;

            const auto inUse = processor->getChannelLayoutOfBus (isInput, 0);
            return SpeakerMappings::vstArrangementTypeToChannelSet (*arrangement) == inUse
                && arrangement->numChannels == inUse.size();
        };

        return ! pluginHasSidechainsOrAuxs()
            && isInUse (reinterpret_cast<const Vst2::VstSpeakerArrangement*> (args.value), true)
            && isInUse (reinterpret_cast<const Vst2::VstSpeakerArrangement*> (args.ptr), false);
    }

    pointer_sized_int setSpeakerConfiguration (VstOpCodeArguments args)
    {
        auto* pluginInput  = reinterpret_cast<Vst2::VstSpeakerArrangement*> (args.value);
        auto* pluginOutput = reinterpret_cast<Vst2::VstSpeakerArrangement*> (args.ptr);
]=])

# The module does not claim double precision, so its double buffers are never prepared: a host that calls anyway
# gets its outputs cleared.
vexo_replace_once(vexo_vst2_wrapper [=[
    void processDoubleReplacing (double** inputs, double** outputs, int32 sampleFrames)
    {
        jassert (processor->isUsingDoublePrecision());
        internalProcessReplacing (inputs, outputs, sampleFrames, doubleTempBuffers);
    }
]=] [=[
    void processDoubleReplacing (double** inputs, double** outputs, int32 sampleFrames)
    {
        if (! processor->supportsDoublePrecisionProcessing())
        {
            if (outputs != nullptr && sampleFrames > 0)
                clearOutputs (outputs, sampleFrames);

            return;
        }

        internalProcessReplacing (inputs, outputs, sampleFrames, doubleTempBuffers);
    }
]=])

# Calls that write their answer through the host's pointer, or read a text from it, answer 0 to a null one.
vexo_replace_once(vexo_vst2_wrapper [=[
    pointer_sized_int dispatcher (int32 opCode, VstOpCodeArguments args)
    {
        if (hasShutdown)
            return 0;
]=] [=[
    static bool lacksPointerItNeeds (int32 opCode, const VstOpCodeArguments& args) noexcept
    {
        switch (opCode)
        {
            case Vst2::effSetProgramName:
            case Vst2::effGetProgramName:
            case Vst2::effGetParamLabel:
            case Vst2::effGetParamDisplay:
            case Vst2::effGetParamName:
            case Vst2::effEditGetRect:
            case Vst2::effGetChunk:
            case Vst2::effString2Parameter:
            case Vst2::effGetProgramNameIndexed:
            case Vst2::effGetInputProperties:
            case Vst2::effGetOutputProperties:
            case Vst2::effGetEffectName:
            case Vst2::effGetProductString:
            case Vst2::effGetVendorString:
            case Vst2::effCanDo:
                return args.ptr == nullptr;
            case Vst2::effGetSpeakerArrangement:
                return args.ptr == nullptr || args.value == 0;
            default:
                return false;
        }
    }

    pointer_sized_int dispatcher (int32 opCode, VstOpCodeArguments args)
    {
        if (hasShutdown || lacksPointerItNeeds (opCode, args))
            return 0;
]=])

# The wrapper tells the host of a new latency (audioMasterIOChanged) or of new parameter texts and programs
# (audioMasterUpdateDisplay) through an AsyncUpdater, on the module's message thread. effClose destroys the wrapper
# holding the message manager's lock, but JUCE's destructor releases the lock before its members go, the updater first:
# a report the adapter's timer made just before the lock was had was then delivered while the updater was destroyed,
# calling the host from a wrapper being freed. The updater now stops when effClose begins: it makes no update, and one
# pending is dropped, once more with the lock held, when no delivery can be under way. A callback begun before effClose
# ends before the lock is had, so none reaches the host after effClose returned.
# The latency the updater writes for the host is the adapter's newest, written before the notification is posted: a
# host reads it on the thread that notifies it. The host's thread writes it too, when it resumes the plug-in (see
# resume above); both write through publishLatencyForHost, in one order and atomically.
vexo_replace_once(vexo_vst2_wrapper [=[
private:
    struct HostChangeUpdater  : private AsyncUpdater
    {
        explicit HostChangeUpdater (JuceVSTWrapper& o)  : owner (o) {}
        ~HostChangeUpdater() override  { cancelPendingUpdate(); }

        void update (const ChangeDetails& details)
        {
            if (details.latencyChanged)
            {
                owner.vstEffect.initialDelay = owner.processor->getLatencySamples();
]=] [=[
private:
    /** The latency the host reads: the newest the adapter decided on, which another thread may still be telling the
        framework. */
    int getLatencyForHost() const
    {
        if (auto* adapter = dynamic_cast<vexo::ProcessorWrapper*> (processor.get()))
            return adapter->getLatencyForHost();

        return processor->getLatencySamples();
    }

    /** Puts the adapter's newest latency where the host reads it. Two threads write it: the host's when it resumes the
        plug-in, and the message thread before it tells the host of a latency the blocks found. Each write reads the
        newest latency and stores it with initialDelayLock held, so that no write puts back an older latency than the
        one already there; the store is atomic, as a host may read the field on either thread meanwhile. Nothing else
        runs under the lock, no host code among it. */
    void publishLatencyForHost()
    {
        const ScopedLock writing (initialDelayLock);
        const auto latency = getLatencyForHost();

        if (__atomic_load_n (&vstEffect.initialDelay, __ATOMIC_RELAXED) != latency)
            __atomic_store_n (&vstEffect.initialDelay, latency, __ATOMIC_RELEASE);
    }

    CriticalSection initialDelayLock; // blocks rather than spins: a thread that holds it may have been preempted

    struct HostChangeUpdater  : private AsyncUpdater
    {
        explicit HostChangeUpdater (JuceVSTWrapper& o)  : owner (o) {}
        ~HostChangeUpdater() override  { cancelPendingUpdate(); }

        /** No update from now on, and none pending delivered. With the message manager's lock held, or on the message
            thread, none is being delivered either. */
        void stop()
        {
            stopped = true;
            cancelPendingUpdate();
        }

        void update (const ChangeDetails& details)
        {
            if (stopped)
                return;

            if (details.latencyChanged)
            {
                owner.publishLatencyForHost();
]=])
vexo_replace_once(vexo_vst2_wrapper [=[
        void handleAsyncUpdate() override
        {
            const auto callbacksToFire = callbackBits.exchange (0);

            if (auto* callback = owner.hostCallback)
]=] [=[
        void handleAsyncUpdate() override
        {
            const auto callbacksToFire = callbackBits.exchange (0);

            if (stopped)
                return;

            if (auto* callback = owner.hostCallback)
]=])
vexo_replace_once(vexo_vst2_wrapper [=[
        JuceVSTWrapper& owner;
        std::atomic<int> callbackBits { 0 };
    };
]=] [=[
        JuceVSTWrapper& owner;
        std::atomic<int> callbackBits { 0 };
        std::atomic<bool> stopped { false };
    };
]=])
vexo_replace_once(vexo_vst2_wrapper [=[
            stopTimer();
            deleteEditor (false);

            hasShutdown = true;
]=] [=[
            stopTimer();
            hostChangeUpdater.stop();
            deleteEditor (false);

            hasShutdown = true;
]=])
vexo_replace_once(vexo_vst2_wrapper [=[
        // Note: most hosts call this on the UI thread, but wavelab doesn't, so be careful in here.
        stopTimer();

        if (MessageManager::getInstance()->isThisTheMessageThread())
]=] [=[
        // Note: most hosts call this on the UI thread, but wavelab doesn't, so be careful in here.
        stopTimer();
        hostChangeUpdater.stop();

        if (MessageManager::getInstance()->isThisTheMessageThread())
]=])

vexo_use_patched_wrapper(juce_audio_plugin_client_VST juce_audio_plugin_client_VST2.cpp VST/juce_VST_Wrapper.cpp
                         "${vexo_vst2_wrapper}" ${VEXO_VST2_WRAPPER_DIR})

# JUCE 7.0.5's VST2 wrapper gives an output channel that the host shares with another output, or leaves out (a null
# pointer), a scratch channel of its own: allocated in the first process call that meets it (a heap call on the
# host's audio thread), twice the announced block size long, and filled with the whole block, so that a host sending
# more samples than it announced writes past its end. The VST2 module therefore compiles a copy of the wrapper, made
# here, that makes those channels when the host resumes the plug-in and processes a longer block in pieces of the
# announced size before anything is copied. Each replaced text must be found exactly once (vexo_replace_once).

set(VEXO_VST2_WRAPPER_DIR ${CMAKE_CURRENT_BINARY_DIR}/patched-vst2-wrapper)

include(VexoPatchedJuceSource)

vexo_read_wrapper(vexo_vst2_wrapper VST/juce_VST_Wrapper.cpp)

vexo_replace_once(vexo_vst2_wrapper "#include <juce_audio_processors/format_types/juce_VSTCommon.h>\n" [=[
#include <juce_audio_processors/format_types/juce_VSTCommon.h>
#include "engine/audio/BaseAudioProcessor.h"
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

        /** Made while the host resumes the plug-in, for the block size it announced then (at most the longest block
            the processor prepares for): a channel for each output the host shares or leaves out, and the channel
            lists of the pieces a longer block is processed in. */
        void prepare (int numInputs, int numOutputs, int32 blockSize)
        {
            preparedBlockSize = jlimit ((int32) 1, (int32) vexo::audio::BaseAudioProcessor::largestBlockSize, blockSize);
            scratch.setSize (jmax (1, numOutputs), (int) preparedBlockSize);
            pieceInputs.calloc ((size_t) jmax (1, numInputs));
            pieceOutputs.calloc ((size_t) jmax (1, numOutputs));
            numPieceInputs = numInputs;
            numPieceOutputs = numOutputs;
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

        const auto pieceLength = tmpBuffers.preparedBlockSize;

        if (pieceLength <= 0 || numSamples <= pieceLength || inputs == nullptr || outputs == nullptr)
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

vexo_use_patched_wrapper(juce_audio_plugin_client_VST juce_audio_plugin_client_VST2.cpp VST/juce_VST_Wrapper.cpp
                         "${vexo_vst2_wrapper}" ${VEXO_VST2_WRAPPER_DIR})

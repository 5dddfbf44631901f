/*
 * Calls a hosted plug-in's own processing entry point directly, bypassing the host wrapper's
 * process call. The constructor obtains the raw handle, and from then on a non-null vst2Effect
 * selects the VST2 path, while otherwise vst3 holds the interfaces and a prepared process
 * structure. setUp restarts processing with a new rate and block size, and process then passes the
 * caller's buffers through without copying. Calls that exist for only one of the formats throw
 * std::logic_error on the other.
 */
#include "tools/harness/DirectProcessCall.h"

// The SDK's headers shadow names of their own: not ours to mend.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#pragma GCC diagnostic pop

// The VST 2.4 interface the module is built with: fst's header with the 2.4 values (cmake/VexoVst2Interface.cmake).
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2

namespace vexo::harness
{
// component is a borrowed pointer, while processor holds a counted reference that the destructor
// releases. data points at input and output in this same struct, so the struct must stay where it
// is; it lives on the heap behind vst3 for that reason.
struct DirectProcessCall::Vst3Call
{
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::AudioBusBuffers input {}, output {};
    Steinberg::Vst::ProcessData data {};
};

namespace
{
/** The format's own handle of a hosted plug-in: its VST3 component or its VST2 effect. */
struct FormatHandles : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    void visitVSTClient (const VSTClient& client) override { effect = client.getAEffectPtr(); }

    Steinberg::Vst::IComponent* component = nullptr;
    void* effect = nullptr;
};
} // namespace

// Ends with exactly one of vst2Effect and vst3 in use, or throws. What doesn't change between
// blocks is filled in here, so process only has to set the buffers and the length.
DirectProcessCall::DirectProcessCall (HostedPlugin& plugin)
    : numInputs (plugin.getInstance().getMainBusNumInputChannels()),
      numOutputs (plugin.getInstance().getMainBusNumOutputChannels())
{
    FormatHandles handles;
    plugin.getInstance().getExtensions (handles);
    if (handles.effect != nullptr)
    {
        vst2Effect = handles.effect;
        return;
    }

    // The audio processor is another interface of the component.
    vst3 = std::make_unique<Vst3Call>();
    void* processor = nullptr;
    // A successful query adds a reference, which is why the destructor releases the processor.
    // When this throws, no reference has been taken and there is nothing to give back.
    if (handles.component == nullptr
        || handles.component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, &processor) != Steinberg::kResultOk)
        throw std::runtime_error ("the plug-in is neither a VST2 effect nor a VST3 component with an audio processor");
    vst3->processor = static_cast<Steinberg::Vst::IAudioProcessor*> (processor);
    vst3->component = handles.component;

    auto& data = vst3->data;
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = Steinberg::Vst::kSample32;
    // One bus each way, the main one. These counts are buses; the channels are set on the bus
    // structures below.
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &vst3->input;
    data.outputs = &vst3->output;
    vst3->input.numChannels = numInputs;
    vst3->output.numChannels = numOutputs;
}

DirectProcessCall::~DirectProcessCall()
{
    if (vst3 != nullptr && vst3->processor != nullptr)
        vst3->processor->release();
}

// Changes only the counts reported with the next process calls; the plug-in isn't asked to accept
// a new arrangement. The arrays passed to process must then hold that many channel pointers.
void DirectProcessCall::announceChannels (int inputChannels, int outputChannels)
{
    if (vst3 == nullptr)
        throw std::logic_error ("only a VST3 bus tells the plug-in its channel count");

    vst3->input.numChannels = numInputs = inputChannels;
    vst3->output.numChannels = numOutputs = outputChannels;
}

// The casts are needed because both interfaces take plain float**. numSamples is passed on as it
// is, without a comparison with the block size given to setUp.
void DirectProcessCall::process (float* const* inputs, float* const* outputs, int numSamples)
{
    if (vst2Effect != nullptr)
    {
        auto* effect = static_cast<Vst2::AEffect*> (vst2Effect);
        effect->processReplacing (effect, const_cast<float**> (inputs), const_cast<float**> (outputs), numSamples);
        return;
    }

    vst3->input.channelBuffers32 = const_cast<float**> (inputs);
    vst3->output.channelBuffers32 = const_cast<float**> (outputs);
    vst3->data.numSamples = numSamples;
    vst3->processor->process (vst3->data);
}

void DirectProcessCall::setUp (double sampleRate, int announcedBlockSize)
{
    if (vst2Effect != nullptr)
    {
        // Processing stops before the effect is switched off, and rate and block size change only
        // while it is off. The rate travels in the float option, the block size in the integer
        // value.
        dispatch (Vst2::effStopProcess, 0, 0, nullptr, 0.0f);
        dispatch (Vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
        dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
        dispatch (Vst2::effSetBlockSize, 0, announcedBlockSize, nullptr, 0.0f);
        dispatch (Vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
        dispatch (Vst2::effStartProcess, 0, 0, nullptr, 0.0f);
        return;
    }

    // VST3 accepts setupProcessing only while the component is inactive. Shutting down therefore
    // goes from processing to active, and starting up in the reverse order.
    vst3->processor->setProcessing (false);
    vst3->component->setActive (false);
    Steinberg::Vst::ProcessSetup setup {};
    // Mode and sample size must match those the constructor stored in data, which goes along with
    // each process call.
    setup.processMode = Steinberg::Vst::kRealtime;
    setup.symbolicSampleSize = Steinberg::Vst::kSample32;
    setup.maxSamplesPerBlock = announcedBlockSize;
    setup.sampleRate = sampleRate;
    vst3->processor->setupProcessing (setup);
    vst3->component->setActive (true);
    vst3->processor->setProcessing (true);
}

std::intptr_t DirectProcessCall::dispatch (int opCode, int index, std::intptr_t value, void* pointer, float option)
{
    if (vst2Effect == nullptr)
        throw std::logic_error ("only a VST2 effect has a dispatcher");

    auto* effect = static_cast<Vst2::AEffect*> (vst2Effect);
    return effect->dispatcher (effect, opCode, index, value, pointer, option);
}

// VST3 has no path here because its process data is fixed to 32-bit samples in both the
// constructor and setUp.
void DirectProcessCall::processDouble (double* const* inputs, double* const* outputs, int numSamples)
{
    if (vst2Effect == nullptr)
        throw std::logic_error ("only a VST2 effect has a double-precision process call here");

    auto* effect = static_cast<Vst2::AEffect*> (vst2Effect);
    effect->processDoubleReplacing (effect, const_cast<double**> (inputs), const_cast<double**> (outputs), numSamples);
}
} // namespace vexo::harness

/*
 * Loads the shared library inside a VST3 bundle and drives its first audio effect through the
 * SDK's interfaces. The constructor does the whole start: module entry, factory, component,
 * controller, the connection between the two, handler and buses. After that setUp() must run
 * before process(), and the destructor takes it all down, leaving the library for last. Two flags,
 * processing and handlerSet, let a test stop the effect or take the handler away early without the
 * destructor doing it again.
 */
#include "tests/integration/PlainVst3Host.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ipluginbase.h>
#pragma GCC diagnostic pop

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace vexo::test
{
namespace
{
using namespace Steinberg;

// A successful query adds a reference, which the caller owns and the destructor gives back through
// releaseAndClear(). Null when the object is null or lacks the interface.
template <typename Interface>
Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

template <typename Interface>
void releaseAndClear (Interface*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}
} // namespace

PlainVst3Host::PlainVst3Host (const juce::File& bundle, Vst::IComponentHandler& handler)
{
    // For Example.vst3 this is Contents/x86_64-linux/Example.so inside the bundle.
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    library = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw std::runtime_error ("cannot load " + binary.getFullPathName().toStdString());

    using ModuleEntry = bool (*) (void*);
    using GetFactory = IPluginFactory* (*) ();
    const auto entry = reinterpret_cast<ModuleEntry> (dlsym (library, "ModuleEntry"));
    const auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
    // The order of these tests matters: ModuleEntry gets the library handle and must succeed
    // before the factory is asked for.
    if (entry == nullptr || getFactory == nullptr || ! entry (library) || (factory = getFactory()) == nullptr)
        throw std::runtime_error ("the module has no usable plug-in factory");

    // Ends at the first audio effect class that yields a component; a class that fails to create
    // one is passed over.
    for (int32 index = 0; index < factory->countClasses() && component == nullptr; ++index)
    {
        PClassInfo info {};
        void* object = nullptr;
        if (factory->getClassInfo (index, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0
            && factory->createInstance (info.cid, Vst::IComponent::iid, &object) == kResultOk)
            component = static_cast<Vst::IComponent*> (object);
    }
    if (component == nullptr || component->initialize (nullptr) != kResultOk)
        throw std::runtime_error ("the module has no audio effect");

    // The component names the class of its controller, which the same factory then makes as a
    // second object.
    TUID controllerId {};
    void* object = nullptr;
    if (component->getControllerClassId (controllerId) != kResultOk
        || factory->createInstance (controllerId, Vst::IEditController::iid, &object) != kResultOk)
        throw std::runtime_error ("the effect has no edit controller");
    controller = static_cast<Vst::IEditController*> (object);
    controller->initialize (nullptr);

    processor = queryFrom<Vst::IAudioProcessor> (component);
    componentConnection = queryFrom<Vst::IConnectionPoint> (component);
    controllerConnection = queryFrom<Vst::IConnectionPoint> (controller);
    if (processor == nullptr || componentConnection == nullptr || controllerConnection == nullptr)
        throw std::runtime_error ("the effect lacks an audio processor or a connection point");

    // connect() works one way, so each half is told of the other.
    componentConnection->connect (controllerConnection);
    controllerConnection->connect (componentConnection);
    // The handler stays the caller's: it must live until removeComponentHandler() or the
    // destructor has run.
    controller->setComponentHandler (&handler);
    handlerSet = true;

    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
}

PlainVst3Host::~PlainVst3Host()
{
    if (processor != nullptr && component != nullptr)
        stopProcessing();
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        // Done while both halves are still initialised, so neither keeps a peer that has been
        // terminated.
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }
    if (controller != nullptr)
    {
        removeComponentHandler();
        controller->terminate();
    }
    if (component != nullptr)
        component->terminate();

    // Releasing runs code in the library, so the interfaces go before ModuleExit and dlclose.
    releaseAndClear (componentConnection);
    releaseAndClear (controllerConnection);
    releaseAndClear (processor);
    releaseAndClear (controller);
    releaseAndClear (component);
    releaseAndClear (factory);

    if (library != nullptr)
    {
        using ModuleExit = bool (*)();
        if (const auto exit = reinterpret_cast<ModuleExit> (dlsym (library, "ModuleExit")))
            exit();
        dlclose (library);
    }
}

void PlainVst3Host::setUp (double sampleRate, int maximumBlockSize)
{
    // VST3 allows setupProcessing only while the component is inactive, so a repeated setUp()
    // stops it first.
    processor->setProcessing (false);
    component->setActive (false);
    Vst::ProcessSetup setup {};
    setup.processMode = Vst::kRealtime;
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = maximumBlockSize;
    setup.sampleRate = sampleRate;
    processor->setupProcessing (setup);
    component->setActive (true);
    processor->setProcessing (true);
    processing = true;
}

void PlainVst3Host::setActive (bool active)
{
    // Leaves the processing flag as it is, so after setActive (false) stopProcessing() still makes
    // both of its calls.
    component->setActive (active);
}

void PlainVst3Host::stopProcessing()
{
    if (! processing)
        return;
    processor->setProcessing (false);
    component->setActive (false);
    processing = false;
}

void PlainVst3Host::removeComponentHandler()
{
    if (! handlerSet)
        return;
    controller->setComponentHandler (nullptr);
    handlerSet = false;
}

// The first parameter with the title decides; the result is false also when the controller refuses
// the value. The value goes to the controller alone: process() hands the processor no parameter
// changes.
bool PlainVst3Host::setParameter (const juce::String& title, double normalisedValue)
{
    for (int32 index = 0; index < controller->getParameterCount(); ++index)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (index, info) == kResultOk
            && juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == title)
            return controller->setParamNormalized (info.id, normalisedValue) == kResultOk;
    }
    return false;
}

void PlainVst3Host::process (float* const* inputs, float* const* outputs, int numSamples)
{
    Vst::AudioBusBuffers input {}, output {};
    input.numChannels = 2;
    input.channelBuffers32 = const_cast<float**> (inputs);
    output.numChannels = 2;
    output.channelBuffers32 = const_cast<float**> (outputs);

    // Fields left zero mean no events, parameter changes or transport context. The sample size
    // must match the one given in setUp().
    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
    processor->process (data);
}
} // namespace vexo::test

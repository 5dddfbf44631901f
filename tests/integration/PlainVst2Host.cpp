#include "tests/integration/PlainVst2Host.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

// The build points this at a copy of fst's header with a fixed-size speaker list (see tools/CMakeLists.txt).
// fst declares its lists as flexible array members, which C++ does not know.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
namespace PlainVst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace PlainVst2
#pragma GCC diagnostic pop

namespace vexo::test
{
namespace
{
/** Each effect's callback, by the effect's address; shared, so that a call under way keeps it. */
std::mutex effectsLock;
std::map<void*, std::shared_ptr<PlainVst2Host::Callback>> callbacksOfEffects;

PlainVst2::AEffect* asEffect (void* effect)
{
    return static_cast<PlainVst2::AEffect*> (effect);
}
} // namespace

// fst marks it as of unknown value: it gives it a value of its own, which the module, built against fst too, sends.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
const int PlainVst2Host::audioMasterIOChanged = PlainVst2::audioMasterIOChanged;
#pragma GCC diagnostic pop
const int PlainVst2Host::audioMasterGetTime = PlainVst2::audioMasterGetTime;

PlainVst2Host::PlainVst2Host (const juce::File& module)
{
    library = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr || (entryPoint = dlsym (library, "VSTPluginMain")) == nullptr)
    {
        const auto reason = "cannot load " + module.getFullPathName().toStdString();
        if (library != nullptr)
            dlclose (library);
        throw std::runtime_error (reason);
    }
}

PlainVst2Host::~PlainVst2Host()
{
    close();
    forgetEffect();
    dlclose (library);
}

std::intptr_t PlainVst2Host::answerEffect (void* effect, int opCode, int index, std::intptr_t value, void* pointer,
                                           float option)
{
    if (opCode == PlainVst2::audioMasterVersion)
        return 2400;

    std::shared_ptr<Callback> callback;
    {
        const std::lock_guard<std::mutex> lock (effectsLock);
        if (const auto found = callbacksOfEffects.find (effect); found != callbacksOfEffects.end())
            callback = found->second;
    }
    return callback != nullptr && *callback ? (*callback) (effect, opCode, index, value, pointer, option) : 0;
}

int PlainVst2Host::readInitialDelay (void* effect)
{
    return asEffect (effect)->initialDelay;
}

void PlainVst2Host::forgetEffect()
{
    if (lastEffect == nullptr)
        return;
    const std::lock_guard<std::mutex> lock (effectsLock);
    callbacksOfEffects.erase (lastEffect);
    lastEffect = nullptr;
}

void PlainVst2Host::open (Callback callbackToUse)
{
    close();
    forgetEffect();

    using Entry = PlainVst2::AEffect* (*) (PlainVst2::audioMasterCallback);
    const PlainVst2::audioMasterCallback answer = [] (PlainVst2::AEffect* from, int opCode, int index,
                                                      PlainVst2::VstIntPtr value, void* pointer, float option) {
        return (PlainVst2::VstIntPtr) answerEffect (from, opCode, index, value, pointer, option);
    };
    effect = reinterpret_cast<Entry> (entryPoint) (answer);
    if (effect == nullptr)
        throw std::runtime_error ("the module made no effect");
    {
        // Calls made while the effect was being made find no callback and get 0.
        const std::lock_guard<std::mutex> lock (effectsLock);
        callbacksOfEffects[effect] = std::make_shared<Callback> (std::move (callbackToUse));
    }
    lastEffect = effect;
    dispatch (PlainVst2::effOpen, 0, 0, nullptr, 0.0f);
}

void PlainVst2Host::close()
{
    if (effect == nullptr)
        return;
    dispatch (PlainVst2::effClose, 0, 0, nullptr, 0.0f);
    effect = nullptr;
}

std::intptr_t PlainVst2Host::dispatch (int opCode, int index, std::intptr_t value, void* pointer, float option)
{
    return asEffect (effect)->dispatcher (asEffect (effect), opCode, index, value, pointer, option);
}

void PlainVst2Host::prepare (double sampleRate, int blockSize)
{
    dispatch (PlainVst2::effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    dispatch (PlainVst2::effSetBlockSize, 0, blockSize, nullptr, 0.0f);
    dispatch (PlainVst2::effMainsChanged, 0, 1, nullptr, 0.0f);
}

void PlainVst2Host::suspend()
{
    dispatch (PlainVst2::effMainsChanged, 0, 0, nullptr, 0.0f);
}

int PlainVst2Host::findParameter (const juce::String& name)
{
    for (int index = 0; index < asEffect (effect)->numParams; ++index)
    {
        char text[64] = {};
        dispatch (PlainVst2::effGetParamName, index, 0, text, 0.0f);
        if (name == text)
            return index;
    }
    return -1;
}

void PlainVst2Host::setParameter (int index, float value)
{
    asEffect (effect)->setParameter (asEffect (effect), index, value);
}

void PlainVst2Host::process (float* const* inputs, float* const* outputs, int numSamples)
{
    asEffect (effect)->processReplacing (asEffect (effect), const_cast<float**> (inputs), const_cast<float**> (outputs),
                                         numSamples);
}
} // namespace vexo::test

/*
 * Drives a VST2 effect straight through its C interface, from dlopen and the entry point to
 * effClose. An effect's calls arrive at a plain function with no host pointer, so a global table
 * of 16 slots maps the effect's address to the callback given to open(). open() takes a slot once
 * the effect is made and before effOpen; the slot outlives close() and is freed by the next open()
 * or the destructor. Apart from close(), whatever calls the effect needs one open, and prepare()
 * comes before process().
 */
#include "tests/integration/PlainVst2Host.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <stdexcept>

namespace vexo::test
{
namespace
{
/** The callbacks of the effects open at once, by the effect's address (a call carries nothing else of the host's): a
    few in any test. The module's threads look them up without a lock: a lock taken on every call into the host would
    order those threads with each other in ThreadSanitizer's eyes, through the host, and hide a race between them. */
struct Registration
{
    // Null marks a free slot, &claimedSlot one being filled in, another address a slot in use.
    std::atomic<void*> effect { nullptr };
    std::atomic<PlainVst2Host::Callback*> callback { nullptr };
};
std::array<Registration, 16> registrations;
char claimedSlot; // the address a slot holds while a host fills it in

// The acquire load pairs with the release store in open(): whoever sees the effect's address also
// sees the callback stored before it.
Registration* findRegistration (const void* effect)
{
    for (auto& registration : registrations)
        if (registration.effect.load (std::memory_order_acquire) == effect)
            return &registration;
    return nullptr;
}
} // namespace

PlainVst2Host::PlainVst2Host (const juce::File& module)
{
    library = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr || (entryPoint = dlsym (library, "VSTPluginMain")) == nullptr)
    {
        const auto reason = "cannot load " + module.getFullPathName().toStdString();
        // The destructor does not run when the constructor throws, so the library must be closed
        // here.
        if (library != nullptr)
            dlclose (library);
        throw std::runtime_error (reason);
    }
}

PlainVst2Host::~PlainVst2Host()
{
    // effClose runs module code and may call back, so the slot is freed after it and the library
    // goes last.
    close();
    forgetEffect();
    dlclose (library);
}

std::intptr_t PlainVst2Host::answerEffect (void* effect, int opCode, int index, std::intptr_t value, void* pointer,
                                           float option)
{
    // Answered ahead of the lookup, because an effect may ask for the version while it is being
    // made, before it has a slot.
    if (opCode == vst24::audioMasterVersion)
        return vst24::version;

    auto* registration = findRegistration (effect);
    auto* callback = registration != nullptr ? registration->callback.load (std::memory_order_acquire) : nullptr;
    return callback != nullptr && *callback ? (*callback) (effect, opCode, index, value, pointer, option) : 0;
}

int PlainVst2Host::readInitialDelay (void* effect)
{
    return __atomic_load_n (&static_cast<vst24::Effect*> (effect)->initialDelay, __ATOMIC_ACQUIRE);
}

PlainVst2Host::ChannelCounts PlainVst2Host::readChannelCounts (void* effect)
{
    auto& announcing = *static_cast<vst24::Effect*> (effect);
    return { __atomic_load_n (&announcing.numInputs, __ATOMIC_ACQUIRE),
             __atomic_load_n (&announcing.numOutputs, __ATOMIC_ACQUIRE) };
}

void PlainVst2Host::forgetEffect()
{
    if (lastEffect == nullptr)
        return;
    if (auto* registration = findRegistration (lastEffect))
        registration->effect.store (nullptr, std::memory_order_release);
    lastEffect = nullptr;
}

void PlainVst2Host::open (Callback callbackToUse)
{
    close();
    // Must precede the entry point: a new effect at the old address would otherwise reach the old
    // callback while being made.
    forgetEffect();

    using Entry = vst24::Effect* (*) (vst24::HostCallback);
    // Without a capture the lambda converts to the C function pointer that VST2 takes.
    const vst24::HostCallback answer = [] (vst24::Effect* from, std::int32_t opCode, std::int32_t index,
                                           std::intptr_t value, void* pointer, float option) {
        return answerEffect (from, opCode, index, value, pointer, option);
    };
    effect = reinterpret_cast<Entry> (entryPoint) (answer);
    if (effect == nullptr || effect->magic != vst24::effectMagic)
        throw std::runtime_error ("the module made no effect");

    // Calls made while the effect was being made find no callback and get 0.
    auto& callback = *callbacks.emplace_back (std::make_unique<Callback> (std::move (callbackToUse)));
    for (auto& registration : registrations)
    {
        // A failed exchange writes the slot's current value here, so it must start null for each
        // slot.
        void* unclaimed = nullptr;
        if (registration.effect.compare_exchange_strong (unclaimed, &claimedSlot))
        {
            registration.callback.store (&callback, std::memory_order_release);
            registration.effect.store (effect, std::memory_order_release);
            lastEffect = effect;
            break;
        }
    }
    // forgetEffect() left this null, so it is still null only when no slot was free.
    if (lastEffect == nullptr)
        throw std::runtime_error ("more effects open than the test hosts keep");
    dispatch (vst24::effOpen, 0, 0, nullptr, 0.0f);
}

void PlainVst2Host::close()
{
    if (effect == nullptr)
        return;
    dispatch (vst24::effClose, 0, 0, nullptr, 0.0f);
    effect = nullptr;
}

std::intptr_t PlainVst2Host::dispatch (int opCode, int index, std::intptr_t value, void* pointer, float option)
{
    return effect->dispatcher (effect, opCode, index, value, pointer, option);
}

void PlainVst2Host::prepare (double sampleRate, int blockSize)
{
    // The rate travels in option, the block size in value; both are set before the effect resumes.
    dispatch (vst24::effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    dispatch (vst24::effSetBlockSize, 0, blockSize, nullptr, 0.0f);
    dispatch (vst24::effMainsChanged, 0, 1, nullptr, 0.0f);
}

void PlainVst2Host::suspend()
{
    dispatch (vst24::effMainsChanged, 0, 0, nullptr, 0.0f);
}

int PlainVst2Host::findParameter (const juce::String& name)
{
    for (int index = 0; index < effect->numParams; ++index)
    {
        // Cleared for each parameter, so an effect that writes nothing leaves an empty name, not
        // the previous one.
        char text[64] = {};
        dispatch (vst24::effGetParamName, index, 0, text, 0.0f);
        if (name == text)
            return index;
    }
    return -1;
}

void PlainVst2Host::setParameter (int index, float value)
{
    effect->setParameter (effect, index, value);
}

void PlainVst2Host::process (float* const* inputs, float* const* outputs, int numSamples)
{
    effect->processReplacing (effect, const_cast<float**> (inputs), const_cast<float**> (outputs), numSamples);
}
} // namespace vexo::test

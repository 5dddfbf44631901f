#pragma once

#include "tests/integration/Vst24.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vexo::test
{
/** A VST2 host with nothing of JUCE's hosting in between, speaking VST 2.4's published numbers (Vst24.h): it loads a
    module, creates an effect through the module's own entry point and sends every call the effect makes into the host
    to the test's callback, on whatever thread the effect makes it. The module stays loaded while the host lives; its
    effect may be created and closed many times. Several hosts may hold effects of one module at once. */
class PlainVst2Host
{
public:
    /** Answers a call of the effect's into the host: the effect that calls, then opCode, index, value, pointer and option
        as VST2 passes them. */
    using Callback =
        std::function<std::intptr_t (void* effect, int opCode, int index, std::intptr_t value, void* pointer, float option)>;

    /** Throws std::runtime_error when the module cannot be loaded or has no entry point. */
    explicit PlainVst2Host (const juce::File& module);
    /** Closes an open effect, and leaves the module. */
    ~PlainVst2Host();

    PlainVst2Host (const PlainVst2Host&) = delete;
    PlainVst2Host& operator= (const PlainVst2Host&) = delete;

    /** Creates the effect on the calling thread and opens it; callback answers its calls until the effect is closed
        (audioMasterVersion is answered for it), and lives as long as the host. Throws std::runtime_error when the
        module makes no effect. */
    void open (Callback callback);
    /** effClose, after which the effect is gone; nothing when none is open. A callback the effect still made would
        reach this host's callback until the next open or the host's end. */
    void close();
    bool isOpen() const noexcept { return effect != nullptr; }

    std::intptr_t dispatch (int opCode, int index, std::intptr_t value, void* pointer, float option);

    /** Sample rate and announced block size, then resume (effMainsChanged 1). */
    void prepare (double sampleRate, int blockSize);
    /** effMainsChanged 0. */
    void suspend();

    /** The index of the parameter of that name, -1 for none. */
    int findParameter (const juce::String& name);
    void setParameter (int index, float value);

    /** processReplacing: as many input and output channels as the effect announces. */
    void process (float* const* inputs, float* const* outputs, int numSamples);

    /** The effect as the module made it, while one is open. */
    vst24::Effect& getEffect() const noexcept { return *effect; }

    /** The latency an effect gives the host, as a host reads it: on its own thread once the effect is resumed, or when
        it is told the effect's input and output changed, on the thread that tells it. The module writes it on two
        threads, atomically: so it is read. */
    static int readInitialDelay (void* effect);

    struct ChannelCounts
    {
        int inputs = 0, outputs = 0;
        bool operator== (const ChannelCounts& other) const noexcept
        {
            return inputs == other.inputs && outputs == other.outputs;
        }
    };

    /** The channels an effect announces (numInputs, numOutputs), read as readInitialDelay reads the latency: on any
        thread the effect may tell the host on. */
    static ChannelCounts readChannelCounts (void* effect);

private:
    /** The host of the effect that calls, by the effect's address (a VST2 call carries nothing else of the host's):
        the effect's callback answers it. */
    static std::intptr_t answerEffect (void* effect, int opCode, int index, std::intptr_t value, void* pointer, float option);

    /** Stops answering the effect last made, whose address a new effect may take. */
    void forgetEffect();

    void* library = nullptr;
    void* entryPoint = nullptr;
    vst24::Effect* effect = nullptr;
    void* lastEffect = nullptr;
    std::vector<std::unique_ptr<Callback>> callbacks;
};
} // namespace vexo::test

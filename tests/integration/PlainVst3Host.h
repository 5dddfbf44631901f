#pragma once

#include <juce_core/juce_core.h>

// The SDK's headers shadow names of their own: not ours to mend.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#pragma GCC diagnostic pop

namespace vexo::test
{
/** A VST3 host with nothing of JUCE's hosting in between: it loads a module's first audio effect, connects its edit
    controller and hands it the caller's component handler, so that a test sees, and can answer, every call the
    plug-in makes into the host (restartComponent among them) on whatever thread the plug-in makes it. */
class PlainVst3Host
{
public:
    /** Throws std::runtime_error when the module or its effect cannot be loaded. The destructor tears the effect down
        as a host that removes it does: processing stops, the component is deactivated, the two halves disconnected,
        the handler removed, both halves terminated and released, and the module left. */
    PlainVst3Host (const juce::File& bundle, Steinberg::Vst::IComponentHandler& handler);
    ~PlainVst3Host();

    PlainVst3Host (const PlainVst3Host&) = delete;
    PlainVst3Host& operator= (const PlainVst3Host&) = delete;

    /** setupProcessing for two channels of 32-bit samples, then active and processing. */
    void setUp (double sampleRate, int maximumBlockSize);
    void setActive (bool active);

    /** What a host does first when the plug-in is removed: processing stops and the component is deactivated. */
    void stopProcessing();
    /** setComponentHandler (nullptr), as a host does before it terminates the controller and frees its handler. */
    void removeComponentHandler();

    /** Sets a parameter through the edit controller, as a host's own control does; false for an unknown title. */
    bool setParameter (const juce::String& title, double normalisedValue);

    /** Processes stereo channels. */
    void process (float* const* inputs, float* const* outputs, int numSamples);

private:
    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
    bool processing = false;
    bool handlerSet = false;
};
} // namespace vexo::test

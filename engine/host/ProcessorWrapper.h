#pragma once

#include "engine/audio/BaseAudioProcessor.h"
#include "engine/dsp/SignalQueue.h"
#include "engine/settings/ProcessorSettingsManager.h"
#include "engine/settings/SettingsFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace vexo
{
namespace files
{
class BinaryInputStream;
}

class ParameterWrapper;
struct SettingsKey;

/**
    The juce::AudioProcessor that the format wrappers see: it owns a processor of the engine's own
    model and translates between the two (buses and buffers to channel layouts and signals, host
    parameters to indexed processor parameters, host state chunks to the processor's binary state,
    the host's program list to the preset manager).

    The latency queues and fields are touched by prepareToPlay, reset and the processing callback, which
    the host never runs at the same time. A latency change that a block finds is handed to the host by a
    timer on the message thread, so the audio thread posts no message. That timer and preparing, which may
    run on two threads, decide which latency the host gets under a lock that neither holds while the host is
    told: a host may wait there for a thread of its own that is preparing.
*/
class ProcessorWrapper : public juce::AudioProcessor,
                         public audio::BaseAudioProcessor::Listener,
                         public ProcessorSettingsManager::Listener,
                         public juce::VSTCallbackHandler,
                         private juce::Timer
{
public:
    /** The framework keeps its bus description protected; the factory and tests build one. */
    using BusesProperties = juce::AudioProcessor::BusesProperties;

    /** majorVersion < 0 takes the major version from versionString. */
    ProcessorWrapper (std::shared_ptr<audio::BaseAudioProcessor> processor, const juce::String& suiteName,
                      const juce::String& productName, int pluginCode, const juce::String& versionString,
                      int majorVersion, const BusesProperties& buses);
    ~ProcessorWrapper() override;

    std::shared_ptr<audio::BaseAudioProcessor> getProcessor() const { return processor; }
    virtual juce::String getProductName() const { return productName; }
    int getMajorVersion() const noexcept { return majorVersion; }
    int getTotalLatency() const noexcept { return totalLatency; }

    /** The newest latency handed, or being handed, to the host; readable on any thread: a host asks for it on a
        thread of its own, while this adapter tells a new one on the message thread, which for a module on Linux is
        the module's own, or on the thread that prepares. */
    int getLatencyForHost() const noexcept { return latencyForHost.load(); }

    /** Stops the timer that tells the host of a latency the blocks found, for a format wrapper whose host can no
        longer be told (a VST3 host that cleared its handler): once this returns, no timer callback runs on another
        thread, and none follows until resumeLatencyReports. A latency found meanwhile reaches the host when it
        prepares the plug-in again, or from the timer once it runs again. Any thread. */
    void stopLatencyReports();
    /** Starts that timer again. Any thread. */
    void resumeLatencyReports();

    /** The host parameter of a processor parameter index, or null for an index without one. */
    ParameterWrapper* getParameterWrapper (int parameterIndex) const;

    /** The host's channel set as a processor channel layout at the given rate. */
    static audio::ChannelLayout toChannelLayout (const juce::AudioChannelSet& channelSet, double sampleRate);

    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // audio::BaseAudioProcessor::Listener
    void parameterInfoChanged (int index) override;

    /** A preset chosen in the editor moves the host's current program to it (a VST3 host keeps the program it
        last heard of); a program the host selected itself is not announced back. */
    void presetChanged (const juce::String& presetName) override;

    // juce::VSTCallbackHandler
    juce::pointer_sized_int handleVstPluginCanDo (juce::int32 index, juce::pointer_sized_int value, void* ptr,
                                                  float opt) override;
    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value,
                                                           void* ptr, float opt) override;

    /** The host state chunk: codes, packed version, processor state, preset name. */
    void writeHostState (juce::OutputStream& output);
    /** True when the chunk is this product's and was loaded; a foreign chunk changes nothing. */
    bool readHostState (juce::InputStream& input);
    /** The processor state and the preset name after the chunk's header. */
    virtual bool loadStateFromStream (std::shared_ptr<files::BinaryInputStream> stream, int version);
    std::int32_t getPackedVersion() const;

    /** The look-and-feel of the module, shared by all instances, created with the first and deleted
        with the last. Message thread only. */
    static std::unique_ptr<juce::LookAndFeel> sharedTheme;
    static int numInstances;

    /** Processor properties the adapter fills in. */
    static constexpr int suiteNamePropertyId = 6;
    static constexpr int trackNamePropertyId = 8;
    static constexpr int trackColourPropertyId = 9;

    /** The per-user properties file this instance reads and writes its settings through. */
    SettingsFile& getPropertiesFile() noexcept { return *propertiesFile; }

    /** The editor content's settings (its properties listed by its settings keys), stored under the
        processor's name when the editor closes and applied when the next editor is made. */
    void saveUISettings (const PropertyContainer& editorSettings, const std::list<SettingsKey>& keys);
    void loadUISettings (PropertyContainer& editorSettings, const std::list<SettingsKey>& keys);

    /** The processor's persisted settings (the settings manager's keys), read at the end of
        construction and written in destruction. */
    void loadProcessorSettings();
    void saveProcessorSettings();

private:
    /** Prepares the processor, the queues and the working signals for a usable rate; may throw when storage cannot
        be had. */
    void prepareForRate (double sampleRate, int maximumExpectedSamplesPerBlock);
    void processBlockInternal (juce::AudioBuffer<float>& buffer, bool bypassed);
    void processBlockUnguarded (juce::AudioBuffer<float>& buffer, bool bypassed);
    /** Reports a latency the processor's settings changed and, when its filter latency changed, resets it and primes
        the queues for the new one. */
    void followLatency();
    /** One piece of a block, no longer than the prepared block size: the buses' samples from startSample on. */
    void processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, bool bypassed);
    /** Makes the working signals and queues large enough for blocks of samplesPerBlock at any processor setting. */
    void reserveForBlocksOf (int samplesPerBlock);
    void primeLatencyQueues();
    void clearLatencyQueues();
    /** Stores the latency and tells the host: at once while preparing, on the host's thread, where format wrappers
        read it right after; when processing finds it on another thread than the message thread, through the timer
        there, since the framework's notification allocates. */
    void reportLatency (int newTotalLatency, bool whileProcessing);
    void timerCallback() override;
    /** Makes latency (or, for -1, one the audio thread found) the one the host ends with and tells the framework,
        and so the host, unless another thread is telling now: that one then tells it after its own. */
    void handLatencyOver (int latency);
    int getMainOutputChannelCount() const;
    /** The manager's entry of the host's program: -1 outside the host's list or when its preset is gone. */
    int findManagerEntry (const ProcessorSettingsManager& manager, int program) const;
    /** The host's program of the manager's entry: -1 when the host's list has no such preset. */
    int findHostProgram (const ProcessorSettingsManager& manager, int entry) const;
    /** Deletes the shared theme, stops JUCE using it as the default look-and-feel and drops the typefaces
        JUCE cached through it. */
    static void releaseSharedTheme();

    std::unique_ptr<SettingsFile> propertiesFile;
    juce::String productName;
    std::int32_t pluginCode;
    juce::String suiteName;
    std::int32_t majorVersion;
    juce::String versionString;
    std::int32_t maxNumChannelsPerBus = 64;
    bool allowAmbisonicLayouts = true;
    std::uint32_t lastStateRestoreTime = 0;
    std::int32_t filterLatency = 0;
    std::int32_t totalLatency = 0;
    /** A latency the audio thread found and the timer has not told the host yet; -1 for none. */
    std::atomic<int> latencyToReport { -1 };
    /** Guards the two fields below: taken by preparing and by the timer, which may run on two threads, never while
        the framework or the host is called, and never by the audio thread of a real-time host. */
    juce::CriticalSection latencyHandOverLock;
    int latencyToTell = -1;  ///< decided, not told yet; -1 for none
    bool tellingHost = false; ///< a thread is telling the framework; it tells latencyToTell before it stops
    std::atomic<int> latencyForHost { 0 };
    /** False after preparing was refused (a rate no processor is prepared for, or storage that could not be had):
        blocks are silent until the host prepares again. */
    bool preparedToProcess = true;
    static constexpr int latencyReportIntervalMs = 20;
    // The program the host last heard of, and whether the host is selecting one now (message thread).
    int programKnownToHost = 0;
    bool hostSelectsProgram = false;
    /** The program list as the host read it when the plug-in was loaded: the format wrappers never ask again, while
        the manager rescans its folders whenever the preset menu opens, and a preset saved since may shift its indexes.
        Programs and the manager's entries are matched by preset file path (message thread). */
    juce::Array<PresetEntry> hostPrograms;
    std::shared_ptr<audio::BaseAudioProcessor> processor;
    std::vector<audio::SignalQueue> latencyQueues;
    std::map<int, ParameterWrapper*> parameterWrappers;

    // Reused across blocks so equal-sized blocks allocate no new vectors.
    std::vector<audio::Signal<float>> inputSignals;
    std::vector<audio::Signal<float>> outputSignals;
    audio::Signal<float> delayedOutput; // what a latency queue gives back for one block
    audio::Signal<float> paddedOutput;  // a short output padded to the block's length
    /** The block size announced in prepareToPlay; longer blocks are processed in pieces of it. */
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorWrapper)
};
} // namespace vexo

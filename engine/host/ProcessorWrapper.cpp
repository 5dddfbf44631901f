#include "engine/host/ProcessorWrapper.h"

#include "engine/core/GlobalProperties.h"
#include "engine/files/MemoryStream.h"
#include "engine/host/BusLayoutRules.h"
#include "engine/host/HostStateChunk.h"
#include "engine/host/ProcessorEditorWrapper.h"
#include "engine/host/ParameterWrapper.h"
#include "engine/host/ScopedFlushToZero.h"
#include "engine/settings/Localization.h"
#include "engine/settings/LocalizationSetup.h"
#include "engine/settings/PersistedSettings.h"
#include "engine/settings/PresetFolderScanner.h"
#include "engine/settings/ProcessorSettingsManager.h"
#include "engine/settings/SettingsKey.h"
#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"
#include "ui/editor/ProcessorUI.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <utility>

namespace vexo
{
std::unique_ptr<juce::LookAndFeel> ProcessorWrapper::sharedTheme;
int ProcessorWrapper::numInstances = 0;

namespace
{
ProcessorSettingsManager* asSettingsManager (audio::BaseAudioProcessor& processor)
{
    return dynamic_cast<ProcessorSettingsManager*> (&processor);
}

/** The suite's modern look for its own product, the dark look for every other. */
std::unique_ptr<juce::LookAndFeel> createTheme (const juce::String& productName, localization::Language language)
{
    if (productName == "Vexo Digital Tessil")
        return std::make_unique<ModernTheme> (language);
    return std::make_unique<DarkTheme> (language);
}
} // namespace

void ProcessorWrapper::releaseSharedTheme()
{
    auto& desktop = juce::Desktop::getInstance();
    if (&desktop.getDefaultLookAndFeel() == sharedTheme.get())
        desktop.setDefaultLookAndFeel (nullptr);
    sharedTheme.reset();
    // Resolved typefaces are cached process-wide; the theme's must not outlive it.
    juce::Typeface::clearTypefaceCache();
}

ProcessorWrapper::ProcessorWrapper (std::shared_ptr<audio::BaseAudioProcessor> processorToWrap,
                                    const juce::String& suite, const juce::String& product, int code,
                                    const juce::String& version, int major, const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      productName (product),
      pluginCode (code),
      suiteName (suite),
      majorVersion (major < 0 ? HostStateChunk::readMajorVersion (version) : major),
      versionString (version),
      processor (std::move (processorToWrap))
{
    // Before the localisation set-up below: the theme keeps the language known when it is created.
    if (sharedTheme == nullptr)
        sharedTheme = createTheme (productName, localization::getCurrentLanguage());
    ++numInstances;

    try
    {
        propertiesFile = PersistedSettings::createPropertiesFile (suiteName, majorVersion);

        processor->setProperty (suiteNamePropertyId, suiteName.toStdString(), true);
        LocalizationSetup::setupLocalization (*propertiesFile, processor->getName(), *processor);

        processor->addListener (this);
        if (auto* manager = asSettingsManager (*processor))
        {
            manager->addListener (this);
            hostPrograms = manager->getProgramList();
            programKnownToHost = manager->getCurrentPresetIndex();
        }

        for (int index = 0; index < processor->getNumParameters(); ++index)
        {
            if (! processor->hasParameter (index))
                continue;
            auto wrapper = std::make_unique<ParameterWrapper> (processor, index);
            parameterWrappers[index] = wrapper.get();
            addParameter (wrapper.release());
        }

        loadProcessorSettings();
        startTimer (latencyReportIntervalMs);
    }
    catch (...)
    {
        // No destructor runs for a half-built adapter: undo what would outlive it.
        processor->removeListener (this);
        if (auto* manager = asSettingsManager (*processor))
            manager->removeListener (this);
        if (--numInstances == 0)
            releaseSharedTheme();
        throw;
    }
}

ProcessorWrapper::~ProcessorWrapper()
{
    LocalizationSetup::storeCurrentLanguage (*propertiesFile);
    saveProcessorSettings();
    // The processor outlives this adapter while the framework still holds host parameters.
    processor->removeListener (this);
    if (auto* manager = asSettingsManager (*processor))
        manager->removeListener (this);

    if (--numInstances == 0)
        releaseSharedTheme();
}

ParameterWrapper* ProcessorWrapper::getParameterWrapper (int parameterIndex) const
{
    const auto found = parameterWrappers.find (parameterIndex);
    return found != parameterWrappers.end() ? found->second : nullptr;
}

void ProcessorWrapper::saveUISettings (const PropertyContainer& editorSettings, const std::list<SettingsKey>& keys)
{
    PersistedSettings::saveUISettings (*propertiesFile, processor->getName(), editorSettings, keys);
}

void ProcessorWrapper::loadUISettings (PropertyContainer& editorSettings, const std::list<SettingsKey>& keys)
{
    PersistedSettings::loadUISettings (*propertiesFile, processor->getName(), editorSettings, keys);
}

void ProcessorWrapper::loadProcessorSettings()
{
    if (auto* manager = asSettingsManager (*processor))
    {
        std::list<SettingsKey> keys;
        manager->getSettingsKeys (keys);
        PersistedSettings::loadProcessorSettings (*propertiesFile, processor->getName(), *processor, keys);
    }
}

void ProcessorWrapper::saveProcessorSettings()
{
    if (auto* manager = asSettingsManager (*processor))
    {
        std::list<SettingsKey> keys;
        manager->getSettingsKeys (keys);
        PersistedSettings::saveProcessorSettings (*propertiesFile, processor->getName(), *processor, keys);
    }
}

const juce::String ProcessorWrapper::getName() const
{
    return "Vexo Digital " + productName;
}

//==============================================================================
audio::ChannelLayout ProcessorWrapper::toChannelLayout (const juce::AudioChannelSet& channelSet, double sampleRate)
{
    const auto types = channelSet.getChannelTypes();
    audio::ChannelLayout layout;
    layout.setNumChannels (types.size());
    layout.sampleRate = sampleRate;
    for (int channel = 0; channel < types.size(); ++channel)
        layout.setChannelType (channel, BusLayoutRules::toChannelTypeCode (types[channel]));
    return layout;
}

bool ProcessorWrapper::isBusesLayoutSupported (const BusesLayout& layout) const
{
    BusLayoutRules rules;
    rules.maxNumInputBuses = processor->maxNumInputBuses;
    rules.maxNumOutputBuses = processor->maxNumOutputBuses;
    rules.maxNumChannelsPerBus = maxNumChannelsPerBus;
    rules.allowAmbisonicLayouts = allowAmbisonicLayouts;
    rules.supportsDifferentInputOutputLayouts = processor->supportsDifferentInputOutputLayouts();
    return rules.isSupported (layout, HostQuirks::forCurrentProcess());
}

juce::pointer_sized_int ProcessorWrapper::handleVstPluginCanDo (juce::int32, juce::pointer_sized_int, void* ptr, float)
{
    static constexpr char channelNotifications[] = "wantsChannelCountNotifications";
    return ptr != nullptr && std::strcmp (static_cast<const char*> (ptr), channelNotifications) == 0 ? 1 : 0;
}

juce::pointer_sized_int ProcessorWrapper::handleVstManufacturerSpecific (juce::int32, juce::pointer_sized_int, void*, float)
{
    return 0;
}

//==============================================================================
void ProcessorWrapper::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host may set any rate: one no interface runs at leaves the processor as it was, nothing allocated, and the
    // blocks silent. Storage that cannot be had must not escape into the host's call either.
    preparedToProcess = false;
    if (! audio::BaseAudioProcessor::isUsableSampleRate (sampleRate))
        return;

    try
    {
        prepareForRate (sampleRate, maximumExpectedSamplesPerBlock);
        preparedToProcess = true;
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what();
    }
}

void ProcessorWrapper::prepareForRate (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // An absurd announcement is met with storage for the longest block a processor prepares for, longer blocks being
    // processed in pieces of that; none at all as a host that never announced one.
    const int sizeToPrepare = audio::BaseAudioProcessor::blockSizeToPrepare (maximumExpectedSamplesPerBlock);
    processor->setMaximumBlockSize (sizeToPrepare);
    preparedBlockSize = sizeToPrepare;

    const auto input = toChannelLayout (getChannelLayoutOfBus (true, 0), sampleRate);
    const auto output = toChannelLayout (getChannelLayoutOfBus (false, 0), sampleRate);

    if (input.getNumChannels() == 0 || output.getNumChannels() == 0)
    {
        // A disabled main bus: keep the processor in a valid state; blocks stay silent until the
        // host prepares again with channels on both sides.
        auto oneChannelInput = input;
        auto oneChannelOutput = output;
        oneChannelInput.setNumChannels (1);
        oneChannelOutput.setNumChannels (1);
        processor->prepare (oneChannelInput, oneChannelOutput);
        return;
    }

    if (input != processor->inputLayout || output != processor->outputLayout)
        processor->prepare (input, output);
    processor->reset();

    const auto latency = processor->getLatencyInfo();
    reportLatency (latency.filterLatency + latency.lookAheadLatency, false);

    latencyQueues.clear();
    latencyQueues.resize (static_cast<size_t> (getBusCount (false)));
    inputSignals.resize (static_cast<size_t> (getBusCount (true)));
    outputSignals.reserve (static_cast<size_t> (getBusCount (false)));
    reserveForBlocksOf (sizeToPrepare);
    if (filterLatency > 0)
        primeLatencyQueues();
}

void ProcessorWrapper::reserveForBlocksOf (int samplesPerBlock)
{
    // Room for a block of every input bus, for the longest filter latency any setting reports with a block's
    // output behind it (whose length may vary by a few samples), and for a block of the main output.
    for (int bus = 0; bus < getBusCount (true); ++bus)
        inputSignals[static_cast<size_t> (bus)].setSize (getChannelCountOfBus (true, bus), samplesPerBlock);
    const int outputChannels = getMainOutputChannelCount();
    const int longestFilterLatency = juce::jmax (0, processor->getMaximumLatencyInfo().filterLatency);
    for (auto& queue : latencyQueues)
        queue.reserve (outputChannels, longestFilterLatency + 2 * samplesPerBlock + 16);
    delayedOutput.setSize (outputChannels, samplesPerBlock);
    paddedOutput.setSize (outputChannels, samplesPerBlock);
}

void ProcessorWrapper::releaseResources()
{
}

void ProcessorWrapper::reset()
{
    processor->reset();
    clearLatencyQueues();
    filterLatency = processor->getLatencyInfo().filterLatency;
    if (filterLatency > 0)
        primeLatencyQueues();
}

void ProcessorWrapper::reportLatency (int newTotalLatency, bool whileProcessing)
{
    totalLatency = newTotalLatency;

    // Preparing tells at once on any thread: a VST2 module on Linux runs the framework's message loop on a thread of
    // its own while the host prepares from another, and the wrapper reads the latency there right after preparing.
    if (whileProcessing && ! juce::MessageManager::existsAndIsCurrentThread())
    {
        latencyToReport = newTotalLatency;
        return;
    }

    handLatencyOver (newTotalLatency);
}

void ProcessorWrapper::timerCallback()
{
    handLatencyOver (-1);
}

void ProcessorWrapper::stopLatencyReports()
{
    // The callback runs on the message thread, which is between two messages while another thread holds its lock; the
    // lock is had at once on the message thread itself. Without a message manager no callback can come.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        stopTimer();
        return;
    }

    const juce::MessageManagerLock messageThreadBetweenMessages;
    stopTimer();
}

void ProcessorWrapper::resumeLatencyReports()
{
    startTimer (latencyReportIntervalMs);
}

void ProcessorWrapper::handLatencyOver (int latency)
{
    {
        const juce::ScopedLock decide (latencyHandOverLock);
        // Taken under the lock that preparing decides under: a block's latency is older than a preparation's, which
        // drops it, so the host never ends with the older one.
        const int foundWhileProcessing = latencyToReport.exchange (-1);
        const int newest = latency >= 0 ? latency : foundWhileProcessing;
        if (newest < 0)
            return;

        // The copy first: the framework tells the host, which may ask at once.
        latencyToTell = newest;
        latencyForHost = newest;
        if (tellingHost)
            return;
        tellingHost = true;
    }

    // One thread at a time tells, and tells again while a newer latency arrived meanwhile.
    for (;;)
    {
        int toTell = -1;
        {
            const juce::ScopedLock decide (latencyHandOverLock);
            toTell = std::exchange (latencyToTell, -1);
            if (toTell < 0)
            {
                tellingHost = false;
                return;
            }
        }
        setLatencySamples (toTell);
    }
}

int ProcessorWrapper::getMainOutputChannelCount() const
{
    return getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
}

void ProcessorWrapper::clearLatencyQueues()
{
    for (auto& queue : latencyQueues)
        queue.clear();
}

void ProcessorWrapper::primeLatencyQueues()
{
    for (auto& queue : latencyQueues)
        queue.pushSilence (getMainOutputChannelCount(), filterLatency);
}

void ProcessorWrapper::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal (buffer, false);
}

void ProcessorWrapper::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal (buffer, true);
}

void ProcessorWrapper::processBlockInternal (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const ScopedFlushToZero flushDenormals;
    // An exception must never reach the host's audio thread: the block goes out silent and the next
    // one is processed as usual.
    try
    {
        processBlockUnguarded (buffer, bypassed);
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what();
        buffer.clear();
    }
    catch (...)
    {
        buffer.clear();
    }
}

void ProcessorWrapper::processBlockUnguarded (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples < 1)
        return;

    if (! preparedToProcess)
    {
        buffer.clear();
        return;
    }

    const int numInputBuses = getBusCount (true);
    const int mainInputChannels = numInputBuses > 0 ? getChannelCountOfBus (true, 0) : 0;

    followLatency();

    if (processor->inputLayout.getNumChannels() != mainInputChannels)
    {
        buffer.clear();
        return;
    }

    // A host that sends more samples than it announced gets them processed in pieces of the announced size, for
    // which every working buffer was made: the same output, and no allocation on its audio thread. A setting that
    // changes the latency takes effect from one piece to the next, so each piece finds the queues primed for it.
    const int piece = preparedBlockSize > 0 ? preparedBlockSize : numSamples;
    for (int start = 0; start < numSamples; start += piece)
    {
        if (start > 0)
            followLatency();
        processSamples (buffer, start, juce::jmin (piece, numSamples - start), bypassed);
    }
}

void ProcessorWrapper::followLatency()
{
    const auto latency = processor->getLatencyInfo();
    if (latency.filterLatency + latency.lookAheadLatency != totalLatency)
        reportLatency (latency.filterLatency + latency.lookAheadLatency, true);

    if (latency.filterLatency != filterLatency)
    {
        filterLatency = latency.filterLatency;
        clearLatencyQueues();
        processor->reset();
        if (filterLatency > 0)
            primeLatencyQueues();
    }
}

void ProcessorWrapper::processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, bool bypassed)
{
    const int numInputBuses = getBusCount (true);
    const int numOutputBuses = getBusCount (false);

    // A host may hand over fewer channels than its buses claim: missing channels read as silence
    // and are not written.
    const int bufferChannels = buffer.getNumChannels();

    inputSignals.resize (static_cast<size_t> (numInputBuses));
    for (int bus = 0; bus < numInputBuses; ++bus)
    {
        auto& signal = inputSignals[static_cast<size_t> (bus)];
        const int busChannels = getChannelCountOfBus (true, bus);
        const int firstChannel = getChannelIndexInProcessBlockBuffer (true, bus, 0);
        signal.setSize (busChannels, numSamples);
        for (int channel = 0; channel < busChannels; ++channel)
        {
            auto* destination = signal.getWritePointer (channel);
            const int hostChannel = firstChannel + channel;
            if (hostChannel < bufferChannels)
                std::copy_n (buffer.getReadPointer (hostChannel, startSample), numSamples, destination);
            else
                std::fill_n (destination, numSamples, 0.0f);
        }
    }

    outputSignals.clear();
    if (numInputBuses == 1 && numOutputBuses == 1)
        outputSignals.push_back (processor->process (inputSignals[0], bypassed));
    else
        processor->processBuses (inputSignals, outputSignals, bypassed);

    for (int bus = 0; bus < numOutputBuses; ++bus)
    {
        const auto busIndex = static_cast<size_t> (bus);
        audio::Signal<float> result;
        const audio::Signal<float> output = busIndex < outputSignals.size() ? outputSignals[busIndex] : audio::Signal<float>();

        if (filterLatency >= 1 && busIndex < latencyQueues.size())
        {
            auto& queue = latencyQueues[busIndex];
            queue.push (output);
            if (queue.total >= numSamples && queue.numChannels > 0)
            {
                // Filled in place: this handle is never shared, so its storage is reused.
                delayedOutput.setSize (queue.numChannels, numSamples);
                queue.pop (delayedOutput);
                result = delayedOutput;
            }
        }
        else if (! output.isEmpty() && output.numSamples < numSamples)
        {
            paddedOutput.setSizeForOverwrite (output.numChannels, numSamples);
            paddedOutput.clear();
            paddedOutput.copyFrom (0, output);
            result = paddedOutput;
        }
        else
        {
            result = output;
        }

        const int busChannels = getChannelCountOfBus (false, bus);
        const int firstChannel = getChannelIndexInProcessBlockBuffer (false, bus, 0);
        const bool hasData = ! result.isEmpty() && result.numChannels > 0;
        for (int channel = 0; channel < busChannels && firstChannel + channel < bufferChannels; ++channel)
        {
            auto* destination = buffer.getWritePointer (firstChannel + channel, startSample);
            if (! hasData)
            {
                std::fill_n (destination, numSamples, 0.0f);
                continue;
            }
            // A processor with fewer channels than the bus feeds the remaining channels from its last.
            const auto* source = result.getReadPointer (std::min (channel, result.numChannels - 1));
            const int available = std::min (numSamples, result.numSamples);
            std::copy_n (source, available, destination);
            std::fill (destination + available, destination + numSamples, 0.0f);
        }
    }

    // Release the processor's blocks now rather than holding them until the next call.
    outputSignals.clear();
}

//==============================================================================
juce::AudioProcessorEditor* ProcessorWrapper::createEditor()
{
    auto& desktop = juce::Desktop::getInstance();
    if (&desktop.getDefaultLookAndFeel() != sharedTheme.get())
    {
        desktop.setDefaultLookAndFeel (sharedTheme.get());
        // Typefaces resolved under the previous default are cached process-wide; resolve them again.
        juce::Typeface::clearTypefaceCache();
    }

    auto* content = processor->createEditor();
    if (content == nullptr)
        return nullptr;

    // The adapter scales its own window; until it exists, loading the settings must not scale the process.
    content->setUiScaleHandler ([] (float) {});

    // The stored UI settings go into the content before the adapter sizes its window after it.
    std::list<SettingsKey> keys;
    content->getSettingsKeys (keys);
    loadUISettings (*content, keys);
    return new ProcessorEditorWrapper (content, *this);
}

bool ProcessorWrapper::hasEditor() const
{
    return processor->hasEditor();
}

void ProcessorWrapper::updateTrackProperties (const TrackProperties& properties)
{
    processor->setProperty (trackNamePropertyId, properties.name.toStdString(), true);
    const auto colour = properties.colour.getARGB();
    processor->setProperty (trackColourPropertyId, static_cast<unsigned int> (colour), true);
}

void ProcessorWrapper::parameterInfoChanged (int index)
{
    if (auto* wrapper = getParameterWrapper (index))
        wrapper->updateParameterInfo();
}

//==============================================================================
std::int32_t ProcessorWrapper::getPackedVersion() const
{
    return HostStateChunk::packVersion (versionString);
}

void ProcessorWrapper::getStateInformation (juce::MemoryBlock& destData)
{
    getCurrentProgramStateInformation (destData);
}

void ProcessorWrapper::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    juce::MemoryOutputStream output (destData, false);
    writeHostState (output);
}

void ProcessorWrapper::setStateInformation (const void* data, int sizeInBytes)
{
    setCurrentProgramStateInformation (data, sizeInBytes);
}

void ProcessorWrapper::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    if (data != nullptr && sizeInBytes > 0)
    {
        juce::MemoryInputStream input (data, static_cast<size_t> (sizeInBytes), false);
        readHostState (input);
    }
    lastStateRestoreTime = juce::Time::getMillisecondCounter();
}

void ProcessorWrapper::writeHostState (juce::OutputStream& output)
{
    auto stream = std::make_shared<files::MemoryStream>();
    stream->writeInt32 (HostStateChunk::makerCode);
    stream->writeInt32 (pluginCode);
    stream->writeInt32 (getPackedVersion());
    processor->writeState (stream);
    stream->writeUInt32 (HostStateChunk::stateFormatId[0]);
    stream->writeUInt32 (HostStateChunk::stateFormatId[1]);

    const auto* manager = asSettingsManager (*processor);
    const auto presetName = manager != nullptr ? manager->getCurrentPresetName().toStdString() : std::string();
    stream->writeString (presetName);

    output.write (stream->getData(), static_cast<size_t> (stream->getSize()));
}

bool ProcessorWrapper::readHostState (juce::InputStream& input)
{
    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes);
    auto stream = std::make_shared<files::MemoryStream> (bytes.getData(), bytes.getSize());

    std::int32_t makerCode = 0, code = 0, version = 0;
    if (! stream->readInt32 (makerCode) || makerCode != HostStateChunk::makerCode)
        return false;
    if (! stream->readInt32 (code) || code != pluginCode)
        return false;
    if (! stream->readInt32 (version))
        return false;
    return loadStateFromStream (stream, version);
}

bool ProcessorWrapper::loadStateFromStream (std::shared_ptr<files::BinaryInputStream> stream, int)
{
    // A damaged parameter record is refused as a whole by the processor; the name after it would be
    // read from a meaningless position, so the current name stays too.
    if (! processor->readState (stream))
        return false;

    juce::String name;
    if (HostStateChunk::readPresetName (*stream, name) != HostStateChunk::NameField::absent)
        if (auto* manager = asSettingsManager (*processor))
            manager->setCurrentPresetName (name);
    return true;
}

//==============================================================================
int ProcessorWrapper::findManagerEntry (const ProcessorSettingsManager& manager, int program) const
{
    if (! juce::isPositiveAndBelow (program, hostPrograms.size()))
        return -1;
    return PresetFolderScanner::indexOfPath (manager.getProgramList(), hostPrograms.getReference (program).path);
}

int ProcessorWrapper::findHostProgram (const ProcessorSettingsManager& manager, int entry) const
{
    const auto& entries = manager.getProgramList();
    if (! juce::isPositiveAndBelow (entry, entries.size()))
        return -1;
    return PresetFolderScanner::indexOfPath (hostPrograms, entries.getReference (entry).path);
}

int ProcessorWrapper::getNumPrograms()
{
    return hostPrograms.size();
}

int ProcessorWrapper::getCurrentProgram()
{
    const auto* manager = asSettingsManager (*processor);
    if (manager == nullptr)
        return 0;
    // A current preset the host's list lacks (or no preset of the list) leaves the program the host last heard of.
    const auto program = findHostProgram (*manager, manager->getCurrentPresetIndex());
    return program >= 0 ? program : programKnownToHost;
}

void ProcessorWrapper::setCurrentProgram (int index)
{
    if (HostStateChunk::isWithinProgramChangeGuard (juce::Time::getMillisecondCounter(), lastStateRestoreTime))
        return;
    auto* manager = asSettingsManager (*processor);
    if (manager == nullptr)
        return;

    const juce::ScopedValueSetter<bool> selecting (hostSelectsProgram, true);
    if (juce::isPositiveAndBelow (index, hostPrograms.size()))
    {
        // The preset the program was listed as, wherever the manager's list has it now; one deleted since loads nothing.
        if (const auto entry = findManagerEntry (*manager, index); entry >= 0)
            manager->setCurrentPreset (entry);
    }
    else if (juce::isPositiveAndBelow (index, manager->getNumPresets()))
    {
        return; // not a program of the host's: the manager's entry there is another preset
    }
    else
    {
        manager->setCurrentPreset (index); // outside both lists: the manager stores it and loads nothing
    }
    programKnownToHost = index;
}

void ProcessorWrapper::presetChanged (const juce::String&)
{
    auto* manager = asSettingsManager (*processor);
    if (manager == nullptr || hostSelectsProgram)
        return;

    // Only a preset of the host's program list moves its program; a loaded file, a restored name or a preset the
    // host's list lacks leaves it.
    const auto program = findHostProgram (*manager, manager->getCurrentPresetIndex());
    if (program == programKnownToHost || ! juce::isPositiveAndBelow (program, hostPrograms.size()))
        return;

    programKnownToHost = program;
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

const juce::String ProcessorWrapper::getProgramName (int index)
{
    return juce::isPositiveAndBelow (index, hostPrograms.size()) ? hostPrograms.getReference (index).name
                                                                 : juce::String();
}

void ProcessorWrapper::changeProgramName (int index, const juce::String& newName)
{
    auto* manager = asSettingsManager (*processor);
    if (manager == nullptr || ! juce::isPositiveAndBelow (index, hostPrograms.size()))
        return;

    // The manager's entry of the same preset (and its current name when it is current) follows the host's name.
    const auto entry = findManagerEntry (*manager, index);
    hostPrograms.getReference (index).name = newName;
    if (entry >= 0)
        manager->setPresetName (entry, newName);
}
} // namespace vexo

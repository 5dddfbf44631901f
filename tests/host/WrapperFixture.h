/*
 * Gives each wrapper test its own temporary settings folder and a wrapper that makeWrapper builds
 * or replaces. The order of the members matters: the folder is created before the two environment
 * variables point into it.
 */
#pragma once

#include "engine/host/ProcessorWrapper.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace vexo::test
{
/** Builds adapters over test processors with the application-data folders in a temporary folder,
    so no test reads or writes the user's real settings. */
class WrapperFixture : public ::testing::Test
{
protected:
    static ProcessorWrapper::BusesProperties stereoBuses()
    {
        return ProcessorWrapper::BusesProperties()
            .withInput ("Input", juce::AudioChannelSet::stereo(), true)
            .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    }

    void makeWrapper (std::shared_ptr<audio::BaseAudioProcessor> processor,
                      const ProcessorWrapper::BusesProperties& buses = stereoBuses(),
                      const juce::String& productName = "Zentil", int majorVersion = -1,
                      const juce::String& version = "1.0.59")
    {
        // Destroys the old wrapper first. Otherwise two would briefly coexist, and the shared
        // theme would pass from one to the next.
        wrapper.reset();
        wrapper = std::make_unique<ProcessorWrapper> (std::move (processor), "Orbelle", productName, 0x5A4E544C,
                                                      version, majorVersion, buses);
    }

    juce::TemporaryFile folder;
    bool folderMade = folder.getFile().createDirectory().wasOk();
    ScopedEnvironment userFolder { "XDG_CONFIG_HOME", folder.getFile().getChildFile ("user").getFullPathName().toStdString() };
    ScopedEnvironment commonFolder { "XDG_DATA_DIRS", folder.getFile().getChildFile ("common").getFullPathName().toStdString() };
    std::unique_ptr<ProcessorWrapper> wrapper;

    ~WrapperFixture() override
    {
        // Members are destroyed only after this body, so the wrapper must go explicitly while the
        // folder and both variables are still in place.
        wrapper.reset();
        // Recursive, because the folder may hold settings files by now.
        folder.getFile().deleteRecursively();
    }
};
} // namespace vexo::test

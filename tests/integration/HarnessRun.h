#pragma once

// Runs the harness program as a user runs it and keeps what it printed.

#include <juce_core/juce_core.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vexo::test
{
struct HarnessRun
{
    int exitCode = -1; // -1 when the program did not exit normally (a crash)
    juce::String output, errors;
};

/** A folder for this test process's files, made once and removed when the process ends. */
inline juce::File harnessTemporaryFolder()
{
    struct ScratchFolder
    {
        ScratchFolder() { folder.createDirectory(); }
        // At exit, without the framework: its statics may be gone by then.
        ~ScratchFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
        }
        const juce::File folder = juce::File::createTempFile ("harness-commands");
    };
    static const ScratchFolder scratch;
    return scratch.folder;
}

/** A new folder of one test under harnessTemporaryFolder(), named by the prefix and a random number. */
inline juce::File harnessTestFolder (const juce::String& prefix)
{
    const auto folder = harnessTemporaryFolder().getChildFile (
        prefix + "-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    folder.createDirectory();
    return folder;
}

/** Runs vexo-host with arguments; launcher (a program and its arguments, e.g. env or xvfb-run) starts it. */
inline HarnessRun runHarness (const juce::StringArray& arguments, const juce::StringArray& launcher = {})
{
    const auto id = juce::String (juce::Time::getHighResolutionTicks());
    const auto output = harnessTemporaryFolder().getChildFile ("stdout-" + id + ".txt");
    const auto errors = harnessTemporaryFolder().getChildFile ("stderr-" + id + ".txt");
    juce::String command;
    for (const auto& part : launcher)
        command << part.quoted ('\'') << " ";
    command << juce::String (VEXO_HOST_PROGRAM).quoted();
    for (const auto& argument : arguments)
        command << " " << argument.quoted ('\'');
    command << " > " << output.getFullPathName().quoted() << " 2> " << errors.getFullPathName().quoted();

    const auto status = std::system (command.toRawUTF8());
    HarnessRun run;
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.output = output.loadFileAsString();
    run.errors = errors.loadFileAsString();
    output.deleteFile();
    errors.deleteFile();
    return run;
}

inline std::string describe (const juce::StringArray& arguments, const HarnessRun& run)
{
    return ("vexo-host " + arguments.joinIntoString (" ") + "\nexit " + juce::String (run.exitCode) + "\nstderr: "
            + run.errors + "stdout: " + run.output)
        .toStdString();
}
} // namespace vexo::test

#include "ui/editor/DesktopOpener.h"

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

namespace vexo
{
juce::File DesktopOpener::findHandler()
{
    const auto searchPath = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");
    for (const auto& folder : juce::StringArray::fromTokens (searchPath, ":", {}))
        if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder))
            if (const auto candidate = juce::File (folder).getChildFile ("xdg-open"); candidate.existsAsFile())
                return candidate;
    return {};
}

bool DesktopOpener::open (const juce::File& document)
{
    const auto handler = findHandler();
    if (! handler.existsAsFile() || ! document.existsAsFile())
        return false;

    // Prepared before forking: only async-signal-safe calls may follow in the child.
    const std::string program = handler.getFullPathName().toStdString();
    const std::string argument = document.getFullPathName().toStdString();
    char* const arguments[] = { const_cast<char*> (program.c_str()), const_cast<char*> (argument.c_str()), nullptr };

    // Fork twice so that the handler belongs to init and leaves no zombie behind in the host.
    const pid_t child = fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        setsid();
        if (fork() == 0)
        {
            execv (arguments[0], arguments);
            _exit (127);
        }
        _exit (0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace vexo

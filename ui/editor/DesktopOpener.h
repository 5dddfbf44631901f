#pragma once

#include <juce_core/juce_core.h>

namespace vexo
{
/**
    Hands a document to the desktop's handler for its type (xdg-open). The program is started directly,
    without a shell, so no character of the path is interpreted, and a document is never run as a
    program even when it is marked executable. The handler is detached: nothing waits for it.
*/
class DesktopOpener
{
public:
    DesktopOpener() = delete;

    /** False when there is no handler to start or it could not be started. */
    static bool open (const juce::File& document);

    /** The handler program found on the search path, or a file that does not exist. */
    static juce::File findHandler();
};
} // namespace vexo

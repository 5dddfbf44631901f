#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace vexo::harness
{
/** What `vexo-host drive` was asked to do. */
struct DriveRequest
{
    juce::File module;
    /** One step per line (see runDrive); blank lines and lines starting with # are skipped. */
    juce::File steps;
    int blockSize = 512;
};

/** Loads the module, plays the hot test signal through it in real time, opens its editor at the top-left corner of
    the display and runs the steps, as a user and a host would, reporting after each one what the host heard and
    whether it agrees with the plug-in:

        xdotool <arguments>   runs Debian's xdotool on the display (a real pointer and keyboard), then waits at least 600 ms
        wait <ms>             runs the message loop
        await popup           runs it until a menu or list shows (at most 8 s), then half a second more
        await textbox         runs it until the text under the pointer changed since the last xdotool action: a
                              value box opened there as a text box (at most 8 s)
        await tooltip         runs it until a tip's box shows near the pointer (at most 8 s)
        screenshot <file.png> writes the screen's picture of the editor's window
        close | open          closes the editor's window (deleting the editor) or opens a new one
        program <n>           the host selects program n
        save | restore        the host saves its state of the plug-in, or restores the one saved last
        automate <name>=<value>  the host sets a parameter, as its automation does

    False with the reason in error when the module, the display or a step fails. */
bool runDrive (const DriveRequest& request, std::ostream& report, juce::String& error);
} // namespace vexo::harness

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>

namespace vexo::harness
{
/** A connection of the harness's own to the X server that shows the hosted editors: it prepares a bare server
    (no window manager) for JUCE's windows and reads windows back from the screen. Message thread only. */
class X11Display
{
public:
    /** Connects to $DISPLAY; null with the reason in error when it is unset or the server cannot be reached. */
    static std::unique_ptr<X11Display> open (juce::String& error);
    ~X11Display();

    /** JUCE looks the window-manager atoms up with only-if-exists; on a server without a window manager they do
        not exist and the lookup ends the process with BadAtom. Interned here, they live while this connection
        does: a server started without -noreset forgets them when its last client leaves. */
    void internWindowManagerAtoms();

    /** Makes X errors of every connection in the process (the modules' own included) counted instead of ending the
        process, as hosts do: an editor's closing may leave a request of its host on a window it just destroyed.
        Call it again after a module's editor closed: a module that shuts its windowing down puts back the handler
        it found, which may be Xlib's fatal default. */
    static void countErrorsInsteadOfExiting();
    static int getErrorCount();

    /** Returns once the server has carried out every request that reached it before this call, another
        program's fake pointer and key events among them (they are then on their way to the window's owner). */
    void waitForServer();

    /** Where a window lies on the screen, in screen pixels; nothing for a window the server does not know. */
    std::optional<juce::Rectangle<int>> getScreenArea (void* nativeWindow);
    juce::Rectangle<int> getScreenBounds();

    /** Sends an event of no meaning to every window below nativeWindow, so that each client owning one reads its
        connection. A JUCE client only looks at events when its connection has something to read: events that a
        round trip of its own (a pointer query of a timer) took in along the way wait until more arrive. On a
        desktop in use pointer motion keeps arriving; a driven display has none between the steps. */
    void wakeClientsBelow (void* nativeWindow);

    /** Whether the window is viewable with a viewable window below it: a host's window with the plug-in's own in it. */
    bool isShownWithChildWindow (void* nativeWindow);

    /** Where the pointer is on the screen. */
    juce::Point<int> getPointerPosition();

    /** The areas of the top-level windows the screen shows now, every client's, bottom to top. */
    juce::Array<juce::Rectangle<int>> getShownWindows();

    /** The pixels the screen shows in area (within the screen), as an RGB image. */
    juce::Image grab (juce::Rectangle<int> area);

private:
    struct Connection;
    explicit X11Display (std::unique_ptr<Connection>);
    std::unique_ptr<Connection> connection;
};

/** Writes the picture as a PNG file, replacing the file; false with the reason in error when it cannot. */
bool writePng (const juce::Image& image, const juce::File& file, juce::String& error);
} // namespace vexo::harness

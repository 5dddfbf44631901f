#include "tests/display/DisplayEvents.h"

// Last: Xlib defines macros (None, Bool, Status, KeyPress) that JUCE's headers use as names. Not part of a unity
// batch for the same reason (tests/CMakeLists.txt).
#include <X11/Xlib.h>

namespace vexo::test
{
namespace
{
int ignoreError (::Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void wakeDesktopWindows()
{
    // A connection of our own: the server hands an event sent without an event mask to the window's creator.
    static ::Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    static const Atom wake = XInternAtom (display, "VEXO_TEST_WAKE", False);
    // A window may be gone by the time the server sees the message (JUCE destroys it on its own connection): that
    // error is ours to drop. The handler is the process's, so it is swapped only while the errors are read here,
    // on the message thread, where JUCE makes its X calls.
    const auto previousHandler = XSetErrorHandler (ignoreError);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* peer = desktop.getComponent (i)->getPeer();
        if (peer == nullptr)
            continue;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        event.xclient.message_type = wake;
        event.xclient.format = 32;
        XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    }
    XSync (display, False);
    XSetErrorHandler (previousHandler);
}
} // namespace vexo::test

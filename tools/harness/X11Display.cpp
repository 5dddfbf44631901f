/*
 * Looks at and prods windows through an Xlib connection of its own, separate from the one a
 * toolkit in the same process uses. Opening it yields an object that owns the connection and
 * closes it on destruction; the other methods send their requests over it. Window handles arrive
 * as void pointers and are turned back into X window ids. Queries on a window that has gone raise
 * X errors, so the counting error handler has to be installed before such queries, or Xlib's
 * default handler ends the process. The error count is shared by the whole process.
 */
#include "tools/harness/X11Display.h"

#include <atomic>
#include <cstdlib>

// Last: Xlib defines macros (None, Bool, Status) that JUCE's headers use as names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vexo::harness
{
namespace
{
// Every atom JUCE 7.0.5 asks for with only-if-exists before it opens a window.
const char* const windowManagerAtoms[] = { "WM_PROTOCOLS",       "WM_TAKE_FOCUS",
                                           "WM_DELETE_WINDOW",   "_NET_WM_PING",
                                           "WM_CHANGE_STATE",    "WM_STATE",
                                           "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                           "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
                                           "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS",
                                           "_MOTIF_WM_HINTS" };

/** The 8-bit value of one colour channel of a pixel, from the channel's mask. */
juce::uint8 channelValue (unsigned long pixel, unsigned long mask)
{
    // The mask is shifted down to its lowest set bit, and the field is then stretched to 0 to 255.
    // With mask 0xf800 the shift is 11 and the maximum 31, so pixel 0x8000 gives 16 * 255 / 31 =
    // 131. A zero mask must leave early, since the loop would never meet a set bit.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const auto maximum = mask >> shift;
    return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
}

/** The windows directly below window, bottom to top; none for a window the server does not know. */
juce::Array<::Window> childrenOf (::Display* display, ::Window window)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    juce::Array<::Window> result;
    if (window != 0 && XQueryTree (display, window, &root, &parent, &children, &count) != 0)
        result.addArray (children, (int) count);
    // Xlib allocates the list and the caller has to free it; it stays null when there are no
    // children or the query failed.
    if (children != nullptr)
        XFree (children);
    return result;
}

/** Mapped, and every window above it too. */
bool isViewable (::Display* display, ::Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Atomic because Xlib runs the handler on whichever thread happens to be reading from a
// connection.
std::atomic<int> errorCount { 0 };

int countError (::Display*, XErrorEvent*)
{
    // Xlib ignores the return value; returning at all is what keeps the process running.
    ++errorCount;
    return 0;
}
} // namespace

struct X11Display::Connection
{
    ::Display* display = nullptr;
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
};

// Returns once the server has handled every request sent on this connection, so errors they caused
// have been counted by then. Requests on other connections are not covered. False keeps queued
// events instead of discarding them.
void X11Display::waitForServer()
{
    XSync (connection->display, False);
}

std::unique_ptr<X11Display> X11Display::open (juce::String& error)
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
    {
        error = "the editor needs a display and DISPLAY is not set (run it under xvfb-run -a on a machine without one)";
        return nullptr;
    }

    // Owned from before the open call, so each return path cleans up; the destructor skips the
    // close when opening failed.
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay (name);
    if (connection->display == nullptr)
    {
        error = "cannot open the display \"" + juce::String (name) + "\"";
        return nullptr;
    }
    return std::unique_ptr<X11Display> (new X11Display (std::move (connection)));
}

X11Display::X11Display (std::unique_ptr<Connection> openConnection) : connection (std::move (openConnection)) {}

// Defaulted here, where Connection is a complete type, as deleting it through the unique_ptr
// requires.
X11Display::~X11Display() = default;

// Replaces the handler for the whole process, so errors on a toolkit's connections are counted as
// well. A handler installed later by other code takes its place and stops the counting.
void X11Display::countErrorsInsteadOfExiting()
{
    XSetErrorHandler (countError);
}

int X11Display::getErrorCount()
{
    return errorCount.load();
}

// Creates the atoms that a window manager would normally have created, so that a client's later
// only-if-exists lookup finds them instead of getting None. Call it before that client looks them
// up. Atoms belong to the server, not to this connection, but a server that resets when its last
// client leaves forgets them, so keep this object alive meanwhile.
void X11Display::internWindowManagerAtoms()
{
    for (const auto* atom : windowManagerAtoms)
        XInternAtom (connection->display, atom, False);
    // Waits until the server has the atoms, since a lookup on another connection has no order
    // relative to this one.
    XSync (connection->display, False);
}

std::optional<juce::Rectangle<int>> X11Display::getScreenArea (void* nativeWindow)
{
    auto* display = connection->display;
    const auto window = (::Window) (juce::pointer_sized_uint) nativeWindow;
    XWindowAttributes attributes {};
    if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0)
        return std::nullopt;

    int x = 0, y = 0;
    ::Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's own corner (0, 0) is translated to root coordinates instead.
    if (! XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return juce::Rectangle<int> (x, y, attributes.width, attributes.height);
}

juce::Rectangle<int> X11Display::getScreenBounds()
{
    auto* display = connection->display;
    const auto screen = DefaultScreen (display);
    return { DisplayWidth (display, screen), DisplayHeight (display, screen) };
}

// Sends a client message to every window below the given one, though not to that window itself, so
// that event loops waiting on their connection wake up. The tree is walked with a stack: each
// window taken off it has its children notified and pushed in turn.
void X11Display::wakeClientsBelow (void* nativeWindow)
{
    auto* display = connection->display;
    const auto wake = XInternAtom (display, "VEXO_HARNESS_WAKE", False);
    juce::Array<::Window> pending { (::Window) (juce::pointer_sized_uint) nativeWindow };
    while (! pending.isEmpty())
    {
        for (const auto child : childrenOf (display, pending.removeAndReturn (pending.size() - 1)))
        {
            pending.add (child);
            // With no event mask the server hands the event to the client that created the window.
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = child;
            event.xclient.message_type = wake;
            event.xclient.format = 32;
            XSendEvent (display, child, False, NoEventMask, &event);
        }
    }
    // Sending only queues the events on this side; without the flush they could sit in the buffer
    // until some later request.
    XFlush (display);
}

// True when the window is viewable and so is at least one window below it, at whatever depth. A
// host window that is mapped but still has no visible content gives false, so callers can poll
// this. An unknown or null window also gives false.
bool X11Display::isShownWithChildWindow (void* nativeWindow)
{
    auto* display = connection->display;
    const auto window = (::Window) (juce::pointer_sized_uint) nativeWindow;
    if (! isViewable (display, window))
        return false;
    juce::Array<::Window> pending { window };
    while (! pending.isEmpty())
        for (const auto child : childrenOf (display, pending.removeAndReturn (pending.size() - 1)))
        {
            if (isViewable (display, child))
                return true;
            pending.add (child);
        }
    return false;
}

juce::Point<int> X11Display::getPointerPosition()
{
    auto* display = connection->display;
    ::Window root = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    XQueryPointer (display, DefaultRootWindow (display), &root, &child, &x, &y, &windowX, &windowY, &buttons);
    return { x, y };
}

juce::Array<juce::Rectangle<int>> X11Display::getShownWindows()
{
    auto* display = connection->display;
    juce::Array<juce::Rectangle<int>> shown;
    for (const auto window : childrenOf (display, DefaultRootWindow (display)))
    {
        // A window may vanish between the listing and this query, in which case it is skipped. Its
        // position needs no translation, because its parent is the root window.
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
            shown.add ({ attributes.x, attributes.y, attributes.width, attributes.height });
    }
    return shown;
}

// Copies part of the root window into an RGB image, so whatever overlaps the area is captured too.
// The result covers only the part on the screen: on a 1280 by 1024 screen, an area 200 wide
// starting at x = 1200 gives an image 80 wide. The image is null when nothing is left or the
// server refuses the read.
juce::Image X11Display::grab (juce::Rectangle<int> area)
{
    // The server rejects a root window read that reaches past the screen, so the area is clipped
    // first.
    area = area.getIntersection (getScreenBounds());
    if (area.isEmpty())
        return {};

    auto* display = connection->display;
    // Every client's drawing reaches the screen before it is read.
    XSync (display, False);
    auto* pixels = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                              (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return {};

    // Left uncleared because the loops write every pixel. Both images count from the clipped
    // area's corner, not the screen's.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    {
        // The inner scope ends the write access before the image is handed back.
        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (pixels, x, y);
                bitmap.setPixelColour (x, y, juce::Colour (channelValue (pixel, pixels->red_mask),
                                                           channelValue (pixel, pixels->green_mask),
                                                           channelValue (pixel, pixels->blue_mask)));
            }
    }
    XDestroyImage (pixels);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
{
    // FileOutputStream opens an existing file at its end, so an old picture has to go first or the
    // new one would be appended to it.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}
} // namespace vexo::harness

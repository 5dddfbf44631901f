#include "tools/harness/DriveCommand.h"

#include "tools/harness/EditorWindow.h"
#include "tools/harness/HostNotificationLog.h"
#include "tools/harness/HostedPlugin.h"
#include "tools/harness/ProductChunk.h"
#include "tools/harness/RealTimePlayer.h"
#include "tools/harness/TestSignal.h"
#include "tools/harness/X11Display.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace vexo::harness
{
namespace
{
constexpr int settleMilliseconds = 600;
// After an action, notices that keep coming (a busy machine delays the editor's events) extend the wait until this
// long passes without one, up to the longest wait.
constexpr int quietMilliseconds = 300;
constexpr int longestSettleMilliseconds = 3000;

/** A parameter's range in its display unit, read from its texts at both ends; 0 to 1 for words ("Off", "On"). */
struct DisplayRange
{
    float minimum = 0.0f, maximum = 1.0f;

    float toDisplay (float normalised) const { return minimum + (maximum - minimum) * normalised; }
    float tolerance() const { return 1.0e-4f * std::abs (maximum - minimum) + 1.0e-6f; }
};

std::optional<float> leadingNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (! trimmed.containsAnyOf ("0123456789") || ! juce::String ("+-.0123456789").containsChar (trimmed[0]))
        return std::nullopt;
    return trimmed.getFloatValue();
}

class Session : private juce::Timer
{
public:
    Session (HostedPlugin& pluginToDrive, X11Display& displayToUse, std::ostream& reportTo)
        : plugin (pluginToDrive), display (displayToUse), report (reportTo)
    {
        for (const auto& description : plugin.describeParameters())
        {
            DisplayRange range;
            const auto low = leadingNumber (description.minimumText), high = leadingNumber (description.maximumText);
            if (low && high)
                range = { *low, *high };
            ranges.push_back (range);
        }
        startTimer (wakeIntervalMilliseconds);
    }

    ~Session() override { stopTimer(); }

    bool openEditor (juce::String& error)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.getInstance().createEditorIfNeeded());
        if (editor == nullptr)
        {
            error = plugin.getInstance().getName() + " made no editor";
            return false;
        }
        window = std::make_unique<EditorWindow> (std::move (editor));
        X11Display::countErrorsInsteadOfExiting();
        // The plug-in's window shows inside ours later on a busy machine; the pointer's events reach it from then on.
        if (! awaitCondition ([this] { return window->getPeer() != nullptr
                                              && display.isShownWithChildWindow (window->getPeer()->getNativeHandle()); },
                              "the editor's window did not show", error))
            return false;
        pumpMessages (settleMilliseconds);
        pictureAtOpening = grabEditor();
        return true;
    }

    void closeEditor()
    {
        window.reset();
        X11Display::countErrorsInsteadOfExiting();
        pumpMessages (settleMilliseconds);
    }

    bool runStep (const juce::String& step, juce::String& error)
    {
        const auto command = step.upToFirstOccurrenceOf (" ", false, false);
        const auto argument = step.fromFirstOccurrenceOf (" ", false, false).trim();

        if (command == "xdotool")
            return runXdotool (argument, error);
        if (command == "wait")
        {
            pumpMessages (argument.getIntValue());
            return true;
        }
        if (command == "await" && argument == "popup")
            return awaitPopup (error);
        if (command == "await" && argument == "textbox")
            return awaitTextBox (error);
        if (command == "await" && argument == "tooltip")
            return awaitTooltip (error);
        if (command == "screenshot")
        {
            const auto picture = grabEditor();
            return picture.image.isValid() ? writePng (picture.image, juce::File (argument.unquoted()), error)
                                           : (error = "the editor is not on the display", false);
        }
        if (command == "close")
        {
            closeEditor();
            return true;
        }
        if (command == "open")
        {
            if (window == nullptr)
                return openEditor (error);
            error = "the editor is open already";
            return false;
        }
        if (command == "program")
        {
            log.setHostActing (true);
            plugin.getInstance().setCurrentProgram (argument.getIntValue());
            log.setHostActing (false);
            settle();
            return true;
        }
        if (command == "save")
        {
            savedState = plugin.getState();
            return true;
        }
        if (command == "restore")
        {
            log.setHostActing (true);
            plugin.setState (savedState);
            pumpMessages (settleMilliseconds);
            log.rereadValues();
            log.setHostActing (false);
            return true;
        }
        if (command == "automate")
        {
            log.setHostActing (true);
            const auto done = plugin.setParameterFromText (argument.upToFirstOccurrenceOf ("=", false, false).trim(),
                                                           argument.fromFirstOccurrenceOf ("=", false, false).trim(),
                                                           error);
            pumpMessages (settleMilliseconds);
            log.setHostActing (false);
            return done;
        }
        error = "unknown step \"" + step + "\"";
        return false;
    }

    /** What the host heard during the step, then whether its values, gestures and program agree with the
        plug-in. */
    void reportStep (int number, const juce::String& step)
    {
        report << "step " << number << ": " << step << "\n";
        for (const auto& line : log.takeLines())
            report << "  " << line << "\n";
        for (const auto& note : notes)
            report << "  " << note << "\n";
        notes.clear();

        juce::StringArray differences;
        const auto pluginValues = readParameterValues (plugin.getProductChunk());
        const auto& parameters = plugin.getInstance().getParameters();
        for (size_t i = 0; i < pluginValues.size() && i < ranges.size(); ++i)
        {
            const auto host = ranges[i].toDisplay (log.getHostValue ((int) i));
            if (std::abs (host - pluginValues[i]) > ranges[i].tolerance())
                differences.add (parameters[(int) i]->getName (64) + ": host " + juce::String (host, 4) + ", plug-in "
                                 + juce::String (pluginValues[i], 4));
        }
        if (pluginValues.empty())
            differences.add ("the plug-in's values cannot be read from its state");

        const auto open = log.getOpenGestures();
        report << "  check: " << (differences.isEmpty() ? "values agree" : "values differ (" + differences.joinIntoString ("; ") + ")")
               << "; open gestures: " << (open.isEmpty() ? "none" : open.joinIntoString (", "))
               << "; changes outside a gesture: " << log.getChangesOutsideGesture()
               << "; ends without a begin: " << log.getEndsWithoutBegin()
               << "; program " << plugin.getInstance().getCurrentProgram() << "\n";
        report.flush();
    }

private:
    static constexpr int wakeIntervalMilliseconds = 40;

    /** The editor's events are not left waiting in its client for traffic that a driven display never makes. */
    void timerCallback() override
    {
        if (auto* peer = window != nullptr ? window->getPeer() : nullptr)
            display.wakeClientsBelow (peer->getNativeHandle());
    }

    bool runXdotool (const juce::String& arguments, juce::String& error)
    {
        juce::StringArray commandLine { "xdotool" };
        commandLine.addTokens (arguments, " ", "\"");
        commandLine.removeEmptyStrings();
        for (auto& part : commandLine)
            part = part.unquoted();

        pictureBeforeAction = grabEditor();

        juce::ChildProcess xdotool;
        if (! xdotool.start (commandLine, 0))
        {
            error = "cannot run xdotool (Debian's package xdotool)";
            return false;
        }
        // The events queue up in the server while xdotool runs; the editor takes them when the loop runs.
        while (xdotool.isRunning())
            pumpMessages (5);
        if (xdotool.getExitCode() != 0)
        {
            error = "xdotool " + arguments + " failed with exit code " + juce::String (xdotool.getExitCode());
            return false;
        }
        // xdotool only flushes its events: once the server has taken them, the editor's side can see them.
        display.waitForServer();
        settle();
        return true;
    }

    /** Runs the message loop until the condition holds, at most a few seconds (a busy machine is slow to show
        windows); false with the message in error when it does not. */
    bool awaitCondition (const std::function<bool()>& condition, const juce::String& failure, juce::String& error)
    {
        constexpr int longestWaitMilliseconds = 8000, pollMilliseconds = 50;
        for (int waited = 0; waited < longestWaitMilliseconds; waited += pollMilliseconds)
        {
            if (condition())
                return true;
            pumpMessages (pollMilliseconds);
        }
        if (condition())
            return true;
        error = failure + " within " + juce::String (longestWaitMilliseconds / 1000) + " s";
        return false;
    }

    std::optional<juce::Rectangle<int>> getEditorArea()
    {
        auto* peer = window != nullptr ? window->getPeer() : nullptr;
        return peer != nullptr ? display.getScreenArea (peer->getNativeHandle()) : std::nullopt;
    }

    /** The screen's picture of the editor's window (nothing while it has none), with where it was taken. */
    struct Picture
    {
        juce::Image image;
        juce::Rectangle<int> area;
    };

    Picture grabEditor()
    {
        const auto area = getEditorArea();
        return area ? Picture { display.grab (*area), *area } : Picture {};
    }

    /** Runs the message loop until a window other than the editor's shows, taller than a tooltip (a menu or a
        list that a click opens later on a busy machine), then long enough for it to take a click: a menu ignores
        a release that comes within a quarter of a second of its opening. */
    bool awaitPopup (juce::String& error)
    {
        constexpr int tooltipHeight = 40;
        const auto editorArea = getEditorArea();
        const auto isPopup = [&] (juce::Rectangle<int> area)
        { return area.getHeight() > tooltipHeight && (! editorArea || area != *editorArea); };

        if (! awaitCondition ([&]
                              {
                                  const auto shown = display.getShownWindows();
                                  return std::any_of (shown.begin(), shown.end(), isPopup);
                              },
                              "no menu or list showed", error))
            return false;
        pumpMessages (500);
        return true;
    }

    /** The share of the area's pixels that the screen shows in another colour than in the picture; 0 outside it. */
    float changedSince (const Picture& before, juce::Rectangle<int> area)
    {
        area = area.getIntersection (before.area);
        if (area.isEmpty() || ! before.image.isValid())
            return 0.0f;
        const auto now = display.grab (area);
        const auto offset = area.getPosition() - before.area.getPosition();
        int changed = 0;
        for (int y = 0; y < now.getHeight(); ++y)
            for (int x = 0; x < now.getWidth(); ++x)
            {
                const auto a = now.getPixelAt (x, y), b = before.image.getPixelAt (x + offset.x, y + offset.y);
                changed += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                   + std::abs (a.getBlue() - b.getBlue()) > 48 ? 1 : 0;
            }
        return (float) changed / (float) (area.getWidth() * area.getHeight());
    }

    /** Runs the message loop until the text under the pointer looks other than before the last xdotool action: a
        value box that opened as a text box there shows its text selected. Keys typed before it opens would go to
        the control under it instead. */
    bool awaitTextBox (juce::String& error)
    {
        // A strip as high as a line of text and as wide as a short value; a selection behind the text changes
        // much of it, a blinking caret alone would not.
        const auto pointer = display.getPointerPosition();
        const juce::Rectangle<int> strip (pointer.x - 20, pointer.y - 5, 40, 11);
        return awaitCondition ([&] { return changedSince (pictureBeforeAction, strip) >= 0.125f; },
                               "no text box opened under the pointer", error);
    }

    /** Runs the message loop until a box of at least a line of text shows near the pointer that the editor did
        not show when it opened (a tooltip is drawn inside the editor's window), then reports how much changed. */
    bool awaitTooltip (juce::String& error)
    {
        constexpr float tipShare = 5000.0f / (320.0f * 160.0f); // a tip of two lines, about 200 x 30 pixels or more
        const auto pointer = display.getPointerPosition();
        const juce::Rectangle<int> nearPointer (pointer.x - 160, pointer.y - 80, 320, 160);
        float changed = 0.0f;
        if (! awaitCondition ([&] { return (changed = changedSince (pictureAtOpening, nearPointer)) >= tipShare; },
                              "no tooltip showed near the pointer", error))
            return false;
        notes.add ("tooltip: " + juce::String (juce::roundToInt (changed * 100.0f)) + " % of the area near the pointer changed");
        return true;
    }

    /** Runs the message loop at least settleMilliseconds, and on until the notices stop coming. */
    void settle()
    {
        pumpMessages (settleMilliseconds);
        auto notices = log.getNumNotices();
        for (int waited = settleMilliseconds; waited < longestSettleMilliseconds; waited += quietMilliseconds)
        {
            pumpMessages (quietMilliseconds);
            const auto now = log.getNumNotices();
            if (now == notices)
                return;
            notices = now;
        }
    }

    HostedPlugin& plugin;
    X11Display& display;
    std::ostream& report;
    std::vector<DisplayRange> ranges;
    HostNotificationLog log { plugin.getInstance() };
    std::unique_ptr<EditorWindow> window; // closed before the log stops listening
    juce::MemoryBlock savedState;
    Picture pictureAtOpening, pictureBeforeAction;
    juce::StringArray notes; // what a step found, reported with it
};
} // namespace

bool runDrive (const DriveRequest& request, std::ostream& report, juce::String& error)
{
    juce::StringArray steps;
    if (! request.steps.existsAsFile())
    {
        error = "cannot read the steps file " + request.steps.getFullPathName();
        return false;
    }
    request.steps.readLines (steps);

    auto display = X11Display::open (error);
    if (display == nullptr)
        return false;
    display->internWindowManagerAtoms();

    auto plugin = HostedPlugin::load (request.module, liveSampleRate, request.blockSize, error);
    if (plugin == nullptr)
        return false;
    if (! plugin->getInstance().hasEditor())
    {
        error = plugin->getInstance().getName() + " in " + request.module.getFileName() + " has no editor";
        return false;
    }

    const auto player = RealTimePlayer::playHotSignal (*plugin);

    bool done = true;
    {
        Session session (*plugin, *display, report);
        pumpMessages (settleMilliseconds); // the first blocks report the latency
        if (! session.openEditor (error))
            return false;
        session.reportStep (0, "open");

        int number = 0;
        for (const auto& line : steps)
        {
            const auto step = line.trim();
            if (step.isEmpty() || step.startsWithChar ('#'))
                continue;
            if (! session.runStep (step, error))
            {
                error = "step " + juce::String (number + 1) + " (" + step + "): " + error;
                done = false;
                break;
            }
            session.reportStep (++number, step);
        }
    }
    X11Display::countErrorsInsteadOfExiting();
    pumpMessages (20);
    report << "X errors ignored: " << X11Display::getErrorCount() << std::endl;
    return done;
}
} // namespace vexo::harness

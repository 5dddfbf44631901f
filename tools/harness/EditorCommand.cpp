/*
 * Opens and closes a plug-in's editor round after round while audio plays, and reports the
 * window's size and the process's memory while each editor is open, so that rounds can be
 * compared. runEditor acquires the display, the optional UI scaling, the module and the player in
 * that order; an early return leaves their release to the destructors, which run in reverse. The
 * way to success releases player and plug-in by hand, because putting the scaling back comes after
 * them and can still fail the command.
 */
#include "tools/harness/EditorCommand.h"

#include "tools/harness/EditorWindow.h"
#include "tools/harness/HostedPlugin.h"
#include "tools/harness/RealTimePlayer.h"
#include "tools/harness/TestSignal.h"
#include "tools/harness/UiScalingSetting.h"
#include "tools/harness/X11Display.h"

#include <malloc.h>

namespace vexo::harness
{
namespace
{
/** The bytes malloc has handed out and not had back, in kB: unlike the resident memory it does not keep what the
    allocator holds on to after frees, so it grows round after round only when something is never freed. */
juce::int64 heapInUseKilobytes()
{
    // uordblks leaves out large blocks that malloc maps directly, so hblkhd is added. With
    // 1,500,000 and 1,000,000 bytes the result is 2441 kB, rounded down.
    const auto info = mallinfo2();
    return (juce::int64) ((info.uordblks + info.hblkhd) / 1024);
}

/** This process's resident memory in kB (from /proc), 0 where it cannot be read. */
juce::int64 residentKilobytes()
{
    juce::StringArray lines;
    juce::File ("/proc/self/status").readLines (lines);
    // From "VmRSS:   51200 kB" the text after the colon is trimmed to "51200 kB", and the number
    // is read up to the space: 51200.
    for (const auto& line : lines)
        if (line.startsWith ("VmRSS:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return 0;
}

juce::String sizeText (juce::Rectangle<int> area)
{
    return juce::String (area.getWidth()) + " x " + juce::String (area.getHeight());
}

} // namespace

bool runEditor (const EditorRequest& request, std::ostream& report, juce::String& error)
{
    auto display = X11Display::open (error);
    if (display == nullptr)
        return false;
    display->internWindowManagerAtoms();

    // Declared before the plug-in, so that on every way out the value is put back after the module is gone.
    std::unique_ptr<TemporaryUiScaling> uiScaling;
    // store runs only when a percentage was requested, so a null pointer here means it failed;
    // without a request uiScaling stays null and the restore at the end is skipped.
    if (request.uiScalePercent && (uiScaling = TemporaryUiScaling::store (*request.uiScalePercent, error)) == nullptr)
        return false;

    auto plugin = HostedPlugin::load (request.module, liveSampleRate, request.blockSize, error);
    // An empty applySettings is skipped, since calling an empty std::function throws.
    if (plugin == nullptr || (request.applySettings && ! request.applySettings (*plugin, error)))
        return false;
    auto& instance = plugin->getInstance();
    if (! instance.hasEditor())
    {
        error = instance.getName() + " in " + request.module.getFileName() + " has no editor";
        return false;
    }

    auto player = RealTimePlayer::playHotSignal (*plugin, request.bypassed);

    // With rounds at 0 or below no editor opens and no screenshot is written, yet the summary
    // still follows.
    for (int round = 1; round <= request.rounds; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
        if (editor == nullptr)
        {
            error = instance.getName() + " made no editor in round " + juce::String (round);
            return false;
        }

        auto window = std::make_unique<EditorWindow> (std::move (editor));
        X11Display::countErrorsInsteadOfExiting();
        pumpMessages ((int) std::lround (request.secondsPerRound * 1000.0));

        auto* peer = window->getPeer();
        const auto area = peer != nullptr ? display->getScreenArea (peer->getNativeHandle()) : std::nullopt;
        if (! area)
        {
            error = "the editor's window is not on the display in round " + juce::String (round);
            return false;
        }
        report << "round " << round << ": window " << sizeText (*area) << " at " << area->getX() << ","
               << area->getY() << ", heap in use " << heapInUseKilobytes() << " kB, resident memory "
               << residentKilobytes() << " kB" << std::endl;

        if (round == request.rounds && request.screenshot != juce::File())
        {
            const auto screen = display->getScreenBounds();
            // Position counts as well as size: on a 1280 x 720 screen, a 1000 x 700 window at
            // 300,0 is refused because its right edge lies at 1300.
            if (! screen.contains (*area))
            {
                error = "--screenshot: the window (" + sizeText (*area) + ") does not fit on the screen ("
                        + sizeText (screen) + ")";
                return false;
            }
            const auto picture = display->grab (*area);
            if (! picture.isValid() || ! writePng (picture, request.screenshot, error))
            {
                error = "--screenshot: " + (error.isEmpty() ? juce::String ("cannot read the window back from the display") : error);
                return false;
            }
            report << "screenshot: " << request.screenshot.getFullPathName() << " (" << sizeText (*area) << ")"
                   << std::endl;
        }

        // Closing deletes the editor: the module stores its editor settings now.
        window.reset();
        X11Display::countErrorsInsteadOfExiting();
        pumpMessages (20);
    }

    // The figures are read first because the player is gone after its reset, which must come
    // before the plug-in it plays is destroyed.
    const auto played = player->getBlocksPlayed();
    const auto late = player->getLateBlocks();
    const auto outputPeak = player->getOutputPeak();
    player.reset();
    plugin.reset();
    // An output peak of 0.5 prints as -6.02 dBFS; silence prints the floor, -200.00.
    report << "rounds: " << request.rounds << ", audio blocks played: " << played << " (" << late << " late"
           << (request.bypassed ? ", bypassed" : "") << "), output peak "
           << juce::String (juce::Decibels::gainToDecibels (outputPeak, -200.0f), 2) << " dBFS, "
           << X11Display::getErrorCount() << " X errors ignored" << std::endl;

    if (uiScaling != nullptr)
    {
        juce::String restored;
        if (! uiScaling->restore (restored, error))
            return false;
        report << "UI scaling of " << *request.uiScalePercent << " % for this run only: " << restored << std::endl;
    }
    return true;
}
} // namespace vexo::harness

// The editor driven with a real pointer and keyboard (xdotool) on a virtual display, in both formats, while the
// host harness logs what the host hears: after every action the host holds the plug-in's values, each change came
// inside a gesture, begins and ends balance, latency and program number follow.

#include "tests/integration/BuiltModules.h"
#include "tests/integration/HarnessRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using vexo::test::builtModule;
using vexo::test::describe;
using vexo::test::HarnessRun;
using vexo::test::runHarness;

// Where the editor's controls lie (680 x 424 at the top-left corner of the display).
namespace at
{
const char* const undo = "516 20";
const char* const redo = "540 20";
const char* const settingsA = "576 20";
const char* const copy = "600 20";
const char* const settingsB = "624 20";
const char* const nextPreset = "480 20";
const char* const previousPreset = "160 20";
const char* const attackKnob = "56 362";
const char* const attackBox = "56 402";
const char* const releaseKnob = "136 362";
const char* const lookAheadKnob = "332 362";
const char* const autoRelease = "104 402";
const char* const oversamplingBox = "614 402";
const char* const oversampling2x = "600 440"; // in the box's open list
} // namespace at

juce::String click (const char* where)
{
    return juce::String ("xdotool mousemove ") + where + " click 1";
}

/** One step of the report: what was done, what the host heard, and the check line. */
struct Step
{
    juce::String action;
    std::vector<std::string> heard;
    juce::String check;

    bool heardAbout (const juce::String& parameter) const
    {
        for (const auto& line : heard)
            if (juce::String (line).startsWith ("value " + parameter + " "))
                return true;
        return false;
    }

    int count (const juce::String& prefix) const
    {
        int n = 0;
        for (const auto& line : heard)
            n += juce::String (line).startsWith (prefix) ? 1 : 0;
        return n;
    }
};

std::vector<Step> readSteps (const juce::String& output)
{
    std::vector<Step> steps;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        if (line.startsWith ("step "))
            steps.push_back ({ line.fromFirstOccurrenceOf (": ", false, false), {}, {} });
        else if (! steps.empty() && line.startsWith ("  check: "))
            steps.back().check = line.fromFirstOccurrenceOf ("check: ", false, false);
        else if (! steps.empty() && line.startsWith ("  "))
            steps.back().heard.push_back (line.trim().toStdString());
    }
    return steps;
}

class EditorHostSyncTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        folder = vexo::test::harnessTestFolder ("sync-" + juce::String (GetParam()));
        const auto presets = folder.getChildFile ("config/Vexo Digital/Zentil/Presets");
        ASSERT_TRUE (presets.createDirectory());
        ASSERT_TRUE (folder.getChildFile ("home").createDirectory());
        // Two presets, so the host's program list has entries to follow (Reset is program 0).
        writePreset (presets.getChildFile ("Gentle.xml"), 8.0, 20.0, 2);
        writePreset (presets.getChildFile ("Hard.xml"), 6.0, 0.5, 4);
    }

    void TearDown() override { folder.deleteRecursively(); }

    static void writePreset (const juce::File& file, double input, double attack, int oversampling)
    {
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset>\n"
                              "  <ParameterSettings processor-id=\"328e1182-ba46-447d-8ebe2c5f209aaee6\">\n"
                              "    <Parameter id=\"0\" value=\"" + juce::String (input) + "\"/>\n"
                              "    <Parameter id=\"2\" value=\"" + juce::String (attack) + "\"/>\n"
                              "    <Parameter id=\"7\" value=\"" + juce::String (oversampling) + "\"/>\n"
                              "  </ParameterSettings>\n</Preset>\n");
    }

    /** Runs the steps with the module on a virtual display of its own, with a private home and settings folder;
        returns the steps' reports, the editor's opening first. */
    std::vector<Step> drive (const juce::StringArray& steps)
    {
        const auto stepsFile = folder.getChildFile ("steps.txt");
        stepsFile.replaceWithText (steps.joinIntoString ("\n"));
        const juce::StringArray arguments { "drive", builtModule (GetParam()).getFullPathName(),
                                            stepsFile.getFullPathName() };
        const auto run = runHarness (arguments, { "env", "HOME=" + folder.getChildFile ("home").getFullPathName(),
                                                  "XDG_CONFIG_HOME=" + folder.getChildFile ("config").getFullPathName(),
                                                  VEXO_XVFB_RUN, "-a", "-s", "-screen 0 1024x768x24" });
        EXPECT_EQ (run.exitCode, 0) << describe (arguments, run);
        EXPECT_THAT (run.output.toStdString(), HasSubstr ("X errors ignored: 0"));
        auto reported = readSteps (run.output);
        EXPECT_EQ ((int) reported.size(), steps.size() + 1) << run.output;
        report = run.output;
        return reported;
    }

    /** After a completed action: the host holds the plug-in's values, no gesture is left open, and nothing came
        outside a gesture or ended one that had not begun, since the editor opened. */
    void expectInStep (const Step& step) const
    {
        EXPECT_THAT (step.check.toStdString(),
                     HasSubstr ("values agree; open gestures: none; changes outside a gesture: 0; ends without a begin: 0"))
            << step.action << "\n" << report;
    }

    juce::File folder;
    juce::String report;
};

TEST_P (EditorHostSyncTest, EveryEditInTheEditorReachesTheHostAsAGesture)
{
    // A list and a text box are awaited before either is used: keys typed before the box opens go elsewhere.
    const auto steps = drive ({
        "xdotool mousemove 40 220 mousedown 1 mousemove 40 200 mousemove 40 180 mouseup 1", // input level
        "xdotool mousemove 40 160 keydown shift mousedown 1 mousemove 40 150 mousemove 40 140 mouseup 1 keyup shift",
        click (at::oversamplingBox),
        "await popup",
        click (at::oversampling2x),
        click (at::autoRelease),
        click (at::attackBox),
        "await textbox",
        "xdotool type abc",
        "xdotool key Return",
        click (at::attackBox),
        "await textbox",
        "xdotool type 33,5",
        "xdotool key Return",
        click (at::undo),
        click (at::redo),
        click (at::settingsB),
        click (at::copy),
        click (at::settingsA),
    });
    ASSERT_EQ (steps.size(), 20u);
    for (const auto& step : steps)
        expectInStep (step);

    EXPECT_TRUE (steps[1].heardAbout ("Input level"));
    // Shift drags the output along, in a gesture of its own for the whole drag.
    EXPECT_TRUE (steps[2].heardAbout ("Output level"));
    EXPECT_EQ (steps[2].count ("begin Output level"), 1);
    EXPECT_THAT (steps[5].heard, Contains ("value Oversampling 0.3333"));
    EXPECT_TRUE (steps[6].heardAbout ("Auto-Release"));
    // Text that is no value keeps the value; a lone comma is a decimal point (33.5 ms).
    EXPECT_THAT (steps[10].heard, IsEmpty());
    EXPECT_THAT (steps[14].heard, Contains ("value Attack time 0.0670"));
    EXPECT_TRUE (steps[15].heardAbout ("Attack time")); // undo
    EXPECT_TRUE (steps[16].heardAbout ("Attack time")); // redo
    EXPECT_TRUE (steps[17].heardAbout ("Input level")); // B: the start-up settings
    EXPECT_THAT (steps[18].heard, IsEmpty());           // copy B to A changes nothing shown
    EXPECT_THAT (steps[19].heard, IsEmpty());           // A is that copy
}

TEST_P (EditorHostSyncTest, PresetsFromEditorAndHostMoveTheProgramAndReachTheHost)
{
    const auto steps = drive ({
        "save",
        click (at::nextPreset),
        "program 2",
        click (at::previousPreset),
        "restore",
    });
    ASSERT_EQ (steps.size(), 6u);
    for (const auto& step : steps)
        expectInStep (step);

    EXPECT_THAT (steps[2].check.toStdString(), HasSubstr ("; program 1"));
    EXPECT_TRUE (steps[2].heardAbout ("Attack time"));
    EXPECT_TRUE (steps[2].heardAbout ("Oversampling"));
    // The host's own program change is heard as edits of the values, not as a change of program it made.
    EXPECT_THAT (steps[3].check.toStdString(), HasSubstr ("; program 2"));
    EXPECT_TRUE (steps[3].heardAbout ("Attack time"));
    EXPECT_THAT (steps[4].check.toStdString(), HasSubstr ("; program 1"));
    // Restoring its own state, the host hears nothing outside a gesture (checked above) and ends where it saved.
    EXPECT_THAT (steps[5].check.toStdString(), HasSubstr ("; program 1"));
}

TEST_P (EditorHostSyncTest, FineLookAheadDragsReportTheLatencyOnceAndClosingEndsTheDrag)
{
    const auto steps = drive ({
        juce::String ("xdotool mousemove ") + at::lookAheadKnob + " keydown ctrl mousedown 1",
        "xdotool mousemove 332 350",
        "xdotool mousemove 332 340",
        "xdotool mouseup 1 keyup ctrl",
        juce::String ("xdotool mousemove ") + at::lookAheadKnob + " keydown alt mousedown 1", // resets to 7.5 ms
        "xdotool mousemove 332 350",
        "xdotool mousemove 332 340",
        "xdotool mouseup 1 keyup alt",
        juce::String ("xdotool mousemove ") + at::releaseKnob + " mousedown 1 mousemove 136 340",
        "close",
        "xdotool mouseup 1",
        "open",
        // JUCE's pointer in the module still holds the button of the closed window's drag: its next press is lost.
        "xdotool mousemove 400 200 click 1",
        click (at::settingsB),
        "close",
        "open",
        "xdotool mousemove 400 200 click 1",
        click (at::settingsB), // the editor shows B again: pressing it changes nothing
        click (at::settingsA),
    });
    ASSERT_EQ (steps.size(), 20u);

    for (const int moving : { 2, 3, 6, 7 })
        EXPECT_EQ (steps[(size_t) moving].count ("latency"), 0) << steps[(size_t) moving].action;
    for (const int released : { 4, 8 })
    {
        EXPECT_EQ (steps[(size_t) released].count ("latency"), 1) << report;
        EXPECT_EQ (steps[(size_t) released].count ("value Look-ahead time"), 1) << report;
    }

    EXPECT_THAT (steps[9].check.toStdString(), HasSubstr ("open gestures: Release time"));
    EXPECT_THAT (steps[10].heard, Contains ("end Release time"));
    for (size_t i = 10; i < steps.size(); ++i)
        expectInStep (steps[i]);

    EXPECT_TRUE (steps[14].heardAbout ("Look-ahead time"));
    EXPECT_THAT (steps[18].heard, IsEmpty());
    EXPECT_TRUE (steps[19].heardAbout ("Look-ahead time"));
}

TEST_P (EditorHostSyncTest, ShiftInTheFineDragAfterAnAltPressEndsTheOutputGestureOnRelease)
{
    // The Alt-press resets Input level, which starts no drag; Shift held in the fine drag that follows moves the
    // Output level along.
    const auto steps = drive ({
        "xdotool mousemove 40 200 keydown alt mousedown 1",
        "xdotool keydown shift mousemove 40 190",
        "xdotool mousemove 40 180",
        "xdotool mouseup 1 keyup shift keyup alt",
    });
    ASSERT_EQ (steps.size(), 5u);
    EXPECT_EQ (steps[2].count ("begin Output level"), 1) << report;
    EXPECT_THAT (steps[4].heard, Contains ("end Output level"));
    for (const int completed : { 1, 4 })
        expectInStep (steps[(size_t) completed]);
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorHostSyncTest, ::testing::Values ("VST3", "VST2"),
                          [] (const auto& testInfo) { return testInfo.param; });
} // namespace

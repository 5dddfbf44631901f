// The editor command as a user runs it on a virtual display: both modules' editors opened and closed again and
// again while the hot test signal plays, the editor settings they store, and pictures of the live editor at
// 100 % and 200 %.

#include "tests/integration/BuiltModules.h"
#include "tests/integration/HarnessRun.h"
#include "tests/support/SnapshotFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using ::testing::HasSubstr;
using vexo::test::builtModule;
using vexo::test::describe;
using vexo::test::HarnessRun;
using vexo::test::runHarness;

constexpr int editorWidth = 680, editorHeight = 424;

/** One round's line of the report. */
struct Round
{
    int width = 0, height = 0;
    juce::int64 heapKilobytes = 0;
};

std::vector<Round> readRounds (const juce::String& output)
{
    std::vector<Round> rounds;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("round "))
        {
            const auto size = line.fromFirstOccurrenceOf ("window ", false, false).upToFirstOccurrenceOf (" at", false, false);
            rounds.push_back ({ size.upToFirstOccurrenceOf (" x ", false, false).getIntValue(),
                                size.fromFirstOccurrenceOf (" x ", false, false).getIntValue(),
                                line.fromFirstOccurrenceOf ("heap in use ", false, false).getLargeIntValue() });
        }
    return rounds;
}

TEST (EditorCommandLine, WithoutADisplayItSaysSoAndFails)
{
    const juce::StringArray options { "editor", VEXO_VST3_MODULE };
    const auto run = runHarness (options, { "env", "-u", "DISPLAY" });
    EXPECT_EQ (run.exitCode, 1) << describe (options, run);
    EXPECT_THAT (run.errors.toStdString(), HasSubstr ("DISPLAY"));
    EXPECT_TRUE (run.output.isEmpty()) << run.output;
}

juce::String valueOf (const std::map<juce::String, juce::String>& settings, const juce::String& name)
{
    const auto found = settings.find (name);
    return found != settings.end() ? found->second : "(missing)";
}

bool isGainChangeRed (juce::Colour colour)
{
    return colour.getRed() > 150 && colour.getGreen() < 110 && colour.getBlue() < 110;
}

bool isMeterGreen (juce::Colour colour)
{
    return colour.getGreen() > 150 && colour.getRed() < 110 && colour.getBlue() < 110;
}

template <typename Predicate>
int countPixels (const juce::Image& image, Predicate&& predicate)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += predicate (image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

int countColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}

/** Mean difference per colour channel (0 to 255) between area of picture and the same area of a picture twice as
    large, each of whose 2 x 2 blocks is averaged into one pixel. */
double meanDifferenceFromHalved (const juce::Image& picture, const juce::Image& doubled, juce::Rectangle<int> area)
{
    double total = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::Colour block[] = { doubled.getPixelAt (2 * x, 2 * y), doubled.getPixelAt (2 * x + 1, 2 * y),
                                           doubled.getPixelAt (2 * x, 2 * y + 1), doubled.getPixelAt (2 * x + 1, 2 * y + 1) };
            const auto mean = [&] (auto channel)
            {
                double sum = 0.0;
                for (const auto& colour : block)
                    sum += (colour.*channel)();
                return sum / 4.0;
            };
            const auto colour = picture.getPixelAt (x, y);
            total += std::abs (mean (&juce::Colour::getRed) - colour.getRed())
                     + std::abs (mean (&juce::Colour::getGreen) - colour.getGreen())
                     + std::abs (mean (&juce::Colour::getBlue) - colour.getBlue());
        }
    return total / (3.0 * area.getWidth() * area.getHeight());
}

class EditorCommandTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        testFolder = vexo::test::harnessTestFolder (GetParam());
        ASSERT_TRUE (testFolder.isDirectory());
    }

    void TearDown() override { testFolder.deleteRecursively(); }

    juce::String module() const { return builtModule (GetParam()).getFullPathName(); }

    /** The per-user settings folder of the runs named so (made on first use). */
    juce::File configFolder (const juce::String& name = "config") const { return testFolder.getChildFile (name); }

    /** The file the module keeps its editor settings in, under the named settings folder. */
    juce::File settingsFile (const juce::String& config = "config") const
    {
        return configFolder (config).getChildFile ("Vexo Digital/Orbelle.prop");
    }

    /** Runs the editor command on a virtual display of its own (large enough for the editor at 200 %), with the
        per-user settings in the named folder of this test. */
    HarnessRun runEditor (juce::StringArray options, const juce::String& config = "config") const
    {
        options.insert (0, module());
        options.insert (0, "editor");
        const auto run = runHarness (options, { "env", "XDG_CONFIG_HOME=" + configFolder (config).getFullPathName(),
                                                VEXO_XVFB_RUN, "-a", "-s", "-screen 0 1600x1000x24" });
        EXPECT_EQ (run.exitCode, 0) << describe (options, run);
        EXPECT_THAT (run.output.toStdString(), HasSubstr (" 0 X errors")) << run.output;
        return run;
    }

    /** The editor settings the module stored: name and text of each value. */
    std::map<juce::String, juce::String> storedEditorSettings (const juce::String& config = "config") const
    {
        std::map<juce::String, juce::String> settings;
        const auto document = juce::parseXML (settingsFile (config));
        if (document == nullptr)
            return settings;
        if (const auto* entry = document->getChildByAttribute ("name", "Zentil-Settings"))
            if (const auto* values = entry->getChildByName ("UI-SETTINGS"))
                for (const auto* value : values->getChildIterator())
                    settings[value->getTagName()] = value->getStringAttribute ("val");
        return settings;
    }

    juce::File testFolder;
};

TEST_P (EditorCommandTest, OpensAndClosesWhileAudioPlaysWithoutLeakingAndStoresItsSettings)
{
    constexpr int rounds = 30;
    constexpr double secondsPerRound = 0.25;
    const auto run = runEditor ({ "--cycles", juce::String (rounds), "--seconds", juce::String (secondsPerRound) });
    ASSERT_EQ (run.exitCode, 0);

    const auto reported = readRounds (run.output);
    ASSERT_EQ ((int) reported.size(), rounds) << run.output;
    for (const auto& round : reported)
    {
        EXPECT_EQ (round.width, editorWidth);
        EXPECT_EQ (round.height, editorHeight);
    }

    // Audio kept flowing while the editor came and went, near real time (generous for a busy machine).
    const auto blocks = run.output.fromFirstOccurrenceOf ("audio blocks played: ", false, false).getLargeIntValue();
    EXPECT_GT (blocks, (juce::int64) (0.5 * rounds * secondsPerRound * 48000.0 / 512.0)) << run.output;

    // Each round's editor is freed: what malloc has handed out stays level once caches have settled in the first
    // rounds (an open editor holds about 2 MB; the level grows by less than 100 kB in 25 rounds). Not the resident
    // memory: the allocator keeps freed memory, more in some runs than in others, so that grows without a leak.
    // (Under AddressSanitizer the level reads 0; its leak check at the harness's exit fails the run instead.)
    const auto growth = reported.back().heapKilobytes - reported[4].heapKilobytes;
    EXPECT_LT (growth, 1024) << run.output;

    // The defaults, as the editor stored them when it closed.
    const auto settings = storedEditorSettings();
    EXPECT_EQ (valueOf (settings, "Width"), juce::String (editorWidth));
    EXPECT_EQ (valueOf (settings, "Height"), juce::String (editorHeight));
    EXPECT_EQ (valueOf (settings, "EnableTooltips"), "1");
    EXPECT_EQ (valueOf (settings, "UIScaling"), "100");
    EXPECT_EQ (valueOf (settings, "GainRange").getDoubleValue(), -30.0) << valueOf (settings, "GainRange");
}

TEST_P (EditorCommandTest, PicturesAt100And200PercentShowTheWholeLiveEditor)
{
    // The user's own scale, where there is one, is back in the settings file after the run.
    const struct
    {
        int percent;
        int width, height;
        const char* userScale; // empty: none stored
    } scales[] = { { 100, editorWidth, editorHeight, "125" }, { 200, 2 * editorWidth, 2 * editorHeight, "" } };

    std::map<int, juce::Image> pictures;
    for (const auto& scale : scales)
    {
        const auto percent = juce::String (scale.percent);
        const juce::String userScale (scale.userScale);
        SCOPED_TRACE (percent + " %");
        if (userScale.isNotEmpty())
        {
            const auto userSettings = settingsFile ("config-" + percent);
            ASSERT_TRUE (userSettings.getParentDirectory().createDirectory());
            ASSERT_TRUE (userSettings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE "
                                                       "name=\"Zentil-Settings\"><UI-SETTINGS><UIScaling val=\""
                                                       + userScale + "\"/></UI-SETTINGS></VALUE></PROPERTIES>\n"));
        }
        const auto file = testFolder.getChildFile ("editor-" + percent + ".png");
        // Two rounds: a scaled editor opens again at the same size.
        const auto run = runEditor ({ "--ui-scale", percent, "--seconds", "2", "--cycles", "2", "--screenshot",
                                      file.getFullPathName() },
                                    "config-" + percent);
        ASSERT_EQ (run.exitCode, 0);
        for (const auto& round : readRounds (run.output))
        {
            EXPECT_EQ (round.width, scale.width);
            EXPECT_EQ (round.height, scale.height);
        }
        EXPECT_THAT (run.output.toStdString(), HasSubstr ("screenshot: " + file.getFullPathName().toStdString()));

        const auto picture = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), scale.width);
        EXPECT_EQ (picture.getHeight(), scale.height);
        vexo::test::writeSnapshot (picture, "editor-" + juce::String (GetParam()).toLowerCase() + "-" + percent + ".png");

        // Live: the gain-change fill in red and the output meter's green bars, fed while the signal played. A
        // blank window, or an editor whose displays get no audio, has neither; text and edges give many colours.
        const auto pixels = scale.width * scale.height;
        EXPECT_GT (countPixels (picture, isGainChangeRed), pixels / 100);
        EXPECT_GT (countPixels (picture, isMeterGreen), pixels / 1000);
        EXPECT_GT (countColours (picture), 500);

        // The module keeps the logical size: a scaled size stored as the editor's own would grow at each opening.
        // The scale was for this run only.
        const auto settings = storedEditorSettings ("config-" + percent);
        EXPECT_EQ (valueOf (settings, "UIScaling"), userScale.isNotEmpty() ? userScale : juce::String ("(missing)"));
        EXPECT_THAT (run.output.toStdString(), HasSubstr ("for this run only"));
        EXPECT_EQ (valueOf (settings, "Width"), juce::String (editorWidth));
        EXPECT_EQ (valueOf (settings, "Height"), juce::String (editorHeight));
        pictures[scale.percent] = picture;
    }

    // At 200 % the whole editor is drawn twice as large, not its top-left quarter: the controls below the display
    // (at their defaults, nothing live) look the same as at 100 % once halved.
    if (pictures[200].getWidth() == 2 * editorWidth && pictures[100].getWidth() == editorWidth)
    {
        const juce::Rectangle<int> controls (0, editorHeight * 2 / 3, editorWidth, editorHeight / 3);
        EXPECT_LT (meanDifferenceFromHalved (pictures[100], pictures[200], controls), 8.0);
    }
}

/** The output peak the editor command reports for the audio it played, in dBFS. */
double reportedOutputPeak (const juce::String& output)
{
    return output.fromFirstOccurrenceOf ("output peak ", false, false).getDoubleValue();
}

TEST_P (EditorCommandTest, AppliesAStateSettingsAndBypassBeforeTheEditorOpens)
{
    const auto state = testFolder.getChildFile ("slow-attack.state");
    const juce::StringArray saveState { "state", module(), state.getFullPathName(), "--set", "Attack time=50" };
    const auto saved = runHarness (saveState);
    ASSERT_EQ (saved.exitCode, 0) << describe (saveState, saved);

    // The state's attack time, and the output level and oversampling set: the controls show them, and the audio
    // that played came out at the lower output level.
    const auto configuredFile = testFolder.getChildFile ("configured.png");
    const auto configured = runEditor ({ "--seconds", "1", "--load-state", state.getFullPathName(), "--set",
                                         "Output level=-20", "--set", "Oversampling=1", "--screenshot",
                                         configuredFile.getFullPathName() });
    ASSERT_EQ (configured.exitCode, 0);
    EXPECT_NEAR (reportedOutputPeak (configured.output), -20.0, 0.1) << configured.output;

    // Bypassed, the hot signal passes at its own level, +12 dBFS.
    const auto bypassedFile = testFolder.getChildFile ("bypassed.png");
    const auto bypassed = runEditor ({ "--seconds", "1", "--bypass", "--screenshot", bypassedFile.getFullPathName() });
    ASSERT_EQ (bypassed.exitCode, 0);
    EXPECT_NEAR (reportedOutputPeak (bypassed.output), 12.0, 0.5) << bypassed.output;

    // The controls below the display differ from those at the defaults (the bypassed run): the attack knob and its
    // value, and the oversampling choice.
    const auto configuredPicture = juce::ImageFileFormat::loadFrom (configuredFile);
    const auto defaultPicture = juce::ImageFileFormat::loadFrom (bypassedFile);
    ASSERT_TRUE (configuredPicture.isValid() && defaultPicture.isValid());
    int differing = 0;
    for (int y = editorHeight * 2 / 3; y < editorHeight; ++y)
        for (int x = 0; x < editorWidth; ++x)
            differing += configuredPicture.getPixelAt (x, y) != defaultPicture.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 500);
}

INSTANTIATE_TEST_SUITE_P (Formats, EditorCommandTest, ::testing::Values ("VST3", "VST2"),
                          [] (const auto& parameter) { return parameter.param; });
} // namespace

#include <gtest/gtest.h>

#include "engine/settings/Localization.h"
#include "tests/support/DisplayTestSupport.h"
#include "tests/support/TextFitCheck.h"
#include "tools/gallery/GallerySheet.h"

// Runs the gallery program as a user would and checks what it wrote: both themes at both scales, the
// sizes, and colours at a few known places.
namespace
{
using vexo::gallery::GallerySheet;

class GalleryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<juce::TemporaryFile> (juce::String(), juce::TemporaryFile::useHiddenFile);
        juce::ChildProcess gallery;
        ASSERT_TRUE (gallery.start (juce::StringArray { VEXO_GALLERY_PROGRAM, folder->getFile().getFullPathName() }));
        output = gallery.readAllProcessOutput();
        ASSERT_TRUE (gallery.waitForProcessToFinish (60000));
        exitCode = static_cast<int> (gallery.getExitCode());
    }

    static void TearDownTestSuite()
    {
        folder->getFile().deleteRecursively();
        folder.reset();
    }

    static juce::Image load (const juce::String& name)
    {
        return juce::ImageFileFormat::loadFrom (folder->getFile().getChildFile (name));
    }

    static inline std::unique_ptr<juce::TemporaryFile> folder;
    static inline juce::String output;
    static inline int exitCode = -1;
};

const juce::Colour darkWindow (0xff454954);
const juce::Colour modernWindow (0xff1e1e1e);
} // namespace

TEST_F (GalleryTest, WritesBothThemesAtBothScales)
{
    ASSERT_EQ (exitCode, 0) << output;
    for (const auto* theme : { "dark", "modern" })
    {
        const auto normal = load (juce::String (theme) + "-100.png");
        const auto doubled = load (juce::String (theme) + "-200.png");
        ASSERT_TRUE (normal.isValid()) << theme;
        ASSERT_TRUE (doubled.isValid()) << theme;
        EXPECT_EQ (normal.getBounds(), juce::Rectangle<int> (GallerySheet::sheetWidth, GallerySheet::sheetHeight));
        EXPECT_EQ (doubled.getBounds(), juce::Rectangle<int> (2 * GallerySheet::sheetWidth, 2 * GallerySheet::sheetHeight));
    }
}

TEST_F (GalleryTest, BackgroundAndHeaderShowEachThemesColours)
{
    ASSERT_EQ (exitCode, 0) << output;
    const juce::Colour track (GallerySheet::trackColour);

    struct Probe
    {
        const char* theme;
        juce::Point<int> at;       // at 100 %
        juce::Colour expected;
    };
    const Probe probes[] {
        // The dark background is flat in its upper half; the header's marker takes the track colour.
        { "dark", { GallerySheet::emptyX, GallerySheet::emptyY }, darkWindow.withMultipliedBrightness (0.75f) },
        { "dark", { 54, 28 }, track },
        // The modern background is the window colour; the three-bar mark before the subtitle is the track colour.
        { "modern", { GallerySheet::emptyX, GallerySheet::emptyY }, modernWindow },
        { "modern", { 60, 38 }, track },
    };

    for (const auto& probe : probes)
        for (const auto scale : { 1, 2 })
        {
            const auto image = load (juce::String (probe.theme) + "-" + juce::String (scale * 100) + ".png");
            ASSERT_TRUE (image.isValid());
            const auto pixel = image.getPixelAt (probe.at.x * scale + scale / 2, probe.at.y * scale + scale / 2);
            EXPECT_EQ (pixel.getARGB(), probe.expected.getARGB())
                << probe.theme << " at " << probe.at.toString() << " x" << scale << ": got " << pixel.toString();
        }
}

TEST (GalleryCommandLine, HelpAndWrongArgumentsWriteNoFolder)
{
    const struct
    {
        juce::StringArray arguments;
        int exitCode;
    } cases[] = { { { "--help" }, 0 }, { { "-h" }, 0 }, { { "--frobnicate" }, 2 }, { { "pictures", "Japanese" }, 2 },
                  { { "pictures", "7", "extra" }, 2 } };

    for (const auto& usageCase : cases)
    {
        auto command = usageCase.arguments;
        command.insert (0, VEXO_GALLERY_PROGRAM);
        juce::ChildProcess gallery;
        ASSERT_TRUE (gallery.start (command));
        const auto output = gallery.readAllProcessOutput();
        ASSERT_TRUE (gallery.waitForProcessToFinish (10000));
        EXPECT_EQ (static_cast<int> (gallery.getExitCode()), usageCase.exitCode) << command.joinIntoString (" ");
        EXPECT_TRUE (output.contains ("usage: vexo-gallery")) << output;
        for (const auto& argument : usageCase.arguments)
            EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile (argument).exists()) << argument;
    }
}

// Every text of the sheet shows whole at each language's font scale (1.2 and another typeface for Japanese):
// no "Oversamplin..." in the combo box, no "Preset n..." on the icon button, whole button labels.
TEST (GallerySheetTexts, ShowWholeAtEachFontScaleInBothThemes)
{
    for (const auto language : { vexo::localization::English, vexo::localization::Japanese })
    {
        SCOPED_TRACE (vexo::localization::getLanguageName (language));
        vexo::test::inBothThemes ([] (vexo::BaseTheme& theme, const char*)
        {
            GallerySheet sheet (theme);
            EXPECT_GT (vexo::test::expectTextsFit (sheet), 10);
        }, language);
    }
}

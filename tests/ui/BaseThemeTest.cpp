/*
 * Checks the colour, font scale and typeface rules of BaseTheme, mostly through TestTheme objects
 * made for one case at a time. The colour tests set a few ids and compare exact ARGB values, the
 * state rules being driven by a table of parameters. The typeface tests first point XDG_DATA_DIRS
 * at a temporary folder, then fill that folder and only then build a theme, whose choice is read
 * back from the name and style of the typeface it returns.
 */
#include "tests/support/ScopedEnvironment.h"
#include "tests/ui/TestTheme.h"

#include <gtest/gtest.h>

namespace vexo
{
namespace
{
using localization::Language;
using test::TestTheme;

TEST (BaseThemeTest, PaletteIdsKeepTheirNumbersAndUnsetIdsReadAsOpaqueBlack)
{
    // The ids are stored in no file, but components of every product look them up by number.
    const std::pair<int, int> palette[] = {
        { BaseTheme::controlColourId, 0x2001000 },         { BaseTheme::foregroundColourId, 0x2001001 },
        { BaseTheme::accentColourId, 0x2001002 },          { BaseTheme::windowColourId, 0x2001003 },
        { BaseTheme::panelColourId, 0x2001004 },           { BaseTheme::buttonHighlightColourId, 0x2001005 },
        { BaseTheme::iconHighlightColourId, 0x2001006 },   { BaseTheme::meterMidColourId, 0x2001007 },
        { BaseTheme::meterHighColourId, 0x2001008 },       { BaseTheme::meterLowColourId, 0x2001009 },
        { BaseTheme::axisTickColourId, 0x2001100 },        { BaseTheme::axisLabelColourId, 0x2001101 },
        { BaseTheme::curveEditorBackgroundColourId, 0x2001300 }, { BaseTheme::curveEditorLabelColourId, 0x2001303 },
        { BaseTheme::levelMeterBackgroundColourId, 0x2002000 },  { BaseTheme::levelMeterLowColourId, 0x2002004 },
    };

    TestTheme theme (localization::English);
    // A single id is set, so the loop can tell a colour that was stored from the opaque black that
    // the other ids must give.
    theme.setColour (BaseTheme::accentColourId, juce::Colour (0xffeeac18));

    for (const auto& [id, number] : palette)
    {
        EXPECT_EQ (id, number);
        const auto expected = id == BaseTheme::accentColourId ? 0xffeeac18u : 0xff000000u;
        EXPECT_EQ (theme.findColour (id).getARGB(), expected) << std::hex << id;
    }
}

struct ColourRuleCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    juce::uint32 highlight; // 0: the highlight ids are left unset
    juce::uint32 base;
    bool highlighted, enabled, down;
    juce::uint32 buttonColour, iconColour;
};

class ColourRuleTest : public ::testing::TestWithParam<ColourRuleCase>
{
};

// The rows also fix which state wins: disabled comes before everything, then pressed, and the
// highlight counts only for an enabled control that is not pressed.
TEST_P (ColourRuleTest, ButtonAndIconColourFollowTheStateRules)
{
    const auto& c = GetParam();
    TestTheme theme (localization::English);
    if (c.highlight != 0)
    {
        theme.setColour (BaseTheme::buttonHighlightColourId, juce::Colour (c.highlight));
        theme.setColour (BaseTheme::iconHighlightColourId, juce::Colour (c.highlight));
    }
    const juce::Colour base (c.base);

    EXPECT_EQ (theme.getButtonColour (base, c.highlighted, c.enabled, c.down).getARGB(), c.buttonColour)
        << std::hex << theme.getButtonColour (base, c.highlighted, c.enabled, c.down).getARGB();
    EXPECT_EQ (theme.getIconColour (base, c.highlighted, c.enabled, c.down).getARGB(), c.iconColour)
        << std::hex << theme.getIconColour (base, c.highlighted, c.enabled, c.down).getARGB();
}

// Worked through for the button colour: 0x80 + 0x14 gives 0x94 in each channel, and 0xf0 + 0x20
// stops at 0xff, while the alpha stays that of the base. For the icon colour an opaque highlight
// replaces the base entirely; with alpha 0x40 about a quarter of 0x14 and three quarters of 0x80
// mix to 0x64. Black adds nothing to a button but covers an icon, which explains the last row.
INSTANTIATE_TEST_SUITE_P (
    States, ColourRuleTest,
    ::testing::Values (
        // Highlighted: the button colour is raised channel by channel, the icon colour overlaid.
        ColourRuleCase { "Highlighted", 0xff141414, 0xff808080, true, true, false, 0xff949494, 0xff141414 },
        ColourRuleCase { "HighlightedWhiteOverlay", 0xffffffff, 0xb2ffffff, true, true, false, 0xb2ffffff, 0xffffffff },
        ColourRuleCase { "HighlightedClampsAtWhite", 0xff202020, 0xfff0f0f0, true, true, false, 0xffffffff, 0xff202020 },
        ColourRuleCase { "HighlightedKeepsBaseAlpha", 0xff141414, 0x80808080, true, true, false, 0x80949494, 0xff141414 },
        ColourRuleCase { "HighlightAlphaIgnoredForButtons", 0x40141414, 0xff808080, true, true, false, 0xff949494,
                         0xff646464 },
        // A pressed or a plain control keeps its colour.
        ColourRuleCase { "HighlightedAndDown", 0xff141414, 0xff808080, true, true, true, 0xff808080, 0xff808080 },
        ColourRuleCase { "Plain", 0xff141414, 0xff808080, false, true, false, 0xff808080, 0xff808080 },
        // Disabled: half the alpha, rounded half to even (255 -> 128, 5 -> 2), whatever else is true.
        ColourRuleCase { "Disabled", 0xff141414, 0xff808080, true, false, false, 0x80808080, 0x80808080 },
        ColourRuleCase { "DisabledRoundsHalfToEven", 0xff141414, 0x05808080, false, false, true, 0x02808080, 0x02808080 },
        // Unset highlight ids read as black: buttons stay as they are, icons turn black (the dark theme
        // therefore has its own icon rule).
        ColourRuleCase { "UnsetHighlight", 0, 0xff808080, true, true, false, 0xff808080, 0xff000000 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (BaseThemeTest, FontScaleIsLargerForChineseAndJapaneseOnly)
{
    const std::pair<Language, float> cases[] = {
        { localization::English, 1.0f },           { localization::German, 1.0f },
        { localization::French, 1.0f },            { localization::Spanish, 1.0f },
        { localization::Italian, 1.0f },           { localization::SimplifiedChinese, 1.2f },
        { localization::TraditionalChinese, 1.2f }, { localization::Japanese, 1.2f },
        { localization::Dutch, 1.0f },
    };
    for (const auto& [language, scale] : cases)
    {
        EXPECT_FLOAT_EQ (BaseTheme::fontScaleFor (language), scale) << language;
        // The larger scale and the universal typeface belong together: a language that gains one
        // without the other fails here.
        EXPECT_EQ (BaseTheme::usesUniversalTypeface (language), scale > 1.0f) << language;
    }

    // The base class itself does not scale; the concrete themes answer with their own scale.
    EXPECT_FLOAT_EQ (TestTheme (localization::Japanese).getFontScale(), 1.0f);
}

/**
    A common application-data folder of its own. Stand-ins for the NotoSansUniversal files are the built-in
    Roboto faces crossed over: the "regular" file holds Roboto Bold and the "bold" file Roboto Regular, so the
    style of a resolved typeface tells which file it came from.
*/
class TypefaceFolderTest : public ::testing::Test
{
protected:
    // The folder is made before the variable names it. XDG_DATA_DIRS then holds this one path,
    // which leaves out the machine's own common data folders.
    void SetUp() override
    {
        ASSERT_TRUE (commonFolder.createDirectory());
        environment = std::make_unique<test::ScopedEnvironment> ("XDG_DATA_DIRS", commonFolder.getFullPathName().toStdString());
    }

    // Runs even when SetUp stopped early; environment is then null and reset does nothing. The
    // variable gets its old value back before the folder it named is deleted.
    void TearDown() override
    {
        environment.reset();
        commonFolder.deleteRecursively();
    }

    juce::File typefaceFile (const char* name) const
    {
        return commonFolder.getChildFile ("Vexo Digital").getChildFile ("Typefaces").getChildFile (name);
    }

    // A failed ASSERT returns from this function only: the test is marked as failed, but its
    // caller carries on.
    void writeFile (const char* name, const void* data, size_t size) const
    {
        const auto file = typefaceFile (name);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (data, size));
    }

    void installStandIns() const
    {
        const auto bold = BaseTheme::getRobotoData (true);
        const auto regular = BaseTheme::getRobotoData (false);
        writeFile (BaseTheme::regularTypefaceFileName, bold.data, bold.size);
        writeFile (BaseTheme::boldTypefaceFileName, regular.data, regular.size);
    }

    // Without a typeface name JUCE gives the font its default sans-serif placeholder, which is
    // what makes the per-language rule apply.
    static juce::Font defaultFont (bool bold) { return juce::Font (14.0f, bold ? juce::Font::bold : juce::Font::plain); }

    /** JUCE's own resolution of a font, the fallback of every rule. */
    static juce::String juceTypefaceName (const juce::Font& font) { return juce::Font::getDefaultTypefaceForFont (font)->getName(); }

    // This only picks an unused name, anew for each test; SetUp creates the folder.
    const juce::File commonFolder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vexo-common-data", "");
    // Held by pointer so that its life can start after the folder is created and end before the
    // folder is deleted.
    std::unique_ptr<test::ScopedEnvironment> environment;
};

TEST_F (TypefaceFolderTest, DefaultFontsResolvePerLanguage)
{
    installStandIns();

    struct Case
    {
        Language language;
        const char* plainStyle;
        const char* boldStyle;
    };
    // Western languages get the built-in Roboto; Chinese and Japanese the NotoSansUniversal files (crossed
    // stand-ins, hence the swapped styles).
    const Case cases[] = {
        { localization::English, "Regular", "Bold" },          { localization::German, "Regular", "Bold" },
        { localization::French, "Regular", "Bold" },           { localization::Spanish, "Regular", "Bold" },
        { localization::Italian, "Regular", "Bold" },          { localization::Dutch, "Regular", "Bold" },
        { localization::SimplifiedChinese, "Bold", "Regular" }, { localization::TraditionalChinese, "Bold", "Regular" },
        { localization::Japanese, "Bold", "Regular" },
    };

    for (const auto& c : cases)
    {
        TestTheme theme (c.language);
        for (const auto bold : { false, true })
        {
            const auto typeface = theme.resolveTypeface (defaultFont (bold));
            ASSERT_NE (typeface, nullptr);
            EXPECT_EQ (typeface->getName(), "Roboto") << c.language;
            EXPECT_EQ (typeface->getStyle(), bold ? c.boldStyle : c.plainStyle) << c.language << " bold " << bold;
        }
    }
}

TEST_F (TypefaceFolderTest, FontsNamingATypefaceFollowJuceForEveryLanguage)
{
    installStandIns();
    // This typeface need not be installed: the expected name is whatever JUCE resolves on the same
    // machine.
    const juce::Font named ("DejaVu Serif", 14.0f, juce::Font::bold);

    for (const auto language : { localization::English, localization::German, localization::Japanese })
    {
        TestTheme theme (language);
        EXPECT_EQ (theme.resolveTypeface (named)->getName(), juceTypefaceName (named)) << language;
    }
}

TEST_F (TypefaceFolderTest, MissingOrDamagedFilesFallBackSilently)
{
    static const char garbage[] = "not a font, just some bytes that FreeType cannot read";
    const std::function<void()> setups[] = {
        [] {},                                                                              // nothing installed
        [this] { writeFile (BaseTheme::regularTypefaceFileName, garbage, sizeof (garbage)); // damaged files
                 writeFile (BaseTheme::boldTypefaceFileName, garbage, sizeof (garbage)); },
        [this] { writeFile (BaseTheme::regularTypefaceFileName, "", 0);                     // empty files
                 writeFile (BaseTheme::boldTypefaceFileName, "", 0); },
    };

    for (const auto& setup : setups)
    {
        setup();
        // A new theme for each setup, so that no typeface held by an earlier one can hide the
        // fallback.
        TestTheme theme (localization::Japanese);
        for (const auto bold : { false, true })
        {
            const auto font = defaultFont (bold);
            const auto typeface = theme.resolveTypeface (font);
            ASSERT_NE (typeface, nullptr);
            EXPECT_EQ (typeface->getName(), juceTypefaceName (font));
            // Two empty names would also compare equal above, so an empty one is ruled out
            // separately.
            EXPECT_FALSE (typeface->getName().isEmpty());

            // The theme's own fonts fall back the same way.
            EXPECT_EQ (theme.getThemeFont (20.0f, bold ? juce::Font::bold : juce::Font::plain).getTypefaceName(),
                       juceTypefaceName (font));
        }
        // Clears the folder for the next setup; deleting a file that was never written does no
        // harm.
        typefaceFile (BaseTheme::regularTypefaceFileName).deleteFile();
        typefaceFile (BaseTheme::boldTypefaceFileName).deleteFile();
    }

    // The fallback is handed back as it is.
    const juce::Typeface::Ptr fallback = BaseTheme::createRobotoTypeface (false);
    // Compares the pointers, so an equal typeface created anew would not pass.
    EXPECT_EQ (loadTypeface ("NoSuchFile.ttf", fallback), fallback);
}

TEST_F (TypefaceFolderTest, ThemeFontsComeFromTheFilesWhateverTheLanguage)
{
    installStandIns();
    TestTheme theme (localization::English);

    const auto regular = theme.getThemeFont (20.0f, juce::Font::plain);
    // Italic is added to show that the bold flag alone picks the file.
    const auto bold = theme.getThemeFont (17.5f, juce::Font::bold | juce::Font::italic);
    EXPECT_FLOAT_EQ (regular.getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (bold.getHeight(), 17.5f);
    // English default fonts use the built-in faces, where plain would report "Regular"; the
    // swapped styles prove that theme fonts read the files instead.
    EXPECT_EQ (regular.getTypefacePtr()->getStyle(), "Bold");
    EXPECT_EQ (bold.getTypefacePtr()->getStyle(), "Regular");
}
} // namespace
} // namespace vexo

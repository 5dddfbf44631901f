/*
 * Checks when ProcessorWrapper::sharedTheme is created, reused and released, and how it affects
 * what JUCE draws. The first wrapper makes the theme, further wrappers share it, and destroying
 * the last one clears the pointer. Theme and language are both process-wide, so SetUp resets the
 * language, and the tests hold their wrappers in local variables that release the theme when the
 * test body ends.
 */
#include "engine/host/ProcessorWrapper.h"
#include "engine/settings/Localization.h"
#include "engine/settings/PersistedSettings.h"
#include "tests/host/TestProcessor.h"
#include "tests/host/WrapperFixture.h"
#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"

#include <gtest/gtest.h>

namespace vexo
{
namespace
{
class SharedThemeTest : public test::WrapperFixture
{
protected:
    // The language is module-wide: every test starts from a fresh process's English.
    void SetUp() override { localization::setCurrentLanguage ("en"); }

    // Hands ownership to the caller, so that several wrappers can be alive together, which
    // makeWrapper does not allow.
    std::unique_ptr<ProcessorWrapper> makeInstance (const juce::String& productName = "Zentil")
    {
        return std::make_unique<ProcessorWrapper> (processor, "Orbelle", productName, 0x5A4E544C, "1.0.59", -1,
                                                   stereoBuses());
    }

    // Null both when there is no theme and when the shared object is not a BaseTheme.
    static BaseTheme* theme() { return dynamic_cast<BaseTheme*> (ProcessorWrapper::sharedTheme.get()); }

    // The button has no look of its own, so the picture shows whichever default look is current at
    // the call.
    static juce::Image snapshotOfAButton()
    {
        juce::TextButton button ("Reset");
        button.setSize (80, 24);
        return button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
    }

    // Loops over the size of a; JUCE returns a transparent colour for positions outside b, and the
    // final comparison catches differing sizes.
    static bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return a.getBounds() == b.getBounds();
    }

    std::shared_ptr<test::TestProcessor> processor = std::make_shared<test::TestProcessor>();
};

TEST_F (SharedThemeTest, FirstInstanceCreatesTheThemeOthersShareItTheLastReleasesIt)
{
    // Holds only if no earlier test left a wrapper alive.
    ASSERT_EQ (ProcessorWrapper::sharedTheme, nullptr);

    auto first = makeInstance();
    const auto* created = theme();
    ASSERT_NE (created, nullptr);
    EXPECT_NE (dynamic_cast<const DarkTheme*> (created), nullptr);

    auto second = makeInstance();
    EXPECT_EQ (theme(), created);
    // The wrapper that created the theme goes first, which shows that the theme depends on the
    // count of instances and not on its creator.
    first.reset();
    EXPECT_EQ (theme(), created) << "the theme lives while an instance does";
    second.reset();
    EXPECT_EQ (ProcessorWrapper::sharedTheme, nullptr);

    auto later = makeInstance();
    // Not compared with the old address, since the allocator may hand out the same one again.
    EXPECT_NE (theme(), nullptr) << "an instance after all others were gone makes a new theme";
}

TEST_F (SharedThemeTest, ProductNameChoosesTheTheme)
{
    // The name must match in full and in case: lower case or "Tessil" alone gives the dark theme.
    const std::pair<const char*, bool> cases[] = {
        { "Vexo Digital Tessil", true }, { "Zentil", false }, { "vexo digital tessil", false }, { "Tessil", false },
    };
    for (const auto& [productName, modern] : cases)
    {
        // Destroyed at the end of each pass, so the next product name meets no existing theme and
        // gets its own.
        auto instance = makeInstance (productName);
        EXPECT_EQ (dynamic_cast<ModernTheme*> (ProcessorWrapper::sharedTheme.get()) != nullptr, modern) << productName;
        EXPECT_EQ (dynamic_cast<DarkTheme*> (ProcessorWrapper::sharedTheme.get()) != nullptr, ! modern) << productName;
    }
}

TEST_F (SharedThemeTest, ThemeKeepsTheLanguageKnownBeforeTheFirstInstanceSetsItUp)
{
    {
        auto file = PersistedSettings::createPropertiesFile ("Orbelle", 1);
        file->setValue ("UI-Language", "jp");
        ASSERT_TRUE (file->save());
    }

    auto first = makeInstance();
    EXPECT_EQ (localization::getCurrentLanguage(), localization::Japanese);
    ASSERT_NE (theme(), nullptr);
    // The theme is made before the first wrapper loads the stored language, so it keeps English
    // and scale 1.0 while the current language is already Japanese.
    EXPECT_EQ (theme()->getUiLanguage(), localization::English);
    EXPECT_FLOAT_EQ (theme()->getFontScale(), 1.0f);

    auto second = makeInstance();
    EXPECT_EQ (theme()->getUiLanguage(), localization::English) << "shared, not made again";

    first.reset();
    second.reset();
    // With both wrappers gone the theme is made anew, and the language is still Japanese from
    // before, so this one starts with scale 1.2.
    auto afterRestart = makeInstance();
    EXPECT_EQ (theme()->getUiLanguage(), localization::Japanese);
    EXPECT_FLOAT_EQ (theme()->getFontScale(), 1.2f);
}

TEST_F (SharedThemeTest, EditorsOfEveryInstanceDrawWithTheSharedTheme)
{
    // The reference picture must be taken before an editor installs the shared theme.
    const auto withJuceDefault = snapshotOfAButton();

    auto first = makeInstance();
    first->createEditor();
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), ProcessorWrapper::sharedTheme.get());
    const auto withFirst = snapshotOfAButton();
    EXPECT_FALSE (sameImages (withFirst, withJuceDefault));

    auto second = makeInstance();
    second->createEditor();
    // Without a parent or a look of its own, a component falls back to the desktop's default.
    juce::Component component;
    EXPECT_EQ (&component.getLookAndFeel(), ProcessorWrapper::sharedTheme.get());
    EXPECT_TRUE (sameImages (snapshotOfAButton(), withFirst));

    first.reset();
    second.reset();
    EXPECT_NE (&juce::Desktop::getInstance().getDefaultLookAndFeel(), nullptr);
    EXPECT_TRUE (sameImages (snapshotOfAButton(), withJuceDefault)) << "JUCE's default look is back";
}

TEST_F (SharedThemeTest, ReleasedThemeLeavesNoTypefaceInJucesCache)
{
    auto instance = makeInstance();
    instance->createEditor();

    // Default fonts resolve through the theme (Roboto for English) and JUCE caches the result.
    const juce::Typeface::Ptr themeTypeface = juce::Font (14.0f).getTypefacePtr();
    ASSERT_NE (themeTypeface, nullptr);
    EXPECT_EQ (themeTypeface->getName(), "Roboto");
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr(), themeTypeface) << "cached";

    instance.reset();

    // Typefaces are reference counted. A count above 1 would mean that JUCE's cache or the theme
    // still holds this one.
    EXPECT_EQ (themeTypeface->getReferenceCount(), 1) << "only this test still holds the theme's typeface";
    const auto afterwards = juce::Font (14.0f).getTypefacePtr();
    // The same font request must now resolve afresh, to the typeface JUCE picks by itself.
    EXPECT_NE (afterwards, themeTypeface);
    EXPECT_EQ (afterwards->getName(), juce::Font::getDefaultTypefaceForFont (juce::Font (14.0f))->getName());
}
} // namespace
} // namespace vexo

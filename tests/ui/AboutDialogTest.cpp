/*
 * Builds real AboutDialog objects and checks their texts, layout, fonts, painting and OK button
 * through what the dialog exposes. Each test makes its own dialogs. The translation test installs
 * process-wide mappings and removes them again before it checks anything. The paint test reads
 * single pixels from snapshots taken with and without a DarkTheme, and the click test has to run
 * the message loop before the click takes effect.
 */
#include "ui/DarkTheme.h"
#include "ui/dialogs/AboutDialog.h"

#include <gtest/gtest.h>

namespace vexo
{
namespace
{
TEST (AboutDialogTest, ShowsTheVersionTheRightsNoticeAndTheTitleItIsGiven)
{
    AboutDialog dialog;
    EXPECT_EQ (dialog.getWidth(), 440);
    EXPECT_EQ (dialog.getHeight(), 240);
    EXPECT_EQ (dialog.getTitleLabel().getName(), "vexoLabel");
    EXPECT_EQ (dialog.getVersionLabel().getName(), "versionLabel");
    EXPECT_EQ (dialog.getRightsNoticeLabel().getName(), "copyrightLabel");
    EXPECT_EQ (dialog.getOkButton().getName(), "okButton");

    EXPECT_TRUE (dialog.getTitleLabel().getText().isEmpty());
    dialog.setTitle ("Zentil");
    EXPECT_EQ (dialog.getTitleLabel().getText(), "Zentil");
    EXPECT_EQ (dialog.getVersionLabel().getText(), "Version 1.0.59");
    EXPECT_EQ (dialog.getOkButton().getButtonText(), "OK");

    // __DATE__ has the form "Mmm dd yyyy", so its last four characters are the year this test was
    // compiled and the expectation moves on with each build.
    const auto year = juce::String (__DATE__).getLastCharacters (4);
    EXPECT_EQ (dialog.getRightsNoticeLabel().getText(),
               juce::String::fromUTF8 ("\xc2\xa9 ") + year + " Vexo Digital. All rights reserved.");
    // The compiler pads a one-digit day with a second blank, so both forms of the date are tried.
    EXPECT_EQ (AboutDialog::yearOfBuildDate ("Feb  6 2026"), "2026");
    EXPECT_EQ (AboutDialog::yearOfBuildDate ("Dec 31 1999"), "1999");

    for (auto* child : dialog.getChildren())
        EXPECT_TRUE (child->isVisible()) << child->getName();
}

TEST (AboutDialogTest, ALoadedTranslationChangesOnlyTheWords)
{
    // JUCE takes ownership of the new mappings. They must be current while the dialog is
    // constructed, since the checks below run after they are gone and still expect the German
    // words.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: German\n\"Version\" = \"Fassung\"\n\"All rights reserved.\" = \"Alle Rechte vorbehalten.\"\n", false));
    AboutDialog dialog;
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_EQ (dialog.getVersionLabel().getText(), "Fassung 1.0.59");
    EXPECT_TRUE (dialog.getRightsNoticeLabel().getText().endsWith ("Vexo Digital. Alle Rechte vorbehalten."));
}

TEST (AboutDialogTest, LayoutKeepsTheLogoBandAndTheBottomRowAtEverySize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> title, version, rightsNotice, ok;
    };
    // The numbers follow from a margin of 16. At 440 x 240 the bottom row ends at 240 - 16 = 224
    // and starts 24 higher, at 200; OK fills 330 to 424 and the notice the 314 pixels before it.
    // At a width of 100 only 68 pixels remain, so OK shrinks to them and the notice gets none.
    const Case cases[] = {
        { 440, 240, { 62, 56, 362, 40 }, { 62, 96, 362, 24 }, { 16, 200, 314, 24 }, { 330, 200, 94, 24 } },
        { 600, 300, { 62, 56, 522, 40 }, { 62, 96, 522, 24 }, { 16, 260, 474, 24 }, { 490, 260, 94, 24 } },
        // Only 30 pixels below the logo band: the title takes them all, the version gets none.
        { 200, 102, { 62, 56, 122, 30 }, { 62, 86, 122, 0 }, { 16, 62, 74, 24 }, { 90, 62, 94, 24 } },
        { 100, 60, { 62, 44, 22, 0 }, { 62, 44, 22, 0 }, { 16, 44, 0, 0 }, { 16, 44, 68, 0 } },
        { 0, 0, { 16, 16, 0, 0 }, { 16, 16, 0, 0 }, { 16, 16, 0, 0 }, { 16, 16, 0, 0 } },
    };

    AboutDialog dialog;
    // One dialog goes through all sizes, so no layout may depend on the bounds left by the one
    // before.
    for (const auto& c : cases)
    {
        dialog.setSize (c.width, c.height);
        const auto where = std::to_string (c.width) + " x " + std::to_string (c.height);
        EXPECT_EQ (dialog.getTitleLabel().getBounds(), c.title) << where;
        EXPECT_EQ (dialog.getVersionLabel().getBounds(), c.version) << where;
        EXPECT_EQ (dialog.getRightsNoticeLabel().getBounds(), c.rightsNotice) << where;
        EXPECT_EQ (dialog.getOkButton().getBounds(), c.ok) << where;
    }
}

TEST (AboutDialogTest, FontHeightsFollowTheThemesFontScale)
{
    struct Case
    {
        localization::Language language;
        float scale;
    };
    for (const auto& c : { Case { localization::English, 1.0f }, Case { localization::Japanese, 1.2f } })
    {
        DarkTheme theme (c.language);
        AboutDialog dialog;
        // The theme arrives after construction, so the heights must follow a later change: the
        // title goes to 40 x 1.2 = 48 for Japanese.
        dialog.setLookAndFeel (&theme);
        EXPECT_FLOAT_EQ (dialog.getTitleLabel().getFont().getHeight(), 40.0f * c.scale);
        EXPECT_FLOAT_EQ (dialog.getRightsNoticeLabel().getFont().getHeight(), 14.0f * c.scale);

        // The English notice fits beside the OK button instead of ending in an ellipsis.
        const auto& notice = dialog.getRightsNoticeLabel();
        const auto room = notice.getBorderSize().subtractedFrom (notice.getLocalBounds()).getWidth();
        if (c.language == localization::English)
        {
            EXPECT_LE (notice.getFont().getStringWidthFloat (notice.getText()), (float) room);
        }
        dialog.setLookAndFeel (nullptr);
    }

    AboutDialog plain;
    EXPECT_FLOAT_EQ (plain.getTitleLabel().getFont().getHeight(), 40.0f);
    EXPECT_FLOAT_EQ (plain.getRightsNoticeLabel().getFont().getHeight(), 14.0f);
}

TEST (AboutDialogTest, PaintsTheThemesBackgroundOnlyAndFitsTheLogoIntoItsBand)
{
    const auto snapshot = [] (AboutDialog& dialog) { return dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f); };

    AboutDialog plain;
    // The point lies right of the labels, which end at 424, and above the bottom row at 200, so
    // only a background can colour it.
    EXPECT_EQ (snapshot (plain).getPixelAt (430, 150).getAlpha(), 0) << "no background without a theme";

    DarkTheme theme (localization::English);
    AboutDialog themed;
    themed.setLookAndFeel (&theme);
    const auto image = snapshot (themed);
    EXPECT_EQ (image.getPixelAt (430, 150).getAlpha(), 255);
    themed.setLookAndFeel (nullptr);

    // The word mark (268 x 32) is wider than the band (22, 26, 240, 40): scaled down to its width and centred.
    const auto* logo = plain.getLogo();
    ASSERT_NE (logo, nullptr);
    const auto bounds = logo->getDrawableBounds();
    EXPECT_FLOAT_EQ (bounds.getWidth(), 268.0f);
    const auto logoImage = snapshot (plain);
    // The height becomes 32 x 240 / 268 = 28.66 and the top 26 + (40 - 28.66) / 2 = 31.67, so the
    // middle is at 46. The probes at x 20, y 30 and y 62 fall just outside the logo and must stay
    // transparent.
    const auto scaledHeight = 32.0f * 240.0f / 268.0f;
    const auto top = 26.0f + (40.0f - scaledHeight) / 2.0f;
    const auto badge = logoImage.getPixelAt (24, juce::roundToInt (top + scaledHeight / 2.0f));
    EXPECT_EQ (badge.getAlpha(), 255) << "the badge's left edge sits at the band's left edge";
    EXPECT_GT (badge.getBlue(), badge.getRed());
    EXPECT_EQ (logoImage.getPixelAt (20, juce::roundToInt (top + scaledHeight / 2.0f)).getAlpha(), 0);
    EXPECT_EQ (logoImage.getPixelAt (30, juce::roundToInt (top) - 2).getAlpha(), 0);
    EXPECT_EQ (logoImage.getPixelAt (30, juce::roundToInt (top + scaledHeight) + 2).getAlpha(), 0);
}

TEST (AboutDialogTest, OkHidesTheWindowHoldingTheDialog)
{
    juce::Component window;
    window.setVisible (true);
    AboutDialog dialog;
    window.addAndMakeVisible (dialog);

    // triggerClick only posts a message; the click is handled once the loop below runs.
    dialog.getOkButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (dialog.isVisible()) << "the owner releases the dialog, OK only hides";

    AboutDialog alone;
    alone.setVisible (true);
    alone.buttonClicked (&alone.getOkButton()); // no window: nothing to hide
    EXPECT_TRUE (alone.isVisible());
}
} // namespace
} // namespace vexo

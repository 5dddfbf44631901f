#include "tests/ui/PropertyTestSupport.h"
#include "tests/support/SnapshotFile.h"

#include "engine/core/ButtonRepresentation.h"
#include "engine/core/HeaderRepresentation.h"
#include "engine/core/MultipleChoiceRepresentation.h"
#include "engine/core/TextEditorRepresentation.h"
#include "engine/core/TimeCodeRepresentation.h"
#include "ui/DarkTheme.h"
#include "ui/ModernTheme.h"
#include "ui/Icons.h"

#include <gtest/gtest.h>

// Renders a settings page in both themes at 100 % and 200 % into snapshots/ below the test's working folder
// (pictures to look at after a change), and probes the pictures where the page's layout puts known things.
namespace vexo
{
namespace
{
using Representations = std::list<std::shared_ptr<BasePropertyRepresentation>>;

Representations settingsPage()
{
    static const auto folderIcon = Icons::getSvgText (Icons::Id::search); // the button keeps a pointer to it
    using BoolChoice = MultipleChoiceRepresentation<bool>;
    using LanguageChoice = MultipleChoiceRepresentation<localization::Language>;
    return {
        std::make_shared<HeaderRepresentation> ("User Interface Settings"),
        std::make_shared<TextEditorRepresentation> (4096, "Width", std::list<std::string> {}),
        std::make_shared<TextEditorRepresentation> (4100, "UI Scaling (%)", std::list<std::string> { "100", "150", "200" }),
        std::make_shared<BoolChoice> (4098, "Enable Tooltips", BoolChoice::Choices { { "No", false }, { "Yes", true } }),
        std::make_shared<LanguageChoice> (4099, "Language", LanguageChoice::Choices { { "English", localization::English }, { "Deutsch", localization::German } }),
        std::make_shared<HeaderRepresentation> ("Analysis"),
        std::make_shared<TimeCodeRepresentation> (1, "Hold time", 48000.0),
        std::make_shared<TextEditorRepresentation> (2, "Preset folder", std::list<std::string> {}),
        std::make_shared<ButtonRepresentation> (0, "", [] {}, "", folderIcon.toRawUTF8(), (int) folderIcon.getNumBytesAsUTF8()),
    };
}

void fillSettings (PropertyContainer& container)
{
    container.setProperty (4096, 900, false);
    container.setProperty (4100, 150.0, false);
    container.setProperty (4098, true, false);
    container.setProperty (4099, localization::German);
    container.setProperty (1, int64_t { 72000 }, false);
    container.setProperty (2, std::string ("/home/user/Presets"), false);
}

int difference (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

/** True when the area holds a pixel close to the colour (text and outlines are anti-aliased). */
bool areaContains (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (difference (image.getPixelAt (x, y), colour) < 60)
                return true;
    return false;
}

/** True when something is drawn in the area: a pixel that differs clearly from the background, read in the
    same line at backgroundX (the dark background is a vertical gradient). */
bool hasInk (const juce::Image& image, juce::Rectangle<int> area, int backgroundX)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (difference (image.getPixelAt (x, y), image.getPixelAt (backgroundX, y)) > 60)
                return true;
    return false;
}

template <typename Theme>
void renderAndProbe (const char* themeName)
{
    SCOPED_TRACE (themeName);
    Theme theme (localization::English);
    juce::LookAndFeel::setDefaultLookAndFeel (&theme);
    juce::Typeface::clearTypefaceCache();
    {
        PropertyContainer container;
        fillSettings (container);
        test::RecordingPageListener listener;
        PropertyEditor page ("User Interface Settings", &container, PropertyEditor::hideWhenClosed);
        page.addListener (&listener);
        page.addRepresentations (settingsPage());
        test::pumpMessages(); // the suggestion box selects its item asynchronously

        for (const int scale : { 1, 2 })
        {
            const auto image = page.createComponentSnapshot (page.getLocalBounds(), true, (float) scale);
            ASSERT_EQ (image.getBounds(), page.getLocalBounds() * scale);
            test::writeSnapshot (image, juce::String ("property-page-") + themeName + "-" + juce::String (scale * 100) + ".png");

            const auto at = [scale] (juce::Rectangle<int> area) { return area * scale; };
            const auto headerColour = theme.findColour (BaseTheme::windowColourId).contrasting (1.0f);
            EXPECT_TRUE (areaContains (image, at ({ 16, 16, 200, 32 }), headerColour)) << "header text";
            EXPECT_FALSE (hasInk (image, at ({ 300, 16, 280, 32 }), 590 * scale)) << "nothing right of the header";
            EXPECT_TRUE (hasInk (image, at ({ 16, 56, 100, 24 }), 230 * scale)) << "the first caption";
            EXPECT_FALSE (hasInk (image, at ({ 120, 56, 110, 24 }), 230 * scale)) << "the caption is short";
            EXPECT_TRUE (hasInk (image, at ({ 240, 56, 344, 24 }), 230 * scale)) << "the first field";

            // The docked button sits at the right end of the preset folder's row, left of it the shrunk field.
            const auto& rows = page.getElements();
            const auto buttonBounds = rows.back()->getEditorComponent()->getBounds();
            const auto fieldBounds = (*std::prev (rows.end(), 2))->getEditorComponent()->getBounds();
            EXPECT_EQ (buttonBounds.getX(), 552);
            EXPECT_EQ (fieldBounds.getRight() + 8, buttonBounds.getX());
            EXPECT_EQ (buttonBounds.getY(), fieldBounds.getY());
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

TEST (PropertyPageSnapshot, BothThemesAtBothScales)
{
    renderAndProbe<DarkTheme> ("dark");
    renderAndProbe<ModernTheme> ("modern");
}
} // namespace
} // namespace vexo

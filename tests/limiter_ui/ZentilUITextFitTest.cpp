#include "engine/settings/Localization.h"
#include "limiter_ui/ZentilUI.h"
#include "tests/limiter_ui/EditorTestSupport.h"
#include "tests/support/DisplayTestSupport.h"
#include "tests/support/TextFitCheck.h"

#include <gtest/gtest.h>

// At every language's font scale (1.2 for Chinese and Japanese, which also take another typeface) the limiter's
// editor shows its texts whole in both themes: labels, value boxes, buttons, the oversampling box, the header's
// title and track name and the axes' captions. Pictures at Japanese's scale: snapshots/editor-lang7-*.png.
namespace vexo
{
namespace
{
void expectCaptionFits (const Axis& axis)
{
    SCOPED_TRACE (axis.getName().toStdString());
    const auto ink = axis.getCaptionInkBounds (axis.getCaptionFont());
    EXPECT_TRUE (axis.getLocalBounds().toFloat().expanded (0.5f).contains (ink)) << ink.toString();

    const auto labels = axis.getLabelBand();
    const auto across = Axis::isHorizontal (axis.getOrientation()) ? juce::Range<float> (ink.getY(), ink.getBottom())
                                                                  : juce::Range<float> (ink.getX(), ink.getRight());
    EXPECT_FALSE (labels.intersects (across)) << "caption " << across.getStart() << " to " << across.getEnd()
                                              << ", labels " << labels.getStart() << " to " << labels.getEnd();
}
} // namespace

TEST (ZentilUITextFit, EveryTextShowsWholeAtEachFontScaleInBothThemes)
{
    for (const auto language : { localization::English, localization::Japanese })
    {
        SCOPED_TRACE (localization::getLanguageName (language));
        test::inBothThemes ([language] (BaseTheme&, const char* themeName)
        {
            test::LimiterWithSettings setup;
            setup.limiter.setProperty (8, std::string ("Lead Vocals"), false); // the host's track name
            ZentilUI editor (setup.limiter);

            EXPECT_GT (test::expectTextsFit (editor), 20);
            for (auto* axis : { &editor.getTimeAxis(), &editor.getLevelAxis() })
            {
                expectCaptionFits (*axis);
                if (language == localization::English)
                {
                    EXPECT_EQ (axis->getCaptionFont().getHeight(), axis->getFont().getHeight()) << "English keeps its size";
                }
            }

            if (language == localization::Japanese)
                for (const auto scale : { 1.0f, 2.0f })
                    test::writeSnapshot (test::snapshot (editor, scale), juce::String ("editor-lang7-") + themeName, scale);
        }, language);
    }
}
} // namespace vexo

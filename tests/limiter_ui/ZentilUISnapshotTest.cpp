#include "limiter_ui/ZentilUI.h"
#include "tests/limiter_ui/EditorTestSupport.h"
#include "tests/support/DisplayTestSupport.h"

#include <gtest/gtest.h>

// The limiter's editor on a hot tone, in both themes at 100 % and 200 %, written next to the test program
// (snapshots/editor-<theme>-<percent>.png) for a look, and probed where the pixels show the live display.
namespace vexo
{
TEST (ZentilUISnapshots, LiveEditorInBothThemesAtBothScales)
{
    test::inBothThemes ([] (BaseTheme&, const char* name)
    {
        test::LimiterWithSettings setup;
        ZentilUI editor (setup.limiter);
        for (int i = 0; i < 25; ++i) // half a second of a tone 12 dB over full scale
        {
            setup.play (5);
            test::runMessages (20);
        }
        editor.updateHistoryCurves();

        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << "scale " << scale);
            const auto image = test::snapshot (editor, scale);
            test::writeSnapshot (image, juce::String ("editor-") + name, scale);

            const auto at = [&] (juce::Point<int> point)
            {
                const auto p = point.toFloat() * scale;
                return image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
            };
            // The newest gain change hangs red from the top of the curve display, about 12 dB deep.
            const auto display = editor.getCurveDisplay().getBounds();
            const auto changePixel = at ({ display.getRight() - 3, display.getY() + display.getHeight() / 5 });
            EXPECT_GT (changePixel.getRed(), changePixel.getGreen() + 40) << changePixel.toString();
            // Five seconds ago there was nothing: no red at the left end.
            const auto oldPixel = at ({ display.getX() + 3, display.getY() + display.getHeight() / 5 });
            EXPECT_LT (std::abs (oldPixel.getRed() - oldPixel.getGreen()), 30) << oldPixel.toString();
        }
    });
}
} // namespace vexo

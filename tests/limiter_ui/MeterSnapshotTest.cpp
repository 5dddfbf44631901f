#include "tests/support/DisplayTestSupport.h"
#include "tests/limiter_ui/MeterTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// A gallery of level meters (both orientations, with and without the settings button; digital full scale,
// K-20 and gain change; held peaks above falling bars and lit clip boxes) in both themes at 100 % and 200 %,
// written next to the test program (snapshots/meters-<theme>-<percent>.png) for a look, and probed where only
// the drawn pixels can show a fault.
namespace vexo
{
namespace
{
using test::FedMeter;

struct MeterSpec
{
    LevelMeter::LevelMeterMode scale;
    bool buttonShown;
    juce::Rectangle<int> bounds;
    std::vector<float> loud, quiet; ///< one window at the held level, then falling towards the quiet one
};

const MeterSpec gallerySpecs[] {
    { LevelMeter::DigitalFullScale, true, { 10, 10, 90, 280 }, { 1.0f, 0.5f }, { 0.3f, 0.05f } },
    { LevelMeter::K20, true, { 110, 10, 90, 280 }, { 0.2f, 0.08f }, { 0.07f, 0.02f } },
    { LevelMeter::DigitalFullScale, false, { 210, 10, 16, 280 }, { 1.0f, 0.2f }, { 0.4f, 0.01f } },
    { LevelMeter::GainChange, false, { 236, 10, 16, 280 }, { 0.35f }, { 0.7f } },
    { LevelMeter::DigitalFullScale, true, { 270, 10, 340, 110 }, { 0.9f, 1.0f }, { 0.2f, 0.25f } },
    { LevelMeter::K20, true, { 270, 130, 340, 80 }, { 0.12f }, { 0.03f } },
    { LevelMeter::DigitalFullScale, false, { 270, 220, 340, 40 }, { 1.0f, 0.1f }, { 0.5f, 0.03f } },
    { LevelMeter::GainChange, false, { 270, 270, 340, 20 }, { 0.5f }, { 0.8f } },
};

struct MeterGallery : juce::Component
{
    MeterGallery()
    {
        for (const auto& spec : gallerySpecs)
        {
            auto& meter = *meters.emplace_back (std::make_unique<FedMeter>());
            addAndMakeVisible (meter);
            test::setUpMeter (meter, spec.scale, static_cast<int> (spec.loud.size()), spec.bounds.getWidth(),
                              spec.bounds.getHeight(), spec.buttonShown);
            meter.setTopLeftPosition (spec.bounds.getPosition());
            const bool gains = spec.scale == LevelMeter::GainChange;
            meter.feedLevels (spec.loud, gains);
            for (int i = 0; i < 25; ++i)
                meter.feedLevels (spec.quiet, gains);
        }
        setSize (620, 300);
    }

    void paint (juce::Graphics& g) override
    {
        if (auto* theme = dynamic_cast<BaseTheme*> (&getLookAndFeel()))
            theme->drawBackground (g, getWidth(), getHeight());
    }

    std::vector<std::unique_ptr<FedMeter>> meters;
};

} // namespace

TEST (MeterSnapshots, GalleryInBothThemesAtBothScales)
{
    test::inBothThemes ([] (BaseTheme& theme, const char* name)
    {
        MeterGallery gallery;
        const auto top = theme.findColour (LevelMeter::topZoneColourId);
        const auto unlit = theme.findColour (LevelMeter::barColourId);
        EXPECT_EQ (gallery.meters[0]->findColour (LevelMeter::topZoneColourId), top) << "colours come from the theme";

        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << "scale " << scale);
            const auto image = test::snapshot (gallery, scale);
            test::writeSnapshot (image, juce::String ("meters-") + name, scale);
            const auto at = [&] (const FedMeter& meter, juce::Point<int> point)
            {
                const auto p = (meter.getPosition() + point).toFloat() * scale;
                return image.getPixelAt (juce::roundToInt (p.x + scale / 2.0f - 0.5f), juce::roundToInt (p.y + scale / 2.0f - 0.5f));
            };

            // The full-scale channels light their clip boxes, the others keep them unlit.
            auto& fullScale = *gallery.meters[0];
            EXPECT_TRUE (test::coloursNear (at (fullScale, fullScale.getLayout().clipBoxes[0].getCentre()), top));
            EXPECT_TRUE (test::coloursNear (at (fullScale, fullScale.getLayout().clipBoxes[1].getCentre()), unlit));
            const auto& wide = *gallery.meters[4];
            EXPECT_TRUE (test::coloursNear (at (wide, wide.getLayout().clipBoxes[1].getCentre()), top));
            EXPECT_TRUE (test::coloursNear (at (wide, wide.getLayout().clipBoxes[0].getCentre()), unlit));

            // The held peak's line stands above the fallen bar, with unlit bar between them.
            const auto bar = fullScale.getLayout().bars[0];
            EXPECT_TRUE (test::coloursNear (at (fullScale, { bar.getCentreX(), bar.getY() }), top));
            const auto fallenTo = bar.getY() + static_cast<int> ((1.0f - fullScale.levelToProportion (fullScale.getLevels().peak[0])) * bar.getHeight());
            EXPECT_TRUE (test::coloursNear (at (fullScale, { bar.getCentreX(), (bar.getY() + fallenTo) / 2 }), unlit));
        }
    });
}
} // namespace vexo

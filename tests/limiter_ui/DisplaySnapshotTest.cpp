#include "limiter_ui/Axis.h"
#include "limiter_ui/CurveEditor.h"

#include "tests/support/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// A gain-curve display as the limiter shows it (a level axis, a time axis, two filled curves over the axes'
// grid) in both themes at 100 % and 200 %, written next to the test program (snapshots/displays-*.png) for a
// look, and probed where only the drawn pixels can show a fault.
namespace vexo
{
namespace
{
/** snapshots/displays-<what>-<theme>-<percent>.png */
void writeSnapshot (const juce::Image& image, const juce::String& what, const char* themeName, float scale)
{
    test::writeSnapshot (image, "displays-" + what + "-" + themeName, scale);
}

using test::inBothThemes;

/** A level history: a few bursts between quieter passages, as proportions of the level axis. */
audio::Signal<float> levelHistory (int numSamples)
{
    audio::Signal<float> signal (1, numSamples);
    auto* samples = signal.getWritePointer (0);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = static_cast<float> (i) / static_cast<float> (numSamples - 1);
        samples[i] = 0.55f + 0.25f * std::sin (t * 19.0f) * std::sin (t * 3.0f + 0.4f);
    }
    return signal;
}

/** The gain reduction at the same times: 1 is none, hanging from the top. */
audio::Signal<float> gainHistory (const audio::Signal<float>& levels)
{
    audio::Signal<float> signal (1, levels.numSamples);
    const auto* level = levels.getReadPointer (0);
    auto* gain = signal.getWritePointer (0);
    for (int i = 0; i < levels.numSamples; ++i)
        gain[i] = 1.0f - std::max (0.0f, level[i] - 0.6f) * 0.8f;
    return signal;
}

/** The editor with a level axis on its left and a time axis below, lined up with its grid. */
struct GainDisplay : juce::Component
{
    explicit GainDisplay (BaseTheme& theme)
    {
        levelAxis.setRange (-30.0, 0.0);
        levelAxis.setCaption ("Level (dB)");
        timeAxis.setOrientation (Axis::horizontalLabelsBelow);
        timeAxis.setRange (-10.0, 0.0);
        timeAxis.setCaption ("Time (s)");
        editor.setGridAxes (&timeAxis, &levelAxis);

        const auto levels = levelHistory (400);
        editor.setCurve (0, Curve (levels, 0, juce::Colours::transparentBlack,
                                   theme.findColour (BaseTheme::accentColourId).withAlpha (0.8f), 1.5f));
        Curve gain (gainHistory (levels), 0, juce::Colours::transparentBlack,
                    theme.findColour (BaseTheme::meterHighColourId).withAlpha (0.7f), 1.5f);
        gain.fillBaseline = 1.0f;
        editor.setCurve (1, gain);

        for (auto* child : std::initializer_list<juce::Component*> { &levelAxis, &timeAxis, &editor })
            addAndMakeVisible (child);
        setSize (460, 290);
    }

    void resized() override
    {
        const juce::Rectangle<int> display (56, 12, 390, 220);
        editor.setBounds (display);
        // The axes reach a margin beyond the display, so that their end ticks meet its edges.
        const auto margin = levelAxis.getMargin();
        levelAxis.setBounds (0, display.getY() - margin, display.getX() - 2, display.getHeight() + 2 * margin);
        timeAxis.setBounds (display.getX() - margin, display.getBottom() + 2, display.getWidth() + 2 * margin, 44);
    }

    void paint (juce::Graphics& g) override
    {
        if (auto* theme = dynamic_cast<BaseTheme*> (&getLookAndFeel()))
            theme->drawBackground (g, getWidth(), getHeight());
    }

    Axis levelAxis, timeAxis;
    CurveEditor editor;
};

/** The parts the gain display leaves idle: the other orientations and tick kinds, control points with
    their markers, labels, guides, hover and selection, a line curve and the drag readout. */
struct PartsSheet : juce::Component, CurveEditor::Listener
{
    PartsSheet()
    {
        meterScale.setOrientation (Axis::verticalLabelsRight);
        std::list<Axis::Tick> marks;
        for (const auto level : { 0, -3, -6, -9, -12, -15, -18, -21, -24, -30, -40, -50, -60 })
            marks.push_back ({ juce::String (level), 1.0f + static_cast<float> (level) / 60.0f });
        meterScale.setTickLabels (marks);
        meterScale.setCaption ("Labelled");
        amplitude.setOrientation (Axis::horizontalLabelsAbove);
        amplitude.setRange (-1.0, 1.0);
        amplitude.setDecibelTicks();
        amplitude.setCaption ("Decibel marks");

        editor.setGridLines ({ 0.25f, 0.5f, 0.75f }, { 0.2f, 0.4f, 0.6f, 0.8f });
        Curve line;
        for (int i = 0; i <= 40; ++i)
            line.points.add ({ static_cast<float> (i) / 40.0f, 0.5f + 0.35f * std::sin (static_cast<float> (i) * 0.3f) });
        line.lineColour = juce::Colours::lightblue;
        line.lineThickness = 2.0f;
        editor.setCurve (0, line);

        const juce::Colour colours[] { juce::Colours::orange, juce::Colours::limegreen, juce::Colours::hotpink, juce::Colours::yellow };
        for (int shape = 1; shape <= 4; ++shape)
        {
            CurveEditor::ControlPoint point;
            point.x = 0.2f * static_cast<float> (shape);
            point.y = shape % 2 == 0 ? 0.3f : 0.7f;
            point.size = 14.0f;
            point.shape = shape;
            point.colour = colours[shape - 1];
            point.label = juce::String (shape);
            point.selectable = true;
            point.guideFlags = shape == 2 ? CurveEditor::horizontalGuide | CurveEditor::verticalGuide : 0;
            editor.setPoint (shape, point);
        }
        editor.addListener (this);
        editor.setReadoutEnabled (true);
        editor.setMultiSelectEnabled (true);

        addAndMakeVisible (meterScale);
        addAndMakeVisible (amplitude);
        addAndMakeVisible (editor);
        setSize (460, 300);
    }

    void getReadoutText (CurveEditor*, juce::Point<float> p, juce::String& text) override
    {
        text = juce::String (p.x, 2) + " / " + juce::String (p.y, 2);
    }

    /** Point 3 hovered with Alt (readout text), then pressed and dragged; a move over point 4 meanwhile. */
    void pressPoints()
    {
        const auto centre = [this] (int id)
        {
            const auto point = editor.getPoint (id);
            return juce::Point<float> (editor.proportionToX (point.x), editor.proportionToY (point.y)).toInt();
        };
        editor.mouseMove (test::mouseEventOn (editor, centre (3), juce::ModifierKeys (juce::ModifierKeys::altModifier)));
        editor.mouseDown (test::mouseEventOn (editor, centre (3)));
        editor.mouseDrag (test::mouseEventOn (editor, centre (3) + juce::Point<int> (5, 0), centre (3)));
        editor.mouseMove (test::mouseEventOn (editor, centre (4)));
    }

    void resized() override
    {
        meterScale.setBounds (0, 0, 60, getHeight());
        amplitude.setBounds (70, 0, getWidth() - 70, 44);
        editor.setBounds (70 + amplitude.getMargin(), 50, getWidth() - 70 - 2 * amplitude.getMargin(), getHeight() - 60);
    }

    void paint (juce::Graphics& g) override
    {
        if (auto* theme = dynamic_cast<BaseTheme*> (&getLookAndFeel()))
            theme->drawBackground (g, getWidth(), getHeight());
    }

    Axis meterScale, amplitude;
    CurveEditor editor;
};
} // namespace

TEST (DisplaySnapshots, PartsSheetInBothThemesAtBothScales)
{
    inBothThemes ([] (BaseTheme&, const char* name)
    {
        PartsSheet sheet;
        sheet.pressPoints();
        EXPECT_EQ (sheet.editor.getSelectedId(), 3);
        EXPECT_EQ (sheet.editor.getHoveredId(), 3) << "moves do not change the hover while a point is pressed";
        for (const auto scale : { 1.0f, 2.0f })
            writeSnapshot (test::snapshot (sheet, scale), "parts", name, scale);
    });
}

TEST (DisplaySnapshots, GainDisplayInBothThemesAtBothScales)
{
    inBothThemes ([] (BaseTheme& theme, const char* name)
    {
        GainDisplay display (theme);
        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << "scale " << scale);
            const auto image = test::snapshot (display, scale);
            writeSnapshot (image, "gain", name, scale);
            const auto at = [&] (juce::Component& c, float x, float y)
            { return image.getPixelAt (juce::roundToInt ((c.getX() + x) * scale), juce::roundToInt ((c.getY() + y) * scale)); };

            // The level fill at the bottom, the gain fill hanging from the top, bare background between them
            // at the left edge (level 0.55, gain 1).
            auto& editor = display.editor;
            const auto editorBackground = theme.findColour (CurveEditor::backgroundColourId);
            EXPECT_FALSE (test::coloursNear (at (editor, 10.0f, editor.getHeight() - 10.0f), editorBackground, 8));
            EXPECT_TRUE (test::coloursNear (at (editor, 10.0f, editor.getHeight() * 0.3f), editorBackground, 8));

            // Each tick of the level axis meets a grid line of the display at the same height.
            const auto ticks = display.levelAxis.getTicks();
            ASSERT_GE (ticks.size(), 3u);
            for (const auto& tick : ticks)
            {
                const auto axisY = display.levelAxis.getY() + display.levelAxis.getPixelPosition (tick.position);
                const auto gridY = editor.getY() + editor.proportionToY (tick.position);
                EXPECT_NEAR (axisY, gridY, 1.0f) << tick.label;
            }

            // Labels are drawn whole at their boxes: the widest one ("-30", at the bottom) has ink in its left
            // half and in its last quarter (the final glyph), though the box is cut to whole pixels.
            const auto& widest = ticks.front();
            const auto box = display.levelAxis.getLabelBox (widest.position,
                                                            display.levelAxis.getFont().getStringWidthFloat (widest.label));
            const auto backgroundBrightness = at (display.levelAxis, box.getX() - 4.0f, box.getY()).getBrightness();
            const auto inkIn = [&] (juce::Rectangle<float> half)
            {
                int inked = 0;
                for (auto y = half.getY(); y < half.getBottom(); y += 0.5f)
                    for (auto x = half.getX(); x < half.getRight(); x += 0.5f)
                        inked += at (display.levelAxis, x, y).getBrightness() > backgroundBrightness + 0.1f ? 1 : 0;
                return inked;
            };
            EXPECT_GT (inkIn (box.withWidth (box.getWidth() / 2.0f)), 4) << widest.label;
            EXPECT_GT (inkIn (box.withTrimmedLeft (box.getWidth() * 0.75f)), 4) << widest.label;
        }
    });
}
} // namespace vexo

/*
 * Turns a value range into a list of labelled ticks at proportional positions, draws them with a
 * caption along one edge, and lets the mouse drag the range. Most setters store a value and call
 * updateTicks, which picks a tick builder by mode, measures sample labels with the font and passes
 * on the smallest spacing. The builders work in proportions from 0 to 1; pixels come in later,
 * through getPixelPosition, when paint asks for lines and boxes. A drag works on the mapped ends
 * stored at the press, writes the unmapped result back into the range, rebuilds the ticks and then
 * tells the listeners.
 */
#include "limiter_ui/Axis.h"

#include "engine/core/IdentityValueMapping.h"
#include "ui/BaseTheme.h"
#include "ui/TextFitter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexo
{
namespace
{
/** Turns -0 into 0, so that no label reads "-0". */
template <typename T>
T withoutNegativeZero (T value) noexcept
{
    // In the default rounding mode -0.0 + 0.0 is +0.0, and adding zero leaves other values as they
    // are.
    return value + T (0);
}

// Amplitude convention, 20 dB per factor of ten: 20 gives 10, -20 gives 0.1 and -6 about 0.501.
float gainOfDecibels (float decibels)
{
    return std::pow (10.0f, decibels / 20.0f);
}

float decibelsOfGain (float gain)
{
    // A gain of 0 gives minus infinity, so callers must cope with a level that is not finite.
    return 20.0f * std::log10 (gain);
}

/** The last integer decibel mark of one side of zero: the rounded level of the range end, at least -96.
    Bounded above, so that an end beyond single precision cannot make the walk endless. */
int lastDecibelMark (double rangeEnd)
{
    // A range end of 0.5 is about -6.02 dB and gives -6; an end of 0 gives minus infinity, which
    // the clamp below turns into -96.
    const auto level = std::nearbyint (decibelsOfGain (std::abs (static_cast<float> (rangeEnd))));
    // NaN passes through std::clamp unchanged and has no defined conversion to int, so it is
    // caught first.
    if (std::isnan (level))
        return -96;
    return static_cast<int> (std::clamp (level, -96.0f, 800.0f));
}
} // namespace

Axis::Axis()
{
    // No ticks are built here: the component has no size yet, and the first resized call builds
    // them. The font must be there by then, because the label widths are measured with it.
    setWantsKeyboardFocus (false);
    updateFont();
}

Axis::~Axis() = default;

// The range is stored as given and the listeners are not called; they hear only of changes made by
// dragging.
void Axis::setRange (double start, double end)
{
    rangeStart = start;
    rangeEnd = end;
    updateTicks();
    repaint();
}

void Axis::setOrientation (int newOrientation)
{
    orientation = newOrientation;
    updateTicks();
    repaint();
}

void Axis::setMargin (int newMargin)
{
    margin = newMargin;
    updateTicks();
    repaint();
}

void Axis::setCaption (const juce::String& newCaption)
{
    caption = newCaption;
    repaint();
}

// The full list is kept in tickLabels and only its thinned copy goes to ticks, so labels dropped
// at a small size come back when the axis grows. The copy is made before updateTicks clears ticks,
// so the list returned by getTicks may be passed in.
void Axis::setTickLabels (const std::list<Tick>& labels)
{
    tickMode = labelledTicks;
    if (&labels != &tickLabels)
        tickLabels = labels;
    updateTicks();
    repaint();
}

void Axis::setDecibelTicks()
{
    tickMode = decibelTicks;
    updateTicks();
    repaint();
}

// The tick mode stays as it is. Dragging converts through the mapping in each mode, so a new
// mapping also matters to decibel and labelled axes.
void Axis::setMapping (std::shared_ptr<BaseValueMapping> newMapping)
{
    mapping = std::move (newMapping);
    updateTicks();
    repaint();
}

// The bounds are plain values that mouseDrag maps itself, while minimumMappedSpan is already in
// mapped units. The current range is not moved into the bounds here; they take effect with the
// next drag.
void Axis::setInteractive (bool shouldBeInteractive, double lowerBoundValue, double upperBoundValue,
                           double minimumMappedSpan)
{
    interactive = shouldBeInteractive;
    lowerBound = lowerBoundValue;
    upperBound = upperBoundValue;
    minimumSpan = minimumMappedSpan;
}

// The pointer is not owned, so a listener must be removed before it is destroyed. One that is
// added twice is called twice.
void Axis::addListener (Listener* listener)
{
    listeners.push_back (listener);
}

void Axis::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

const BaseValueMapping& Axis::getMapping()
{
    // The identity is created on first use and then kept, which is why this method cannot be
    // const.
    if (mapping == nullptr)
        mapping = std::make_shared<IdentityValueMapping>();
    return *mapping;
}

void Axis::updateFont()
{
    // Only the font follows the theme's scale, with 1 for any other look and feel. The member
    // fontHeight, which sizes the label boxes and the vertical spacing, is not touched.
    const auto* theme = dynamic_cast<const BaseTheme*> (&getLookAndFeel());
    font = juce::Font (12.0f * (theme != nullptr ? theme->getFontScale() : 1.0f));
}

//==================================================================================================
juce::String Axis::formatTickValue (double value, double step)
{
    // The decimals come from the step's power of ten: 0.5 gives 1, 0.02 gives 2, and 5 gives 0 and
    // so an integer. A step of 0, a negative one or NaN has no finite logarithm and also ends up
    // with 0 decimals.
    const auto decimalsAsDouble = -std::floor (std::log10 (step));
    const auto decimals = std::isfinite (decimalsAsDouble) ? static_cast<int> (std::clamp (decimalsAsDouble, -400.0, 400.0)) : 0;
    if (decimals >= 1)
        return juce::String (withoutNegativeZero (value), decimals);
    return juce::String (static_cast<juce::int64> (std::llround (value)));
}

double Axis::findStep (const BaseValueMapping& mapping, double value, double minSpacing, double mappedStart,
                       double mappedEnd)
{
    // Dividing by the mapped span means that callers must rule out an empty or infinite one first.
    const auto positionOf = [&] (double v) { return (mapping.map (v) - mappedStart) / (mappedEnd - mappedStart); };

    // Start two decades below the value change of one unit of position.
    const auto decade = std::nearbyint (std::log10 (0.001 / (positionOf (value + 0.001) - positionOf (value))));
    // With the identity over 0 to 100, 0.001 in value moves the position by 0.00001, so the decade
    // is 2 and the search starts at 1. For a spacing of 0.1 it goes 1, 2, 5, 10 and stops at 10.
    // The start must be a whole power of ten, or the factors would not lead to 1-2-5 numbers.
    auto step = std::pow (10.0, decade - 2.0);

    static constexpr double factors[] { 2.0, 2.5, 2.0 }; // 1, 2, 5, 10, 20, 50, ...
    // A step that is 0 or infinite would never end the search.
    for (int i = 0; step > 0.0 && step < std::numeric_limits<double>::infinity()
                    && std::abs (positionOf (value + step) - positionOf (value)) < minSpacing;
         ++i)
        step *= factors[i % 3];

    return step;
}

std::list<Axis::Tick> Axis::createMappedTicks (double start, double end, const BaseValueMapping& mapping,
                                               double minSpacing)
{
    std::list<Tick> result;
    if (end - start == 0.0)
        return result;

    const auto mappedStart = mapping.map (start), mappedEnd = mapping.map (end);
    // A logarithmic mapping, for instance, has no finite value at 0; positions could not be
    // computed from it.
    if (! std::isfinite (mappedStart) || ! std::isfinite (mappedEnd))
        return result;

    auto step = findStep (mapping, start, minSpacing, mappedStart, mappedEnd);
    // Truncation goes towards zero, so for a positive start the first multiple may lie before the
    // range: from 15 in steps of 10 the walk begins at 10. The position test in the loop leaves
    // that one out.
    auto value = std::trunc (start / step) * step;

    // A NaN step, as an increasing mapping over a reversed range gives, makes this comparison
    // false at once and the list stays empty.
    while (value <= end)
    {
        const auto position = static_cast<float> ((mapping.map (value) - mappedStart) / (mappedEnd - mappedStart));
        if (position >= 0.0f && position <= 1.0f)
            result.push_back ({ formatTickValue (value, step), position });

        // The step is searched again at each tick, so a non-linear mapping can change it on the way.
        const auto almostNext = value + 0.95 * step;
        step = findStep (mapping, value, minSpacing, mappedStart, mappedEnd);
        // The next multiple is computed afresh instead of adding the step, so rounding errors do
        // not pile up. If 0.3 / 0.1 comes out just under 3, the result is 0.3 again; almostNext,
        // 0.395, lies beyond it, and the correction below moves on to 0.4.
        auto next = (std::trunc (value / step) + 1.0) * step;
        if ((step > 0.0 && almostNext > next) || (step < 0.0 && next > almostNext))
            next += step;

        // Where the precision runs out the walk would stand still.
        if (! (next > value))
            break;
        value = next;
    }

    return result;
}

std::list<Axis::Tick> Axis::createLabelledTicks (const std::list<Tick>& labels, double minSpacing)
{
    std::list<Tick> result;
    // Lies a full axis length before position 0, so a first label there is kept as long as
    // minSpacing is below 1.
    double last = -1.0;
    for (const auto& label : labels)
    {
        // The distance is taken from the last label kept, not the last one seen: with a spacing of
        // 0.1, positions 0, 0.05 and 0.12 keep 0 and 0.12.
        if (std::abs (label.position - last) > minSpacing)
        {
            result.push_back (label);
            last = label.position;
        }
    }
    return result;
}

std::list<Axis::Tick> Axis::createDecibelTicks (double start, double end, double minSpacing)
{
    std::list<Tick> result;
    if (end - start == 0.0)
        return result;

    const auto span = end - start;
    // True when the ends have different signs or one of them is 0. Zero has no finite level, so
    // such a range cannot be walked from one end's level to the other's.
    const auto touchesZero = (start > 0.0) != (end > 0.0) || start == 0.0 || end == 0.0;

    if (touchesZero)
    {
        // Amplitude 0 sits at 0.5 for -1 to 1 and at 0 for 0 to 1.
        const auto zeroPosition = (0.0 - start) / span;
        result.push_back ({ juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e")), static_cast<float> (zeroPosition) });

        // Each side walks up from -96 dB towards its own end, keeping marks that do not crowd the last kept one.
        for (const auto& [sign, sideEnd] : { std::pair { -1.0f, start }, std::pair { 1.0f, end } })
        {
            // Each side starts again from the zero mark, so neither crowds it, and the marks of
            // one side do not affect those of the other.
            auto last = zeroPosition;
            const auto lastMark = std::max (lastDecibelMark (sideEnd), -96);
            // For 0 to 1 with a spacing of 0.12 the marks kept are -18, -12, -8, -5, -3 and -1.
            // The 0 dB mark at position 1 is dropped, being only about 0.11 from -1 dB.
            for (int decibels = -96; decibels <= lastMark; ++decibels)
            {
                const auto value = sign * gainOfDecibels (static_cast<float> (decibels));
                const auto position = (value - start) / span;
                if (position >= 0.0 && position <= 1.0 && std::abs (position - last) > minSpacing)
                {
                    result.push_back ({ juce::String (decibels), static_cast<float> (position) });
                    last = position;
                }
            }
        }
        return result;
    }

    // Both ends have the same sign here. On the negative side the level falls as the value rises,
    // so the sign also sets the direction of the walk.
    const auto sign = start > 0.0 ? 1.0f : -1.0f;
    const auto startLevel = decibelsOfGain (std::abs (static_cast<float> (start)));
    const auto endLevel = decibelsOfGain (std::abs (static_cast<float> (end)));
    // The step is a power of ten near a tenth of the level span times the spacing, finer than the
    // labels need; the distance test in the loop then picks the marks. From 0.1 to 1 the span is
    // 20 dB, and a spacing of 0.1 gives the exponent -1, so steps of 0.1 dB with one decimal.
    const auto exponent = std::nearbyint (std::log10 (std::abs (endLevel - startLevel) * static_cast<float> (minSpacing)) - 1.0f);
    const auto step = std::pow (10.0f, exponent);
    // Equal levels (an amplitude range below single precision) give no step to walk with.
    if (! (step > 0.0f) || ! std::isfinite (step))
        return result;
    const auto decimals = std::max (-static_cast<int> (std::floor (std::log10 (step))), 0);

    auto level = std::trunc (startLevel / step) * step;
    double last = -1.0;
    // Multiplying both sides by the sign lets one comparison serve a rising and a falling walk. It
    // is strict, so the end level itself gets no mark.
    while (level * sign < endLevel * sign)
    {
        const auto position = (gainOfDecibels (level) * sign - start) / span;
        if (position >= 0.0 && position <= 1.0 && std::abs (position - last) > minSpacing)
        {
            result.push_back ({ juce::String (withoutNegativeZero (level), decimals), static_cast<float> (position) });
            last = position;
        }

        const auto nextLevel = level + step * sign;
        // When the step is too small to change a float of this size, the loop would never end.
        if (nextLevel == level)
            break;
        level = nextLevel;
    }
    return result;
}

double Axis::getMinSpacing (int orientation, int width, int height, float sampleLabelWidth, float fontHeight)
{
    // A sample label 40 pixels wide on a 500 pixel axis gives 0.2; a label height of 12 on a
    // vertical axis of 240 pixels gives 0.1.
    if (isHorizontal (orientation))
        return sampleLabelWidth * 2.5 / width;
    return fontHeight * 2.0 / height;
}

double Axis::getMinSpacingFor (float sampleLabelWidth) const
{
    return getMinSpacing (orientation, getWidth(), getHeight(), sampleLabelWidth, fontHeight);
}

void Axis::updateTicks()
{
    ticks.clear();
    // The spacing divides by the width or height, so without a size the tick list just stays
    // empty.
    if (getWidth() < 1 || getHeight() < 1)
        return;

    switch (tickMode)
    {
        case mappedTicks:
        {
            if (rangeEnd - rangeStart == 0.0)
                return;
            const auto& valueMapping = getMapping();
            const auto mappedStart = valueMapping.map (rangeStart), mappedEnd = valueMapping.map (rangeEnd);
            if (! std::isfinite (mappedStart) || ! std::isfinite (mappedEnd))
                return;
            // The range ends as labels stand for the width of every label.
            const auto sampleStep = findStep (valueMapping, rangeStart, 0.1, mappedStart, mappedEnd);
            // The spacing depends on the label width and the width on the step's decimals. A
            // provisional step for a spacing of 0.1 breaks that circle: 0 to 100 gives the step
            // 10, and "0" and "100" are measured.
            const auto sampleWidth = std::max (font.getStringWidthFloat (formatTickValue (rangeStart, sampleStep)),
                                               font.getStringWidthFloat (formatTickValue (rangeEnd, sampleStep)));
            ticks = createMappedTicks (rangeStart, rangeEnd, valueMapping, getMinSpacingFor (sampleWidth));
            break;
        }
        case decibelTicks:
            if (rangeEnd - rangeStart == 0.0)
                return;
            // Labels given earlier are forgotten once decibel ticks are built; going back to
            // labelled ticks takes a new setTickLabels call.
            tickLabels.clear();
            ticks = createDecibelTicks (rangeStart, rangeEnd, getMinSpacingFor (font.getStringWidthFloat ("-0.0")));
            break;
        case labelledTicks:
        {
            // The widest of all given labels sets the spacing, even if thinning then drops that
            // label.
            float widest = 0.0f;
            for (const auto& label : tickLabels)
                widest = std::max (widest, font.getStringWidthFloat (label.label));
            ticks = createLabelledTicks (tickLabels, getMinSpacingFor (widest));
            break;
        }
        default:
            break;
    }
}

// The order is that of the tick list. For a decibel range around zero this is not ascending: the
// zero mark comes first, then the negative side going outwards, then the positive side.
std::vector<float> Axis::getTickPositions() const
{
    std::vector<float> positions;
    positions.reserve (ticks.size());
    for (const auto& tick : ticks)
        positions.push_back (tick.position);
    return positions;
}

//==================================================================================================
float Axis::getPixelPosition (float position) const noexcept
{
    const auto m = static_cast<float> (margin);
    // The margin is left free at both ends. With 234 pixels and a margin of 17, positions 0 and 1
    // lie at 17 and 217 on a horizontal axis and at 217 and 17 on a vertical one, where y grows
    // downwards.
    if (isHorizontal (orientation))
        return (static_cast<float> (getWidth()) - 2.0f * m) * position + m;
    const auto height = static_cast<float> (getHeight());
    return height - (height - 2.0f * m) * position - m;
}

juce::Line<float> Axis::getTickLine (float position) const noexcept
{
    const auto along = getPixelPosition (position);
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    switch (orientation)
    {
        case verticalLabelsLeft: return { width, along, width - tickLength, along };
        case horizontalLabelsAbove: return { along, height - tickLength, along, height };
        case verticalLabelsRight: return { 0.0f, along, tickLength, along };
        default: return { along, 0.0f, along, tickLength };
    }
}

juce::Rectangle<float> Axis::getLabelBox (float position, float labelWidth) const noexcept
{
    const auto along = getPixelPosition (position);
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    switch (orientation)
    {
        case verticalLabelsLeft:
            return { width - tickLength - labelWidth - labelGap, along - fontHeight / 2.0f, labelWidth, fontHeight };
        case horizontalLabelsAbove:
            return { along - labelWidth / 2.0f, height - tickLength - std::floor (fontHeight), labelWidth, fontHeight };
        case verticalLabelsRight:
            return { tickLength + labelGap, along - fontHeight / 2.0f, labelWidth, fontHeight };
        default:
            return { along - labelWidth / 2.0f, tickLength, labelWidth, fontHeight };
    }
}

juce::Point<int> Axis::getCaptionAnchor() const noexcept
{
    // Under the -90 degree rotation a point (x, y) lands at (y, -x) in the component. For a
    // vertical axis x is therefore minus half the height, and y is the baseline's distance from
    // the left edge.
    const auto width = getWidth(), height = getHeight();
    switch (orientation)
    {
        case verticalLabelsLeft: return { -(height / 2), static_cast<int> (fontHeight) };
        case horizontalLabelsAbove: return { width / 2, static_cast<int> (std::floor (1.6f * fontHeight)) };
        case verticalLabelsRight: return { -(height / 2), static_cast<int> (std::floor (static_cast<float> (width) - fontHeight)) };
        default: return { width / 2, static_cast<int> (std::floor (static_cast<float> (height) - fontHeight)) };
    }
}

juce::Range<float> Axis::getLabelBand() const
{
    if (ticks.empty())
        return {};

    if (isHorizontal (orientation))
    {
        // The labels' text is centred in boxes fontHeight high, whatever the font's height.
        const auto box = getLabelBox (ticks.front().position, 0.0f);
        const auto centre = box.getCentreY();
        return { centre - font.getHeight() / 2.0f, centre + font.getHeight() / 2.0f };
    }

    // Label widths differ on a vertical axis, so all boxes are joined. The first box replaces the
    // empty range, since a union with 0 to 0 would stretch the band to the left edge.
    auto band = juce::Range<float>();
    for (const auto& tick : ticks)
    {
        const auto box = getLabelBox (tick.position, font.getStringWidthFloat (tick.label));
        const juce::Range<float> across (box.getX(), box.getRight());
        band = band.isEmpty() ? across : band.getUnionWith (across);
    }
    return band;
}

juce::Rectangle<float> Axis::getCaptionInkBounds (const juce::Font& captionFont) const
{
    juce::GlyphArrangement line;
    line.addLineOfText (captionFont, caption, 0.0f, 0.0f);
    juce::Path outline;
    line.createPath (outline);
    // The bounds of the glyph outlines are tighter than the font's line height, and their top is
    // negative for letters above the baseline.
    const auto ink = outline.getBounds(); // around the baseline's start
    const auto width = captionFont.getStringWidthFloat (caption);

    const auto anchor = getCaptionAnchor().toFloat();
    // The text is centred on the anchor as in paint, so the ink, measured from the text's start,
    // must be shifted by half the text width.
    const auto start = anchor.x - width / 2.0f;
    if (isHorizontal (orientation))
        return ink.translated (start, anchor.y);

    // Rotated by -90 degrees: the text reads upwards, its top towards the left edge.
    return { anchor.y + ink.getY(), -(start + ink.getRight()), ink.getHeight(), ink.getWidth() };
}

juce::Font Axis::getCaptionFont() const
{
    if (caption.isEmpty())
        return font;

    // The ink is measured once at full size; the factor is derived from it without measuring
    // again.
    const auto ink = getCaptionInkBounds (font);
    const auto across = isHorizontal (orientation) ? juce::Range<float> (ink.getY(), ink.getBottom())
                                                   : juce::Range<float> (ink.getX(), ink.getRight());
    const auto along = isHorizontal (orientation) ? juce::Range<float> (ink.getX(), ink.getRight())
                                                  : juce::Range<float> (ink.getY(), ink.getBottom());
    const auto length = static_cast<float> (isHorizontal (orientation) ? getWidth() : getHeight());
    const auto depth = static_cast<float> (isHorizontal (orientation) ? getHeight() : getWidth());
    const auto baseline = static_cast<float> (getCaptionAnchor().y);

    // The letters grow from the baseline in proportion to the font's height: find the factor that keeps them
    // within the component, clear of the labels, and no longer than the axis.
    auto scale = 1.0f;
    // Lowers the factor until the extent fits the room: 16 pixels of letters in 10 pixels of room
    // give 0.625. Negative room counts as none, and a side without ink sets no limit.
    const auto limit = [&scale] (float room, float extent)
    {
        if (extent > 0.0f)
            scale = juce::jmin (scale, juce::jmax (0.0f, room) / extent);
    };
    limit (length, along.getLength());
    limit (baseline, baseline - across.getStart());            // before the baseline
    limit (depth - baseline, across.getEnd() - baseline);      // after it
    if (const auto labels = getLabelBand(); ! labels.isEmpty())
    {
        // Labels that lie before the baseline limit the part of the letters above it; otherwise
        // the part below must end where the labels begin.
        if (labels.getEnd() <= baseline)
            limit (baseline - labels.getEnd(), baseline - across.getStart());
        else
            limit (labels.getStart() - baseline, across.getEnd() - baseline);
    }

    if (scale >= 1.0f)
        return font;
    // The minimum height wins over the room, so a caption with very little space can still
    // overlap. A font already below the minimum keeps its own height.
    return font.withHeight (juce::jmax (juce::jmin (TextFitter::minimumFontHeight, font.getHeight()),
                                        font.getHeight() * scale));
}

int Axis::getDragZone (juce::Point<int> point) const noexcept
{
    const auto width = getWidth(), height = getHeight();
    const auto tickArea = isHorizontal (orientation) ? juce::Rectangle<int> (margin, 0, std::max (width - 2 * margin, 0), height)
                                                     : juce::Rectangle<int> (0, margin, width, std::max (height - 2 * margin, 0));
    // With a width of 234 and a margin of 17 a horizontal axis reacts from x = 9 to 224: 9 to 16
    // is zone 1, 17 to 217 zone 3 and 218 to 224 zone 2.
    const auto reach = tickArea.expanded (8);
    if (! reach.contains (point))
        return 0;

    // The 8 pixels beyond each end of the tick area move that end, along x whatever the orientation.
    if (std::abs (reach.getX() - point.x) < 8)
        return 1;
    if (std::abs (reach.getRight() - point.x) < 8)
        return 2;
    return 3;
}

//==================================================================================================
void Axis::paint (juce::Graphics& g)
{
    // An empty, reversed or NaN range draws nothing, not even the caption.
    if (! (rangeEnd > rangeStart))
        return;

    g.setFont (font);
    const auto tickColour = findColour (tickColourId), labelColour = findColour (labelColourId);
    for (const auto& tick : ticks)
    {
        g.setColour (tickColour);
        g.drawLine (getTickLine (tick.position), 0.5f);

        g.setColour (labelColour);
        const auto box = getLabelBox (tick.position, font.getStringWidthFloat (tick.label));
        // The box is cut to whole pixels and may be slightly narrower than the text; the last
        // argument turns off the ellipsis that would otherwise replace its end.
        g.drawText (tick.label, static_cast<int> (box.getX()), static_cast<int> (box.getY()), static_cast<int> (box.getWidth()),
                    static_cast<int> (box.getHeight()), juce::Justification::centredLeft, false);
    }

    if (caption.isEmpty())
        return;

    // Restores the unrotated graphics state when paint returns.
    const juce::Graphics::ScopedSaveState state (g);
    g.setColour (labelColour);
    g.setFont (getCaptionFont());
    if (! isHorizontal (orientation))
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi));
    const auto anchor = getCaptionAnchor();
    g.drawSingleLineText (caption, anchor.x, anchor.y, juce::Justification::horizontallyCentred);
}

void Axis::resized()
{
    updateTicks();
}

void Axis::lookAndFeelChanged()
{
    // The font must be renewed before the ticks, whose spacing depends on the label widths.
    updateFont();
    updateTicks();
}

bool Axis::hitTest (int, int)
{
    // While the axis is not interactive, mouse events pass through to whatever lies behind it.
    return interactive;
}

juce::MouseCursor Axis::getMouseCursor()
{
    if (! interactive)
        return juce::Component::getMouseCursor();

    // During a drag the zone of the press stays in force, so the cursor does not change when the
    // pointer leaves it.
    const auto zone = dragZone != 0 ? dragZone : getDragZone (getMouseXYRelative());
    if (zone == 1 || zone == 2)
        return juce::MouseCursor::LeftRightResizeCursor;
    if (zone == 3)
        return juce::MouseCursor::DraggingHandCursor;
    return juce::MouseCursor::NormalCursor;
}

void Axis::mouseDown (const juce::MouseEvent& e)
{
    if (! interactive)
        return;
    const auto& valueMapping = getMapping();
    // The ends are kept in mapped units for the whole drag. Each drag event gives its distance
    // from the press and is applied to these values, so movements do not add up twice.
    mappedStartAtPress = valueMapping.map (rangeStart);
    mappedEndAtPress = valueMapping.map (rangeEnd);
    dragZone = getDragZone (e.getPosition());
}

void Axis::mouseDrag (const juce::MouseEvent& e)
{
    if (! interactive || dragZone == 0)
        return;

    const auto horizontal = isHorizontal (orientation);
    const auto delta = horizontal ? e.getDistanceFromDragStartX() : e.getDistanceFromDragStartY();
    const auto usableLength = (horizontal ? getWidth() : getHeight()) - 2 * margin;
    if (usableLength <= 0)
        return;
    // With mapped ends 0 and 100 and 200 usable pixels, a drag of 50 pixels shifts by 25.
    const auto shift = (mappedEndAtPress - mappedStartAtPress) * delta / usableLength;

    auto newStart = mappedStartAtPress, newEnd = mappedEndAtPress;
    // The dragged end stops at minimumSpan from the other one: from 0 to 100 with a span of 1, a
    // shift of 150 leaves the start at 99.
    if (dragZone == 1)
        newStart = std::min (mappedEndAtPress - minimumSpan, newStart + shift);
    else if (dragZone == 2)
        newEnd = std::max (mappedStartAtPress + minimumSpan, newEnd + shift);
    else
    {
        newStart += shift;
        newEnd += shift;
    }

    const auto& valueMapping = getMapping();
    const auto low = valueMapping.map (lowerBound), high = valueMapping.map (upperBound);
    // Panning keeps the span at a bound: 20 to 60 shifted by 50 would be 70 to 110, and with an
    // upper bound of 100 becomes 60 to 100. The lower bound works the same way, and neither end is
    // pushed past the opposite bound.
    if (high < newEnd)
    {
        newStart = std::max (low, high - (newEnd - newStart));
        newEnd = high;
    }
    else if (low > newStart)
    {
        newEnd = std::min (high, newEnd - newStart + low);
        newStart = low;
    }

    rangeStart = valueMapping.unmap (newStart);
    rangeEnd = valueMapping.unmap (newEnd);
    // The ticks are rebuilt before the listeners run, so a display can fetch matching grid
    // positions in its callback.
    updateTicks();
    repaint();

    const double newRange[] { rangeStart, rangeEnd };
    // The loop runs over a copy, so a callback may add or remove listeners. One removed during the
    // round is still called and must stay alive until it ends. The array is local, so its pointer
    // is good only during the call.
    for (auto* listener : std::list<Listener*> (listeners))
        listener->axisRangeChanged (newRange);
}

void Axis::mouseUp (const juce::MouseEvent&)
{
    // Zone 0 makes mouseDrag return early and lets the cursor follow the pointer again.
    dragZone = 0;
}

void Axis::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! interactive)
        return;
    // The range is left alone here; what a double click does is up to the listeners.
    for (auto* listener : std::list<Listener*> (listeners))
        listener->axisDoubleClicked();
}
} // namespace vexo

/*
 * Checks how floats are turned into parameter values: roundToNearest first, then the typed
 * parameters that round and clamp with it, and last the texts shown for a bool. Values come in as
 * floats whatever the parameter type is, so much of the tables deals with halves, with inputs
 * beyond the int range and with NaN. The choice texts of a bool parameter depend on whether a
 * translate function is installed when the parameter is built.
 */
#include "engine/audio/BoolProcessorParameter.h"
#include "engine/audio/RoundToNearest.h"
#include "engine/audio/TypedProcessorParameter.h"
#include "tests/audio/TranslatingHook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexo::audio
{
namespace
{
TEST (RoundToNearest, HalvesGoToTheEvenNeighbour)
{
    // A tie goes to the even neighbour, so both 1.5 and 2.5 give 2. Rounding halves upwards would
    // give 1 for 0.5 and 3 for 2.5.
    const struct
    {
        float input;
        int expected;
    } cases[] = { { 0.5f, 0 },   { 1.5f, 2 },      { 2.5f, 2 },  { -0.5f, 0 }, { -1.5f, -2 },
                  { 0.51f, 1 },  { -0.51f, -1 },   { 3.49f, 3 }, { 7.0f, 7 },  { -123456.0f, -123456 },
                  { 1.4f, 1 },   { -2.5f, -2 } };

    for (const auto& c : cases)
        EXPECT_EQ (roundToNearest (c.input), c.expected) << c.input;
}

TEST (RoundToNearest, BeyondTheIntRangeSaturatesAndNaNGivesZero)
{
    constexpr int largest = std::numeric_limits<int>::max();
    constexpr int smallest = std::numeric_limits<int>::min();

    // Converting NaN or an out-of-range float to int is undefined in C++, so these inputs need an
    // answer of their own.
    EXPECT_EQ (roundToNearest (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (roundToNearest (std::numeric_limits<float>::infinity()), largest);
    EXPECT_EQ (roundToNearest (-std::numeric_limits<float>::infinity()), smallest);
    // This is 2 to the power of 32, whose low 32 bits are all zero; a conversion that wraps would
    // return 0 here.
    EXPECT_EQ (roundToNearest (4294967296.0f), largest);
    EXPECT_EQ (roundToNearest (1.0e20f), largest);
    EXPECT_EQ (roundToNearest (-2147483648.0f), smallest);
    EXPECT_EQ (roundToNearest (-1.0e20f), smallest);
    // The largest float below 2 to the power of 31, since floats are 128 apart there. It still
    // fits an int and must come back unchanged, not saturated.
    EXPECT_EQ (roundToNearest (2147483520.0f), 2147483520);
}

TEST (TypedProcessorParameter, FreshParametersAreZeroAndOnlyIntAndBoolAreDiscrete)
{
    TypedProcessorParameter<float> floatParameter;
    TypedProcessorParameter<int> intParameter;
    TypedProcessorParameter<bool> boolParameter;

    EXPECT_FALSE (floatParameter.isDiscrete);
    EXPECT_TRUE (intParameter.isDiscrete);
    EXPECT_TRUE (boolParameter.isDiscrete);

    // Starting from -1 shows that getRange really writes both zeros.
    float min = -1.0f, max = -1.0f;
    floatParameter.getRange (min, max);
    EXPECT_EQ (min, 0.0f);
    EXPECT_EQ (max, 0.0f);
    EXPECT_EQ (floatParameter.getValue(), 0.0f);
    EXPECT_EQ (intParameter.getDefaultValue(), 0.0f);
    EXPECT_EQ (intParameter.getPrecision(), 0);
    EXPECT_FALSE (boolParameter.changed.load());
    EXPECT_TRUE (boolParameter.isAutomatable);
    EXPECT_FALSE (boolParameter.isMetaParameter);
    EXPECT_FALSE (boolParameter.gestureActive);
}

TEST (TypedProcessorParameter, FloatClampsToItsRangeAndAlwaysRaisesChanged)
{
    // The numbers are minimum, maximum, default and precision, in that order.
    TypedProcessorParameter<float> gain ("Gain", "dB", -30.0f, 0.0f, -3.0f, 2);
    EXPECT_EQ (gain.getValue(), -3.0f);

    // The last two rows set the same value twice. The second one changes nothing, but must raise
    // the flag all the same.
    const struct
    {
        float input;
        float expected;
    } cases[] = { { 5.0f, 0.0f }, { -31.0f, -30.0f }, { -12.25f, -12.25f }, { -30.0f, -30.0f }, { -30.0f, -30.0f } };

    for (const auto& c : cases)
    {
        // setValue only raises the flag, so it is lowered by hand before each row.
        gain.changed = false;
        gain.setValue (c.input);
        EXPECT_EQ (gain.getValue(), c.expected) << c.input;
        EXPECT_TRUE (gain.changed.load()) << c.input;
    }
}

TEST (TypedProcessorParameter, IntRoundsThenClamps)
{
    // Range 1 to 4, starting at 1.
    TypedProcessorParameter<int> mode ("Mode", "", 1, 4, 1, 0);

    // 0.2 rounds to 0 and is then lifted to the minimum, 1. 4294967298 is stored in a float as
    // 4294967296; wrapped to int it would be 0 and end at 1, but it saturates and is clamped to 4.
    const struct
    {
        float input;
        float expected;
    } cases[] = { { 2.5f, 2.0f }, { 3.5f, 4.0f }, { 0.2f, 1.0f }, { 9.0f, 4.0f }, { 1.51f, 2.0f }, { -100.0f, 1.0f },
                  { 4294967298.0f, 4.0f }, { -4294967296.0f, 1.0f } };

    for (const auto& c : cases)
    {
        mode.setValue (c.input);
        EXPECT_EQ (mode.getValue(), c.expected) << c.input;
    }
}

TEST (TypedProcessorParameter, BoolIsTrueForAnythingThatRoundsAwayFromZero)
{
    BoolProcessorParameter enabled ("Enabled", "", true);
    EXPECT_EQ (enabled.getValue(), 1.0f);

    // The input is rounded before it is compared with zero: 0.5 goes to 0 and is false, while -0.7
    // goes to -1 and is true. The two huge values would become 0 if the conversion wrapped, and so
    // would wrongly read as false.
    const struct
    {
        float input;
        bool expected;
    } cases[] = { { 0.5f, false }, { 0.6f, true }, { -0.7f, true }, { 0.51f, true }, { -1.0f, true }, { 0.0f, false },
                  { 7.0f, true }, { 4294967296.0f, true }, { -4294967296.0f, true } };

    for (const auto& c : cases)
    {
        enabled.setValue (c.input);
        EXPECT_EQ (enabled.value.load(), c.expected) << c.input;
    }
}

TEST (TypedProcessorParameter, InfoRecordDescribesTheParameter)
{
    TypedProcessorParameter<float> ceiling ("Ceiling", "dB", -20.0f, 0.0f, -0.1f, 1);
    ceiling.scaleType = 1;
    ceiling.isAutomatable = false;

    const auto info = ceiling.getInfo();
    EXPECT_EQ (info.name, "Ceiling");
    EXPECT_EQ (info.unit, "dB");
    EXPECT_EQ (info.min, -20.0f);
    EXPECT_EQ (info.max, 0.0f);
    EXPECT_EQ (info.defaultValue, -0.1f);
    EXPECT_EQ (info.precision, 1);
    EXPECT_EQ (info.scaleType, 1);
    EXPECT_FALSE (info.isDiscrete);
    EXPECT_TRUE (info.isValid);
    EXPECT_FALSE (info.isAutomatable);

    // A record built without a parameter is marked invalid, which tells it apart from a filled
    // one.
    const ParameterInfo missing;
    EXPECT_EQ (missing.precision, 2);
    EXPECT_FALSE (missing.isValid);
    EXPECT_TRUE (missing.isAutomatable);
}

TEST (BoolProcessorParameter, ChoiceTextsAreTranslatedWhenBuiltInvalidWhenShown)
{
    BoolProcessorParameter untranslated ("Bypass", "", false);
    ASSERT_TRUE (untranslated.valueToText);
    EXPECT_EQ (untranslated.valueToText (0.0f), "Off");
    // The value is rounded before a text is chosen, so 1.4 counts as 1. A result other than 0 or 1
    // has no text of its own.
    EXPECT_EQ (untranslated.valueToText (1.4f), "On");
    EXPECT_EQ (untranslated.valueToText (2.0f), "Invalid");

    // From here on translated texts carry angle brackets, which separates the texts fixed at
    // construction from those looked up at the call.
    test::TranslatingHook hook;

    // Built before the hook: keeps its texts; only "Invalid" is looked up at the call.
    EXPECT_EQ (untranslated.valueToText (1.0f), "On");
    // The text lookup is stricter than setValue: -1 would switch the parameter on, but has no
    // choice text.
    EXPECT_EQ (untranslated.valueToText (-1.0f), "<Invalid>");

    BoolProcessorParameter translated ("Bypass", "", false);
    EXPECT_EQ (translated.valueToText (0.5f), "<Off>");
    EXPECT_EQ (translated.valueToText (1.0f), "<On>");
    // NaN rounds to 0 and therefore shows the text for false.
    EXPECT_EQ (translated.valueToText (std::nanf ("")), "<Off>");
    // The name is stored as passed in; only the choice texts are translated.
    EXPECT_EQ (translated.name, "Bypass");

    float min = -1.0f, max = -1.0f;
    translated.getRange (min, max);
    EXPECT_EQ (min, 0.0f);
    EXPECT_EQ (max, 1.0f);
    EXPECT_TRUE (translated.isDiscrete);
    EXPECT_EQ (translated.getPrecision(), 0);
}
} // namespace
} // namespace vexo::audio

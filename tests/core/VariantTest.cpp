#include "engine/core/Variant.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
enum TestMode : int
{
    firstMode = 0,
    secondMode = 1,
    thirdMode = 7
};

template <typename Exception>
void expectThrowsWithText (const std::function<void()>& action, const std::string& expectedText)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception, expected \"" << expectedText << "\"";
    }
    catch (const Exception& exception)
    {
        EXPECT_EQ (expectedText, exception.what());
    }
}

const std::string invalidType = "Variant::get: Invalid type exception.";
} // namespace

TEST (VariantTest, TextFormsOfEveryType)
{
    EXPECT_EQ ("0.100000", Variant (0.1f).toString());
    EXPECT_EQ ("0.500000", Variant (0.5).toString());
    EXPECT_EQ ("-12.250000", Variant (-12.25).toString());
    EXPECT_EQ ("100000000000000000000.000000", Variant (1e20).toString());
    EXPECT_EQ ("0.007812", Variant (0.0078125).toString()); // an exact tie rounds to even, as printf does
    EXPECT_EQ ("-0.000000", Variant (-1e-9).toString());
    EXPECT_EQ ("-42", Variant (-42).toString());
    EXPECT_EQ ("4294967295", Variant (4294967295u).toString());
    EXPECT_EQ ("-9223372036854775808", Variant (std::numeric_limits<std::int64_t>::min()).toString());
    EXPECT_EQ ("18446744073709551615", Variant (std::numeric_limits<std::uint64_t>::max()).toString());
    EXPECT_EQ ("1", Variant (true).toString());
    EXPECT_EQ ("0", Variant (false).toString());
    EXPECT_EQ ("7", Variant (thirdMode).toString());
    EXPECT_EQ ("text with spaces", Variant (std::string ("text with spaces")).toString());
    EXPECT_EQ ("", Variant (juce::String ("framework text")).toString());
    EXPECT_EQ ("", Variant().toString());
}

TEST (VariantTest, TextFormDoesNotFollowTheProcessLocale)
{
    const char* previous = std::setlocale (LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";

    if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale installed";

    Variant value (0.5);
    EXPECT_EQ ("0.500000", value.toString());
    value.fromString ("2.25");
    EXPECT_EQ (2.25, value.get<double>());
    std::setlocale (LC_NUMERIC, saved.c_str());
}

TEST (VariantTest, ParsingFollowsTheStandardConversions)
{
    Variant integer (0);
    integer.fromString ("  42xyz");
    EXPECT_EQ (42, integer.get<int>());
    integer.fromString ("-17");
    EXPECT_EQ (-17, integer.get<int>());

    Variant unsignedValue (0u);
    unsignedValue.fromString ("-1");
    EXPECT_EQ (0xffffffffu, unsignedValue.get<unsigned int>());

    Variant unsigned64 (std::uint64_t (0));
    unsigned64.fromString ("-1");
    EXPECT_EQ (std::numeric_limits<std::uint64_t>::max(), unsigned64.get<std::uint64_t>());

    Variant signed64 (std::int64_t (0));
    signed64.fromString ("-2147483648");
    EXPECT_EQ (-2147483648LL, signed64.get<std::int64_t>());

    Variant flag (false);
    flag.fromString ("2");
    EXPECT_TRUE (flag.get<bool>());
    flag.fromString ("0");
    EXPECT_FALSE (flag.get<bool>());

    Variant mode (firstMode);
    mode.fromString ("7");
    EXPECT_EQ (thirdMode, mode.get<TestMode>());

    Variant single (0.0f);
    single.fromString ("1e40");
    EXPECT_TRUE (std::isinf (single.get<float>()));
    EXPECT_GT (single.get<float>(), 0.0f);
    single.fromString (" -0.75dB");
    EXPECT_EQ (-0.75f, single.get<float>());

    Variant text (std::string ("old"));
    text.fromString ("  new 12");
    EXPECT_EQ ("  new 12", text.get<std::string>());

    Variant framework (juce::String ("kept"));
    framework.fromString ("ignored");
    EXPECT_EQ (juce::String ("kept"), framework.get<juce::String>());
}

TEST (VariantTest, FailedParseThrowsExactTextAndKeepsTheValue)
{
    struct Case
    {
        Variant value;
        std::string text;
        bool outOfRange;
        std::string expectedMessage;
    };

    const std::vector<Case> cases {
        { Variant (5), "abc", false, "invalid stoi argument" },
        { Variant (5), "", false, "invalid stoi argument" },
        { Variant (true), "yes", false, "invalid stoi argument" },
        { Variant (secondMode), "-", false, "invalid stoi argument" },
        { Variant (5), "2147483648", true, "stoi argument out of range" },
        { Variant (5u), "4294967295", true, "stoi argument out of range" },
        { Variant (std::int64_t (5)), "-2147483649", true, "stoi argument out of range" },
        { Variant (std::uint64_t (5)), "99999999999999999999999", true, "stoi argument out of range" },
        { Variant (1.5f), "dB", false, "invalid stod argument" },
        { Variant (1.5), ".", false, "invalid stod argument" },
        { Variant (1.5f), "1e400", true, "stod argument out of range" },
        { Variant (1.5), "-1e400", true, "stod argument out of range" },
    };

    for (auto testCase : cases)
    {
        SCOPED_TRACE (testCase.text);
        const auto before = testCase.value.toString();
        auto parse = [&] { testCase.value.fromString (testCase.text); };

        if (testCase.outOfRange)
            expectThrowsWithText<std::out_of_range> (parse, testCase.expectedMessage);
        else
            expectThrowsWithText<std::invalid_argument> (parse, testCase.expectedMessage);

        EXPECT_EQ (before, testCase.value.toString());
    }
}

TEST (VariantTest, GetNeedsTheExactType)
{
    Variant flag (true);
    expectThrowsWithText<std::runtime_error> ([&] { flag.get<int>(); }, invalidType);

    Variant integer (3);
    expectThrowsWithText<std::runtime_error> ([&] { integer.get<unsigned int>(); }, invalidType);
    expectThrowsWithText<std::runtime_error> ([&] { integer.get<TestMode>(); }, invalidType);

    const Variant single (1.0f);
    expectThrowsWithText<std::runtime_error> ([&] { single.get<double>(); }, invalidType);

    const Variant empty;
    expectThrowsWithText<std::runtime_error> ([&] { empty.get<int>(); }, invalidType);
    EXPECT_TRUE (empty.isEmpty());

    EXPECT_TRUE (integer.holds<int>());
    EXPECT_FALSE (integer.holds<unsigned int>());
    EXPECT_TRUE (Variant ("literal").holds<std::string>());
}

TEST (VariantTest, CopiesShareOneHolderUntilReplaced)
{
    Variant original (1);
    Variant copy = original;

    copy.fromString ("12");
    EXPECT_EQ (12, original.get<int>());

    original.get<int>() = 30;
    EXPECT_EQ (30, copy.get<int>());

    copy.fromBytes (Variant (99).toBytes());
    EXPECT_EQ (99, original.get<int>());

    copy = Variant (5);
    EXPECT_EQ (99, original.get<int>());
    EXPECT_EQ (5, copy.get<int>());
}

TEST (VariantTest, BytesRoundTripAndWrongWidthsAreIgnored)
{
    EXPECT_EQ (4u, Variant (1.0f).toBytes().size());
    EXPECT_EQ (8u, Variant (1.0).toBytes().size());
    EXPECT_EQ (8u, Variant (std::uint64_t (1)).toBytes().size());
    EXPECT_EQ (std::vector<char> { 1 }, Variant (true).toBytes());
    EXPECT_EQ (std::vector<char> ({ 'a', '\0', 'b' }), Variant (std::string ("a\0b", 3)).toBytes());
    EXPECT_TRUE (Variant (juce::String ("x")).toBytes().empty());

    const auto littleEndian = Variant (0x01020304).toBytes();
    EXPECT_EQ (std::vector<char> ({ 4, 3, 2, 1 }), littleEndian);

    Variant target (-1.0);
    target.fromBytes (Variant (0.25).toBytes());
    EXPECT_EQ (0.25, target.get<double>());

    target.fromBytes ({ 1, 2, 3 });
    EXPECT_EQ (0.25, target.get<double>());

    Variant flag (false);
    flag.fromBytes ({ 7 });
    EXPECT_TRUE (flag.get<bool>());

    Variant text { std::string() };
    text.fromBytes ({ 'h', 'i' });
    EXPECT_EQ ("hi", text.get<std::string>());

    Variant empty;
    empty.fromBytes ({ 1, 2, 3, 4 });
    empty.fromString ("12");
    EXPECT_TRUE (empty.isEmpty());
    EXPECT_TRUE (empty.toBytes().empty());
}

TEST (VariantTest, DeepCopyOwnsItsValue)
{
    Variant original (std::string ("one"));
    Variant independent = original.deepCopy();

    independent.fromString ("two");
    EXPECT_EQ ("one", original.get<std::string>());
    EXPECT_EQ ("two", independent.get<std::string>());
    EXPECT_TRUE (Variant().deepCopy().isEmpty());
}

/*
 * Checks the conversion of sample positions to time-code text and back, in each of the modes 0 to
 * 11 and at the edges of 64-bit arithmetic. A test builds its settings with inMode, formats a
 * position, compares the text and usually reads it back through parsed. Frame-based forms lose the
 * part of a position inside a frame, so tables carry a separate expected value for the way back.
 * Later tests cover text that doesn't split cleanly, drop-frame numbering, the offset, and input
 * that must yield empty text or a refused parse.
 */
#include "ui/properties/TimeCodeFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexo
{
namespace
{
constexpr double rate48k = 48000.0;
// Chosen to sit exactly on a frame start at some rates and inside a frame at others. It is 88800
// frames of 2002 samples (mode 3), 111000 of 1601.6 (modes 6 and 7) and 111111 of 1600 (mode 8),
// but 88888.8 frames of 2000 (mode 4).
constexpr int64_t tableExample = 177777600; // 1 h 1 min 43.7 s at 48 kHz
constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();

TimeCodeFormat inMode (int mode, int64_t offset = 0)
{
    TimeCodeFormat format;
    format.mode = mode;
    format.offset = offset;
    return format;
}

/** The position the text parses to, or none when the parse is refused. */
std::optional<int64_t> parsed (const juce::String& text, const TimeCodeFormat& format, double sampleRate = rate48k)
{
    // A value no test expects as a result, so a parser that writes its output before refusing the
    // text is noticed below.
    int64_t position = -4711;
    if (! parseTimeCode (text, format, position, sampleRate))
    {
        EXPECT_EQ (position, -4711) << "a refused parse must leave the position untouched";
        return std::nullopt;
    }
    return position;
}

struct FormCase
{
    int mode;
    const char* text;
    int64_t parsedBack; // frame forms come back as the start of their frame
};

TEST (TimeCodeFormat, EveryFormOfOnePositionAndItsWayBack)
{
    // Mode 4 shows the loss: 3703.7 s is 16.8 frames into its second at 24 frames a second. The
    // text says 16, and reading it gives 3703 s + 16/24 s = 177776000 samples. Mode 2 works out as
    // 7407.4 beats at two beats a second, which is 1851 full bars of four plus 3.4 beats, counted
    // from one as 1852:4:400.
    const FormCase cases[] = {
        { 0, "01:01:43:700", tableExample },  { 1, "61m 43s:700", tableExample },
        { 2, "1852:4:400", tableExample },    { 3, "01:01:40:00", tableExample },
        { 4, "01:01:43:16", 177776000 },      { 5, "01:01:43:17", 177776640 },
        { 6, "01:01:40:00", tableExample },   { 7, "01:01:43;20", tableExample },
        { 8, "01:01:43:21", tableExample },   { 9, "177 777 600", tableExample },
        { 10, "01:01:43,700", tableExample }, { 11, "01:01:43.700", tableExample },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        const auto text = formatTimeCode (inMode (c.mode), tableExample, rate48k);
        EXPECT_EQ (text, c.text);
        EXPECT_EQ (parsed (text, inMode (c.mode)), c.parsedBack);
    }
}

TEST (TimeCodeFormat, PositionZeroAndTheDefaultForm)
{
    // Bars and beats count from one, so zero reads 1:1:000 there while the clock and frame fields
    // start at nought. Two sample rates are tried because position zero must not depend on the
    // rate.
    const std::pair<int, const char*> cases[] = { { 0, "00:00:00:000" }, { 1, "0m 00s:000" }, { 2, "1:1:000" },
                                                  { 7, "00:00:00;00" },  { 9, "0" },          { 11, "00:00:00.000" } };
    for (const auto& [mode, text] : cases)
        for (const double sampleRate : { 44100.0, 96000.0 })
            EXPECT_EQ (formatTimeCode (inMode (mode), 0, sampleRate), text) << mode << " at " << sampleRate;

    // The overloads without a TimeCodeFormat must agree with mode 0, in both directions.
    EXPECT_EQ (formatTimeCode (tableExample, rate48k), "01:01:43:700");
    int64_t position = 0;
    ASSERT_TRUE (parseTimeCode ("01:01:43:700", position, rate48k));
    EXPECT_EQ (position, tableExample);
}

TEST (TimeCodeFormat, SampleCountGroupsDigitsByThree)
{
    // The sign must not count as a digit, or -999 would gain a gap after the minus. int64Min is
    // listed because its magnitude is one more than int64Max, so code that simply negates it
    // before grouping would overflow.
    const std::pair<int64_t, const char*> cases[] = {
        { 999, "999" }, { 1000, "1 000" }, { 1234567, "1 234 567" }, { -1234567, "-1 234 567" }, { -999, "-999" },
        { int64Max, "9 223 372 036 854 775 807" }, { int64Min, "-9 223 372 036 854 775 808" },
    };
    for (const auto& [position, text] : cases)
    {
        EXPECT_EQ (formatTimeCode (inMode (9), position, rate48k), text);
        EXPECT_EQ (parsed (text, inMode (9)), position) << text;
    }
    // Separators are dropped before reading; the rest reads like atoi.
    EXPECT_EQ (parsed ("12:34;5 6", inMode (9)), 123456);
    // An unknown character ends the number instead of being skipped: the 34 behind the x is lost,
    // whereas the separators in the line above vanish and the digits join up.
    EXPECT_EQ (parsed ("12x34", inMode (9)), 12);
}

TEST (TimeCodeFormat, ClockFieldsAsTokensOrByTheDigitFallback)
{
    // At 1 kHz a sample is a millisecond.
    const struct
    {
        int mode;
        const char* text;
        int64_t milliseconds;
    } cases[] = {
        { 0, "1:2:3:4", 3723004 },          // four tokens, used as they are
        { 0, "1234567", 754567 },           // no separator: 12 min 34 s 567 ms from the right
        { 11, "00:00:01.5", 15 },           // three tokens for four fields: digits 0000015 from the right
        { 10, "00:00:01,500", 1500 },
        { 1, "61m 43s:700", 3703700 },      // two tokens for three fields: digits 6143700
        { 0, "", 0 },                       // nothing reads as zero, as atoi does
        { 0, " 1: +2:-3:4x", 3720000 - 3000 + 4 },
    };
    // The 1000.0 makes the returned sample position equal to milliseconds. For 1234567 the
    // fallback takes 567 as milliseconds, 34 as seconds and 12 as minutes: 720000 + 34000 + 567 =
    // 754567.
    for (const auto& c : cases)
        EXPECT_EQ (parsed (c.text, inMode (c.mode), 1000.0), c.milliseconds) << c.text;
}

TEST (TimeCodeFormat, SplittingKeepsTheTokensBehindTheFallbackFields)
{
    juce::StringArray fields;
    // The widths are used from the right: 3, 2 and 2 digits use up 0000015, so the leading field
    // of width -1, which takes the rest, is empty. The three original tokens follow, the last
    // still 01.5 because the dot does not split.
    EXPECT_TRUE (splitTimeCodeFields ("00:00:01.5", { -1, 2, 2, 3 }, fields));
    EXPECT_EQ (fields.joinIntoString ("|"), "|00|00|015|00|00|01.5");

    fields.clear();
    splitTimeCodeFields ("12345", { 2, 2, 2 }, fields); // fewer digits than the widths ask for
    EXPECT_EQ (fields.joinIntoString ("|"), "1|23|45|12345");
}

TEST (TimeCodeFormat, DropFrameNumbersSkipTwoFramesAMinuteButEveryTenth)
{
    // Numbers 0 and 1 are left out at the start of a minute, except in minutes divisible by ten.
    // Ten minutes thus hold 18000 - 9 * 2 = 17982 frames. Frame 3598 opens minute 2: two skips of
    // two numbers give 3598 + 4 = 3602.
    const std::pair<int64_t, int64_t> framesAndNumbers[] = {
        { 0, 0 }, { 1799, 1799 }, { 1800, 1802 }, { 3597, 3599 }, { 3598, 3602 }, { 17981, 17999 }, { 17982, 18000 },
        { 19780, 19798 },
    };
    for (const auto& [frames, number] : framesAndNumbers)
    {
        EXPECT_EQ (toDropFrameNumber (frames), number) << frames;
        EXPECT_EQ (fromDropFrameNumber (number), frames) << number;
    }

    // Runs through two complete ten-minute cycles and a little of the third, so both kinds of
    // minute boundary are crossed. ASSERT stops at the first mismatch rather than reporting
    // thousands.
    for (int64_t frames = 0; frames < 2 * 17982 + 100; ++frames)
        ASSERT_EQ (fromDropFrameNumber (toDropFrameNumber (frames)), frames);

    // At the ends of the range there is no room to add or take off the skipped numbers, so the
    // value comes back unchanged.
    EXPECT_EQ (toDropFrameNumber (int64Max), int64Max);
    EXPECT_EQ (fromDropFrameNumber (int64Min), int64Min);
}

TEST (TimeCodeFormat, DropFrameTextsAt48k)
{
    const struct
    {
        int64_t position;
        const char* text;
        int64_t parsedBack;
    } cases[] = {
        { 2882880, "00:01:00;02", 2882880 },    // frame 1800: numbers 0 and 1 of minute 1 are skipped
        { 28799972, "00:10:00;00", 28799971 },  // frame 17982: every tenth minute keeps them
        { 31679648, "00:10:59;28", 31679648 },  // frame 19780
    };
    // A frame lasts 1601.6 samples here, so few frames start on a whole sample. Frame 17982 starts
    // at 28799971.2: 28799972 is the first whole sample within it, yet its text reads back as
    // 28799971.
    for (const auto& c : cases)
    {
        const auto text = formatTimeCode (inMode (TimeCodeFormat::smpte2997DropMode), c.position, rate48k);
        EXPECT_EQ (text, c.text);
        EXPECT_EQ (parsed (text, inMode (TimeCodeFormat::smpte2997DropMode)), c.parsedBack) << c.text;
    }
}

TEST (TimeCodeFormat, OffsetIsAddedForTextAndTakenOffAfterReading)
{
    EXPECT_EQ (formatTimeCode (inMode (9, 1000), 0, rate48k), "1 000");
    EXPECT_EQ (parsed ("1 000", inMode (9, 1000)), 0);

    // The offset counts samples, not milliseconds: 48000 of them at 48 kHz move the text by one
    // second.
    EXPECT_EQ (formatTimeCode (inMode (0, 48000), 0, rate48k), "00:00:01:000");
    EXPECT_EQ (parsed ("00:00:01:000", inMode (0, 48000)), 0);
}

TEST (TimeCodeFormat, UnknownModesGiveNoTextAndRefuseToParse)
{
    for (const int mode : { 12, -1, 1000 })
    {
        EXPECT_EQ (formatTimeCode (inMode (mode), tableExample, rate48k), "");
        EXPECT_EQ (parsed ("01:01:43:700", inMode (mode)), std::nullopt);
    }
}

TEST (TimeCodeFormat, PositionsBeyondThirtyTwoBitsKeepTheirValue)
{
    // Thirty days are 2592000000 ms, just above 2^31 = 2147483648. The LL suffix makes the product
    // 64-bit from the first factor on.
    constexpr int64_t thirtyDays = 30LL * 86400 * 48000;
    constexpr int64_t thousandDays = 1000LL * 86400 * 48000;
    const struct
    {
        int mode;
        int64_t position;
        const char* text;
        int64_t parsedBack;
    } cases[] = {
        { 0, thirtyDays, "720:00:00:000", thirtyDays },            // beyond 2^31 milliseconds
        { 1, thirtyDays, "43200m 00s:000", thirtyDays },
        { 11, thousandDays, "24000:00:00.000", thousandDays },
        { 8, thousandDays, "24000:00:00:00", thousandDays },        // beyond 2^31 frames
        { 7, thousandDays, "24000:01:26;11", 4147199999342 },      // drop frame drifts 86.4 ms a day
        { 2, thousandDays, "43200001:1:000", thousandDays },
    };
    // In the mode 7 row the text names frame 2589410589, which starts at 2589410589 * 1601.6 =
    // 4147199999342.4 samples, hence a way back 658 samples short of the position.
    for (const auto& c : cases)
    {
        const auto text = formatTimeCode (inMode (c.mode), c.position, rate48k);
        EXPECT_EQ (text, c.text) << c.mode;
        EXPECT_EQ (parsed (text, inMode (c.mode)), c.parsedBack) << c.mode;
    }
}

TEST (TimeCodeFormat, ExtremePositionsFormatWithoutWrapping)
{
    for (int mode = 0; mode <= 11; ++mode)
    {
        SCOPED_TRACE (mode);
        const auto text = formatTimeCode (inMode (mode), int64Max, rate48k);
        EXPECT_TRUE (text.isNotEmpty());
        // A product or sum that wrapped would turn negative, and a minus sign would give it away.
        // For int64Min a minus is legitimate, so there only the presence of text is checked.
        EXPECT_FALSE (text.containsChar ('-')) << text;
        EXPECT_TRUE (formatTimeCode (inMode (mode), int64Min, rate48k).isNotEmpty());
    }
    // 2^63 samples / 48000 / 3600 is about 53375995583.65 hours, so the hours field alone already
    // needs more than 32 bits.
    EXPECT_TRUE (formatTimeCode (inMode (0), int64Max, rate48k).startsWith ("53375995583:"));
    EXPECT_TRUE (formatTimeCode (inMode (8), int64Max, rate48k).startsWith ("53375995583:"));

    // The offset pushes the position out of range: no text rather than a wrapped one.
    EXPECT_EQ (formatTimeCode (inMode (9, 1), int64Max, rate48k), "");
    EXPECT_EQ (formatTimeCode (inMode (0, -1), int64Min, rate48k), "");
}

TEST (TimeCodeFormat, AbsurdTextsAndSettingsAreRefused)
{
    const struct
    {
        int mode;
        const char* text;
    } refused[] = {
        { 0, "99999999999999999999:00:00:000" }, // hours beyond 64 bits
        { 0, "9999999999999:00:00:000" },        // milliseconds beyond 64 bits
        { 0, "999999999999:00:00:000" },         // milliseconds fit, samples do not
        { 1, "-99999999999999999999m 00s:000" },
        { 2, "99999999999999999:1:000" },
        { 3, "99999999999999:00:00:00" },
        { 7, "9999999999999999:00:00;00" },
        { 9, "99 999 999 999 999 999 999" },
        { 9, "-9 223 372 036 854 775 809" },
    };
    // Each text overflows at some stage: while a field is read, while fields are combined, or on
    // conversion to samples. parsed also confirms that the refusal left the output alone.
    for (const auto& c : refused)
        EXPECT_EQ (parsed (c.text, inMode (c.mode)), std::nullopt) << c.mode << " " << c.text;

    // The offset taken off after reading would leave the range.
    EXPECT_EQ (parsed ("-9 223 372 036 854 775 808", inMode (9, 1)), std::nullopt);
    // Taking off int64Min means adding 2^63, one more than int64Max can hold.
    EXPECT_EQ (parsed ("0", inMode (9, int64Min)), std::nullopt);

    // Rates and bar settings that allow no conversion.
    for (const double badRate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        // NaN needs its own row in the list of rates because it fails ordered comparisons: a check
        // for rate <= 0 alone would let it through.
        EXPECT_EQ (formatTimeCode (inMode (0), tableExample, badRate), "");
        EXPECT_EQ (formatTimeCode (inMode (7), tableExample, badRate), "");
        EXPECT_EQ (parsed ("01:01:43:700", inMode (0), badRate), std::nullopt);
    }
    // A bar of zero beats would mean dividing by zero when beats are grouped into bars, so both
    // directions have to refuse it.
    auto noBeats = inMode (2);
    noBeats.beatsPerBar = 0;
    EXPECT_EQ (formatTimeCode (noBeats, tableExample, rate48k), "");
    EXPECT_EQ (parsed ("1:1:000", noBeats), std::nullopt);
    EXPECT_EQ (formatSmpteTimeCode (0, tableExample, false, rate48k), "");
}
} // namespace
} // namespace vexo

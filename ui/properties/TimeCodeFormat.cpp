/*
 * Converts between 64-bit sample positions and time-code text. Formatting adds the offset, scales
 * the position to one whole count (milliseconds, thousandths of a beat or frames) and splits that
 * count into fields; parsing splits the text, rebuilds the count, scales it to samples and takes
 * the offset off again. The checked helpers return an empty optional when a number does not fit,
 * and the public functions turn that into an empty text, false or a saturated limit. The general
 * functions hand the frame-based modes to the SMPTE pair. No state is kept between calls.
 */
#include "ui/properties/TimeCodeFormat.h"

#include "engine/dsp/NumericHelpers.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace vexo
{
namespace
{
// Drop-frame counting skips two numbers in nine of every ten minutes: a nominal minute has 30 * 60
// = 1800 numbers, a dropping minute 1798 frames, and ten minutes 10 * 1800 - 9 * 2 = 17982 frames.
constexpr int64_t framesPerTenDropMinutes = 17982;
constexpr int64_t framesPerDropMinute = 1798;
constexpr int64_t framesPerNominalMinute = 1800;

// This and the next two helpers give an empty optional instead of an overflowed result, since
// signed overflow is undefined in C++. Callers test each result before using it in the next step.
std::optional<int64_t> add (int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow (a, b, &sum))
        return std::nullopt;
    return sum;
}

std::optional<int64_t> subtract (int64_t a, int64_t b)
{
    int64_t difference = 0;
    if (__builtin_sub_overflow (a, b, &difference))
        return std::nullopt;
    return difference;
}

std::optional<int64_t> multiply (int64_t a, int64_t b)
{
    int64_t product = 0;
    if (__builtin_mul_overflow (a, b, &product))
        return std::nullopt;
    return product;
}

/** a * factor + b, checked. */
std::optional<int64_t> multiplyAdd (int64_t a, int64_t factor, int64_t b)
{
    if (auto product = multiply (a, factor))
        return add (*product, b);
    return std::nullopt;
}

bool isUsableRate (double rate)
{
    return std::isfinite (rate) && rate > 0.0;
}

// 2^63: every double below it in magnitude converts to int64 without overflow.
constexpr double int64Limit = 9223372036854775808.0;

/** Rounded to the nearest integer, halves away from zero; none when the value is not a finite number
    within the 64-bit range. */
std::optional<int64_t> nearest (double value)
{
    // The negated comparison also refuses NaN, for which every ordered comparison is false; "abs
    // (value) >= int64Limit" would let it through to the conversion.
    if (! (std::abs (value) < int64Limit))
        return std::nullopt;
    return audio::roundHalfAwayFromZero (value);
}

std::optional<int64_t> truncated (double value)
{
    if (! (std::abs (value) < int64Limit))
        return std::nullopt;
    // The cast drops the fraction towards zero, so a position inside a frame counts as the frame
    // already begun.
    return static_cast<int64_t> (value);
}

/** A decimal integer read like atoi (leading blanks, optional sign, the longest digit run, 0 when there is
    none), refused when it does not fit in 64 bits. */
std::optional<int64_t> readInteger (const juce::String& text)
{
    auto p = text.getCharPointer();

    // The range from tab to carriage return covers the other ASCII blanks: line feed, vertical tab
    // and form feed.
    while (! p.isEmpty() && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    // The magnitude is gathered as a negative number, which reaches the most negative int64 too.
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        // For "42" the value runs 0, -4, -42 and is negated at the end. A digit that would pass
        // the 64-bit limit refuses the whole number.
        auto next = multiplyAdd (value, 10, -static_cast<int64_t> (*p - '0'));
        if (! next)
            return std::nullopt;
        value = *next;
    }

    if (negative)
        return value;
    // The most negative int64 has no positive counterpart, so "9223372036854775808" is refused
    // although the same digits after a minus sign are accepted.
    if (value == std::numeric_limits<int64_t>::min())
        return std::nullopt;
    return -value;
}

/** The fields of text by the widths, each read as an integer (a missing field reads as 0). */
std::optional<std::vector<int64_t>> readFields (const juce::String& text, const std::list<int>& widths)
{
    // The list has to start empty because the splitter appends to it. Only the first widths.size()
    // entries are read below; any tokens left behind the cut fields are ignored.
    juce::StringArray fields;
    splitTimeCodeFields (text, widths, fields);

    std::vector<int64_t> values;
    for (size_t index = 0; index < widths.size(); ++index)
    {
        const auto value = static_cast<int> (index) < fields.size() ? readInteger (fields[(int) index]) : int64_t { 0 };
        if (! value)
            return std::nullopt;
        values.push_back (*value);
    }
    return values;
}

juce::String padded (int64_t value, int length)
{
    // The length is a minimum: a longer number keeps all its digits, so 100 hours shows as "100".
    return juce::String (value).paddedLeft ('0', length);
}

/** Milliseconds to samples, checked. */
std::optional<int64_t> millisecondsToSamples (std::optional<int64_t> milliseconds, double sampleRate)
{
    if (! milliseconds)
        return std::nullopt;
    return nearest (static_cast<double> (*milliseconds) * sampleRate / 1000.0);
}

juce::String formatClock (int64_t position, double sampleRate, const char* millisecondSeparator)
{
    // Rounds once, to whole milliseconds, before splitting into fields, so that a carry reaches
    // the seconds: 1.9996 s becomes 2000 ms and shows as 02 and 000. At 44100 Hz, position 66150
    // gives 1500 ms and "00:00:01:500" with a colon.
    const auto ms = nearest (static_cast<double> (position) * 1000.0 / sampleRate);
    if (! ms)
        return {};

    return padded (*ms / 3600000, 2) + ":" + padded ((*ms / 60000) % 60, 2) + ":" + padded ((*ms / 1000) % 60, 2)
           + millisecondSeparator + padded (*ms % 1000, 3);
}

juce::String formatMinutesSeconds (int64_t position, double sampleRate)
{
    const auto ms = nearest (static_cast<double> (position) * 1000.0 / sampleRate);
    if (! ms)
        return {};

    // Minutes are not wrapped into hours: 3703700 ms gives 61 minutes, 3703 % 60 = 43 seconds and
    // 700, which reads "61m 43s:700".
    return juce::String (*ms / 60000) + "m " + padded ((*ms / 1000) % 60, 2) + "s:" + padded (*ms % 1000, 3);
}

bool isUsableBarsFormat (const TimeCodeFormat& format)
{
    // Both values end up as divisors, beatsPerBar when formatting and the tempo when parsing, so
    // neither may be zero.
    return format.beatsPerBar > 0 && std::isfinite (format.tempo) && format.tempo > 0.0;
}

double thousandthsOfBeatPerSecond (const TimeCodeFormat& format)
{
    return format.tempo / 60.0 * 1000.0;
}

juce::String formatBarsBeats (const TimeCodeFormat& format, int64_t position, double sampleRate)
{
    if (! isUsableBarsFormat (format))
        return {};

    // At 120 beats per minute there are 2000 thousandths of a beat per second, so position 108000
    // at 48000 Hz gives 4500. With four beats per bar that is 4500 / 4000 + 1 = bar 2, beat 4 % 4
    // + 1 = 1 and 500 left: "2:1:500".
    const auto v = nearest (static_cast<double> (position) * thousandthsOfBeatPerSecond (format) / sampleRate);
    if (! v)
        return {};

    const int64_t beatsPerBar = format.beatsPerBar;
    return juce::String (*v / (beatsPerBar * 1000) + 1) + ":" + juce::String ((*v / 1000) % beatsPerBar + 1) + ":"
           + padded (*v % 1000, 3);
}

std::optional<int64_t> parseBarsBeats (const juce::String& text, const TimeCodeFormat& format, double sampleRate)
{
    if (! isUsableBarsFormat (format))
        return std::nullopt;

    const auto fields = readFields (text, { -1, 1, 3 });
    if (! fields)
        return std::nullopt;

    // Bars and beats are counted from 1 in the text and from 0 in the arithmetic. "2:1:500"
    // becomes bar 1, beat 0, then 4 beats, then 4500 thousandths, which reverses the formatting.
    const auto bar = subtract ((*fields)[0], 1);
    const auto beat = subtract ((*fields)[1], 1);
    if (! bar || ! beat)
        return std::nullopt;

    auto beats = multiplyAdd (*bar, format.beatsPerBar, *beat);
    auto thousandths = beats ? multiplyAdd (*beats, 1000, (*fields)[2]) : std::nullopt;
    if (! thousandths)
        return std::nullopt;

    return nearest (static_cast<double> (*thousandths) * sampleRate / thousandthsOfBeatPerSecond (format));
}

/** The decimal text with its digits grouped by three from the right; a sign stays with the first group. */
juce::String formatGroupedDigits (int64_t value)
{
    // Grouping works on the text instead of the number, so the most negative int64 needs no
    // negation. For -1234567 the loop cuts "567", "234" and "1", giving "-1 234 567".
    const auto text = juce::String (value);
    const auto digits = text.trimCharactersAtStart ("-");
    const auto sign = text.substring (0, text.length() - digits.length());

    juce::StringArray groups;
    for (int end = digits.length(); end > 0; end -= 3)
        groups.insert (0, digits.substring (juce::jmax (0, end - 3), end));

    return sign + groups.joinIntoString (" ");
}

std::optional<int64_t> checkedToDropFrameNumber (int64_t frames)
{
    const int64_t tens = frames / framesPerTenDropMinutes;
    const int64_t rest = frames % framesPerTenDropMinutes;
    const auto withTens = add (frames, 18 * tens);
    // The first minute of each ten keeps all 1800 frames, two more than the others, hence rest -
    // 2. Frame 1799 stays 1799, and frame 1800 gives 1798 / 1798 = 1 skipped pair and number 1802,
    // shown as 00:01:00;02. At frame 17982 the rest is 0, -2 / 1798 truncates to 0, and the number
    // is 18000.
    return withTens ? add (*withTens, 2 * ((rest - 2) / framesPerDropMinute)) : std::nullopt;
}

std::optional<int64_t> checkedFromDropFrameNumber (int64_t number)
{
    const auto shifted = subtract (number, 2);
    if (! shifted)
        return std::nullopt;

    // Takes off two numbers per minute begun and gives two back for every tenth. Number 1802 has
    // minutes = 1800 / 1800 = 1 and returns frame 1800; number 18000 has minutes = 17998 / 1800 =
    // 9 and returns 17982.
    const int64_t minutes = *shifted / framesPerNominalMinute;
    const auto withoutSkipped = subtract (number, 2 * minutes);
    return withoutSkipped ? add (*withoutSkipped, 2 * (minutes / 10)) : std::nullopt;
}

int64_t saturated (std::optional<int64_t> value, int64_t input)
{
    if (value)
        return *value;
    // The sign of the input tells which limit was passed, as the corrections are small beside any
    // input that can overflow.
    return input < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// How a frame-based mode counts: fps is the whole number of frame numbers per displayed second,
// and pulledDown stretches each frame instead of making fps fractional.
struct SmpteForm
{
    int fps;
    bool dropFrame;
    bool pulledDown; // counted at the sample rate x 1.001
};

std::optional<SmpteForm> smpteFormOf (int mode)
{
    switch (mode)
    {
        case TimeCodeFormat::smpte23976Mode:    return SmpteForm { 24, false, true };
        case TimeCodeFormat::smpte24Mode:       return SmpteForm { 24, false, false };
        case TimeCodeFormat::smpte25Mode:       return SmpteForm { 25, false, false };
        case TimeCodeFormat::smpte2997Mode:     return SmpteForm { 30, false, true };
        case TimeCodeFormat::smpte2997DropMode: return SmpteForm { 30, true, true };
        case TimeCodeFormat::smpte30Mode:       return SmpteForm { 30, false, false };
        // No form means that the mode is not frame-based; the callers then try their own switch,
        // where unknown modes are refused.
        default:                                return std::nullopt;
    }
}

double smpteRate (const SmpteForm& form, double sampleRate)
{
    // At 48000 Hz the pulled-down rate is 48048, so a frame lasts 48048 / 24 = 2002 samples
    // instead of 2000.
    return form.pulledDown ? sampleRate * 1.001 : sampleRate;
}
} // namespace

juce::String formatTimeCode (const TimeCodeFormat& format, int64_t samplePosition, double sampleRate)
{
    const auto position = add (samplePosition, format.offset);
    if (! position)
        return {};

    // Handled before the rate check because a plain sample count needs no sample rate;
    // parseTimeCode keeps the same order.
    if (format.mode == TimeCodeFormat::samplesMode)
        return formatGroupedDigits (*position);

    if (! isUsableRate (sampleRate))
        return {};

    if (const auto form = smpteFormOf (format.mode))
        return formatSmpteTimeCode (form->fps, *position, form->dropFrame, smpteRate (*form, sampleRate));

    switch (format.mode)
    {
        case TimeCodeFormat::clockColonMode:     return formatClock (*position, sampleRate, ":");
        case TimeCodeFormat::clockCommaMode:     return formatClock (*position, sampleRate, ",");
        case TimeCodeFormat::clockDotMode:       return formatClock (*position, sampleRate, ".");
        case TimeCodeFormat::minutesSecondsMode: return formatMinutesSeconds (*position, sampleRate);
        case TimeCodeFormat::barsBeatsMode:      return formatBarsBeats (format, *position, sampleRate);
        default:                                 return {};
    }
}

juce::String formatTimeCode (int64_t samplePosition, double sampleRate)
{
    return formatTimeCode (TimeCodeFormat {}, samplePosition, sampleRate);
}

bool parseTimeCode (const juce::String& text, const TimeCodeFormat& format, int64_t& samplePosition, double sampleRate)
{
    // Stays empty when a branch below cannot read the text, so one check at the end covers them,
    // and samplePosition is written only on success.
    std::optional<int64_t> position;

    if (format.mode == TimeCodeFormat::samplesMode)
    {
        // Removing the blanks joins the groups that formatGroupedDigits makes: "1 234 567" reads
        // as 1234567.
        position = readInteger (text.removeCharacters (" :;"));
    }
    else if (! isUsableRate (sampleRate))
    {
        return false;
    }
    else if (const auto form = smpteFormOf (format.mode))
    {
        int64_t smptePosition = 0;
        if (parseSmpteTimeCode (text, form->fps, form->dropFrame, smpteRate (*form, sampleRate), smptePosition))
            position = smptePosition;
    }
    else
    {
        switch (format.mode)
        {
            case TimeCodeFormat::clockColonMode:
            case TimeCodeFormat::clockCommaMode:
            case TimeCodeFormat::clockDotMode:
                // A dot does not separate tokens, so "00:00:01.500" has three tokens for four
                // widths and is cut by digits from the right: 500, 01, 00, 00. That makes 1
                // second, 1500 ms and, at 48000 Hz, 72000 samples.
                if (const auto f = readFields (text, { -1, 2, 2, 3 }))
                {
                    const auto minutes = multiplyAdd ((*f)[0], 60, (*f)[1]);
                    const auto seconds = minutes ? multiplyAdd (*minutes, 60, (*f)[2]) : std::nullopt;
                    position = millisecondsToSamples (seconds ? multiplyAdd (*seconds, 1000, (*f)[3]) : std::nullopt, sampleRate);
                }
                break;

            case TimeCodeFormat::minutesSecondsMode:
                // "61m 43s:700" splits into two tokens, not three, so its digits 6143700 are cut
                // into 700, 43 and 61: 61 * 60 + 43 = 3703 seconds, or 3703700 ms.
                if (const auto f = readFields (text, { -1, 2, 3 }))
                {
                    const auto seconds = multiplyAdd ((*f)[0], 60, (*f)[1]);
                    position = millisecondsToSamples (seconds ? multiplyAdd (*seconds, 1000, (*f)[2]) : std::nullopt, sampleRate);
                }
                break;

            case TimeCodeFormat::barsBeatsMode:
                position = parseBarsBeats (text, format, sampleRate);
                break;

            default:
                return false;
        }
    }

    // The offset comes off after the conversion to samples, mirroring formatTimeCode; an overflow
    // here refuses the text as well.
    if (position)
        position = subtract (*position, format.offset);

    if (! position)
        return false;

    samplePosition = *position;
    return true;
}

bool parseTimeCode (const juce::String& text, int64_t& samplePosition, double sampleRate)
{
    return parseTimeCode (text, TimeCodeFormat {}, samplePosition, sampleRate);
}

juce::String formatSmpteTimeCode (int fps, int64_t samplePosition, bool dropFrame, double rate)
{
    if (fps <= 0 || ! isUsableRate (rate))
        return {};

    // The exact product where it fits; beyond that the double product is as close as the division gets anyway.
    const auto product = multiply (samplePosition, fps);
    const double scaled = product ? static_cast<double> (*product) : static_cast<double> (samplePosition) * fps;

    // At 25 frames per second and 48000 Hz, position 1919 gives 0.9995 and stays in frame 0, while
    // 1920 gives exactly 1.
    auto frames = truncated (scaled / rate);
    if (frames && dropFrame)
        frames = checkedToDropFrameNumber (*frames);
    if (! frames)
        return {};

    // Widened to 64 bits so that the products with 60 and 3600 below cannot overflow int for a
    // large fps. Hours are not wrapped at 24.
    const int64_t framesPerSecond = fps;
    return padded (*frames / (framesPerSecond * 3600), 2) + ":" + padded ((*frames / (framesPerSecond * 60)) % 60, 2) + ":"
           + padded ((*frames / framesPerSecond) % 60, 2) + (dropFrame ? ";" : ":") + padded (*frames % framesPerSecond, 2);
}

bool parseSmpteTimeCode (const juce::String& text, int fps, bool dropFrame, double rate, int64_t& samplePosition)
{
    if (fps <= 0 || ! isUsableRate (rate))
        return false;

    const auto f = readFields (text, { 2, 2, 2, 2 });
    if (! f)
        return false;

    const auto minutes = multiplyAdd ((*f)[0], 60, (*f)[1]);
    const auto seconds = minutes ? multiplyAdd (*minutes, 60, (*f)[2]) : std::nullopt;
    auto frames = seconds ? multiplyAdd (*seconds, fps, (*f)[3]) : std::nullopt;

    // The fields form a drop-frame number, which has to become a real frame count before it is
    // scaled. "00:01:00;02" at 30 gives 1802, then frame 1800, and at a rate of 48048 position
    // 1800 * 48048 / 30 = 2882880.
    if (frames && dropFrame)
        frames = checkedFromDropFrameNumber (*frames);

    const auto position = frames ? nearest (static_cast<double> (*frames) * rate / fps) : std::nullopt;
    if (! position)
        return false;

    samplePosition = *position;
    return true;
}

bool splitTimeCodeFields (const juce::String& text, const std::list<int>& widths, juce::StringArray& fields)
{
    // addTokens returns how many tokens it added, so the comparison below holds only for this
    // text, whatever the list held before.
    const int tokenCount = fields.addTokens (text, ":;,", "");

    if (tokenCount == static_cast<int> (widths.size()))
        return true;

    auto digits = text.retainCharacters ("0123456789");

    // Walks the widths from last to first and inserts each field at the front, which leaves the
    // fields in reading order. When the digits run out the remaining fields are empty and read as
    // 0, so short input fills the smallest units first.
    for (auto width = widths.rbegin(); width != widths.rend(); ++width)
    {
        const auto field = *width > 1 ? digits.getLastCharacters (*width) : digits;
        fields.insert (0, field);
        digits = digits.dropLastCharacters (field.length());
    }

    return true;
}

int64_t toDropFrameNumber (int64_t frames)
{
    // Without a way to report failure, an overflow ends at the 64-bit limit on the side of the
    // input's sign.
    return saturated (checkedToDropFrameNumber (frames), frames);
}

int64_t fromDropFrameNumber (int64_t number)
{
    return saturated (checkedFromDropFrameNumber (number), number);
}
} // namespace vexo

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <list>

namespace vexo
{
/**
    One of twelve text forms of a 64-bit sample position, and the conversions between the two.

    Everything here is a pure computation on its arguments and may run on any thread. All arithmetic is
    64-bit and checked: a position or a text whose numbers do not fit gives the empty text or a refused
    parse, never a wrapped number.
*/
struct TimeCodeFormat
{
    enum Mode : int
    {
        clockColonMode = 0,          ///< hh:mm:ss:mmm
        minutesSecondsMode = 1,      ///< 61m 43s:700
        barsBeatsMode = 2,           ///< bar:beat:ticks, 1000 ticks per beat
        smpte23976Mode = 3,          ///< 24 frames at sample rate x 1.001
        smpte24Mode = 4,
        smpte25Mode = 5,
        smpte2997Mode = 6,           ///< 30 frames at sample rate x 1.001, non-drop
        smpte2997DropMode = 7,       ///< 30 frames at sample rate x 1.001, drop frame
        smpte30Mode = 8,
        samplesMode = 9,             ///< the sample count, digits grouped by three
        clockCommaMode = 10,         ///< hh:mm:ss,mmm
        clockDotMode = 11            ///< hh:mm:ss.mmm
    };

    int mode = clockColonMode;
    /** Beats per minute (bars and beats only). */
    double tempo = 120.0;
    /** Bars and beats only. */
    int beatsPerBar = 4;
    /** Samples added to a position before formatting and subtracted after parsing. */
    int64_t offset = 0;
};

/** The position in the format's form; empty for an unknown mode or when the numbers do not fit
    (a rate that is not positive, a position beyond the 64-bit range after the offset). */
juce::String formatTimeCode (const TimeCodeFormat& format, int64_t samplePosition, double sampleRate);

/** hh:mm:ss:mmm without offset. */
juce::String formatTimeCode (int64_t samplePosition, double sampleRate);

/** True and the position written when the text reads in the format's form; false, position untouched,
    for an unknown mode or numbers that do not fit in 64 bits. Fields read like atoi (leading blanks,
    sign, digits; none gives 0). */
bool parseTimeCode (const juce::String& text, const TimeCodeFormat& format, int64_t& samplePosition, double sampleRate);

bool parseTimeCode (const juce::String& text, int64_t& samplePosition, double sampleRate);

/** hh:mm:ss:ff (";" before the frames with dropFrame) at fps frames per second counted at rate;
    empty when fps or rate is not positive or the frame number does not fit. */
juce::String formatSmpteTimeCode (int fps, int64_t samplePosition, bool dropFrame, double rate);

/** The start of the frame the text names; false, position untouched, when the numbers do not fit. */
bool parseSmpteTimeCode (const juce::String& text, int fps, bool dropFrame, double rate, int64_t& samplePosition);

/**
    Splits a time-code text into fields. When the text has exactly one token per width (tokens end at
    ":", ";" and ","), the tokens are the fields. Otherwise its digits are cut from the right end into
    fields of the given widths (a width of 1 or less takes all remaining digits), put in front of the
    tokens, which then stay unread. Always true.
*/
bool splitTimeCodeFields (const juce::String& text, const std::list<int>& widths, juce::StringArray& fields);

/** Frame count to 29.97 drop-frame number (numbers 0 and 1 of each minute but every tenth are skipped).
    Saturates at the 64-bit limits. */
int64_t toDropFrameNumber (int64_t frames);

/** The inverse of toDropFrameNumber on every number the drop-frame count produces. */
int64_t fromDropFrameNumber (int64_t number);
} // namespace vexo

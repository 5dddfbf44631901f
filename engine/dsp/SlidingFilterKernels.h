#pragma once

namespace vexo::audio::kernels
{
/** The running minimum (or maximum) of a segment of the sliding filter's window (see SlidingFilter): for
    j < count, raw[j] = source[j], the segment's extremum so far (head, then each new sample) goes on, and
    destination[j] is the more extreme of it and older[j], the extremum of the previous segment from where
    sample j's window starts. On a tie the newer value. Returns the extremum so far after the last sample. */
float extendSegment (const float* source, float* raw, const float* older, float* destination, int count, float head,
                     bool keepsMinimum) noexcept;

/** tails[k] = the minimum (or maximum) of segment[k … width − 1], for k < width. */
void segmentTails (const float* segment, float* tails, int width, bool keepsMinimum) noexcept;
} // namespace vexo::audio::kernels

#pragma once

namespace vexo::audio
{
/** The role of one channel. Stored as a plain int in layouts, host state and bus conversions;
    any value without a name here (0, 18, 20, 26 and up, negative) is an undefined channel. */
enum ChannelType : int
{
    undefinedChannel = 0,
    mono = 1,
    left = 2,
    right = 3,
    centre = 4,
    lowFrequencyEffects = 5,
    leftSurround = 6,
    rightSurround = 7,
    leftOfCentre = 8,
    rightOfCentre = 9,
    surround = 10,
    wideLeft = 11,
    wideRight = 12,
    sideLeft = 13,
    sideRight = 14,
    topFrontLeft = 15,
    topFrontCentre = 16,
    topFrontRight = 17,
    topMiddle = 19,
    topRearLeft = 21,
    topRearCentre = 22,
    topRearRight = 23,
    topSideLeft = 24,
    topSideRight = 25
};
} // namespace vexo::audio

#pragma once

#include <cstdint>
#include <string>

namespace vexo::audio
{
/** Label, name and position of the speaker that one channel type feeds. Never changed after it is
    made, so layouts on different threads may share one. */
class SpeakerDescription
{
public:
    /** Fills every field from the channel type; the display name is translated now. */
    explicit SpeakerDescription (int channelType);

    int32_t channelType = 0;
    float x = 0.0f; // left (-1) to right (1)
    float y = 0.0f; // rear (-1) to front (1)
    float z = 0.0f; // 0 on the listening plane, 1 above it
    float cutoffFrequency = -1.0f; // -1 when the speaker is full range
    std::string label;
    std::string displayName;
};
} // namespace vexo::audio

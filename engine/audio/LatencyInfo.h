#pragma once

#include <cstdint>

namespace vexo::audio
{
/** What a processor adds to the host's latency. The host is told filterLatency + lookAheadLatency. */
struct LatencyInfo
{
    int32_t reserved1 = 0;
    int32_t filterLatency = 0; // samples added by resampling filters
    int32_t lookAheadLatency = 0; // look-ahead delay in samples at the host rate
    double rateRatio = 1.0; // output rate / input rate
    int32_t reserved2 = 0;
    int32_t reserved3 = 0;
};
} // namespace vexo::audio

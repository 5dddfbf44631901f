#pragma once

#include "engine/audio/Signal.h"

#include <vector>

namespace vexo::audio
{
/** The limiter's level-to-gain stages. computeGain is the "compressor": per channel a one-pole
    attack/release smoother following 1 / max (1, level), whose release can speed up while recent
    peaks stand above the recent mean level (auto-release). linkChannels blends each channel's gain
    with the smallest gain of all channels. The per-channel state lives here; the limiter owns one. */
class LimiterGainComputer
{
public:
    /** What computeGain reads from the limiter's parameters on every call. */
    struct Settings
    {
        float attackMs = 2.0f;
        float releaseMs = 1000.0f;
        bool autoRelease = true;
        /** The rate the level runs at: the input rate times the oversampling factor. */
        double operatingRate = 48000.0;
    };

    /** The one-pole coefficients, formed in double precision and stored in single. */
    struct Coefficients
    {
        float attack = 1.0f;
        float release = 1.0f;
        float mean = 1.0f;
    };

    static Coefficients makeCoefficients (const Settings& settings) noexcept;

    /** Follower 1.0, mean level 0.1 and gain 1.0 in each of numChannels channels. */
    void resetState (int numChannels);

    /** A gain per level sample, the level's shape. The level needs as many channels as the state;
        an empty level gives an empty result and leaves the state alone. */
    Signal<float> computeGain (const Signal<float>& level, const Settings& settings);

    /** The same into gain (resized with setSize, so its storage is reused when it is large enough
        and not shared). */
    void computeGain (const Signal<float>& level, Signal<float>& gain, const Settings& settings);

    /** Each channel moved linkPercent of the way towards the smallest gain of all channels at that
        sample. 0 returns gain itself (shared); 100 or more, or NaN, gives every channel the minimum. */
    static Signal<float> linkChannels (float linkPercent, const Signal<float>& gain);

    /** The same in place; 0 leaves gain untouched. */
    static void linkChannelsInPlace (float linkPercent, Signal<float>& gain);

    std::vector<float> peakFollower;
    std::vector<float> meanLevel;
    std::vector<float> gainState;

private:
    /** makeCoefficients for these settings, formed again only when they change (three powers per
        block otherwise). */
    const Coefficients& coefficientsFor (const Settings& settings) noexcept;

    Settings coefficientSettings;
    Coefficients cachedCoefficients = makeCoefficients (coefficientSettings);
};
} // namespace vexo::audio

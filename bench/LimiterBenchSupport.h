#pragma once

// Test signal, peak measures and float WAV files for the limiter benchmark and its peer script, the thread CPU
// clock and a command-line reader. Header only: every bench/*.cpp becomes its own program.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <time.h>

namespace vexo::bench
{
/** CPU time the calling thread has used, in seconds. */
inline double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1e-9 * static_cast<double> (now.tv_nsec);
}

/** Reads a command line argument by argument; an option's value is the argument after it. */
class Arguments
{
public:
    Arguments (int count, char** values) : argc (count), argv (values) {}

    /** The next argument into argument; false after the last. */
    bool next (std::string& argument)
    {
        if (index + 1 >= argc)
            return false;
        argument = argv[++index];
        option = argument;
        return true;
    }

    /** The value of the option just read (std::runtime_error naming it when there is none). */
    std::string value()
    {
        if (index + 1 >= argc)
            throw std::runtime_error ("missing value after " + option);
        return argv[++index];
    }

    /** Every argument not read yet. */
    std::vector<std::string> rest()
    {
        std::vector<std::string> remaining (argv + index + 1, argv + argc);
        index = argc;
        return remaining;
    }

private:
    int argc;
    char** argv;
    int index = 0;
    std::string option;
};

/** Planar float audio: one vector per channel. */
struct PlanarAudio
{
    double sampleRate = 48000.0;
    std::vector<std::vector<float>> channels;

    size_t numFrames() const { return channels.empty() ? 0 : channels.front().size(); }
};

/** xorshift64*: deterministic across compilers and libraries, unlike std::uniform_real_distribution. */
class DeterministicRandom
{
public:
    explicit DeterministicRandom (uint64_t seed) : state (seed != 0 ? seed : 0x9E3779B97F4A7C15ull) {}

    uint64_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }

    /** Uniform in [-1, 1). */
    double nextBipolar() { return static_cast<double> (next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }

private:
    uint64_t state;
};

/** Pink (1/f) noise from white noise through a sum of one-pole filters (Kellet's refined weights). */
class PinkNoise
{
public:
    double next (double white)
    {
        b[0] = 0.99886 * b[0] + white * 0.0555179;
        b[1] = 0.99332 * b[1] + white * 0.0750759;
        b[2] = 0.96900 * b[2] + white * 0.1538520;
        b[3] = 0.86650 * b[3] + white * 0.3104856;
        b[4] = 0.55000 * b[4] + white * 0.5329522;
        b[5] = -0.7616 * b[5] - white * 0.0168980;
        const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
        b[6] = white * 0.115926;
        return pink * 0.11;
    }

private:
    double b[7] {};
};

/** The benchmark's programme: stereo pink noise (partly correlated between the channels) with sine
    bursts at several frequencies, normalised to a sample peak of 1 and then driven by driveDb. High
    bursts near a quarter and near half the sample rate make inter-sample peaks that a sample-peak
    limiter misses. */
inline PlanarAudio makeTestSignal (double sampleRate, double seconds, double driveDb, uint64_t seed)
{
    const auto numFrames = static_cast<size_t> (std::llround (sampleRate * seconds));
    PlanarAudio audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign (2, std::vector<float> (numFrames));

    const double burstFrequencies[] = { 60.0, 440.0, 1000.0, 3150.0, 9000.0, 11990.0, 17000.0 };
    const double burstPeriod = 1.7, burstLength = 0.35;
    const double pi = 3.14159265358979323846;

    // Generated twice from the same seed: once for the peak, once scaled; no double-precision copy
    // of the whole programme inflates the benchmark's own memory figure.
    auto generate = [&] (double scale, bool store) {
        DeterministicRandom random (seed);
        PinkNoise common, left, right;
        double peak = 0.0;
        for (size_t i = 0; i < numFrames; ++i)
        {
            const double time = static_cast<double> (i) / sampleRate;
            const double shared = common.next (random.nextBipolar());
            const double noiseLeft = 0.6 * shared + 0.4 * left.next (random.nextBipolar());
            const double noiseRight = 0.6 * shared + 0.4 * right.next (random.nextBipolar());

            // A slow swell makes the limiter release and attack across its whole range.
            const double swell = 0.55 + 0.45 * std::sin (2.0 * pi * time / 13.0);

            const auto burstIndex = static_cast<size_t> (time / burstPeriod);
            const double burstTime = time - static_cast<double> (burstIndex) * burstPeriod;
            double burst = 0.0;
            if (burstTime < burstLength)
            {
                const double frequency = burstFrequencies[burstIndex % (sizeof (burstFrequencies) / sizeof (double))];
                const double envelope = std::sin (pi * burstTime / burstLength);
                burst = 1.4 * envelope * std::sin (2.0 * pi * frequency * time + 0.3 * static_cast<double> (burstIndex));
            }

            const double sampleLeft = swell * noiseLeft + burst;
            const double sampleRight = swell * noiseRight + ((burstIndex & 1) != 0 ? 0.5 : 1.0) * burst;
            peak = std::max ({ peak, std::abs (sampleLeft), std::abs (sampleRight) });
            if (store)
            {
                audio.channels[0][i] = static_cast<float> (sampleLeft * scale);
                audio.channels[1][i] = static_cast<float> (sampleRight * scale);
            }
        }
        return peak;
    };

    const double peak = generate (1.0, false);
    generate ((peak > 0.0 ? 1.0 / peak : 1.0) * std::pow (10.0, driveDb / 20.0), true);
    return audio;
}

/** Largest absolute sample value of all channels. */
inline double samplePeak (const PlanarAudio& audio)
{
    double peak = 0.0;
    for (const auto& channel : audio.channels)
        for (float sample : channel)
            peak = std::max (peak, static_cast<double> (std::abs (sample)));
    return peak;
}

/** True peak: the largest magnitude of the signal reconstructed at four times its rate, with a
    Kaiser-windowed sinc of 24 taps per phase (the original samples count as the zero phase). */
inline double truePeak (const PlanarAudio& audio)
{
    constexpr int factor = 4, tapsPerPhase = 24, half = tapsPerPhase / 2;
    const double pi = 3.14159265358979323846;

    auto besselI0 = [] (double x) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 40; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };

    // phases[p * taps + j] weights input sample (n - half + 1 + j) for the point at n + p / factor.
    const double beta = 8.0;
    std::vector<double> phases (static_cast<size_t> (factor * tapsPerPhase));
    for (int p = 1; p < factor; ++p)
        for (int j = 0; j < tapsPerPhase; ++j)
        {
            const double x = static_cast<double> (j - half + 1) - static_cast<double> (p) / factor;
            const double sinc = std::sin (pi * x) / (pi * x);
            const double ratio = x / (half + 0.5);
            const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - ratio * ratio))) / besselI0 (beta);
            phases[static_cast<size_t> (p * tapsPerPhase + j)] = sinc * window;
        }

    double peak = samplePeak (audio);
    for (const auto& channel : audio.channels)
    {
        const auto length = static_cast<long> (channel.size());
        for (long n = 0; n + 1 < length; ++n)
            for (int p = 1; p < factor; ++p)
            {
                const double* weights = phases.data() + p * tapsPerPhase;
                double sum = 0.0;
                for (int j = 0; j < tapsPerPhase; ++j)
                {
                    const long index = n - half + 1 + j;
                    if (index >= 0 && index < length)
                        sum += weights[j] * channel[static_cast<size_t> (index)];
                }
                peak = std::max (peak, std::abs (sum));
            }
    }
    return peak;
}

inline double toDecibels (double gain) { return gain > 0.0 ? 20.0 * std::log10 (gain) : -999.0; }

/** Writes 32-bit float WAV (WAVE_FORMAT_IEEE_FLOAT), interleaved. */
inline void writeFloatWav (const std::string& path, const PlanarAudio& audio)
{
    const auto numChannels = static_cast<uint16_t> (audio.channels.size());
    const auto numFrames = static_cast<uint32_t> (audio.numFrames());
    const uint32_t dataBytes = numFrames * numChannels * 4u;
    const auto sampleRate = static_cast<uint32_t> (std::lround (audio.sampleRate));

    std::FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error ("cannot write " + path);

    auto put32 = [file] (uint32_t v) { unsigned char b[4] = { (unsigned char) v, (unsigned char) (v >> 8), (unsigned char) (v >> 16), (unsigned char) (v >> 24) }; std::fwrite (b, 1, 4, file); };
    auto put16 = [file] (uint16_t v) { unsigned char b[2] = { (unsigned char) v, (unsigned char) (v >> 8) }; std::fwrite (b, 1, 2, file); };

    std::fwrite ("RIFF", 1, 4, file);
    put32 (4 + 26 + 12 + 8 + dataBytes);
    std::fwrite ("WAVEfmt ", 1, 8, file);
    put32 (18);
    put16 (3); // IEEE float
    put16 (numChannels);
    put32 (sampleRate);
    put32 (sampleRate * numChannels * 4u);
    put16 (static_cast<uint16_t> (numChannels * 4u));
    put16 (32);
    put16 (0);
    std::fwrite ("fact", 1, 4, file);
    put32 (4);
    put32 (numFrames);
    std::fwrite ("data", 1, 4, file);
    put32 (dataBytes);

    std::vector<float> interleaved (static_cast<size_t> (numFrames) * numChannels);
    for (size_t i = 0; i < numFrames; ++i)
        for (size_t c = 0; c < numChannels; ++c)
            interleaved[i * numChannels + c] = audio.channels[c][i];
    std::fwrite (interleaved.data(), 4, interleaved.size(), file); // little-endian host
    std::fclose (file);
}

/** Reads a 32-bit float or 16/24/32-bit integer PCM WAV (what ffmpeg and lv2file write). */
inline PlanarAudio readWav (const std::string& path)
{
    std::FILE* file = std::fopen (path.c_str(), "rb");
    if (file == nullptr)
        throw std::runtime_error ("cannot read " + path);
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    for (size_t got; (got = std::fread (buffer, 1, sizeof (buffer), file)) > 0;)
        bytes.insert (bytes.end(), buffer, buffer + got);
    std::fclose (file);

    auto get32 = [&bytes] (size_t at) { return uint32_t (bytes[at]) | uint32_t (bytes[at + 1]) << 8 | uint32_t (bytes[at + 2]) << 16 | uint32_t (bytes[at + 3]) << 24; };
    auto get16 = [&bytes] (size_t at) { return uint16_t (bytes[at] | bytes[at + 1] << 8); };

    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error (path + " is not a WAV file");

    uint16_t format = 0, numChannels = 0, bits = 0;
    uint32_t sampleRate = 0;
    PlanarAudio audio;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t chunkSize = get32 (at + 4);
        const size_t body = at + 8;
        const size_t available = std::min<size_t> (chunkSize, bytes.size() - body);
        if (std::memcmp (bytes.data() + at, "fmt ", 4) == 0)
        {
            format = get16 (body);
            numChannels = get16 (body + 2);
            sampleRate = get32 (body + 4);
            bits = get16 (body + 14);
            if (format == 0xFFFE && chunkSize >= 26)
                format = get16 (body + 24); // extensible: the sub-format's first two bytes
        }
        else if (std::memcmp (bytes.data() + at, "data", 4) == 0)
        {
            if (numChannels == 0 || bits == 0)
                throw std::runtime_error (path + ": data before format");
            const size_t frameBytes = size_t (numChannels) * (bits / 8u);
            const size_t numFrames = (chunkSize == 0xFFFFFFFFu ? bytes.size() - body : available) / frameBytes;
            audio.sampleRate = sampleRate;
            audio.channels.assign (numChannels, std::vector<float> (numFrames));
            for (size_t i = 0; i < numFrames; ++i)
                for (size_t c = 0; c < numChannels; ++c)
                {
                    const size_t p = body + i * frameBytes + c * (bits / 8u);
                    float value = 0.0f;
                    if (format == 3 && bits == 32)
                    {
                        const uint32_t raw = get32 (p);
                        std::memcpy (&value, &raw, 4);
                    }
                    else if (format == 1 && bits == 16)
                        value = static_cast<float> (static_cast<int16_t> (get16 (p))) / 32768.0f;
                    else if (format == 1 && bits == 24)
                        value = static_cast<float> (static_cast<int32_t> (get32 (p - 1) & 0xFFFFFF00u)) / 2147483648.0f;
                    else if (format == 1 && bits == 32)
                        value = static_cast<float> (static_cast<double> (static_cast<int32_t> (get32 (p))) / 2147483648.0);
                    else
                        throw std::runtime_error (path + ": unsupported sample format");
                    audio.channels[c][i] = value;
                }
            return audio;
        }
        at = body + chunkSize + (chunkSize & 1u);
    }
    throw std::runtime_error (path + ": no data chunk");
}
} // namespace vexo::bench

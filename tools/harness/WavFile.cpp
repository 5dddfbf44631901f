#include "tools/harness/WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <vector>

namespace vexo::harness
{
namespace
{
constexpr int integerFormat = 1, floatFormat = 3, extensibleFormat = 0xfffe;

/** One chunk of a RIFF file: its four-character id, where its payload starts and the size its header gives. */
struct Chunk
{
    juce::String id;
    juce::int64 start = 0;
    juce::uint64 size = 0;
};

/** What the headers of a WAVE file say, read by walking its chunks up to the audio data. Sizes are as the file
    states them: nothing here trusts them to fit the file. */
struct WaveHeaders
{
    bool isWave = false;
    /** The chunks before the audio data, in file order. */
    std::vector<Chunk> chunks;
    /** The sample format: integerFormat, floatFormat or another format tag (an extensible file's sub-format). */
    int format = 0;
    int numChannels = 0;
    int bitsPerSample = 0;
    double sampleRate = 0.0;
    /** The audio data; a negative start when there is none. */
    Chunk data { {}, -1, 0 };

    juce::int64 bytesPerFrame() const noexcept { return (juce::int64) numChannels * bitsPerSample / 8; }
};

juce::String readChunkId (juce::InputStream& stream)
{
    char id[4] = {};
    stream.read (id, 4);
    return juce::String::fromUTF8 (id, 4);
}

WaveHeaders readWaveHeaders (juce::InputStream& stream)
{
    WaveHeaders headers;
    const auto riffId = readChunkId (stream);
    stream.readInt(); // the RIFF size: the chunks are walked up to the end of the file instead
    if ((riffId != "RIFF" && riffId != "RF64") || readChunkId (stream) != "WAVE")
        return headers;
    headers.isWave = true;

    // RF64 keeps the sizes that do not fit 32 bits in its ds64 chunk.
    juce::uint64 largeDataSize = 0;
    const auto fileSize = stream.getTotalLength();
    while (stream.getPosition() + 8 <= fileSize)
    {
        Chunk chunk;
        chunk.id = readChunkId (stream);
        chunk.size = (juce::uint32) stream.readInt();
        chunk.start = stream.getPosition();

        if (chunk.id == "data")
        {
            if (riffId == "RF64" && chunk.size == 0xffffffff)
                chunk.size = largeDataSize;
            headers.data = chunk;
            break;
        }

        if (chunk.id == "ds64" && chunk.size >= 24)
        {
            stream.readInt64(); // RIFF size
            largeDataSize = (juce::uint64) stream.readInt64();
        }
        else if (chunk.id == "fmt " && chunk.size >= 16)
        {
            headers.format = (juce::uint16) stream.readShort();
            headers.numChannels = (juce::uint16) stream.readShort();
            headers.sampleRate = (juce::uint32) stream.readInt();
            stream.skipNextBytes (6); // bytes per second, block alignment
            headers.bitsPerSample = (juce::uint16) stream.readShort();
            if (headers.format == extensibleFormat && chunk.size >= 40)
            {
                stream.skipNextBytes (8); // extension size, valid bits, channel mask
                headers.format = (int) ((juce::uint32) stream.readInt() & 0xffff); // the sub-format GUID's first part
            }
        }
        headers.chunks.push_back (chunk);

        // Chunks are padded to an even length.
        const auto next = chunk.start + (juce::int64) chunk.size + (juce::int64) (chunk.size & 1);
        if (! stream.setPosition (next))
            break;
    }
    return headers;
}

juce::String secondsText (juce::uint64 bytes, const WaveHeaders& headers)
{
    const auto frames = (double) (bytes / (juce::uint64) juce::jmax ((juce::int64) 1, headers.bytesPerFrame()));
    return juce::String (frames / juce::jmax (1.0, headers.sampleRate), 3) + " s";
}

juce::String formatName (const WaveHeaders& headers)
{
    const auto bits = juce::String (headers.bitsPerSample) + "-bit ";
    if (headers.format == integerFormat)
        return bits + "integer";
    if (headers.format == floatFormat)
        return bits + "float";
    return bits + "format 0x" + juce::String::toHexString (headers.format).paddedLeft ('0', 4);
}

void putLittleEndian (juce::MemoryBlock& bytes, size_t offset, size_t numBytes, juce::uint32 value)
{
    for (size_t i = 0; i < numBytes; ++i)
        bytes[offset + i] = (char) ((value >> (8 * i)) & 0xff);
}

void writeChunkHeader (juce::OutputStream& out, const char* id, juce::uint32 size)
{
    out.write (id, 4);
    out.writeInt ((int) size);
}

/** A copy of a 64-bit float WAVE file as 32-bit float, in memory: the same chunks up to the audio data (the fmt
    chunk saying 32 bits), then the samples rounded to single precision, which is what the plug-ins process. The
    file's data must lie within it. */
std::unique_ptr<juce::InputStream> convertToSinglePrecision (juce::InputStream& stream, const WaveHeaders& headers,
                                                            juce::String& error)
{
    const auto frames = headers.data.size / (juce::uint64) headers.bytesPerFrame();
    const auto samples = frames * (juce::uint64) headers.numChannels;
    if (samples * 4 > std::numeric_limits<juce::uint32>::max() / 2)
    {
        error = "too long to render in one piece";
        return nullptr;
    }

    juce::MemoryOutputStream out;
    writeChunkHeader (out, "RIFF", 0); // its size is set at the end
    out.write ("WAVE", 4);
    for (const auto& chunk : headers.chunks)
    {
        if (chunk.id == "ds64" || ! stream.setPosition (chunk.start))
            continue;
        juce::MemoryBlock payload;
        stream.readIntoMemoryBlock (payload, (ssize_t) chunk.size);
        if (chunk.id == "fmt " && payload.getSize() >= 16)
        {
            // Bytes per second, block alignment, bits per sample and, in an extensible header, valid bits.
            const auto blockAlign = headers.numChannels * 4;
            putLittleEndian (payload, 8, 4, (juce::uint32) (blockAlign * headers.sampleRate));
            putLittleEndian (payload, 12, 2, (juce::uint32) blockAlign);
            putLittleEndian (payload, 14, 2, 32);
            if (payload.getSize() >= 40)
                putLittleEndian (payload, 18, 2, 32);
        }
        writeChunkHeader (out, chunk.id.toRawUTF8(), (juce::uint32) payload.getSize());
        out.write (payload.getData(), payload.getSize());
        if ((payload.getSize() & 1) != 0)
            out.writeByte (0);
    }

    writeChunkHeader (out, "data", (juce::uint32) (samples * 4));
    stream.setPosition (headers.data.start);
    std::vector<char> buffer (8 * 4096);
    for (juce::uint64 done = 0; done < samples;)
    {
        const auto count = (int) juce::jmin ((juce::uint64) buffer.size() / 8, samples - done);
        stream.read (buffer.data(), 8 * count);
        for (int i = 0; i < count; ++i)
        {
            const auto bits = juce::ByteOrder::littleEndianInt64 (buffer.data() + 8 * i);
            double sample;
            std::memcpy (&sample, &bits, 8);
            out.writeFloat ((float) sample);
        }
        done += (juce::uint64) count;
    }

    auto bytes = out.getMemoryBlock();
    putLittleEndian (bytes, 4, 4, (juce::uint32) (bytes.getSize() - 8));
    return std::make_unique<juce::MemoryInputStream> (std::move (bytes));
}
} // namespace

bool readWavFile (const juce::File& file, WavContents& contents, juce::String& error)
{
    const auto path = file.getFullPathName();
    if (! file.existsAsFile())
    {
        error = "no such file: " + path;
        return false;
    }

    std::unique_ptr<juce::InputStream> stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open " + path;
        return false;
    }

    // A file cut short would otherwise read as its whole announced length, silence where the data is missing.
    const auto headers = readWaveHeaders (*stream);
    if (headers.isWave && headers.data.start >= 0
        && headers.data.size > (juce::uint64) (stream->getTotalLength() - headers.data.start))
    {
        error = "cut short: " + path + " holds " + secondsText ((juce::uint64) (stream->getTotalLength() - headers.data.start), headers)
                + " of the " + secondsText (headers.data.size, headers) + " of audio its header announces";
        return false;
    }

    // JUCE reads up to 32 bits; 64-bit float goes through a single-precision copy.
    if (headers.isWave && headers.data.start >= 0 && headers.format == floatFormat && headers.bitsPerSample == 64
        && headers.numChannels > 0)
    {
        stream = convertToSinglePrecision (*stream, headers, error);
        if (stream == nullptr)
        {
            error = path + ": " + error;
            return false;
        }
    }
    stream->setPosition (0);

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));
    if (reader == nullptr)
    {
        if (headers.isWave && headers.bitsPerSample > 0)
            error = "a WAV format this harness does not read (" + formatName (headers) + "): " + path
                    + "; it reads 8- to 32-bit integer and 32- and 64-bit float";
        else
            error = "not a WAV file: " + path;
        return false;
    }
    if (reader->numChannels < 1 || reader->sampleRate <= 0.0)
    {
        error = "a WAV file without channels or sample rate: " + path;
        return false;
    }
    // Room is left for the latency flush after the signal.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
    {
        error = "too long to render in one piece: " + path;
        return false;
    }

    const auto length = (int) reader->lengthInSamples;
    contents.samples.setSize ((int) reader->numChannels, length);
    if (! reader->read (&contents.samples, 0, length, 0, true, true))
    {
        error = "cannot read the samples of " + path;
        return false;
    }
    contents.sampleRate = reader->sampleRate;
    contents.channels = reader->getChannelLayout();
    return true;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   juce::String& error, const juce::AudioChannelSet& channels)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat format;
    const auto numChannels = samples.getNumChannels();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        channels.size() == numChannels && format.isChannelLayoutSupported (channels)
            ? format.createWriterFor (stream.get(), sampleRate, channels, 32, {}, 0)
            : format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write WAV with " + juce::String (samples.getNumChannels()) + " channels";
        return false;
    }
    stream.release(); // the writer owns it now
    if (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
        return true;
    error = "cannot write " + file.getFullPathName();
    return false;
}

float peakMagnitude (const juce::AudioBuffer<float>& samples)
{
    float peak = 0.0f;
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        peak = juce::jmax (peak, samples.getMagnitude (channel, 0, samples.getNumSamples()));
    return peak;
}
} // namespace vexo::harness

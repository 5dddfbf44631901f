// The harness program as a user runs it: wrong command lines, files it cannot use, files of other rates and
// channel counts, the alignment of rendered output, and state files that are not states of the module.

#include "tests/integration/BuiltModules.h"
#include "tests/integration/HarnessRun.h"
#include "tools/harness/HostedPlugin.h"
#include "tools/harness/ProductChunk.h"
#include "tools/harness/TestSignal.h"
#include "tools/harness/WavFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
using ::testing::HasSubstr;
using vexo::harness::WavContents;

using vexo::test::builtModule;
using vexo::test::describe;
using vexo::test::HarnessRun;
using vexo::test::runHarness;

juce::File temporaryFolder()
{
    return vexo::test::harnessTemporaryFolder();
}

/** A failure the user can read: one line on stderr, naming the culprit. */
void expectOneLineError (const HarnessRun& run, int exitCode, const juce::String& culprit, const std::string& what)
{
    // The trailing newline is trimmed before the search, so an error of one line that ends in a
    // newline passes and a second line fails. Empty stderr would pass this line check too; the
    // culprit check after it is what catches a silent failure.
    EXPECT_EQ (run.exitCode, exitCode) << what;
    EXPECT_EQ (run.errors.trimEnd().indexOfChar ('\n'), -1) << what;
    EXPECT_THAT (run.errors.toStdString(), HasSubstr (culprit.toStdString())) << what;
}

TEST (HarnessCommandLine, WrongCommandLinesExitWithTwoAndNameTheFault)
{
    const auto module = builtModule ("VST3").getFullPathName();
    // The culprit is text that the error line must contain. Several values start with a usable
    // number (48000Hz, 1.5, 150%), so a parser that stops at the first odd character would let
    // them through. Others are numeric in form but have to be refused for their value: 0, -512,
    // 300 and nan.
    const struct
    {
        juce::StringArray arguments;
        const char* culprit;
    } cases[] = {
        { { "render", module, "in.wav" }, "render needs" },
        { { "render", module, "in.wav", "out.wav", "extra.wav" }, "extra.wav" },
        { { "transmogrify", module }, "transmogrify" },
        { { "params", module, "--frobnicate" }, "--frobnicate" },
        { { "params", module, "--rate" }, "--rate" },
        { { "params", module, "--rate", "fast" }, "--rate" },
        { { "params", module, "--rate", "48000Hz" }, "--rate" },
        { { "params", module, "--rate", "0" }, "--rate" },
        { { "params", module, "--block", "-512" }, "--block" },
        { { "params", module, "--block", "1.5" }, "--block" },
        { { "params", module, "--set", "Input level 6" }, "--set" },
        { { "generate", "out.wav", "--channels", "0" }, "--channels" },
        { { "generate", "out.wav", "--seconds", "nan" }, "--seconds" },
        { { "editor" }, "editor needs" },
        { { "editor", module, "--cycles", "0" }, "--cycles" },
        { { "editor", module, "--ui-scale", "300" }, "--ui-scale" },
        { { "editor", module, "--ui-scale", "150%" }, "--ui-scale" },
        { { "editor", module, "--screenshot" }, "--screenshot" },
    };

    for (const auto& usageCase : cases)
    {
        const auto run = runHarness (usageCase.arguments);
        // Exit code 2 stands for a wrong command line. The tests further down expect 1 when the
        // command line is well formed but a file, module, parameter or state cannot be used.
        expectOneLineError (run, 2, usageCase.culprit, describe (usageCase.arguments, run));
    }

    // Alone, the program lists what it takes; asked, on standard output, with the screen the editor needs.
    const auto bare = runHarness ({});
    // The run without arguments counts as a usage error, so its list goes to stderr with code 2.
    // The same list requested by --help or -h is a success: code 0, standard output, and nothing
    // on stderr.
    EXPECT_EQ (bare.exitCode, 2);
    EXPECT_THAT (bare.errors.toStdString(), HasSubstr ("--load-state"));
    for (const auto* help : { "--help", "-h" })
    {
        const auto asked = runHarness ({ help });
        EXPECT_EQ (asked.exitCode, 0) << help;
        EXPECT_THAT (asked.output.toStdString(), HasSubstr ("--load-state")) << help;
        EXPECT_THAT (asked.output.toStdString(), HasSubstr ("1360 x 848")) << help;
        EXPECT_TRUE (asked.errors.isEmpty()) << asked.errors;
    }
}

TEST (HarnessCommandLine, GenerateAndStateSayWhatTheyWrote)
{
    const auto signal = temporaryFolder().getChildFile ("said.wav");
    // No --channels is given, so the "2 channels" expected below is the default of generate. The
    // half second must come back with three decimals, as 0.500 s.
    const auto generated = runHarness ({ "generate", signal.getFullPathName(), "--seconds", "0.5", "--rate", "44100" });
    ASSERT_EQ (generated.exitCode, 0) << generated.errors;
    for (const auto& detail : { signal.getFullPathName(), juce::String ("32-bit float"), juce::String ("44100 Hz"),
                                juce::String ("2 channels"), juce::String ("0.500 s") })
        EXPECT_THAT (generated.output.toStdString(), HasSubstr (detail.toStdString()));

    const auto state = temporaryFolder().getChildFile ("said.state");
    const auto saved = runHarness ({ "state", builtModule ("VST3").getFullPathName(), state.getFullPathName() });
    // Stops the test on a failed run, because the last check takes the size from the file on disk
    // and compares it with the size in the message.
    ASSERT_EQ (saved.exitCode, 0) << saved.errors;
    EXPECT_THAT (saved.output.toStdString(), HasSubstr (state.getFullPathName().toStdString()));
    EXPECT_THAT (saved.output.toStdString(), HasSubstr (juce::String (state.getSize()).toStdString() + " bytes"));
}

/** A WAVE file made byte by byte: a fmt chunk (an extensible one with the format as sub-format when a channel
    mask is given), then a data chunk whose header announces dataSize bytes followed by the bytes given. */
juce::MemoryBlock makeWaveFile (int format, int bits, int numChannels, int rate, const juce::MemoryBlock& samples,
                                juce::uint32 dataSize, std::optional<juce::uint32> channelMask = std::nullopt)
{
    // The fmt chunk is built in a stream of its own because its size, 16 or 40 bytes, goes into
    // both the RIFF size and the chunk header that are written ahead of it. JUCE's stream writes
    // integers little-endian, as WAVE needs.
    juce::MemoryOutputStream fmt;
    // Bytes of one frame across all channels: 2 channels of 64 bits give 16, and 6 channels give
    // 48. Multiplied by the rate this is the bytes per second, 48000 * 16 = 768000 for the stereo
    // case.
    const auto blockAlign = numChannels * bits / 8;
    // 0xfffe is the tag of an extensible WAVE format. With it the real format tag moves into the
    // sub-format GUID at the end of the chunk.
    fmt.writeShort ((short) (channelMask ? 0xfffe : format));
    fmt.writeShort ((short) numChannels);
    fmt.writeInt (rate);
    fmt.writeInt (rate * blockAlign);
    fmt.writeShort ((short) blockAlign);
    fmt.writeShort ((short) bits);
    if (channelMask)
    {
        // Length of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of
        // GUID make 22. If a field is added or resized here, this count has to change with it.
        fmt.writeShort (22);
        fmt.writeShort ((short) bits);
        fmt.writeInt ((int) *channelMask);
        // The sub-format GUID: the format tag, then the fixed part of the WAVE GUIDs.
        const unsigned char guidTail[] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        // Written as four bytes, the tag fills the first part of the GUID, and the 12 bytes of the
        // tail complete its 16.
        fmt.writeInt (format);
        fmt.write (guidTail, sizeof (guidTail));
    }

    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    // Counts the "WAVE" tag, two chunk headers of 8 bytes and both bodies. With a plain fmt chunk
    // of 16 bytes this is 36 plus the sample bytes. It uses the bytes really present, not
    // dataSize, so in a file cut short the RIFF size fits the file and just the data header
    // promises too much.
    file.writeInt ((int) (4 + 8 + fmt.getDataSize() + 8 + samples.getSize()));
    file.write ("WAVEfmt ", 8);
    file.writeInt ((int) fmt.getDataSize());
    file << fmt.getMemoryBlock();
    file.write ("data", 4);
    // Taken from the caller and not from the samples, which lets a test announce more audio than
    // the file holds.
    file.writeInt ((int) dataSize);
    file << samples;
    return file.getMemoryBlock();
}

/** The samples as interleaved little-endian doubles, as a 64-bit float WAVE file holds them. */
juce::MemoryBlock interleavedDoubles (const juce::AudioBuffer<float>& signal)
{
    // The frame loop is outside and the channel loop inside, which gives the interleaved order.
    // Widening a float to a double loses nothing, so a reader that converts back gets the
    // identical float.
    juce::MemoryOutputStream out;
    for (int i = 0; i < signal.getNumSamples(); ++i)
        for (int channel = 0; channel < signal.getNumChannels(); ++channel)
            out.writeDouble (signal.getSample (channel, i));
    return out.getMemoryBlock();
}

/** Renders a WAV file made here through the VST3 module, bypassed without oversampling, so what comes out is what
    the harness read. */
HarnessRun renderBypassed (const juce::File& input, const juce::File& output)
{
    // Removes the output of an earlier case that used the same name; otherwise a failed run could
    // seem to have written a file, or an old result could be compared.
    output.deleteFile();
    return runHarness ({ "render", builtModule ("VST3").getFullPathName(), input.getFullPathName(),
                         output.getFullPathName(), "--bypass", "--set", "Oversampling=1" });
}

TEST (HarnessWavInput, SixtyFourBitFloatIsReadAsTheSignalItHolds)
{
    // A case with a mask is written as an extensible file. The mask 0x3f has its six lowest bits
    // set, one speaker position for each of the six channels of 5.1.
    const struct
    {
        const char* name;
        int numChannels;
        std::optional<juce::uint32> channelMask;
    } cases[] = { { "stereo", 2, std::nullopt }, { "extensible 5.1", 6, 0x3f } };

    for (const auto& wavCase : cases)
    {
        SCOPED_TRACE (wavCase.name);
        const auto signal = vexo::harness::makeHotTestSignal (48000.0, 0.1, -6.0f, wavCase.numChannels);
        const auto samples = interleavedDoubles (signal);
        const auto input = temporaryFolder().getChildFile ("double.wav");
        // Format tag 3 is IEEE float. The announced size equals the real one here, so the file is
        // complete.
        const auto contents = makeWaveFile (3, 64, wavCase.numChannels, 48000, samples,
                                            (juce::uint32) samples.getSize(), wavCase.channelMask);
        input.replaceWithData (contents.getData(), contents.getSize());

        const auto output = temporaryFolder().getChildFile ("double-out.wav");
        const auto run = renderBypassed (input, output);
        ASSERT_EQ (run.exitCode, 0) << run.errors;
        WavContents read;
        juce::String error;
        ASSERT_TRUE (vexo::harness::readWavFile (output, read, error)) << error;
        // The channel and sample counts are asserted before the loop, because the loop indexes the
        // output with the dimensions of the input signal.
        ASSERT_EQ (read.samples.getNumChannels(), wavCase.numChannels);
        ASSERT_EQ (read.samples.getNumSamples(), signal.getNumSamples());
        if (wavCase.channelMask)
        {
            // This is the layout read back from the rendered file, so the speaker positions must
            // survive both the reading of the input and the writing of the output.
            EXPECT_EQ (read.channels, juce::AudioChannelSet::create5point1());
        }
        // Exact equality is intended. The step from float to double and back is lossless, and the
        // bypassed module adds no processing, so a difference in a single bit means the samples
        // were misread or shifted.
        for (int channel = 0; channel < wavCase.numChannels; ++channel)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                ASSERT_EQ (read.samples.getSample (channel, i), signal.getSample (channel, i)) << channel << ", " << i;
    }
}

TEST (HarnessWavInput, FilesCutShortOrInAFormatItDoesNotReadFailWithOneLineAndWriteNothing)
{
    const auto second = vexo::harness::makeHotTestSignal (48000.0, 1.0, -6.0f, 2);
    const auto whole = interleavedDoubles (second);
    // The header announces one second, 48000 frames * 16 bytes = 768000 bytes, but 900 bytes
    // follow. That is 56.25 frames, so the data also ends in the middle of a frame.
    const auto cutShort = makeWaveFile (3, 64, 2, 48000, juce::MemoryBlock (whole.getData(), 900),
                                        (juce::uint32) whole.getSize());
    // The content does not matter for the two format cases: they are to be refused for the format
    // tag and sample size in their headers, and the expected errors name exactly those.
    const juce::MemoryBlock silence (1000, true);

    const struct
    {
        const char* name;
        juce::MemoryBlock contents;
        const char* culprit;
    } cases[] = {
        { "cut short", cutShort, "1.000 s of audio its header announces" },
        { "A-law", makeWaveFile (6, 8, 2, 48000, silence, 1000), "format 0x0006" },
        { "64-bit integer", makeWaveFile (1, 64, 2, 48000, silence, 1000), "64-bit integer" },
    };

    for (const auto& wavCase : cases)
    {
        const auto input = temporaryFolder().getChildFile ("unreadable.wav");
        input.replaceWithData (wavCase.contents.getData(), wavCase.contents.getSize());
        const auto output = temporaryFolder().getChildFile ("unreadable-out.wav");
        const auto run = renderBypassed (input, output);
        expectOneLineError (run, 1, wavCase.culprit, wavCase.name);
        EXPECT_THAT (run.errors.toStdString(), HasSubstr (input.getFullPathName().toStdString())) << wavCase.name;
        // The render helper deleted the output before the run, so a file found here would have
        // been written by the failed run.
        EXPECT_FALSE (output.exists()) << wavCase.name;
    }
}

// Runs each of its tests once per plug-in format, with the format name as the parameter. The
// helpers choose the module and the file names from it, so a test body needs no branch on the
// format unless the state files differ.
class HarnessCommandTest : public ::testing::TestWithParam<std::string>
{
protected:
    juce::String module() const { return builtModule (GetParam()).getFullPathName(); }
    // The same product in the opposite format, used to make a state file that this module has to
    // refuse.
    juce::String otherModule() const { return builtModule (GetParam() == "VST3" ? "VST2" : "VST3").getFullPathName(); }

    // The format name goes in front, for example VST3-click.wav, so the two instances of a test do
    // not overwrite each other's files in the shared temporary folder.
    juce::File file (const juce::String& name) const
    {
        return temporaryFolder().getChildFile (juce::String (GetParam()) + "-" + name);
    }

    // Uses EXPECT because GoogleTest's ASSERT macros can be used only in functions that return
    // void. After a failed write the failure is recorded and the path is still returned, so the
    // test goes on.
    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& samples, double rate) const
    {
        const auto target = file (name);
        juce::String error;
        EXPECT_TRUE (vexo::harness::writeWavFile (target, samples, rate, error)) << error;
        return target;
    }

    // A failed read is recorded but does not stop the test, and the contents are returned as they
    // are. Check the sample and channel counts with ASSERT before indexing into the result.
    static WavContents readWav (const juce::File& source)
    {
        WavContents contents;
        juce::String error;
        EXPECT_TRUE (vexo::harness::readWavFile (source, contents, error)) << error;
        return contents;
    }

    /** Runs render and reads its output; the output file is removed first, so a failed run leaves none. */
    HarnessRun render (const juce::File& input, const juce::File& output, juce::StringArray options = {}) const
    {
        output.deleteFile();
        // Each insertion goes to the front, so they run in reverse to give: render, module, input,
        // output, then the options. The array is taken by value, so a caller can use its own
        // options again for a second render.
        options.insert (0, output.getFullPathName());
        options.insert (0, input.getFullPathName());
        options.insert (0, module());
        options.insert (0, "render");
        const auto run = runHarness (options);
        // Other non-zero codes are left to the caller, since some tests expect the render to fail.
        EXPECT_NE (run.exitCode, -1) << describe (options, run);
        return run;
    }
};

TEST_P (HarnessCommandTest, InputItCannotReadFailsWithOneLineAndWritesNothing)
{
    // Three kinds of unusable input follow: a path where nothing was created, a file with a .wav
    // name but plain text inside, and a directory with a .wav name.
    const auto textFile = file ("text.wav");
    textFile.replaceWithText ("not audio at all\n");
    const auto folder = file ("folder.wav");
    folder.createDirectory();

    for (const auto& input : { file ("missing.wav"), textFile, folder })
    {
        const auto output = file ("never.wav");
        const auto run = render (input, output);
        expectOneLineError (run, 1, input.getFileName(), input.getFileName().toStdString());
        EXPECT_FALSE (output.exists());
    }

    // The module path and the parameter name are faults found while the command runs, not in the
    // form of the command line, hence code 1 here too.
    const auto missingModule = runHarness ({ "params", file ("missing.vst3").getFullPathName() });
    expectOneLineError (missingModule, 1, "missing.vst3", "missing module");
    const auto unknownParameter = runHarness ({ "params", module(), "--set", "Loudness=3" });
    expectOneLineError (unknownParameter, 1, "Loudness", "unknown parameter");
}

TEST_P (HarnessCommandTest, RendersAtTheFilesRateWithTheOutputAlignedAndTheTailKept)
{
    // The click sits at 12000 - 40 = 11960, and the search below covers the last 100 samples, from
    // 11900 on. A render that dropped its delayed end would lose the click, and one that left the
    // delay in would move it.
    constexpr int length = 12000;
    constexpr int clickPosition = length - 40; // inside the last 100 samples, which a cut tail loses
    constexpr float clickLevel = 0.5f;         // below the output level: it passes unchanged in level

    // A null rateOption means that --rate is not passed. The last case asks for 48000 on a file of
    // 44100 Hz, to show that the file's rate wins.
    const struct
    {
        double fileRate;
        const char* rateOption;
    } cases[] = { { 44100.0, nullptr }, { 96000.0, nullptr }, { 44100.0, "48000" } };

    for (const auto& rateCase : cases)
    {
        const auto trace = juce::String (rateCase.fileRate) + " Hz file, --rate "
                           + (rateCase.rateOption != nullptr ? rateCase.rateOption : "none");
        SCOPED_TRACE (trace);
        juce::AudioBuffer<float> input (2, length);
        input.clear();
        // A tenth of a second is 4410 samples at 44100 Hz and 9600 at 96000 Hz. Both end before
        // sample 11900, so the searched tail holds nothing but the click. A new case with a file
        // rate above 119000 Hz would run into the tail, and above 120000 Hz the copy would no
        // longer fit the buffer.
        const auto programme = vexo::harness::makeHotTestSignal (rateCase.fileRate, 0.1, -12.0f);
        for (int channel = 0; channel < 2; ++channel)
        {
            input.copyFrom (channel, 0, programme, channel, 0, programme.getNumSamples());
            input.setSample (channel, clickPosition, clickLevel);
        }
        const auto source = writeWav ("click.wav", input, rateCase.fileRate);
        juce::StringArray rateOptions;
        if (rateCase.rateOption != nullptr)
            rateOptions.addArray ({ "--rate", rateCase.rateOption });

        // Bypassed without oversampling the module only delays: aligned, the output is the input.
        auto options = rateOptions;
        // Added to a copy, because rateOptions is used again below for the render at the default
        // settings.
        options.addArray ({ "--bypass", "--set", "Oversampling=1" });
        const auto bypassed = render (source, file ("bypassed.wav"), options);
        ASSERT_EQ (bypassed.exitCode, 0) << bypassed.errors;
        const auto through = readWav (file ("bypassed.wav"));
        // Compared with the rate of the file even in the case that passes --rate 48000. The sample
        // count must not change either, which rules out both resampling and extra samples from the
        // module's delay.
        EXPECT_EQ (through.sampleRate, rateCase.fileRate);
        ASSERT_EQ (through.samples.getNumSamples(), length);
        ASSERT_EQ (through.samples.getNumChannels(), 2);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (through.samples.getSample (channel, i), input.getSample (channel, i))
                    << "channel " << channel << " sample " << i;

        // A --rate that differs from the file does not fail the run, but stderr has to mention the
        // requested value. Without the option stderr must stay empty.
        if (rateCase.rateOption != nullptr)
            EXPECT_THAT (bypassed.errors.toStdString(), HasSubstr (rateCase.rateOption));
        else
            EXPECT_TRUE (bypassed.errors.isEmpty()) << bypassed.errors;

        // At the defaults (4x oversampling) the click keeps its place and, near enough, its level.
        const auto limited = render (source, file ("limited.wav"), rateOptions);
        ASSERT_EQ (limited.exitCode, 0) << limited.errors;
        const auto output = readWav (file ("limited.wav"));
        ASSERT_EQ (output.samples.getNumSamples(), length);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* samples = output.samples.getReadPointer (channel);
            const auto tail = samples + length - 100;
            // The comparison is by magnitude, but the iterator points at the signed sample. A
            // click with inverted polarity would therefore be found at the right place and still
            // fail the level check.
            const auto loudest = std::max_element (tail, samples + length, [] (float a, float b)
                                                   { return std::abs (a) < std::abs (b); });
            // Both pointers lie in the same channel, so their difference is the sample index from
            // the start of the file, which can be compared directly with 11960.
            EXPECT_EQ (loudest - samples, clickPosition) << "channel " << channel;
            // The oversampling filters band-limit a one-sample click and take a little of its peak.
            EXPECT_NEAR (*loudest, 0.9f * clickLevel, 0.1f * clickLevel) << "channel " << channel;
        }
    }
}

TEST_P (HarnessCommandTest, MonoFileIsLimitedAsMonoAsTheStereoSignalWouldBe)
{
    constexpr double rate = 48000.0;
    // One channel is generated and then copied to both sides of a stereo buffer. With identical
    // sides, the left output of the stereo render is a fair reference for the mono render.
    const auto hot = vexo::harness::makeHotTestSignal (rate, 0.5, 12.0f, 1);
    juce::AudioBuffer<float> doubled (2, hot.getNumSamples());
    doubled.copyFrom (0, 0, hot, 0, 0, hot.getNumSamples());
    doubled.copyFrom (1, 0, hot, 0, 0, hot.getNumSamples());

    const auto mono = render (writeWav ("mono.wav", hot, rate), file ("mono-out.wav"));
    ASSERT_EQ (mono.exitCode, 0) << mono.errors;
    const auto stereo = render (writeWav ("doubled.wav", doubled, rate), file ("doubled-out.wav"));
    ASSERT_EQ (stereo.exitCode, 0) << stereo.errors;

    const auto monoOutput = readWav (file ("mono-out.wav"));
    const auto stereoOutput = readWav (file ("doubled-out.wav"));
    ASSERT_EQ (monoOutput.samples.getNumChannels(), 1);
    ASSERT_EQ (monoOutput.samples.getNumSamples(), hot.getNumSamples());

    const auto ceiling = juce::Decibels::decibelsToGain (-1.0f);
    // The ceiling of -1 dB is a gain of about 0.891, so the peak must exceed about 0.446. Without
    // this check two silent outputs would agree sample by sample and the test would pass.
    EXPECT_GT (vexo::harness::peakMagnitude (monoOutput.samples), 0.5f * ceiling);
    for (int i = 0; i < hot.getNumSamples(); ++i)
        ASSERT_NEAR (monoOutput.samples.getSample (0, i), stereoOutput.samples.getSample (0, i), 1.0e-5f) << i;
}

TEST_P (HarnessCommandTest, SurroundRunsInItsLayoutAndWhatTheModuleRefusesIsNotWritten)
{
    constexpr double rate = 48000.0;
    const auto ceiling = juce::Decibels::decibelsToGain (-1.0f);
    for (const int numChannels : { 3, 6, 8 }) // LCR, 5.1 and 7.1 as WAV files name them
    {
        SCOPED_TRACE (juce::String (numChannels) + " channels");
        const auto surround = vexo::harness::makeHotTestSignal (rate, 0.25, 12.0f, numChannels);
        const auto run = render (writeWav ("surround.wav", surround, rate), file ("surround-out.wav"));
        ASSERT_EQ (run.exitCode, 0) << run.errors;
        const auto output = readWav (file ("surround-out.wav"));
        ASSERT_EQ (output.samples.getNumChannels(), numChannels);
        ASSERT_EQ (output.samples.getNumSamples(), surround.getNumSamples());
        for (int channel = 0; channel < numChannels; ++channel)
        {
            // Measured per channel, so that a channel which was dropped or left silent is not
            // hidden by the others. The peak has to lie between about 0.446 and 1.0; the upper
            // bound is full scale, 1 dB above the ceiling, and not the ceiling itself.
            const auto peak = output.samples.getMagnitude (channel, 0, output.samples.getNumSamples());
            EXPECT_GT (peak, 0.5f * ceiling) << "channel " << channel;
            EXPECT_LT (peak, juce::Decibels::decibelsToGain (0.0f)) << "channel " << channel;
        }
    }

    // Channels without speaker positions: the module takes no such layout.
    juce::AudioBuffer<float> tenChannels (10, 4800);
    // The buffer's memory is not initialised by its constructor, so it is cleared before being
    // written to a file.
    tenChannels.clear();
    const auto refused = render (writeWav ("ten.wav", tenChannels, rate), file ("ten-out.wav"));
    expectOneLineError (refused, 1, "10 channels", refused.errors.toStdString());
    EXPECT_FALSE (file ("ten-out.wav").exists());
}

/** The state with bytes of the product chunk inside it overwritten, in the same host form. */
juce::MemoryBlock withChunkBytes (const juce::MemoryBlock& state, bool isVst2, size_t offset, const char (&bytes)[5])
{
    // For VST2 the extracted chunk serves just the size check; for VST3 the changed copy is
    // wrapped again. The parameter type char[5] accepts a literal of four characters plus its
    // terminator, and four bytes are copied.
    auto chunk = vexo::harness::extractProductChunk (state, isVst2);
    EXPECT_GE (chunk.getSize(), offset + 4);
    std::memcpy (static_cast<char*> (chunk.getData()) + offset, bytes, 4);
    if (isVst2)
    {
        // An fxb bank: the chunk follows a 160-byte header.
        auto patched = state;
        // Overwrites in place, so the length of the bank and the sizes in its header stay valid.
        // Offset 4 of the chunk is byte 164 of the file, and offset 12 is byte 172.
        std::memcpy (static_cast<char*> (patched.getData()) + 160 + offset, bytes, 4);
        return patched;
    }
    // In a VST3 state the chunk is base64 text inside XML, so its bytes cannot be patched where
    // they lie. The wrapper is built anew around the changed chunk, and copyXmlToBinary adds the
    // header that JUCE expects in front of the XML.
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (xml, wrapped);
    return wrapped;
}

TEST_P (HarnessCommandTest, LoadStateTakesOnlyStatesOfThisModuleInThisFormat)
{
    const auto good = file ("good.state");
    const auto other = file ("other-format.state");
    // A typed unit too: the module shows it only at the end of its texts, not as the host label.
    ASSERT_EQ (runHarness ({ "state", module(), good.getFullPathName(), "--set", "Output level=-6 dB" }).exitCode, 0);
    ASSERT_EQ (runHarness ({ "state", otherModule(), other.getFullPathName(), "--set", "Output level=-6" }).exitCode, 0);

    // Shows first that an intact state loads and brings back the value set above. Without this,
    // the refusals below could come from a --load-state that rejects everything.
    const auto restored = runHarness ({ "params", module(), "--load-state", good.getFullPathName() });
    ASSERT_EQ (restored.exitCode, 0) << restored.errors;
    EXPECT_THAT (restored.output.toStdString(), HasSubstr ("\"Output level\" = -6.00 dB"));

    juce::MemoryBlock goodState;
    ASSERT_TRUE (good.loadFileAsData (goodState));
    // The fixed seed gives the same 600 bytes on each run, so a failure can be repeated.
    juce::Random random (14);
    juce::MemoryBlock garbage (600);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) random.nextInt (256);
    const bool isVst2 = GetParam() == "VST2";

    // The two cases with changed chunk bytes keep a valid wrapper, so the refusal has to come from
    // looking inside the chunk. The damaged count has four equal bytes, 0x7f7f7f7f, which is above
    // two billion in either byte order. The text case passes 18 as its length to leave out the
    // terminator.
    const struct
    {
        const char* name;
        juce::MemoryBlock contents;
    } cases[] = {
        { "empty", {} },
        { "garbage", garbage },
        { "text", juce::MemoryBlock ("<Preset name=\"x\"/>", 18) },
        { "cut short", juce::MemoryBlock (goodState.getData(), goodState.getSize() / 2) },
        { "other product", withChunkBytes (goodState, isVst2, 4, "LTNT") }, // plug-in code
        { "other format", [&] { juce::MemoryBlock m; other.loadFileAsData (m); return m; }() },
        { "damaged parameter count", withChunkBytes (goodState, isVst2, 12, "\x7f\x7f\x7f\x7f") },
    };

    for (const auto& stateCase : cases)
    {
        const auto bad = file ("bad.state");
        bad.replaceWithData (stateCase.contents.getData(), stateCase.contents.getSize());
        const auto saved = file ("saved.state");
        // The state command would write this file on success, so it is removed before each case.
        // If it exists afterwards, the module's state was saved although the load failed.
        saved.deleteFile();

        const auto run = runHarness ({ "state", module(), saved.getFullPathName(), "--load-state", bad.getFullPathName() });
        // The error must name the option and not just the file, so that the user can tell which
        // argument was refused.
        expectOneLineError (run, 1, "--load-state", stateCase.name);
        EXPECT_FALSE (saved.exists()) << stateCase.name;
    }

    const auto missing = runHarness ({ "params", module(), "--load-state", file ("missing.state").getFullPathName() });
    expectOneLineError (missing, 1, "missing.state", "missing state file");
}

INSTANTIATE_TEST_SUITE_P (Formats, HarnessCommandTest, ::testing::Values ("VST3", "VST2"),
                          [] (const auto& parameter) { return parameter.param; });
} // namespace

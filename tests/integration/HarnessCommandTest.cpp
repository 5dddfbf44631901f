// The harness program as a user runs it: wrong command lines, files it cannot use, files of other rates and
// channel counts, the alignment of rendered output, and state files that are not states of the module.

#include "tests/integration/HarnessRun.h"
#include "tools/harness/HostedPlugin.h"
#include "tools/harness/ProductChunk.h"
#include "tools/harness/TestSignal.h"
#include "tools/harness/WavFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
using ::testing::HasSubstr;
using vexo::harness::WavContents;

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
    EXPECT_EQ (run.exitCode, exitCode) << what;
    EXPECT_EQ (run.errors.trimEnd().indexOfChar ('\n'), -1) << what;
    EXPECT_THAT (run.errors.toStdString(), HasSubstr (culprit.toStdString())) << what;
}

juce::String modulePath (const std::string& format)
{
    return format == "VST3" ? VEXO_VST3_MODULE : VEXO_VST2_MODULE;
}

TEST (HarnessCommandLine, WrongCommandLinesExitWithTwoAndNameTheFault)
{
    const juce::String module = VEXO_VST3_MODULE;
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
        expectOneLineError (run, 2, usageCase.culprit, describe (usageCase.arguments, run));
    }

    // Alone, the program lists what it takes.
    const auto bare = runHarness ({});
    EXPECT_EQ (bare.exitCode, 2);
    EXPECT_THAT (bare.errors.toStdString(), HasSubstr ("--load-state"));
}

class HarnessCommandTest : public ::testing::TestWithParam<std::string>
{
protected:
    juce::String module() const { return modulePath (GetParam()); }
    juce::String otherModule() const { return modulePath (GetParam() == "VST3" ? "VST2" : "VST3"); }

    juce::File file (const juce::String& name) const
    {
        return temporaryFolder().getChildFile (juce::String (GetParam()) + "-" + name);
    }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& samples, double rate) const
    {
        const auto target = file (name);
        juce::String error;
        EXPECT_TRUE (vexo::harness::writeWavFile (target, samples, rate, error)) << error;
        return target;
    }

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
        options.insert (0, output.getFullPathName());
        options.insert (0, input.getFullPathName());
        options.insert (0, module());
        options.insert (0, "render");
        const auto run = runHarness (options);
        EXPECT_NE (run.exitCode, -1) << describe (options, run);
        return run;
    }
};

TEST_P (HarnessCommandTest, InputItCannotReadFailsWithOneLineAndWritesNothing)
{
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

    const auto missingModule = runHarness ({ "params", file ("missing.vst3").getFullPathName() });
    expectOneLineError (missingModule, 1, "missing.vst3", "missing module");
    const auto unknownParameter = runHarness ({ "params", module(), "--set", "Loudness=3" });
    expectOneLineError (unknownParameter, 1, "Loudness", "unknown parameter");
}

TEST_P (HarnessCommandTest, RendersAtTheFilesRateWithTheOutputAlignedAndTheTailKept)
{
    constexpr int length = 12000;
    constexpr int clickPosition = length - 40; // inside the last 100 samples, which a cut tail loses
    constexpr float clickLevel = 0.5f;         // below the output level: it passes unchanged in level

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
        options.addArray ({ "--bypass", "--set", "Oversampling=1" });
        const auto bypassed = render (source, file ("bypassed.wav"), options);
        ASSERT_EQ (bypassed.exitCode, 0) << bypassed.errors;
        const auto through = readWav (file ("bypassed.wav"));
        EXPECT_EQ (through.sampleRate, rateCase.fileRate);
        ASSERT_EQ (through.samples.getNumSamples(), length);
        ASSERT_EQ (through.samples.getNumChannels(), 2);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (through.samples.getSample (channel, i), input.getSample (channel, i))
                    << "channel " << channel << " sample " << i;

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
            const auto loudest = std::max_element (tail, samples + length, [] (float a, float b)
                                                   { return std::abs (a) < std::abs (b); });
            EXPECT_EQ (loudest - samples, clickPosition) << "channel " << channel;
            // The oversampling filters band-limit a one-sample click and take a little of its peak.
            EXPECT_NEAR (*loudest, 0.9f * clickLevel, 0.1f * clickLevel) << "channel " << channel;
        }
    }
}

TEST_P (HarnessCommandTest, MonoFileIsLimitedAsMonoAsTheStereoSignalWouldBe)
{
    constexpr double rate = 48000.0;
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
            const auto peak = output.samples.getMagnitude (channel, 0, output.samples.getNumSamples());
            EXPECT_GT (peak, 0.5f * ceiling) << "channel " << channel;
            EXPECT_LT (peak, juce::Decibels::decibelsToGain (0.0f)) << "channel " << channel;
        }
    }

    // Channels without speaker positions: the module takes no such layout.
    juce::AudioBuffer<float> tenChannels (10, 4800);
    tenChannels.clear();
    const auto refused = render (writeWav ("ten.wav", tenChannels, rate), file ("ten-out.wav"));
    expectOneLineError (refused, 1, "10 channels", refused.errors.toStdString());
    EXPECT_FALSE (file ("ten-out.wav").exists());
}

/** The state with bytes of the product chunk inside it overwritten, in the same host form. */
juce::MemoryBlock withChunkBytes (const juce::MemoryBlock& state, bool isVst2, size_t offset, const char (&bytes)[5])
{
    auto chunk = vexo::harness::extractProductChunk (state, isVst2);
    EXPECT_GE (chunk.getSize(), offset + 4);
    std::memcpy (static_cast<char*> (chunk.getData()) + offset, bytes, 4);
    if (isVst2)
    {
        // An fxb bank: the chunk follows a 160-byte header.
        auto patched = state;
        std::memcpy (static_cast<char*> (patched.getData()) + 160 + offset, bytes, 4);
        return patched;
    }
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
    ASSERT_EQ (runHarness ({ "state", module(), good.getFullPathName(), "--set", "Output level=-6" }).exitCode, 0);
    ASSERT_EQ (runHarness ({ "state", otherModule(), other.getFullPathName(), "--set", "Output level=-6" }).exitCode, 0);

    const auto restored = runHarness ({ "params", module(), "--load-state", good.getFullPathName() });
    ASSERT_EQ (restored.exitCode, 0) << restored.errors;
    EXPECT_THAT (restored.output.toStdString(), HasSubstr ("\"Output level\" = -6.00 dB"));

    juce::MemoryBlock goodState;
    ASSERT_TRUE (good.loadFileAsData (goodState));
    juce::Random random (14);
    juce::MemoryBlock garbage (600);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) random.nextInt (256);
    const bool isVst2 = GetParam() == "VST2";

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
        saved.deleteFile();

        const auto run = runHarness ({ "state", module(), saved.getFullPathName(), "--load-state", bad.getFullPathName() });
        expectOneLineError (run, 1, "--load-state", stateCase.name);
        EXPECT_FALSE (saved.exists()) << stateCase.name;
    }

    const auto missing = runHarness ({ "params", module(), "--load-state", file ("missing.state").getFullPathName() });
    expectOneLineError (missing, 1, "missing.state", "missing state file");
}

INSTANTIATE_TEST_SUITE_P (Formats, HarnessCommandTest, ::testing::Values ("VST3", "VST2"),
                          [] (const auto& info) { return info.param; });
} // namespace

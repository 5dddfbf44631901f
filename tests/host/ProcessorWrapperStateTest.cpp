/*
 * Drives the adapter from the host's side, saving and restoring state chunks and choosing
 * programs, and checks the result on the processor behind it. The fixture keeps a direct pointer
 * to that processor, so a test can change parameters or presets there, go through the wrapper, and
 * compare values and names afterwards. Chunk tests take a saved chunk, cut or alter it, and
 * restore it over known values. Program tests build on the same fixture with preset files on disk,
 * so that the host's program numbers and the manager's preset indices differ. There the order of
 * saving presets, making the wrapper and rescanning decides which list knows which preset.
 */
#include "engine/files/MemoryStream.h"
#include "engine/host/HostStateChunk.h"
#include "engine/host/ProcessorWrapper.h"
#include "engine/settings/ProcessorSettingsManager.h"
#include "tests/host/TestProcessor.h"
#include "tests/host/WrapperFixture.h"
#include "tests/ui/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using vexo::HostStateChunk;
using vexo::test::TestProcessor;

// One object is both the processor and its settings manager, so a test sets parameters and handles
// presets through the same pointer it gives to makeWrapper.
class ManagedTestProcessor : public TestProcessor, public vexo::ProcessorSettingsManager
{
public:
    // Both bases are complete when this body runs, so initialise gets a usable processor, and a
    // virtual getName call made from it would already reach the override below.
    ManagedTestProcessor() { initialise (this); }
    std::string getName() override { return "Zentil"; }
};

class ProcessorWrapperState : public vexo::test::WrapperFixture
{
protected:
    ProcessorWrapperState()
    {
        processor = std::make_shared<ManagedTestProcessor>();
        makeWrapper (processor);
    }

    // Reads whichever processor the fixture holds now, so after a test replaces it the result
    // describes the new instance. Callers compare the vectors exactly, without a tolerance.
    std::vector<float> values() const
    {
        std::vector<float> result;
        for (int index = 0; index < processor->getNumParameters(); ++index)
            result.push_back (processor->getParameterValue (index));
        return result;
    }

    juce::MemoryBlock saveChunk()
    {
        juce::MemoryBlock chunk;
        wrapper->getStateInformation (chunk);
        return chunk;
    }

    void restore (const void* data, size_t size) { wrapper->setStateInformation (data, static_cast<int> (size)); }

    // Sets six parameters; emptyIndex is not among them. The restore tests need the set as a whole
    // to differ from the defaults, or a restore that did nothing would pass as well.
    void changeEveryParameter()
    {
        processor->setParameterValue (TestProcessor::outputLevelIndex, -6.5f, nullptr, false);
        processor->setParameterValue (TestProcessor::attackTimeIndex, 42.0f, nullptr, false);
        processor->setParameterValue (TestProcessor::oversamplingIndex, 3.0f, nullptr, false);
        processor->setParameterValue (TestProcessor::autoReleaseIndex, 1.0f, nullptr, false);
        processor->setParameterValue (TestProcessor::lookAheadIndex, 7.5f, nullptr, false);
        processor->setParameterValue (TestProcessor::frequencyIndex, 440.0f, nullptr, false);
    }

    std::shared_ptr<ManagedTestProcessor> processor;
};

// Copies the bytes because an offset need not be aligned for an int, then reads them as
// little-endian on either kind of machine. The caller must keep offset + 4 within the block, as
// nothing here checks it.
std::int32_t readInt32At (const juce::MemoryBlock& block, size_t offset)
{
    std::int32_t value = 0;
    std::memcpy (&value, static_cast<const char*> (block.getData()) + offset, 4);
    return juce::ByteOrder::swapIfBigEndian (value);
}

TEST_F (ProcessorWrapperState, WritesTheChunkLayout)
{
    processor->setCurrentPresetName ("Loud");
    const auto chunk = saveChunk();

    // 12 header bytes, 4 + 7 × 8 bytes of state, 8 identifier bytes, 4 + 4 name bytes.
    ASSERT_EQ (chunk.getSize(), 12u + 60u + 8u + 8u);
    EXPECT_EQ (readInt32At (chunk, 0), 0x5645584F);
    EXPECT_EQ (readInt32At (chunk, 4), 0x5A4E544C);
    EXPECT_EQ (readInt32At (chunk, 8), 0x1003B);
    EXPECT_EQ (readInt32At (chunk, 12), 7);
    // Each record takes 8 bytes and starts with its own parameter index, so record i begins at 16
    // + 8 × i. The empty parameter keeps its slot too.
    EXPECT_EQ (readInt32At (chunk, 12 + 4 + 8 * TestProcessor::emptyIndex), TestProcessor::emptyIndex);
    // The state ends at 12 + 60 = 72. The two identifier words therefore stand at 72 and 76, the
    // name's length at 80 and its four characters from 84 up to the end at 88.
    EXPECT_EQ (static_cast<std::uint32_t> (readInt32At (chunk, 72)), 0x0943473Fu);
    // The top bit of this word is set, so the signed read is negative; the cast makes it
    // comparable with the unsigned literal.
    EXPECT_EQ (static_cast<std::uint32_t> (readInt32At (chunk, 76)), 0x8704AF4Au);
    EXPECT_EQ (readInt32At (chunk, 80), 4);
    EXPECT_EQ (juce::String (static_cast<const char*> (chunk.getData()) + 84, 4), "Loud");
}

TEST_F (ProcessorWrapperState, RoundTripsValuesAndPresetNameIntoAFreshInstance)
{
    changeEveryParameter();
    // The name has 10 characters but 11 bytes in UTF-8, so a length counted in characters would
    // cut off its last byte.
    processor->setCurrentPresetName (juce::String (juce::CharPointer_UTF8 ("M\xc3\xa4nnerchor")));
    const auto expected = values();
    const auto chunk = saveChunk();

    processor = std::make_shared<ManagedTestProcessor>();
    makeWrapper (processor);
    // Without this check the test could pass merely because the new instance already had the
    // expected values.
    ASSERT_NE (values(), expected);
    restore (chunk.getData(), chunk.getSize());

    EXPECT_EQ (values(), expected);
    EXPECT_EQ (processor->getCurrentPresetName(), juce::String (juce::CharPointer_UTF8 ("M\xc3\xa4nnerchor")));
    // Saving again must give the same bytes, which also covers chunk content that values() does
    // not show.
    EXPECT_EQ (saveChunk(), chunk);
}

TEST_F (ProcessorWrapperState, RejectsChunksOfOtherProductsAndMakers)
{
    changeEveryParameter();
    auto chunk = saveChunk();
    // Going back to the defaults first makes a wrongly accepted chunk visible as a change in
    // values.
    processor->resetToDefaults();
    const auto current = values();

    auto foreign = chunk;
    static_cast<char*> (foreign.getData())[4] ^= 0x01; // another plug-in code of this maker
    restore (foreign.getData(), foreign.getSize());
    EXPECT_EQ (values(), current);

    // Starts again from the intact chunk, so that only the first header word differs this time and
    // it alone must cause the rejection.
    foreign = chunk;
    static_cast<char*> (foreign.getData())[0] ^= 0x01; // another maker
    restore (foreign.getData(), foreign.getSize());
    EXPECT_EQ (values(), current);
}

TEST_F (ProcessorWrapperState, ReadsLegacyChunksAndChunksWithoutName)
{
    changeEveryParameter();
    const auto expected = values();
    const auto chunk = saveChunk();
    const size_t stateEnd = 12 + 60;

    juce::MemoryBlock legacy (chunk.getData(), stateEnd);
    vexo::files::MemoryStream tail;
    tail.writeUInt32 (HostStateChunk::legacyStateFormatId[0]);
    tail.writeUInt32 (HostStateChunk::legacyStateFormatId[1]);
    // The legacy name has no length in front: it ends at the zero byte, and the four bytes after
    // it must not become part of it.
    tail.write ("Old\0junk", 8);
    legacy.append (tail.getData(), static_cast<size_t> (tail.getSize()));

    processor->resetToDefaults();
    restore (legacy.getData(), legacy.getSize());
    EXPECT_EQ (values(), expected);
    EXPECT_EQ (processor->getCurrentPresetName(), "Old");

    processor->resetToDefaults();
    restore (chunk.getData(), stateEnd);
    EXPECT_EQ (values(), expected);
    // This chunk ends after the parameters and brings no name, so the one from the legacy restore
    // above stays. The check depends on that order.
    EXPECT_EQ (processor->getCurrentPresetName(), "Old");
}

TEST_F (ProcessorWrapperState, CutShortOrDamagedChunksNeverHalfApply)
{
    changeEveryParameter();
    processor->setCurrentPresetName ("Saved");
    const auto chunk = saveChunk();
    const auto saved = values();

    processor->resetToDefaults();
    processor->setCurrentPresetName ("Current");
    const auto defaults = values();

    const size_t stateEnd = 12 + 60;
    for (size_t length = 0; length < chunk.getSize(); ++length)
    {
        // Rounds from length 72 on apply the saved values, so each round has to start from the
        // defaults and the name "Current" again.
        processor->resetToDefaults();
        processor->setCurrentPresetName ("Current");
        restore (chunk.getData(), length);
        // Either the whole parameter record arrived or nothing of it is applied.
        EXPECT_EQ (values(), length < stateEnd ? defaults : saved) << "cut at " << length;
        if (length < stateEnd)
        {
            EXPECT_EQ (processor->getCurrentPresetName(), "Current") << "cut at " << length;
        }
    }

    // Random damage after the header never crashes.
    juce::Random random (1234);
    // The fixed seed gives the same damage on every run. No values are checked, since a damaged
    // record may still be readable.
    for (int round = 0; round < 200; ++round)
    {
        auto damaged = chunk;
        auto* bytes = static_cast<unsigned char*> (damaged.getData());
        // Offsets start at 12 to leave the header intact; otherwise a chunk could be turned away
        // there and the damage would never reach the code that reads the state.
        for (int flip = 0; flip < 4; ++flip)
            bytes[12 + static_cast<size_t> (random.nextInt (static_cast<int> (damaged.getSize()) - 12))] =
                static_cast<unsigned char> (random.nextInt (256));
        restore (damaged.getData(), damaged.getSize());
    }
    restore (nullptr, 0);
}

TEST_F (ProcessorWrapperState, IgnoresProgramChangesRightAfterARestore)
{
    changeEveryParameter();
    const auto chunk = saveChunk();
    const auto changed = values();
    ASSERT_GE (wrapper->getNumPrograms(), 1);
    EXPECT_EQ (wrapper->getProgramName (0), processor->getPresetName (0));

    restore (chunk.getData(), chunk.getSize());
    wrapper->setCurrentProgram (0); // the reset entry, at once after the restore: ignored
    EXPECT_EQ (values(), changed);

    // The wait has to outlast the time during which the adapter ignores program changes after a
    // restore; the same call must then take effect and bring the output level from -6.5 back to 0.
    std::this_thread::sleep_for (std::chrono::milliseconds (250));
    wrapper->setCurrentProgram (0);
    EXPECT_NE (values(), changed);
    EXPECT_FLOAT_EQ (processor->getParameterValue (TestProcessor::outputLevelIndex), 0.0f);
}

TEST_F (ProcessorWrapperState, ServesTheProgramList)
{
    const int count = wrapper->getNumPrograms();
    EXPECT_EQ (count, processor->getNumPresets());
    // -1 and count lie just outside the valid range 0 to count - 1 on either side, and both give
    // an empty name.
    EXPECT_EQ (wrapper->getProgramName (-1), "");
    EXPECT_EQ (wrapper->getProgramName (count), "");
    EXPECT_EQ (wrapper->getCurrentProgram(), processor->getCurrentPresetIndex());

    wrapper->changeProgramName (0, "Start");
    EXPECT_EQ (wrapper->getProgramName (0), "Start");
    wrapper->changeProgramName (count, "Nowhere");
}

// The host read the program list with two user presets; the user then saves one whose name sorts before both and
// opens the preset menu, which rescans the folders and shifts the manager's entries: Reset, Broad, Crisp, Firm.
class ProcessorWrapperPrograms : public ProcessorWrapperState, private juce::AudioProcessorListener
{
protected:
    // The order matters: Crisp and Firm are on disk before the second processor and its wrapper
    // exist, Broad only afterwards. The host's list thus keeps three programs while the rescan
    // gives the manager four presets. The listener is added after makeWrapper, which replaces the
    // wrapper.
    ProcessorWrapperPrograms()
    {
        saveUserPreset ("Crisp", 30.0f);
        saveUserPreset ("Firm", 40.0f);
        processor = std::make_shared<ManagedTestProcessor>(); // the plug-in loaded again: Reset, Crisp, Firm
        makeWrapper (processor);
        wrapper->addListener (this);
        saveUserPreset ("Broad", 20.0f);
        processor->buildPresetTree(); // as the preset menu does when it opens
    }

    // This object is destroyed before the base fixture that holds the wrapper, so the wrapper must
    // not keep a pointer to it.
    ~ProcessorWrapperPrograms() override { wrapper->removeListener (this); }

    // ASSERT_TRUE works only in a function returning void, so the constructor cannot use it
    // directly; a failure leaves just this helper. Each preset gets its own attack time, which
    // later shows which file was loaded.
    void saveUserPreset (const juce::String& name, float attackTime)
    {
        processor->setParameterValue (TestProcessor::attackTimeIndex, attackTime, nullptr, false);
        ASSERT_TRUE (processor->savePresetFile (processor->getUserPresetFile (name)));
    }

    float attackTime() const { return processor->getParameterValue (TestProcessor::attackTimeIndex); }

    int programAnnouncements = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programAnnouncements += details.programChanged ? 1 : 0;
    }
};

TEST_F (ProcessorWrapperPrograms, HostProgramsKeepTheirPresetsAfterTheMenuFindsAnEarlierOne)
{
    ASSERT_EQ (processor->getNumPresets(), 4);
    EXPECT_EQ (wrapper->getNumPrograms(), 3);

    struct Program
    {
        int index;
        juce::String name;
        float attackTime;
    };
    // Program 1 is preset 2 in the manager and program 2 is preset 3. Passing the host's number
    // straight on would load Broad for program 1 and give 20 instead of 30.
    for (const auto& program : { Program { 1, "Crisp", 30.0f }, Program { 2, "Firm", 40.0f } })
    {
        wrapper->setCurrentProgram (program.index);
        EXPECT_FLOAT_EQ (attackTime(), program.attackTime) << program.name;
        EXPECT_EQ (processor->getCurrentPresetName(), program.name);
        EXPECT_EQ (wrapper->getCurrentProgram(), program.index);
        EXPECT_EQ (wrapper->getProgramName (program.index), program.name);
    }
    // Changes the host asked for itself are not announced back to it.
    EXPECT_EQ (programAnnouncements, 0);

    // The menu's choice moves the host to that preset's program; a preset the host's list lacks leaves it there.
    processor->setCurrentPreset (2); // Crisp
    EXPECT_EQ (wrapper->getCurrentProgram(), 1);
    EXPECT_EQ (programAnnouncements, 1);
    processor->setCurrentPreset (1); // Broad
    EXPECT_FLOAT_EQ (attackTime(), 20.0f);
    EXPECT_EQ (wrapper->getCurrentProgram(), 1);
    EXPECT_EQ (wrapper->getProgramName (wrapper->getCurrentProgram()), "Crisp");
    EXPECT_EQ (programAnnouncements, 1);
}

TEST_F (ProcessorWrapperPrograms, SavingAPresetThatSortsFirstLeavesTheHostOnItsProgram)
{
    wrapper->setCurrentProgram (2); // Firm
    vexo::test::EditorEvents events;
    vexo::test::PresetEditor editor (*processor, events);
    const auto airy = processor->getUserPresetFile ("Airy").getFullPathName();

    // Saved from the editor, which names the preset (telling the adapter) and rescans as it does so.
    editor.exportPreset (airy);
    // An empty list means the editor raised no notice during the export.
    ASSERT_TRUE (events.notices.empty());
    EXPECT_EQ (processor->getPresetName (processor->getCurrentPresetIndex()), "Airy");
    EXPECT_EQ (wrapper->getCurrentProgram(), 2) << "the host's list has no Airy: it stays on Firm";

    // Saved again after another change: the adapter hears the name once more.
    processor->setParameterValue (TestProcessor::attackTimeIndex, 25.0f, nullptr, false);
    // Airy now exists, so this export writes over it; in the manager it sorts ahead of Broad and
    // has moved Firm from 3 to 4, while the host's program stays 2.
    editor.exportPreset (airy);
    EXPECT_EQ (wrapper->getCurrentProgram(), 2);
    EXPECT_EQ (programAnnouncements, 0) << "the host was told of another program";
}

TEST_F (ProcessorWrapperPrograms, RenamesReachThePresetsEntryAndAProgramWhosePresetIsGoneLoadsNothing)
{
    wrapper->setCurrentProgram (1);
    wrapper->changeProgramName (1, "Crisp (old)");
    EXPECT_EQ (wrapper->getProgramName (1), "Crisp (old)");
    // Program 1 maps to the manager's entry 2, so the new name must appear there and leave Broad
    // at entry 1 untouched.
    EXPECT_EQ (processor->getPresetName (2), "Crisp (old)");
    EXPECT_EQ (processor->getPresetName (1), "Broad");
    EXPECT_EQ (processor->getCurrentPresetName(), "Crisp (old)");

    ASSERT_TRUE (processor->getUserPresetFile ("Firm").deleteFile());
    processor->buildPresetTree();
    // Loading Broad first sets the attack time to 20. Had program 2 still loaded Firm, it would
    // read 40, and a slip to another preset would show in the name.
    processor->setCurrentPreset (1); // Broad
    wrapper->setCurrentProgram (2);  // Firm, deleted
    EXPECT_FLOAT_EQ (attackTime(), 20.0f);
    EXPECT_EQ (processor->getCurrentPresetName(), "Broad");
}
} // namespace

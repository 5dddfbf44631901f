// States whose VST3 wrapper record is damaged, restored by the harness program into the built VST3 module. Each
// restore runs in a process of its own with a time limit, so a crash or a hang is reported as such.

#include "tools/harness/HostedPlugin.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

namespace
{
using vexo::harness::HostedPlugin;

constexpr const char* marker = "JUCEPrivateData";
constexpr int restoreTimeLimitSeconds = 60;

/** The component state inside the harness's VST3 state (JUCE's host wraps it in XML). */
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());
    return component;
}

juce::MemoryBlock hostStateFor (const juce::MemoryBlock& component)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    return wrapped;
}

/** The wrapper's framing: eight zero bytes, the record, its size as int64 and the marker. */
juce::MemoryBlock withRecord (const juce::MemoryBlock& chunk, const juce::MemoryBlock& record, juce::uint64 sizeField)
{
    juce::MemoryOutputStream state;
    state.write (chunk.getData(), chunk.getSize());
    state.writeInt64 (0);
    state.write (record.getData(), record.getSize());
    state.writeInt64 ((juce::int64) sizeField);
    state << marker;
    return state.getMemoryBlock();
}

juce::MemoryBlock withRecord (const juce::MemoryBlock& chunk, const juce::MemoryBlock& record)
{
    return withRecord (chunk, record, record.getSize());
}

/** The record as the wrapper writes it. */
juce::MemoryBlock bypassRecord (bool bypassed)
{
    juce::ValueTree tree (marker);
    tree.setProperty ("Bypass", bypassed, nullptr);
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

/** A record that starts like the wrapper's (bypass on), then goes on as the writer function says. */
juce::MemoryBlock recordWith (int numProperties, const std::function<void (juce::MemoryOutputStream&)>& writeRest)
{
    juce::MemoryOutputStream stream;
    stream.writeString (marker);
    stream.writeCompressedInt (numProperties);
    stream.writeString ("Bypass");
    juce::var (true).writeToStream (stream);
    writeRest (stream);
    return stream.getMemoryBlock();
}

juce::MemoryBlock nestedRecord (int depth)
{
    juce::MemoryOutputStream stream;
    for (int level = 0; level < depth; ++level)
    {
        stream.writeString ("a");
        stream.writeCompressedInt (0);
        stream.writeCompressedInt (level + 1 < depth ? 1 : 0);
    }
    return stream.getMemoryBlock();
}

/** A folder of its own for one restore, removed with everything in it afterwards. */
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::createTempFile ("wrapper-state");
};

struct RestoreResult
{
    bool finished = false; // exited normally within the time limit
    int exitCode = -1;
    juce::String output;
    juce::MemoryBlock savedComponent;
};

/** Runs "vexo-host state <module> <saved> --load-state <state>" and reads back what the module saved. */
RestoreResult restoreThroughHarness (const juce::MemoryBlock& component, const juce::String& name)
{
    const ScratchFolder scratch;
    const auto& folder = scratch.folder;
    const auto input = folder.getChildFile (name + ".state");
    const auto saved = folder.getChildFile (name + ".saved");
    const auto log = folder.getChildFile (name + ".log");
    const auto hostState = hostStateFor (component);
    EXPECT_TRUE (input.replaceWithData (hostState.getData(), hostState.getSize()));

    const auto command = "timeout --kill-after=5 " + juce::String (restoreTimeLimitSeconds) + " "
                         + juce::String (VEXO_HOST_PROGRAM).quoted() + " state "
                         + juce::String (VEXO_VST3_MODULE).quoted() + " " + saved.getFullPathName().quoted()
                         + " --load-state " + input.getFullPathName().quoted() + " > "
                         + log.getFullPathName().quoted() + " 2>&1";
    const auto status = std::system (command.toRawUTF8());

    RestoreResult result;
    // timeout exits with 124 on the time limit and 128 + n when the program died of signal n.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    result.finished = result.exitCode >= 0 && result.exitCode < 124;
    result.output = log.loadFileAsString();

    juce::MemoryBlock savedState;
    if (saved.loadFileAsData (savedState))
        result.savedComponent = componentStateOf (savedState);
    return result;
}

class WrapperStateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::String error;
        auto plugin = HostedPlugin::load (juce::File (VEXO_VST3_MODULE), 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        const std::pair<const char*, const char*> settings[] = {
            { "Input level", "6" }, { "Release time", "250" }, { "Oversampling", "2" }, { "Auto-Release", "Off" }
        };
        for (const auto& [name, value] : settings)
            ASSERT_TRUE (plugin->setParameterFromText (name, value, error)) << error;

        savedWithBypassOff = componentStateOf (plugin->getState());
        const auto recordOff = bypassRecord (false);
        const auto framingSize = 8 + recordOff.getSize() + 8 + std::strlen (marker);
        ASSERT_GT (savedWithBypassOff.getSize(), framingSize);
        chunk = juce::MemoryBlock (savedWithBypassOff.getData(), savedWithBypassOff.getSize() - framingSize);
        // The module frames its record as the test does; every case below builds on that.
        ASSERT_EQ (withRecord (chunk, recordOff), savedWithBypassOff);
    }

    static inline juce::MemoryBlock chunk;              // the processor's own part, parameters off their defaults
    static inline juce::MemoryBlock savedWithBypassOff; // what the module saves with that chunk and bypass off
};

TEST_F (WrapperStateTest, ValidRecordRestoresTheBypassSwitchAndTheChunk)
{
    const auto state = withRecord (chunk, bypassRecord (true));
    const auto result = restoreThroughHarness (state, "valid");
    ASSERT_TRUE (result.finished) << result.output;
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (result.savedComponent, state);
}

struct DamagedCase
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock& chunk)> makeState;
};

const DamagedCase damagedCases[] = {
    // Size fields that do not fit the data: nothing may be read outside it.
    { "size_field_near_2_pow_64",
      [] (const auto& c) { return withRecord (c, bypassRecord (true), ~(juce::uint64) 15); } },
    { "size_field_one_byte_beyond_the_data",
      [] (const auto& c)
      {
          const auto record = bypassRecord (true);
          return withRecord (c, record, c.getSize() + record.getSize() + 1);
      } },
    // Fits, but reaches back over the chunk's preset-name record: the bytes in front of the supposed record are
    // that record's identifier instead of zeros. (The name record follows the codes, the version, the parameter
    // count and eight bytes per parameter.)
    { "size_field_reaching_into_the_chunk",
      [] (const auto& c)
      {
          const auto nameRecord = 16 + 8 * (size_t) juce::ByteOrder::littleEndianInt (c.begin() + 12);
          const auto record = bypassRecord (true);
          return withRecord (c, record, record.getSize() + c.getSize() - nameRecord);
      } },
    // Records of sane size whose counts JUCE's reader would trust.
    { "child_count_2_pow_31_minus_1",
      [] (const auto& c)
      { return withRecord (c, recordWith (1, [] (auto& s) { s.writeCompressedInt (0x7fffffff); })); } },
    { "property_count_2_pow_31_minus_1",
      [] (const auto& c) { return withRecord (c, recordWith (0x7fffffff, [] (auto& s) { s.writeCompressedInt (0); })); } },
    { "array_of_2_pow_31_minus_1_elements",
      [] (const auto& c)
      {
          return withRecord (c, recordWith (2, [] (auto& s)
                                            {
                                                s.writeString ("List");
                                                s.writeCompressedInt (2);
                                                s.writeByte (7); // array
                                                s.writeCompressedInt (0x7fffffff);
                                            }));
      } },
    { "binary_value_of_2_GB",
      [] (const auto& c)
      {
          return withRecord (c, recordWith (2, [] (auto& s)
                                            {
                                                s.writeString ("Blob");
                                                s.writeCompressedInt (0x7fffffff);
                                                s.writeByte (8); // binary
                                            }));
      } },
    { "count_of_minus_2_pow_31",
      [] (const auto& c)
      {
          return withRecord (c, recordWith (1, [] (auto& s)
                                            {
                                                const char count[] = { (char) 0x84, 0, 0, 0, (char) 0x80 };
                                                s.write (count, sizeof (count));
                                            }));
      } },
    { "nesting_200000_levels_deep", [] (const auto& c) { return withRecord (c, nestedRecord (200000)); } },
    { "nesting_1000_levels_deep", [] (const auto& c) { return withRecord (c, nestedRecord (1000)); } },
    { "property_name_cut_inside_a_utf8_sequence",
      [] (const auto& c)
      {
          return withRecord (c, recordWith (2, [] (auto& s)
                                            {
                                                const char name[] = { 'N', (char) 0xe2, (char) 0x82, 0 };
                                                s.write (name, sizeof (name));
                                                juce::var (1).writeToStream (s);
                                                s.writeCompressedInt (0);
                                            }));
      } },
    { "record_cut_short",
      [] (const auto& c) { return withRecord (c, recordWith (1, [] (auto& s) { s.writeCompressedInt (1); })); } },
};

class DamagedRecordTest : public WrapperStateTest, public ::testing::WithParamInterface<DamagedCase>
{
};

// The damaged record is left out and the parameters are the chunk's own. The bypass switch stays off, where the
// records that begin with Bypass = true would have turned it on.
TEST_P (DamagedRecordTest, RecordIsLeftOutAndTheChunkIsRead)
{
    const auto result = restoreThroughHarness (GetParam().makeState (chunk), GetParam().name);
    ASSERT_TRUE (result.finished) << "exit " << result.exitCode << "\n" << result.output;
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (result.savedComponent, savedWithBypassOff);
}

INSTANTIATE_TEST_SUITE_P (States, DamagedRecordTest, ::testing::ValuesIn (damagedCases),
                          [] (const auto& parameter) { return std::string (parameter.param.name); });
} // namespace

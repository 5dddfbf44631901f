/*
 * Pins down how BaseAudioProcessor stores parameter values, announces them to listeners, tracks
 * gestures and layouts, and saves and restores its state. The TEST_F cases share a five-slot
 * processor and a listener that turns notifications into lines of text, so comparing the log
 * checks content, order and absence of calls in one step. Tests clear the log between phases,
 * because it otherwise keeps the lines of earlier calls. The TEST cases build their own processors
 * for the untouched base class, for listener removal during a call or from another thread, and for
 * custom data stored after the parameters.
 */
#include "engine/audio/BaseAudioProcessor.h"
#include "engine/audio/BaseCustomData.h"
#include "engine/audio/BoolProcessorParameter.h"
#include "engine/audio/TypedProcessorParameter.h"
#include "engine/files/MemoryStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vexo::audio
{
namespace
{
// Index 0 float, 1 int, 2 nothing, 3 bool, 4 percent.
class TestProcessor : public BaseAudioProcessor
{
public:
    TestProcessor()
    {
        // Raw pointers to the members below, which are already constructed when this body runs.
        // The null keeps slot 2 in the vector without a parameter, so the count stays 5 and later
        // indexes do not shift.
        parameters = { &gain, &mode, nullptr, &enabled, &mix };
    }

    // The arguments after the unit are minimum, maximum, default and precision. Precision counts
    // the decimals shown in text and also sets the smallest change that is accepted, so the tests
    // below depend on the 2, 0 and 1 given here.
    TypedProcessorParameter<float> gain { "Gain", "dB", -30.0f, 0.0f, -3.5f, 2 };
    TypedProcessorParameter<int> mode { "Mode", "", 1, 4, 1, 0 };
    BoolProcessorParameter enabled { "Enabled", "", true };
    TypedProcessorParameter<float> mix { "Mix", "%", 0.0f, 100.0f, 50.0f, 1 };
};

// Records every notification as one line of text, in order.
class RecordingListener : public BaseAudioProcessor::Listener
{
public:
    // Keeps a reference to the log, so several listeners can write into one vector and show their
    // relative order; the name prefix tells them apart. The vector must outlive the listener.
    explicit RecordingListener (std::vector<std::string>& sharedLog, std::string listenerName = "")
        : log (sharedLog), name (std::move (listenerName))
    {
    }

    void parameterValueChanged (int index, float value, const void* sender) override
    {
        // std::to_string prints six decimals, hence expected lines such as "value 0 -1.006000".
        // The sender is reduced to present or absent, since a pointer's value differs between
        // runs.
        log.push_back (name + "value " + std::to_string (index) + " " + std::to_string (value)
                       + (sender == nullptr ? "" : " from sender"));
    }

    void parameterGestureBegan (int index) override { log.push_back (name + "began " + std::to_string (index)); }
    void parameterGestureEnded (int index) override { log.push_back (name + "ended " + std::to_string (index)); }
    void stateRestored() override { log.push_back (name + "restored"); }

    void channelLayoutsChanged (const ChannelLayout& input, const ChannelLayout& output) override
    {
        log.push_back (name + "layouts " + std::to_string (input.getNumChannels()) + " "
                       + std::to_string (output.getNumChannels()));
    }

private:
    std::vector<std::string>& log;
    std::string name;
};

// Registers the listener before each test and removes it afterwards, while processor and listener
// are both still alive: the destructor body runs before the members are destroyed.
class BaseAudioProcessorTest : public ::testing::Test
{
protected:
    BaseAudioProcessorTest() { processor.addListener (&listener); }
    ~BaseAudioProcessorTest() override { processor.removeListener (&listener); }

    TestProcessor processor;
    std::vector<std::string> log;
    // Declared after the log it refers to, so the log is constructed first and destroyed last.
    RecordingListener listener { log };
};

TEST_F (BaseAudioProcessorTest, ChangesWithinHalfALastDecimalAreDropped)
{
    // Moves away from the default of -3.5 to a round starting point; the line this logs is cleared
    // before the checks.
    processor.setParameterValue (0, -1.0f, nullptr, true);
    log.clear();

    // With two decimals the threshold is 0.005: a step of 0.004 from -1.0 is dropped, while the
    // 0.006 below passes. The accepted value is stored as given, not rounded to -1.01.
    processor.setParameterValue (0, -1.004f, nullptr, true);
    EXPECT_EQ (processor.getParameterValue (0), -1.0f);
    EXPECT_TRUE (log.empty());

    processor.setParameterValue (0, -1.006f, nullptr, true);
    EXPECT_EQ (processor.getParameterValue (0), -1.006f);
    EXPECT_EQ (log, std::vector<std::string> { "value 0 -1.006000" });

    log.clear();
    processor.setParameterValue (0, -1.006f, nullptr, true);
    // NaN must neither replace the stored value nor reach listeners. It is sent after a repeat of
    // the current value, so one empty log covers both cases.
    processor.setParameterValue (0, std::nanf (""), nullptr, true);
    EXPECT_EQ (processor.getParameterValue (0), -1.006f);
    EXPECT_TRUE (log.empty());
}

TEST_F (BaseAudioProcessorTest, PrecisionZeroNeedsMoreThanHalfAStep)
{
    // Precision 0 puts the threshold at 0.5, and the difference must exceed it: 1.5 is exactly 0.5
    // away from 1 and is dropped, 1.51 gets through. The int parameter then stores 2, while the
    // listener is told the 1.51 that was passed in.
    processor.setParameterValue (1, 1.5f, nullptr, true);
    EXPECT_EQ (processor.getParameterValue (1), 1.0f);
    EXPECT_TRUE (log.empty());

    processor.setParameterValue (1, 1.51f, nullptr, true);
    EXPECT_EQ (processor.getParameterValue (1), 2.0f);
    EXPECT_EQ (log, std::vector<std::string> { "value 1 1.510000" });
}

TEST_F (BaseAudioProcessorTest, ListenersHearThePassedValueAndSenderNotTheStoredOne)
{
    int sender = 0;
    // 5.0 lies above the maximum of 0, so the stored value is clamped to 0, yet the log shows the
    // unclamped 5. A listener that needs the effective value has to read it back from the
    // processor.
    processor.setParameterValue (0, 5.0f, &sender, true);
    EXPECT_EQ (processor.getParameterValue (0), 0.0f);
    EXPECT_EQ (log, std::vector<std::string> { "value 0 5.000000 from sender" });

    log.clear();
    // With the last argument false the value is stored without notifying anyone, even though a
    // sender is given.
    processor.setParameterValue (0, -12.0f, &sender, false);
    EXPECT_EQ (processor.getParameterValue (0), -12.0f);
    EXPECT_TRUE (log.empty());
}

TEST_F (BaseAudioProcessorTest, GesturesFrameTheChange)
{
    // The value line has to fall between began and ended, so that a listener can treat the change
    // as one complete gesture.
    processor.setParameterValueAsGesture (4, 75.0f);
    EXPECT_EQ (log, (std::vector<std::string> { "began 4", "value 4 75.000000", "ended 4" }));
    EXPECT_EQ (processor.getParameterValue (4), 75.0f);

    log.clear();
    // Resetting takes the same path as a gesture edit, with the parameter's default of 50 as the
    // new value.
    processor.resetParameter (4);
    EXPECT_EQ (log, (std::vector<std::string> { "began 4", "value 4 50.000000", "ended 4" }));
    EXPECT_EQ (processor.getParameterValue (4), 50.0f);

    // Already at its default: a complete gesture without a value.
    log.clear();
    processor.resetParameter (4);
    EXPECT_EQ (log, (std::vector<std::string> { "began 4", "ended 4" }));

    // No parameter at the index: a gesture, nothing set.
    log.clear();
    processor.setParameterValueAsGesture (2, 1.0f);
    processor.resetParameter (2);
    EXPECT_EQ (log, (std::vector<std::string> { "began 2", "ended 2" }));
}

TEST_F (BaseAudioProcessorTest, ControlGesturesOpenOnceAndCloseOnce)
{
    // Two controls on one parameter: the second finds the gesture open and announces nothing; the
    // first end closes it and a second end has nothing left to close.
    EXPECT_TRUE (processor.beginParameterGesture (0));
    // The return value tells a control whether it opened the gesture; false means that another one
    // already holds it.
    EXPECT_FALSE (processor.beginParameterGesture (0));
    processor.setParameterValue (0, -6.0f, nullptr, true);
    processor.endParameterGesture (0);
    processor.endParameterGesture (0);
    EXPECT_EQ (log, (std::vector<std::string> { "began 0", "value 0 -6.000000", "ended 0" }));

    // Open gestures of different parameters are independent; the next gesture opens again.
    log.clear();
    EXPECT_TRUE (processor.beginParameterGesture (0));
    EXPECT_TRUE (processor.beginParameterGesture (4));
    processor.endParameterGesture (4);
    processor.endParameterGesture (0);
    EXPECT_EQ (log, (std::vector<std::string> { "began 0", "began 4", "ended 4", "ended 0" }));

    // An index without parameter, inside or outside the vector, opens nothing and never throws.
    log.clear();
    // Slot 2 is the null entry, -1 lies before the vector and 5 is one past its last index.
    for (int index : { 2, -1, 5 })
    {
        EXPECT_FALSE (processor.beginParameterGesture (index));
        EXPECT_NO_THROW (processor.endParameterGesture (index));
    }
    EXPECT_TRUE (log.empty());
}

TEST_F (BaseAudioProcessorTest, IndexesOutsideTheVectorThrowWithoutOpeningAGesture)
{
    // Unlike the null slot, these indexes make the value, range and gesture calls throw. The
    // gesture calls must throw before announcing anything, or a listener would see a began without
    // its ended; the empty log after the loop proves that. Info and text do not throw and give an
    // invalid or empty result instead.
    for (int index : { -1, 5, 1000 })
    {
        EXPECT_FALSE (processor.hasParameter (index));
        EXPECT_THROW (processor.getParameterValue (index), std::out_of_range);
        EXPECT_THROW (processor.setParameterValue (index, 1.0f, nullptr, true), std::out_of_range);
        EXPECT_THROW (processor.setParameterValueAsGesture (index, 1.0f), std::out_of_range);
        EXPECT_THROW (processor.resetParameter (index), std::out_of_range);
        float min = 0.0f, max = 0.0f;
        EXPECT_THROW (processor.getParameterRange (index, min, max), std::out_of_range);
        EXPECT_FALSE (processor.getParameterInfo (index).isValid);
        EXPECT_EQ (processor.getParameterText (index, 1.0f), "");
    }
    EXPECT_TRUE (log.empty());

    try
    {
        processor.setParameterValue (-1, 0.0f, nullptr, true);
        FAIL();
    }
    catch (const std::out_of_range& error)
    {
        // The message text is part of the checked behaviour, so changing the wording breaks this
        // test.
        EXPECT_STREQ (error.what(), "Parameter index");
    }
}

TEST_F (BaseAudioProcessorTest, NullEntriesReadAsMissingParameters)
{
    EXPECT_EQ (processor.getNumParameters(), 5);
    EXPECT_FALSE (processor.hasParameter (2));
    EXPECT_TRUE (processor.hasParameter (3));
    EXPECT_EQ (processor.getParameterValue (2), 0.0f);

    // Starting from -1 shows that the call really writes zeros for a null slot rather than leaving
    // the arguments alone.
    float min = -1.0f, max = -1.0f;
    processor.getParameterRange (2, min, max);
    EXPECT_EQ (min, 0.0f);
    EXPECT_EQ (max, 0.0f);

    const auto missing = processor.getParameterInfo (2);
    EXPECT_FALSE (missing.isValid);
    // Even an invalid info has defined defaults, precision 2 and automatable, so callers have to
    // check isValid before using the other fields.
    EXPECT_EQ (missing.precision, 2);
    EXPECT_TRUE (missing.isAutomatable);

    processor.getParameterRange (1, min, max);
    EXPECT_EQ (min, 1.0f);
    EXPECT_EQ (max, 4.0f);
    const auto modeInfo = processor.getParameterInfo (1);
    EXPECT_TRUE (modeInfo.isValid);
    EXPECT_TRUE (modeInfo.isDiscrete);
    EXPECT_EQ (modeInfo.name, "Mode");
}

TEST_F (BaseAudioProcessorTest, ParameterTextUsesPrecisionAndUnit)
{
    EXPECT_EQ (processor.getParameterText (0, -3.5f), "-3.50 dB");
    EXPECT_EQ (processor.getParameterText (4, 50.0f), "50.0 %");
    // The space between number and unit stays even when the unit is empty, hence "3 " with a
    // trailing blank. The bool parameter ignores this format and gives On or Off.
    EXPECT_EQ (processor.getParameterText (1, 3.0f), "3 ");
    EXPECT_EQ (processor.getParameterText (3, 1.0f), "On");
    EXPECT_EQ (processor.getParameterText (3, 0.0f), "Off");
    EXPECT_EQ (processor.getParameterText (2, 1.0f), "");
}

TEST_F (BaseAudioProcessorTest, ListenersAreCalledInRegistrationOrderAndRemovedEverywhere)
{
    RecordingListener second (log, "second ");
    processor.addListener (&second);
    // The fixture has already registered this listener, so it is now in the list twice, around the
    // second one. Duplicates are kept and called once per registration, which gives three lines
    // for one change.
    processor.addListener (&listener);

    processor.setParameterValue (4, 10.0f, nullptr, true);
    EXPECT_EQ (log, (std::vector<std::string> { "value 4 10.000000", "second value 4 10.000000", "value 4 10.000000" }));

    log.clear();
    // One removal drops both registrations of the listener, leaving the second one alone.
    processor.removeListener (&listener);
    processor.setParameterValue (4, 20.0f, nullptr, true);
    EXPECT_EQ (log, std::vector<std::string> { "second value 4 20.000000" });

    processor.removeListener (&second);
    // Removing a listener that is no longer registered must do nothing.
    processor.removeListener (&second);
    processor.addListener (&listener);
}

TEST_F (BaseAudioProcessorTest, PrepareTellsListenersOnlyAboutChanges)
{
    ChannelLayout stereo;
    stereo.setNumChannels (2);
    stereo.sampleRate = 44100.0;

    EXPECT_TRUE (processor.prepare (stereo, stereo));
    // The same layouts as in the call before: prepare succeeds again but logs no second line.
    EXPECT_TRUE (processor.prepare (stereo, stereo));
    EXPECT_EQ (log, std::vector<std::string> { "layouts 2 2" });
    EXPECT_EQ (processor.inputLayout, stereo);
    EXPECT_EQ (processor.outputLayout.speakers[1]->label, "R");

    ChannelLayout mono;
    mono.setNumChannels (1);
    mono.sampleRate = 44100.0;
    // Changing the output alone is enough for a notification, which carries both layouts.
    processor.prepare (stereo, mono);
    EXPECT_EQ (log.back(), "layouts 2 1");

    ChannelLayout unknownRate = stereo;
    // NaN is unequal even to itself, so a layout with this rate never matches the stored one. Both
    // identical prepare calls below therefore count as changes and log two lines.
    unknownRate.sampleRate = std::nan ("");
    log.clear();
    processor.prepare (unknownRate, mono);
    processor.prepare (unknownRate, mono);
    EXPECT_EQ (log.size(), 2u);
}

TEST (BaseAudioProcessor, BaseIsAnEmptyPassThrough)
{
    BaseAudioProcessor processor;
    EXPECT_EQ (processor.getNumParameters(), 0);
    EXPECT_EQ (processor.inputLayout.getNumChannels(), 0);
    EXPECT_EQ (processor.inputLayout.sampleRate, 0.0);
    EXPECT_EQ (processor.maxNumInputBuses, 1);
    EXPECT_EQ (processor.maxNumOutputBuses, 1);
    // -1 stands for a block size that has not been set yet.
    EXPECT_EQ (processor.maximumBlockSize, -1);
    processor.setMaximumBlockSize (512);
    EXPECT_EQ (processor.maximumBlockSize, 512);

    const auto latency = processor.getLatencyInfo();
    EXPECT_EQ (latency.filterLatency, 0);
    EXPECT_EQ (latency.lookAheadLatency, 0);
    EXPECT_EQ (latency.rateRatio, 1.0);

    EXPECT_EQ (processor.getName(), "");
    EXPECT_EQ (processor.getProcessorId(), Uuid());
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.createEditor(), nullptr);
    EXPECT_FALSE (processor.supportsDifferentInputOutputLayouts());

    const Signal<float> block (2, 64, 0.25f);
    const auto output = processor.process (block, false);
    // The output shares the input's storage, so the pass-through hands the block on without
    // copying samples. Code that writes into the result would also change the input.
    EXPECT_EQ (output.storage, block.storage);
    EXPECT_EQ (output.numChannels, 2);
    EXPECT_EQ (output.numSamples, 64);
}

TEST (BaseAudioProcessor, ProcessGivesAnEmptySignalWhenNoOutputComesBack)
{
    // Removes the output buses altogether, so process has no first output to return and must give
    // an empty signal, although the input held 16 samples.
    class Swallower : public BaseAudioProcessor
    {
    public:
        void processBuses (const std::vector<Signal<float>>&, std::vector<Signal<float>>& outputs, bool) override
        {
            outputs.clear();
        }
    } processor;

    EXPECT_TRUE (processor.process (Signal<float> (1, 16, 1.0f), false).isEmpty());
}

// Listener changes on the message thread while another thread notifies.
class CountingListener : public BaseAudioProcessor::Listener
{
public:
    void parameterValueChanged (int, float, const void*) override
    {
        // The flag is true for the length of a call, and the yield stretches that time so that a
        // removal is more likely to arrive in the middle of it.
        inside = true;
        calls.fetch_add (1);
        std::this_thread::yield();
        inside = false;
    }

    std::atomic<bool> inside { false };
    std::atomic<int> calls { 0 };
};

// Once removeListener returns, no call may be running or still to come on another thread. Owners
// rely on this when they delete a listener straight after removing it, as the loop here does when
// its unique_ptr goes out of scope.
TEST (BaseAudioProcessor, RemovedListenersAreNoLongerCalledFromOtherThreads)
{
    TestProcessor processor;
    std::atomic<bool> running { true };

    std::thread automation ([&]
    {
        // Successive values differ by at least 1, also at the wrap from 99 to 0, which is well
        // above the 0.05 threshold for one decimal. Each step therefore notifies; a constant value
        // would be dropped and the waiting loop below would never end.
        for (int step = 0; running; ++step)
            processor.setParameterValue (4, static_cast<float> (step % 100), nullptr, true);
    });

    for (int round = 0; round < 200; ++round)
    {
        auto counting = std::make_unique<CountingListener>();
        processor.addListener (counting.get());
        // Waits for a first call, so the removal happens while the other thread is actively
        // notifying this listener.
        while (counting->calls.load() == 0)
            std::this_thread::yield();

        processor.removeListener (counting.get());
        // Removal has to wait for a call in progress, so the flag must already be down here. The
        // counter is then read twice with a yield between, to catch a late call.
        EXPECT_FALSE (counting->inside.load());
        const int callsAtRemoval = counting->calls.load();
        std::this_thread::yield();
        EXPECT_EQ (counting->calls.load(), callsAtRemoval);
    }

    // Must come before join, since the thread's loop ends on this flag alone. The checks in the
    // loop are EXPECTs, which do not leave the function, so the thread is joined even after a
    // failure; destroying a joinable std::thread would terminate the program.
    running = false;
    automation.join();
}

// A listener may change the list from inside its own callback. That must neither deadlock nor make
// the running notification skip the next listener: oneShot hears the first change and the one
// after it hears both.
TEST (BaseAudioProcessor, ListenerMayRemoveItselfDuringACall)
{
    class OneShot : public BaseAudioProcessor::Listener
    {
    public:
        explicit OneShot (BaseAudioProcessor& processorToLeave) : processor (processorToLeave) {}
        void parameterValueChanged (int, float, const void*) override
        {
            ++calls;
            processor.removeListener (this);
        }
        BaseAudioProcessor& processor;
        int calls = 0;
    };

    TestProcessor processor;
    std::vector<std::string> log;
    OneShot oneShot (processor);
    RecordingListener after (log);
    processor.addListener (&oneShot);
    processor.addListener (&after);

    processor.setParameterValue (4, 10.0f, nullptr, true);
    processor.setParameterValue (4, 20.0f, nullptr, true);
    EXPECT_EQ (oneShot.calls, 1);
    EXPECT_EQ (log.size(), 2u);
    processor.removeListener (&after);
}

// Custom data: one named blob.
class BlobProcessor : public TestProcessor, public BaseCustomData
{
public:
    bool getCustomData (std::vector<CustomDataEntry>& entries) override
    {
        // The stream is built from pointer and size, so the blob may contain zero bytes.
        entries.push_back ({ "curve", std::make_shared<files::MemoryStream> (blob.data(), blob.size()) });
        return true;
    }

    bool setCustomData (const std::vector<CustomDataEntry>& entries) override
    {
        // Keeps the entries and counts the calls, so a test can tell an empty delivery from none
        // at all.
        received = entries;
        ++setCalls;
        return true;
    }

    std::string blob = "abc";
    std::vector<CustomDataEntry> received;
    int setCalls = 0;
};

// Takes the length from the stream instead of looking for a terminator, so embedded zeros survive
// the comparison. The stream must not be null.
std::string contentOf (const std::shared_ptr<files::MemoryStream>& stream)
{
    return std::string (stream->getData(), static_cast<size_t> (stream->getSize()));
}

TEST_F (BaseAudioProcessorTest, StateRoundTripsSilentlyThenTellsRestored)
{
    // Three values away from their defaults, set without notification; a restore that did nothing
    // would fail the comparison below.
    processor.setParameterValue (0, -12.25f, nullptr, false);
    processor.setParameterValue (1, 3.0f, nullptr, false);
    processor.setParameterValue (3, 0.0f, nullptr, false);

    auto stream = std::make_shared<files::MemoryStream>();
    ASSERT_TRUE (processor.writeState (stream));
    // Four leading bytes and 8 for each of the five slots, 44 in all. The null slot takes its 8
    // bytes too, so the position of an entry follows from its index.
    EXPECT_EQ (stream->getSize(), 4 + 5 * 8);

    TestProcessor restored;
    std::vector<std::string> restoredLog;
    RecordingListener restoredListener (restoredLog);
    restored.addListener (&restoredListener);

    // Makes the stream 48 bytes long; readState must stop at 44 and leave these four to the
    // caller.
    stream->writeInt32 (77); // the caller's own field after the state
    stream->setPosition (0);
    ASSERT_TRUE (restored.readState (stream));
    EXPECT_EQ (stream->getPosition(), 4 + 5 * 8);
    // Three values changed, yet no value lines appear: listeners get a single restored call and
    // have to read the parameters again.
    EXPECT_EQ (restoredLog, std::vector<std::string> { "restored" });
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ (restored.getParameterValue (index), processor.getParameterValue (index)) << index;

    restored.removeListener (&restoredListener);
}

TEST_F (BaseAudioProcessorTest, TruncatedStateChangesNothing)
{
    TestProcessor source;
    source.setParameterValue (0, -20.0f, nullptr, false);
    auto full = std::make_shared<files::MemoryStream>();
    source.writeState (full);

    // The cuts fall before the first byte, inside the leading four bytes, in the middle of the
    // second entry (16) and one byte before the end (43). A failed read must also put the position
    // back to 0, where it began.
    for (std::int64_t length : { 0, 3, 4 + 8 + 4, 4 + 5 * 8 - 1 })
    {
        auto truncated = std::make_shared<files::MemoryStream> (full->getData(), static_cast<size_t> (length));
        EXPECT_FALSE (processor.readState (truncated)) << length;
        EXPECT_EQ (truncated->getPosition(), 0) << length;
    }
    // The two longer cuts contain the whole first entry with -20, so finding the default -3.5
    // shows that values are applied after the complete state has been read, not one by one.
    EXPECT_EQ (processor.getParameterValue (0), -3.5f);
    EXPECT_TRUE (log.empty());
}

TEST (BaseAudioProcessor, CustomDataTravelsAfterTheParameters)
{
    BlobProcessor source;
    // The explicit length keeps the zero byte in the middle; without it the string would end after
    // "x".
    source.blob = std::string ("x\0y", 3);
    auto stream = std::make_shared<files::MemoryStream>();
    source.writeState (stream);
    // The 44 parameter bytes are followed by 28 more, 72 in total. Of these, 5 are the name
    // "curve" and 3 the blob; the rest is the marker and the integer fields around them.
    EXPECT_EQ (stream->getSize(), 4 + 5 * 8 + 8 + 4 + 4 + 5 + 4 + 3);

    BlobProcessor target;
    stream->setPosition (0);
    ASSERT_TRUE (target.readState (stream));
    EXPECT_EQ (stream->getPosition(), stream->getSize());
    ASSERT_EQ (target.received.size(), 1u);
    EXPECT_EQ (target.received[0].name, "curve");
    EXPECT_EQ (contentOf (target.received[0].data), source.blob);
    // The entry's stream arrives rewound, so its receiver can read from the start.
    EXPECT_EQ (target.received[0].data->getPosition(), 0);

    // A state without the marker: the following bytes stay for the caller.
    TestProcessor plain;
    auto plainState = std::make_shared<files::MemoryStream>();
    plain.writeState (plainState);
    // Two integers give the reader 8 bytes to examine where custom data could begin. Since they do
    // not match, the position must return to 44 and setCustomData must not be called.
    plainState->writeInt32 (12345);
    plainState->writeInt32 (678);
    plainState->setPosition (0);
    BlobProcessor reader;
    ASSERT_TRUE (reader.readState (plainState));
    EXPECT_EQ (plainState->getPosition(), 4 + 5 * 8);
    EXPECT_EQ (reader.setCalls, 0);

    // A blob length beyond the data: nothing applied.
    auto damaged = std::make_shared<files::MemoryStream> (stream->getData(), static_cast<size_t> (stream->getSize() - 1));
    BlobProcessor untouched;
    EXPECT_FALSE (untouched.readState (damaged));
    EXPECT_EQ (untouched.setCalls, 0);
}
} // namespace
} // namespace vexo::audio

// The VST2 module as a host meets it that speaks VST 2.4's published numbers (Vst24.h), not those of the header the
// module is built with: the speaker arrangements it takes and gives back, its pins, how it tells the host of a new
// latency, the time info it reads, and the queries that 2.4 added. All through the module's own entry points.

#include "tests/integration/AwaitCondition.h"
#include "tests/integration/BuiltModules.h"
#include "tests/integration/PlainVst2Host.h"
#include "tests/support/AllocationCounter.h"
#include "tools/harness/TestSignal.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

// The VST2 interface the module is built with, to compare with the published values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2
#pragma GCC diagnostic pop

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace vexo::test
{
inline void PrintTo (const PlainVst2Host::ChannelCounts& counts, std::ostream* stream)
{
    *stream << counts.inputs << " in, " << counts.outputs << " out";
}
} // namespace vexo::test

// Named within, as a unity build compiles this file in one unit with others of their own constants.
namespace
{
namespace hostInterface
{
namespace vst24 = vexo::test::vst24;
using vexo::test::awaitFor;
using vexo::test::PlainVst2Host;

constexpr double hostRate = 48000.0;
constexpr int blockSize = 512;
constexpr float outputCeiling = 0.8913f; // the default output level, -1 dBFS

/** Plays a hot signal of numChannels as a 2.4 host that takes the effect's announced channels at their word: it
    passes exactly numInputs input and numOutputs output channels, the signal on the first of them and silence on the
    rest, in blocks of hostBlockSize. Gives back every output channel; heapCalls, when given, counts the heap calls
    made in the effect's process calls. */
juce::AudioBuffer<float> playHotSignal (PlainVst2Host& host, int numChannels, double seconds,
                                        int hostBlockSize = blockSize, long* heapCalls = nullptr)
{
    const auto announced = PlainVst2Host::readChannelCounts (&host.getEffect());
    const auto signal = vexo::harness::makeHotTestSignal (hostRate, seconds, 12.0f, numChannels);
    juce::AudioBuffer<float> input (announced.inputs, hostBlockSize);
    juce::AudioBuffer<float> output (announced.outputs, hostBlockSize);
    const auto numHot = std::min (numChannels, announced.inputs);
    // Whole blocks only: the signal's tail that does not fill one is left out.
    juce::AudioBuffer<float> result (announced.outputs, signal.getNumSamples() / hostBlockSize * hostBlockSize);
    for (int start = 0; start < result.getNumSamples(); start += hostBlockSize)
    {
        input.clear();
        for (int channel = 0; channel < numHot; ++channel)
            input.copyFrom (channel, 0, signal, channel, start, hostBlockSize);
        {
            const vexo::test::ScopedAllocationCounter counter;
            host.process (input.getArrayOfWritePointers(), output.getArrayOfWritePointers(), hostBlockSize);
            if (heapCalls != nullptr)
                *heapCalls += counter.heapCalls();
        }
        for (int channel = 0; channel < announced.outputs; ++channel)
            result.copyFrom (channel, start, output, channel, 0, hostBlockSize);
    }
    return result;
}

/** Each of the first numChannels channels came out limited: at most the ceiling (a guarantee at Oversampling 1, and
    what the hot signal gives at the others), within 1 dB of it, so none silent. */
void expectEveryChannelLimited (const juce::AudioBuffer<float>& played, int numChannels)
{
    ASSERT_GE (played.getNumChannels(), numChannels);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto peak = played.getMagnitude (channel, 0, played.getNumSamples());
        EXPECT_LE (peak, outputCeiling) << "channel " << channel + 1;
        EXPECT_GE (peak, outputCeiling * juce::Decibels::decibelsToGain (-1.0f)) << "channel " << channel + 1;
    }
}

struct NamedArrangement
{
    const char* name;
    int type;
    std::vector<int> speakers; // as 2.4 defines them, in channel order
};

const std::vector<NamedArrangement>& namedArrangements()
{
    using namespace vst24;
    static const std::vector<NamedArrangement> arrangements {
        { "Mono", arrMono, { speakerM } },
        { "Stereo", arrStereo, { speakerL, speakerR } },
        { "StereoSurround", arrStereoSurround, { speakerLs, speakerRs } },
        { "StereoCenter", arrStereoCenter, { speakerLc, speakerRc } },
        { "StereoSide", arrStereoSide, { speakerSl, speakerSr } },
        { "StereoCLfe", arrStereoCLfe, { speakerC, speakerLfe } },
        { "30Cine (LCR)", arr30Cine, { speakerL, speakerR, speakerC } },
        { "30Music (LRS)", arr30Music, { speakerL, speakerR, speakerS } },
        { "31Cine", arr31Cine, { speakerL, speakerR, speakerC, speakerLfe } },
        { "31Music", arr31Music, { speakerL, speakerR, speakerLfe, speakerS } },
        { "40Cine (LCRS)", arr40Cine, { speakerL, speakerR, speakerC, speakerS } },
        { "40Music (quad)", arr40Music, { speakerL, speakerR, speakerLs, speakerRs } },
        { "41Cine", arr41Cine, { speakerL, speakerR, speakerC, speakerLfe, speakerS } },
        { "41Music", arr41Music, { speakerL, speakerR, speakerLfe, speakerLs, speakerRs } },
        { "50", arr50, { speakerL, speakerR, speakerC, speakerLs, speakerRs } },
        { "51", arr51, { speakerL, speakerR, speakerC, speakerLfe, speakerLs, speakerRs } },
        { "60Cine", arr60Cine, { speakerL, speakerR, speakerC, speakerLs, speakerRs, speakerCs } },
        { "60Music", arr60Music, { speakerL, speakerR, speakerLs, speakerRs, speakerSl, speakerSr } },
        { "61Cine", arr61Cine, { speakerL, speakerR, speakerC, speakerLfe, speakerLs, speakerRs, speakerCs } },
        { "61Music", arr61Music, { speakerL, speakerR, speakerLfe, speakerLs, speakerRs, speakerSl, speakerSr } },
        { "70Cine", arr70Cine, { speakerL, speakerR, speakerC, speakerLs, speakerRs, speakerLc, speakerRc } },
        { "70Music", arr70Music, { speakerL, speakerR, speakerC, speakerLs, speakerRs, speakerSl, speakerSr } },
        { "71Cine", arr71Cine, { speakerL, speakerR, speakerC, speakerLfe, speakerLs, speakerRs, speakerLc, speakerRc } },
        { "71Music", arr71Music, { speakerL, speakerR, speakerC, speakerLfe, speakerLs, speakerRs, speakerSl, speakerSr } },
        { "80Cine", arr80Cine, { speakerL, speakerR, speakerC, speakerLs, speakerRs, speakerLc, speakerRc, speakerCs } },
        { "80Music", arr80Music, { speakerL, speakerR, speakerC, speakerLs, speakerRs, speakerCs, speakerSl, speakerSr } },
        { "81Cine", arr81Cine,
          { speakerL, speakerR, speakerC, speakerLfe, speakerLs, speakerRs, speakerLc, speakerRc, speakerCs } },
        { "81Music", arr81Music,
          { speakerL, speakerR, speakerC, speakerLfe, speakerLs, speakerRs, speakerCs, speakerSl, speakerSr } },
        { "102", arr102,
          { speakerL, speakerR, speakerC, speakerLfe, speakerLs, speakerRs, speakerTfl, speakerTfc, speakerTfr, speakerTrl,
            speakerTrr, speakerLfe2 } },
    };
    return arrangements;
}

vst24::SpeakerArrangement makeArrangement (const NamedArrangement& named)
{
    vst24::SpeakerArrangement arrangement {};
    arrangement.type = named.type;
    arrangement.numChannels = (int) named.speakers.size();
    for (size_t i = 0; i < named.speakers.size(); ++i)
        arrangement.speakers[i].type = named.speakers[i];
    return arrangement;
}

std::vector<int> speakersOf (const vst24::SpeakerArrangement& arrangement)
{
    std::vector<int> speakers;
    for (int i = 0; i < arrangement.numChannels && i < 12; ++i)
        speakers.push_back (arrangement.speakers[i].type);
    return speakers;
}

/** 2.4 marks the first pin of each stereo pair: the left one. */
bool startsAPair (int speaker)
{
    using namespace vst24;
    return speaker == speakerL || speaker == speakerLs || speaker == speakerLc || speaker == speakerSl
           || speaker == speakerTfl || speaker == speakerTrl;
}

// Every constant of the interface the module is built with that JUCE's VST2 wrapper, its speaker mapping or its VST2
// hosting uses, where the interface's source could not document it, against the published value; and the layout of
// the time info.
TEST (Vst2HostInterfaceTest, TheModulesInterfaceHasThePublishedValues)
{
    struct Constant
    {
        const char* name;
        long built;
        long published;
    };
    using namespace vst24;
    const Constant constants[] = {
        { "audioMasterIdle", Vst2::audioMasterIdle, audioMasterIdle },
        { "audioMasterIOChanged", Vst2::audioMasterIOChanged, audioMasterIOChanged },
        { "audioMasterNeedIdle", Vst2::audioMasterNeedIdle, audioMasterNeedIdle },
        { "audioMasterGetAutomationState", Vst2::audioMasterGetAutomationState, audioMasterGetAutomationState },
        { "audioMasterVendorSpecific", Vst2::audioMasterVendorSpecific, audioMasterVendorSpecific },
        { "audioMasterGetLanguage", Vst2::audioMasterGetLanguage, audioMasterGetLanguage },
        { "audioMasterGetDirectory", Vst2::audioMasterGetDirectory, audioMasterGetDirectory },
        { "audioMasterUpdateDisplay", Vst2::audioMasterUpdateDisplay, audioMasterUpdateDisplay },
        { "effSetBypass", Vst2::effSetBypass, effSetBypass },
        { "effGetTailSize", Vst2::effGetTailSize, effGetTailSize },
        { "effIdle", Vst2::effIdle, effIdle },
        { "effKeysRequired", Vst2::effKeysRequired, effKeysRequired },
        { "effBeginSetProgram", Vst2::effBeginSetProgram, effBeginSetProgram },
        { "effEndSetProgram", Vst2::effEndSetProgram, effEndSetProgram },
        { "effGetNumMidiInputChannels", Vst2::effGetNumMidiInputChannels, effGetNumMidiInputChannels },
        { "effGetNumMidiOutputChannels", Vst2::effGetNumMidiOutputChannels, effGetNumMidiOutputChannels },
        { "kVstPinIsActive", Vst2::kVstPinIsActive, pinIsActive },
        { "kVstPinIsStereo", Vst2::kVstPinIsStereo, pinIsStereo },
        { "kVstPinUseSpeaker", Vst2::kVstPinUseSpeaker, pinUseSpeaker },
        { "kVstAutomationWriting", Vst2::kVstAutomationWriting, automationWriting },
        { "kVstAutomationReading", Vst2::kVstAutomationReading, automationReading },
        { "kVstSmpte24fps", Vst2::kVstSmpte24fps, smpte24fps },
        { "kVstSmpte25fps", Vst2::kVstSmpte25fps, smpte25fps },
        { "kVstSmpte2997fps", Vst2::kVstSmpte2997fps, smpte2997fps },
        { "kVstSmpte30fps", Vst2::kVstSmpte30fps, smpte30fps },
        { "kVstSmpte2997dfps", Vst2::kVstSmpte2997dfps, smpte2997dfps },
        { "kVstSmpte30dfps", Vst2::kVstSmpte30dfps, smpte30dfps },
        { "kVstSmpteFilm16mm", Vst2::kVstSmpteFilm16mm, smpteFilm16mm },
        { "kVstSmpteFilm35mm", Vst2::kVstSmpteFilm35mm, smpteFilm35mm },
        { "kVstSmpte239fps", Vst2::kVstSmpte239fps, smpte239fps },
        { "kVstSmpte249fps", Vst2::kVstSmpte249fps, smpte249fps },
        { "kVstSmpte599fps", Vst2::kVstSmpte599fps, smpte599fps },
        { "kVstSmpte60fps", Vst2::kVstSmpte60fps, smpte60fps },
        { "kSpeakerArrStereoSurround", Vst2::kSpeakerArrStereoSurround, arrStereoSurround },
        { "kSpeakerArrStereoCenter", Vst2::kSpeakerArrStereoCenter, arrStereoCenter },
        { "kSpeakerArrStereoSide", Vst2::kSpeakerArrStereoSide, arrStereoSide },
        { "kSpeakerArrStereoCLfe", Vst2::kSpeakerArrStereoCLfe, arrStereoCLfe },
        { "kSpeakerArr30Cine", Vst2::kSpeakerArr30Cine, arr30Cine },
        { "kSpeakerArr30Music", Vst2::kSpeakerArr30Music, arr30Music },
        { "kSpeakerArr31Cine", Vst2::kSpeakerArr31Cine, arr31Cine },
        { "kSpeakerArr31Music", Vst2::kSpeakerArr31Music, arr31Music },
        { "kSpeakerArr40Cine", Vst2::kSpeakerArr40Cine, arr40Cine },
        { "kSpeakerArr40Music", Vst2::kSpeakerArr40Music, arr40Music },
        { "kSpeakerArr41Cine", Vst2::kSpeakerArr41Cine, arr41Cine },
        { "kSpeakerArr41Music", Vst2::kSpeakerArr41Music, arr41Music },
        { "kSpeakerArr50", Vst2::kSpeakerArr50, arr50 },
        { "kSpeakerArr51", Vst2::kSpeakerArr51, arr51 },
        { "kSpeakerArr60Cine", Vst2::kSpeakerArr60Cine, arr60Cine },
        { "kSpeakerArr60Music", Vst2::kSpeakerArr60Music, arr60Music },
        { "kSpeakerArr61Cine", Vst2::kSpeakerArr61Cine, arr61Cine },
        { "kSpeakerArr61Music", Vst2::kSpeakerArr61Music, arr61Music },
        { "kSpeakerArr70Cine", Vst2::kSpeakerArr70Cine, arr70Cine },
        { "kSpeakerArr70Music", Vst2::kSpeakerArr70Music, arr70Music },
        { "kSpeakerArr71Cine", Vst2::kSpeakerArr71Cine, arr71Cine },
        { "kSpeakerArr71Music", Vst2::kSpeakerArr71Music, arr71Music },
        { "kSpeakerArr80Cine", Vst2::kSpeakerArr80Cine, arr80Cine },
        { "kSpeakerArr80Music", Vst2::kSpeakerArr80Music, arr80Music },
        { "kSpeakerArr81Cine", Vst2::kSpeakerArr81Cine, arr81Cine },
        { "kSpeakerArr81Music", Vst2::kSpeakerArr81Music, arr81Music },
        { "kSpeakerC", Vst2::kSpeakerC, speakerC },
        { "kSpeakerLfe", Vst2::kSpeakerLfe, speakerLfe },
        { "kSpeakerLs", Vst2::kSpeakerLs, speakerLs },
        { "kSpeakerRs", Vst2::kSpeakerRs, speakerRs },
        { "kSpeakerLc", Vst2::kSpeakerLc, speakerLc },
        { "kSpeakerRc", Vst2::kSpeakerRc, speakerRc },
        { "kSpeakerS", Vst2::kSpeakerS, speakerS },
        { "kSpeakerSl", Vst2::kSpeakerSl, speakerSl },
        { "kSpeakerSr", Vst2::kSpeakerSr, speakerSr },
        { "kSpeakerTm", Vst2::kSpeakerTm, speakerTm },
        { "kSpeakerTfl", Vst2::kSpeakerTfl, speakerTfl },
        { "kSpeakerTfc", Vst2::kSpeakerTfc, speakerTfc },
        { "kSpeakerTfr", Vst2::kSpeakerTfr, speakerTfr },
        { "kSpeakerTrl", Vst2::kSpeakerTrl, speakerTrl },
        { "kSpeakerTrc", Vst2::kSpeakerTrc, speakerTrc },
        { "kSpeakerTrr", Vst2::kSpeakerTrr, speakerTrr },
        { "kSpeakerLfe2", Vst2::kSpeakerLfe2, speakerLfe2 },
        { "kSpeakerUndefined", Vst2::kSpeakerUndefined, speakerUndefined },
        { "sizeof (VstTimeInfo)", (long) sizeof (Vst2::VstTimeInfo), (long) sizeof (TimeInfo) },
        { "VstTimeInfo::smpteOffset", (long) offsetof (Vst2::VstTimeInfo, smpteOffset), (long) offsetof (TimeInfo, smpteOffset) },
        { "VstTimeInfo::smpteFrameRate", (long) offsetof (Vst2::VstTimeInfo, smpteFrameRate),
          (long) offsetof (TimeInfo, smpteFrameRate) },
        { "VstTimeInfo::flags", (long) offsetof (Vst2::VstTimeInfo, flags), (long) offsetof (TimeInfo, flags) },
        { "sizeof (VstPinProperties)", (long) sizeof (Vst2::VstPinProperties), (long) sizeof (PinProperties) },
    };
    for (const auto& constant : constants)
        EXPECT_EQ (constant.built, constant.published) << constant.name;
}

// Each arrangement is set while the effect is suspended, as hosts do, read back, and played: a hot signal comes out
// limited on every channel.
TEST (Vst2HostInterfaceTest, EveryNamedArrangementIsTakenAndReadBackWithItsSpeakers)
{
    PlainVst2Host host (vexo::test::builtModule ("VST2"));
    host.open ([] (void*, int, int, std::intptr_t, void*, float) -> std::intptr_t { return 0; });

    for (const auto& named : namedArrangements())
    {
        SCOPED_TRACE (named.name);
        const auto numChannels = (int) named.speakers.size();

        host.suspend();
        auto input = makeArrangement (named), output = makeArrangement (named);
        if (host.dispatch (vst24::effSetSpeakerArrangement, 0, (std::intptr_t) &input, &output, 0.0f) != 1)
        {
            ADD_FAILURE() << "refused";
            continue;
        }

        vst24::SpeakerArrangement* inputRead = nullptr;
        vst24::SpeakerArrangement* outputRead = nullptr;
        ASSERT_EQ (host.dispatch (vst24::effGetSpeakerArrangement, 0, (std::intptr_t) &inputRead, &outputRead, 0.0f), 1);
        ASSERT_NE (inputRead, nullptr);
        ASSERT_NE (outputRead, nullptr);
        EXPECT_EQ (inputRead->type, named.type);
        EXPECT_EQ (outputRead->type, named.type);
        EXPECT_EQ (speakersOf (*inputRead), named.speakers);
        EXPECT_EQ (speakersOf (*outputRead), named.speakers);

        for (int pin = 0; pin < numChannels; ++pin)
            for (const int opCode : { vst24::effGetInputProperties, vst24::effGetOutputProperties })
            {
                vst24::PinProperties properties {};
                ASSERT_EQ (host.dispatch (opCode, pin, 0, &properties, 0.0f), 1) << "pin " << pin;
                const int expectedFlags = vst24::pinIsActive | vst24::pinUseSpeaker
                                          | (startsAPair (named.speakers[(size_t) pin]) ? vst24::pinIsStereo : 0);
                EXPECT_EQ (properties.flags, expectedFlags) << "pin " << pin << " of opcode " << opCode;
                EXPECT_EQ (properties.arrangementType, named.type) << "pin " << pin << " of opcode " << opCode;
            }

        const PlainVst2Host::ChannelCounts arrangementCounts { numChannels, numChannels };
        EXPECT_EQ (PlainVst2Host::readChannelCounts (&host.getEffect()), arrangementCounts);

        host.prepare (hostRate, blockSize);
        expectEveryChannelLimited (playHotSignal (host, numChannels, 0.25), numChannels);
    }
    host.suspend();
}

// A host that never sets a speaker arrangement (Qtractor, Ardour) takes numInputs and numOutputs at their word:
// it passes that many channels and puts its own on the first of them. Each channel it passes comes out limited.
TEST (Vst2HostInterfaceTest, AHostThatSetsNoArrangementHasEveryChannelItPassesLimited)
{
    PlainVst2Host host (vexo::test::builtModule ("VST2"));
    host.open ([] (void*, int, int, std::intptr_t, void*, float) -> std::intptr_t { return 0; });
    const PlainVst2Host::ChannelCounts stereo { 2, 2 };
    EXPECT_EQ (PlainVst2Host::readChannelCounts (&host.getEffect()), stereo) << "the default layout, stereo";

    const int oversampling = host.findParameter ("Oversampling");
    ASSERT_GE (oversampling, 0);
    host.setParameter (oversampling, 0.0f); // 1: the ceiling holds for every sample
    host.prepare (hostRate, blockSize);

    // A six-channel track's channels on as many of the announced ones as there are.
    constexpr int trackChannels = 6;
    const auto played = playHotSignal (host, trackChannels, 0.5);
    expectEveryChannelLimited (played, std::min (trackChannels, played.getNumChannels()));
    host.suspend();
}

/** What the module told its host of its channels: each audioMasterIOChanged, with the counts read when it came, and
    the latency read when the last came. */
struct ChannelNotifications
{
    std::mutex lock;
    std::vector<PlainVst2Host::ChannelCounts> countsWhenTold;
    std::atomic<int> latencyWhenLastTold { -1 };

    std::intptr_t answer (void* effect, int opCode)
    {
        if (opCode == vst24::audioMasterIOChanged)
        {
            const std::lock_guard<std::mutex> guard (lock);
            countsWhenTold.push_back (PlainVst2Host::readChannelCounts (effect));
            latencyWhenLastTold = PlainVst2Host::readInitialDelay (effect);
        }
        return 0;
    }

    std::vector<PlainVst2Host::ChannelCounts> take()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::exchange (countsWhenTold, {});
    }
};

/** Opens an effect whose calls notifications answers, at Oversampling 1, and prepares it once, so that the latency it
    tells (audioMasterIOChanged too, from the module's message thread) has come before the test counts notifications:
    preparing again at the same rate and settings tells none. Leaves it suspended; false when no latency was told. */
bool openAtSettledLatency (PlainVst2Host& host, ChannelNotifications& notifications)
{
    host.open ([&notifications] (void* effect, int opCode, int, std::intptr_t, void*, float) {
        return notifications.answer (effect, opCode);
    });
    host.setParameter (host.findParameter ("Oversampling"), 0.0f);
    host.prepare (hostRate, blockSize);
    const int latency = PlainVst2Host::readInitialDelay (&host.getEffect());
    const bool told = awaitFor ([&] { return notifications.latencyWhenLastTold.load() == latency; },
                                std::chrono::seconds (5));
    host.suspend();
    notifications.take();
    return told;
}

vst24::SpeakerArrangement makeArrangement (int type, int numChannels)
{
    vst24::SpeakerArrangement arrangement {};
    arrangement.type = type;
    arrangement.numChannels = numChannels;
    for (int i = 0; i < numChannels; ++i)
        arrangement.speakers[i].type = vst24::speakerUndefined;
    return arrangement;
}

vst24::SpeakerArrangement findNamedArrangement (int type)
{
    for (const auto& named : namedArrangements())
        if (named.type == type)
            return makeArrangement (named);
    throw std::invalid_argument ("no named arrangement of that type");
}

/** The arrangement the effect reads back: its input and output types. */
std::pair<int, int> arrangementTypesOf (PlainVst2Host& host)
{
    vst24::SpeakerArrangement* input = nullptr;
    vst24::SpeakerArrangement* output = nullptr;
    if (host.dispatch (vst24::effGetSpeakerArrangement, 0, (std::intptr_t) &input, &output, 0.0f) != 1 || input == nullptr
        || output == nullptr)
        return { vst24::arrEmpty, vst24::arrEmpty };
    return { input->type, output->type };
}

// The announced channels follow the arrangement a host sets while the effect is suspended, and the host is told with
// audioMasterIOChanged when they change, before the call returns; then exactly that many channels are processed, in
// short blocks, with no heap call from the first block on. An arrangement refused leaves everything as it was.
TEST (Vst2HostInterfaceTest, TheAnnouncedChannelsFollowTheArrangementTheHostSets)
{
    ChannelNotifications notifications;
    PlainVst2Host host (vexo::test::builtModule ("VST2"));
    ASSERT_TRUE (openAtSettledLatency (host, notifications)) << "no audioMasterIOChanged for the latency after preparing";

    using namespace vst24;
    const struct
    {
        const char* name;
        vst24::SpeakerArrangement input, output;
        bool taken;
        int channels; // announced afterwards
        bool told;
    } steps[] = {
        { "mono", findNamedArrangement (arrMono), findNamedArrangement (arrMono), true, 1, true },
        { "mono again", findNamedArrangement (arrMono), findNamedArrangement (arrMono), true, 1, false },
        { "5.1", findNamedArrangement (arr51), findNamedArrangement (arr51), true, 6, true },
        { "6.0 Music, as many channels", findNamedArrangement (arr60Music), findNamedArrangement (arr60Music), true, 6,
          false },
        { "7.1", findNamedArrangement (arr71Music), findNamedArrangement (arr71Music), true, 8, true },
        { "10.2", findNamedArrangement (arr102), findNamedArrangement (arr102), true, 12, true },
        { "5.1 in, stereo out", findNamedArrangement (arr51), findNamedArrangement (arrStereo), false, 12, false },
        { "user-defined, 6 channels", makeArrangement (arrUserDefined, 6), makeArrangement (arrUserDefined, 6), false,
          12, false },
        { "stereo", findNamedArrangement (arrStereo), findNamedArrangement (arrStereo), true, 2, true },
    };

    auto typesBefore = arrangementTypesOf (host);
    for (auto step : steps)
    {
        SCOPED_TRACE (step.name);
        host.suspend();
        const auto answer = host.dispatch (effSetSpeakerArrangement, 0, (std::intptr_t) &step.input, &step.output, 0.0f);
        EXPECT_EQ (answer, step.taken ? 1 : 0);

        const PlainVst2Host::ChannelCounts expected { step.channels, step.channels };
        EXPECT_EQ (PlainVst2Host::readChannelCounts (&host.getEffect()), expected);
        const auto told = notifications.take();
        EXPECT_EQ (told, step.told ? std::vector<PlainVst2Host::ChannelCounts> { expected }
                                   : std::vector<PlainVst2Host::ChannelCounts>());
        const auto types = arrangementTypesOf (host);
        EXPECT_EQ (types, step.taken ? std::make_pair (step.input.type, step.output.type) : typesBefore);
        typesBefore = types;

        host.prepare (hostRate, 64);
        long heapCalls = 0;
        expectEveryChannelLimited (playHotSignal (host, step.channels, 0.25, 16, &heapCalls), step.channels);
        EXPECT_EQ (heapCalls, 0) << "heap calls in the process calls";
    }
    host.suspend();
}

// While resumed the host processes with the channels it read: an arrangement offered then changes nothing, and only
// the one in use is answered as taken.
TEST (Vst2HostInterfaceTest, AnArrangementOfferedWhileResumedChangesNothing)
{
    ChannelNotifications notifications;
    PlainVst2Host host (vexo::test::builtModule ("VST2"));
    ASSERT_TRUE (openAtSettledLatency (host, notifications)) << "no audioMasterIOChanged for the latency after preparing";
    auto fiveOne = findNamedArrangement (vst24::arr51);
    ASSERT_EQ (host.dispatch (vst24::effSetSpeakerArrangement, 0, (std::intptr_t) &fiveOne, &fiveOne, 0.0f), 1);
    host.prepare (hostRate, blockSize);
    notifications.take();

    const PlainVst2Host::ChannelCounts sixChannels { 6, 6 };
    auto sevenOne = findNamedArrangement (vst24::arr71Music);
    auto stereo = findNamedArrangement (vst24::arrStereo);
    EXPECT_EQ (host.dispatch (vst24::effSetSpeakerArrangement, 0, (std::intptr_t) &sevenOne, &sevenOne, 0.0f), 0);
    EXPECT_EQ (host.dispatch (vst24::effSetSpeakerArrangement, 0, (std::intptr_t) &stereo, &stereo, 0.0f), 0);
    EXPECT_EQ (host.dispatch (vst24::effSetSpeakerArrangement, 0, (std::intptr_t) &fiveOne, &fiveOne, 0.0f), 1)
        << "the arrangement in use";
    EXPECT_EQ (PlainVst2Host::readChannelCounts (&host.getEffect()), sixChannels);
    EXPECT_EQ (arrangementTypesOf (host), std::make_pair (vst24::arr51, vst24::arr51));
    expectEveryChannelLimited (playHotSignal (host, 6, 0.25), 6);

    host.suspend();
    EXPECT_EQ (PlainVst2Host::readChannelCounts (&host.getEffect()), sixChannels) << "nothing kept for the suspend";
    EXPECT_TRUE (notifications.take().empty());
}

/** What the module called its host with, from any thread, and the latency read when it told of a new one. */
struct HostCalls
{
    std::mutex lock;
    std::set<int> opCodes;
    std::atomic<int> latencyNotifications { 0 };
    std::atomic<int> latencyReadWhenTold { -1 };

    std::intptr_t answer (void* effect, int opCode)
    {
        if (opCode == vst24::audioMasterIOChanged)
        {
            latencyReadWhenTold = PlainVst2Host::readInitialDelay (effect);
            ++latencyNotifications;
        }
        const std::lock_guard<std::mutex> guard (lock);
        opCodes.insert (opCode);
        return 0;
    }

    std::vector<int> opCodesOutside24()
    {
        const std::lock_guard<std::mutex> guard (lock);
        std::vector<int> outside;
        for (const int opCode : opCodes)
            if (std::find (std::begin (vst24::hostOpcodes), std::end (vst24::hostOpcodes), opCode)
                == std::end (vst24::hostOpcodes))
                outside.push_back (opCode);
        return outside;
    }
};

// The blocks find a new latency (a longer look-ahead): the module tells the host with audioMasterIOChanged, the
// initial delay already the new latency on the thread that tells it, the one the effect reports when resumed again.
TEST (Vst2HostInterfaceTest, ALatencyChangeWhileProcessingIsToldWithIOChanged)
{
    HostCalls calls;
    PlainVst2Host host (vexo::test::builtModule ("VST2"));
    host.open ([&calls] (void* effect, int opCode, int, std::intptr_t, void*, float) { return calls.answer (effect, opCode); });

    host.prepare (hostRate, blockSize);
    const int preparedLatency = PlainVst2Host::readInitialDelay (&host.getEffect());
    ASSERT_GT (preparedLatency, 0);
    // Preparing told the host too; that notification passes first.
    ASSERT_TRUE (awaitFor ([&] { return calls.latencyReadWhenTold.load() == preparedLatency; }, std::chrono::seconds (5)))
        << "no audioMasterIOChanged (13) after preparing";

    const int lookAhead = host.findParameter ("Look-ahead time");
    ASSERT_GE (lookAhead, 0);
    host.setParameter (lookAhead, 1.0f);
    playHotSignal (host, 2, 0.1);

    ASSERT_TRUE (awaitFor ([&] { return calls.latencyReadWhenTold.load() != preparedLatency; }, std::chrono::seconds (5)))
        << "the new latency was not told with audioMasterIOChanged (13)";
    const int toldLatency = calls.latencyReadWhenTold.load();
    EXPECT_GT (toldLatency, preparedLatency);

    host.suspend();
    host.prepare (hostRate, blockSize);
    EXPECT_EQ (PlainVst2Host::readInitialDelay (&host.getEffect()), toldLatency);
    host.suspend();
    host.close();

    EXPECT_EQ (calls.opCodesOutside24(), std::vector<int>()) << "host opcodes that VST 2.4 does not have";
}

/** Ends the process with a message when the module reads the guard page behind the host's time info: without it the
    read would be a plain crash. */
class ScopedGuardPageReport
{
public:
    explicit ScopedGuardPageReport (const void* guardPage, size_t size)
    {
        guardStart = static_cast<const char*> (guardPage);
        guardEnd = guardStart + size;
        struct sigaction action {};
        action.sa_sigaction = report;
        action.sa_flags = SA_SIGINFO;
        sigaction (SIGSEGV, &action, &previous);
    }
    ~ScopedGuardPageReport() { sigaction (SIGSEGV, &previous, nullptr); }

    ScopedGuardPageReport (const ScopedGuardPageReport&) = delete;
    ScopedGuardPageReport& operator= (const ScopedGuardPageReport&) = delete;

private:
    static void report (int, siginfo_t* info, void*)
    {
        const auto* address = static_cast<const char*> (info->si_addr);
        static const char guardMessage[] = "the module read past the end of the host's 88-byte time info\n";
        static const char otherMessage[] = "segmentation fault outside the time info's guard page\n";
        const bool inGuard = address >= guardStart && address < guardEnd;
        const auto written = write (2, inGuard ? guardMessage : otherMessage,
                                    inGuard ? sizeof (guardMessage) - 1 : sizeof (otherMessage) - 1);
        (void) written;
        _exit (3);
    }

    static inline const char* guardStart = nullptr;
    static inline const char* guardEnd = nullptr;
    struct sigaction previous {};
};

// The time info a 2.4 host gives is 88 bytes. Here it ends where a page ends, and the next page cannot be read: a
// module that reads the frame rate or the SMPTE offset anywhere but inside it ends the process. Every field is set,
// the SMPTE ones among them (25 fps), as a host that runs to picture sets them.
TEST (Vst2HostInterfaceTest, TheTimeInfoIsReadWithinItsEightyEightBytes)
{
    const auto pageSize = (size_t) sysconf (_SC_PAGESIZE);
    auto* pages = static_cast<char*> (mmap (nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                                            -1, 0));
    ASSERT_NE (pages, MAP_FAILED);
    ASSERT_EQ (mprotect (pages + pageSize, pageSize, PROT_NONE), 0);
    auto* timeInfo = new (pages + pageSize - sizeof (vst24::TimeInfo)) vst24::TimeInfo {};
    timeInfo->samplePos = 96000.0;
    timeInfo->sampleRate = hostRate;
    timeInfo->nanoSeconds = 2.0e9;
    timeInfo->ppqPos = 4.0;
    timeInfo->tempo = 120.0;
    timeInfo->barStartPos = 4.0;
    timeInfo->timeSigNumerator = 4;
    timeInfo->timeSigDenominator = 4;
    timeInfo->smpteOffset = 80 * 25 * 2; // two seconds, in eightieths of a frame
    timeInfo->smpteFrameRate = vst24::smpte25fps;
    timeInfo->flags = vst24::transportPlaying | vst24::nanosValid | vst24::ppqPosValid | vst24::tempoValid
                      | vst24::barsValid | vst24::timeSigValid | vst24::smpteValid;

    std::atomic<int> timeQueries { 0 };
    PlainVst2Host host (vexo::test::builtModule ("VST2"));
    host.open ([&] (void*, int opCode, int, std::intptr_t, void*, float) -> std::intptr_t {
        if (opCode != vst24::audioMasterGetTime)
            return 0;
        ++timeQueries;
        return (std::intptr_t) timeInfo;
    });
    host.prepare (hostRate, blockSize);

    juce::AudioBuffer<float> played;
    {
        const ScopedGuardPageReport guard (pages + pageSize, pageSize);
        played = playHotSignal (host, 2, 0.25);
    }
    host.suspend();
    host.close();
    munmap (pages, 2 * pageSize);

    EXPECT_GT (timeQueries.load(), 0);
    EXPECT_LE (played.getMagnitude (0, played.getNumSamples()), outputCeiling);
    EXPECT_GT (played.getMagnitude (0, played.getNumSamples()), 0.5f);
}

// The queries 2.4 added, each answered as the module means to: bypass is taken (the signal then passes without
// limiting, delayed as before), the module has no tail, takes no MIDI and needs no keys.
TEST (Vst2HostInterfaceTest, BypassTailMidiAndKeyQueriesAreAnswered)
{
    PlainVst2Host host (vexo::test::builtModule ("VST2"));
    host.open ([] (void*, int, int, std::intptr_t, void*, float) -> std::intptr_t { return 0; });
    host.prepare (hostRate, blockSize);

    struct Query
    {
        const char* name;
        int opCode;
        std::intptr_t answer;
    };
    const Query queries[] = {
        { "effGetVstVersion", vst24::effGetVstVersion, vst24::version },
        { "effGetTailSize", vst24::effGetTailSize, 0 },
        { "effGetNumMidiInputChannels", vst24::effGetNumMidiInputChannels, 0 },
        { "effGetNumMidiOutputChannels", vst24::effGetNumMidiOutputChannels, 0 },
        { "effKeysRequired", vst24::effKeysRequired, 0 },
    };
    for (const auto& query : queries)
        EXPECT_EQ (host.dispatch (query.opCode, 0, 0, nullptr, 0.0f), query.answer) << query.name;

    char bypass[] = "bypass";
    EXPECT_EQ (host.dispatch (vst24::effCanDo, 0, 0, bypass, 0.0f), 1);

    ASSERT_EQ (host.dispatch (vst24::effSetBypass, 0, 1, nullptr, 0.0f), 1);
    const auto bypassed = playHotSignal (host, 2, 0.25);
    EXPECT_GT (bypassed.getMagnitude (0, bypassed.getNumSamples()), 2.0f) << "bypassed, the +12 dBFS peaks pass";

    // Resumed anew, so that no bypassed audio is left in the look-ahead delay.
    ASSERT_EQ (host.dispatch (vst24::effSetBypass, 0, 0, nullptr, 0.0f), 1);
    host.suspend();
    host.prepare (hostRate, blockSize);
    const auto limited = playHotSignal (host, 2, 0.25);
    EXPECT_LE (limited.getMagnitude (0, limited.getNumSamples()), outputCeiling);

    host.suspend();
}
} // namespace hostInterface
} // namespace

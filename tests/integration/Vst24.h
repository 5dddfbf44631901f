#pragma once

#include <cstddef>
#include <cstdint>

/** VST 2.4 as a host sees it, written out here with the published values: the plain VST2 host of the tests speaks
    these numbers and structures, not those of the header the module is built with, so that a value that header gets
    wrong shows as the module failing a host. Only what the tests use. */
namespace vexo::test::vst24
{
struct Effect;

using Dispatcher = std::intptr_t (*) (Effect*, std::int32_t opCode, std::int32_t index, std::intptr_t value, void* pointer,
                                      float option);
using HostCallback = Dispatcher;
using Process = void (*) (Effect*, float** inputs, float** outputs, std::int32_t numSamples);
using ProcessDouble = void (*) (Effect*, double** inputs, double** outputs, std::int32_t numSamples);
using SetParameter = void (*) (Effect*, std::int32_t index, float value);
using GetParameter = float (*) (Effect*, std::int32_t index);

struct Effect
{
    std::int32_t magic;
    Dispatcher dispatcher;
    Process process;
    SetParameter setParameter;
    GetParameter getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::int32_t flags;
    std::intptr_t reserved1;
    std::intptr_t reserved2;
    std::int32_t initialDelay;
    std::int32_t realQualities;
    std::int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    std::int32_t uniqueId;
    std::int32_t version;
    Process processReplacing;
    ProcessDouble processDoubleReplacing;
    // 56 reserved bytes follow in 2.4; the plug-in owns the structure, the host reads only the fields above.
};
static_assert (offsetof (Effect, initialDelay) == 80 && offsetof (Effect, processReplacing) == 120);

struct TimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    std::int32_t timeSigNumerator;
    std::int32_t timeSigDenominator;
    std::int32_t smpteOffset;
    std::int32_t smpteFrameRate;
    std::int32_t samplesToNextClock;
    std::int32_t flags;
};
static_assert (sizeof (TimeInfo) == 88);

struct SpeakerProperties
{
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    std::int32_t type;
    char future[28];
};
static_assert (sizeof (SpeakerProperties) == 112);

/** 2.4 declares eight speakers; a host allocates as many as its arrangement has, up to the twelve of 10.2 here. */
struct SpeakerArrangement
{
    std::int32_t type;
    std::int32_t numChannels;
    SpeakerProperties speakers[12];
};

struct PinProperties
{
    char label[64];
    std::int32_t flags;
    std::int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};
static_assert (sizeof (PinProperties) == 128);

constexpr std::int32_t effectMagic = 0x56737450; // 'VstP'
constexpr std::int32_t version = 2400;

// The host's opcodes, which the plug-in calls; every one that 2.4 names.
constexpr int audioMasterAutomate = 0, audioMasterVersion = 1, audioMasterCurrentId = 2, audioMasterIdle = 3,
              audioMasterWantMidi = 6, audioMasterGetTime = 7, audioMasterProcessEvents = 8, audioMasterIOChanged = 13,
              audioMasterNeedIdle = 14, audioMasterSizeWindow = 15, audioMasterGetSampleRate = 16,
              audioMasterGetBlockSize = 17, audioMasterGetCurrentProcessLevel = 23, audioMasterGetAutomationState = 24,
              audioMasterGetVendorString = 32, audioMasterGetProductString = 33, audioMasterGetVendorVersion = 34,
              audioMasterVendorSpecific = 35, audioMasterCanDo = 37, audioMasterGetLanguage = 38,
              audioMasterGetDirectory = 41, audioMasterUpdateDisplay = 42, audioMasterBeginEdit = 43,
              audioMasterEndEdit = 44;
constexpr int hostOpcodes[] = { 0, 1, 2, 3, 6, 7, 8, 13, 14, 15, 16, 17, 23, 24, 32, 33, 34, 35, 37, 38, 41, 42, 43, 44 };

// The plug-in's opcodes, which the host calls.
constexpr int effOpen = 0, effClose = 1, effSetProgram = 2, effGetProgram = 3, effGetParamName = 8,
              effSetSampleRate = 10, effSetBlockSize = 11, effMainsChanged = 12, effGetChunk = 23, effSetChunk = 24,
              effGetInputProperties = 33, effGetOutputProperties = 34, effSetSpeakerArrangement = 42, effSetBypass = 44,
              effCanDo = 51, effGetTailSize = 52, effIdle = 53, effKeysRequired = 57, effGetVstVersion = 58,
              effBeginSetProgram = 67, effEndSetProgram = 68, effGetSpeakerArrangement = 69, effStartProcess = 71, effStopProcess = 72, effGetNumMidiInputChannels = 78,
              effGetNumMidiOutputChannels = 79;

// Speaker arrangements.
constexpr int arrUserDefined = -2, arrEmpty = -1, arrMono = 0, arrStereo = 1, arrStereoSurround = 2, arrStereoCenter = 3,
              arrStereoSide = 4, arrStereoCLfe = 5, arr30Cine = 6, arr30Music = 7, arr31Cine = 8, arr31Music = 9,
              arr40Cine = 10, arr40Music = 11, arr41Cine = 12, arr41Music = 13, arr50 = 14, arr51 = 15, arr60Cine = 16,
              arr60Music = 17, arr61Cine = 18, arr61Music = 19, arr70Cine = 20, arr70Music = 21, arr71Cine = 22,
              arr71Music = 23, arr80Cine = 24, arr80Music = 25, arr81Cine = 26, arr81Music = 27, arr102 = 28;

// Speakers.
constexpr int speakerUndefined = 0x7fffffff, speakerM = 0, speakerL = 1, speakerR = 2, speakerC = 3, speakerLfe = 4,
              speakerLs = 5, speakerRs = 6, speakerLc = 7, speakerRc = 8, speakerS = 9, speakerCs = speakerS,
              speakerSl = 10, speakerSr = 11, speakerTm = 12, speakerTfl = 13, speakerTfc = 14, speakerTfr = 15,
              speakerTrl = 16, speakerTrc = 17, speakerTrr = 18, speakerLfe2 = 19;

// Pin properties.
constexpr int pinIsActive = 1, pinIsStereo = 2, pinUseSpeaker = 4;

// Time info flags and frame rates.
constexpr int transportChanged = 1 << 0, transportPlaying = 1 << 1, transportCycleActive = 1 << 2,
              transportRecording = 1 << 3, automationWriting = 1 << 6, automationReading = 1 << 7,
              nanosValid = 1 << 8, ppqPosValid = 1 << 9, tempoValid = 1 << 10, barsValid = 1 << 11,
              cyclePosValid = 1 << 12, timeSigValid = 1 << 13, smpteValid = 1 << 14, clockValid = 1 << 15;
constexpr int smpte24fps = 0, smpte25fps = 1, smpte2997fps = 2, smpte30fps = 3, smpte2997dfps = 4, smpte30dfps = 5,
              smpteFilm16mm = 6, smpteFilm35mm = 7, smpte239fps = 10, smpte249fps = 11, smpte599fps = 12,
              smpte60fps = 13;
} // namespace vexo::test::vst24

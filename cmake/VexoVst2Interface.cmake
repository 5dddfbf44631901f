# The VST 2.4 interface that the VST2 module and the host harness compile against: Debian's fst header, corrected.
#
# fst is written without the original SDK. The constants it could not document it gives stand-in values (100000 plus
# the line number for opcodes, speaker and arrangement types and frame rates; 0 for the pin and automation flags), and
# its time info puts smpteOffset and smpteFrameRate past the end of the 88-byte 2.4 structure. Built against it as it
# is, the module and our hosts agree with each other and with no real VST2 host: the module refused every surround
# arrangement, gave its pins no flags, told a new latency with an opcode no host knows, never recognised bypass, tail
# size or MIDI channel queries, and read 8 bytes past a host's time info. This copy gives each of those constants its
# VST 2.4 value and the structures their 2.4 layout. Each replaced text must be found exactly once (vexo_replace_once),
# so an fst update that moves one stops the configuration instead of building on a stand-in.
#
# Include ${VEXO_VST2_INTERFACE_DIR}: JUCE includes the interface as pluginterfaces/vst2.x/aeffect.h and aeffectx.h.

set(VEXO_VST2_INTERFACE_DIR ${CMAKE_BINARY_DIR}/vst2-interface)

include(VexoPatchedJuceSource)

find_file(VEXO_FST_HEADER fst.h PATHS /usr/include/pluginterfaces/fst NO_DEFAULT_PATH REQUIRED)
file(READ ${VEXO_FST_HEADER} vexo_fst)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VEXO_FST_HEADER})

# vexo_fst_values(<kind> <name>=<value>...): each constant fst declares with FST_<kind>_UNKNOWN(<name>) gets <value>
# (for the FLAG kind, the number of its bit).
function(vexo_fst_values kind)
    foreach(assignment ${ARGN})
        string(REPLACE "=" ";" name_and_value ${assignment})
        list(GET name_and_value 0 name)
        list(GET name_and_value 1 value)
        vexo_replace_once(vexo_fst "FST_${kind}_UNKNOWN(${name})" "FST_${kind}(${name}, ${value})")
    endforeach()
    set(vexo_fst "${vexo_fst}" PARENT_SCOPE)
endfunction()

# Opcodes the plug-in sends its host. Those fst leaves unknown: the ones named in 2.4 and the older ones it keeps
# for compatibility (JUCE's hosting answers those).
vexo_fst_values(HOST_OPCODE
    Idle=3 PinConnected=4 SetTime=9 GetNumAutomatableParameters=11 GetParameterQuantization=12 IOChanged=13
    NeedIdle=14 GetInputLatency=18 GetOutputLatency=19 GetPreviousPlug=20 GetNextPlug=21
    WillReplaceOrAccumulate=22 GetAutomationState=24 OfflineStart=25 OfflineRead=26 OfflineWrite=27
    OfflineGetCurrentPass=28 OfflineGetCurrentMetaPass=29 SetOutputSampleRate=30 GetOutputSpeakerArrangement=31
    VendorSpecific=35 SetIcon=36 GetLanguage=38 OpenWindow=39 CloseWindow=40 GetDirectory=41 UpdateDisplay=42
    OpenFileSelector=45 CloseFileSelector=46 EditFile=47 GetChunkFile=48 GetInputSpeakerArrangement=49)

# Opcodes the host sends the plug-in.
vexo_fst_values(EFFECT_OPCODE
    EditDraw=16 EditMouse=17 EditTop=20 EditSleep=21 ConnectInput=31 ConnectOutput=32 SetBypass=44 GetTailSize=52
    Idle=53 KeysRequired=57 BeginSetProgram=67 EndSetProgram=68 GetNumMidiInputChannels=78
    GetNumMidiOutputChannels=79)

# Speaker arrangements and speakers.
vexo_fst_values(SPEAKER
    ArrStereoSurround=2 ArrStereoCenter=3 ArrStereoSide=4 ArrStereoCLfe=5 Arr30Cine=6 Arr30Music=7 Arr31Cine=8
    Arr31Music=9 Arr40Cine=10 Arr40Music=11 Arr41Cine=12 Arr41Music=13 Arr50=14 Arr51=15 Arr60Cine=16
    Arr60Music=17 Arr61Cine=18 Arr61Music=19 Arr70Cine=20 Arr70Music=21 Arr71Cine=22 Arr71Music=23 Arr80Cine=24
    Arr80Music=25 Arr81Cine=26 Arr81Music=27
    C=3 Lfe=4 Ls=5 Rs=6 Lc=7 Rc=8 S=9 Sl=10 Sr=11 Tm=12 Tfl=13 Tfc=14 Tfr=15 Trl=16 Trc=17 Trr=18 Lfe2=19
    Undefined=0x7fffffff)

# SMPTE frame rates of the time info.
vexo_fst_values(CONSTANT
    Smpte24fps=0 Smpte25fps=1 Smpte2997fps=2 Smpte30fps=3 Smpte2997dfps=4 Smpte30dfps=5 SmpteFilm16mm=6
    SmpteFilm35mm=7 Smpte239fps=10 Smpte249fps=11 Smpte599fps=12 Smpte60fps=13)
vexo_fst_values(CONSTANT ProcessLevelUser=1 LangEnglish=1)

# Flags, by bit: the time info's automation state and the pin properties.
vexo_fst_values(FLAG AutomationWriting=6 AutomationReading=7 PinIsActive=0 PinIsStereo=1 PinUseSpeaker=2)

# The time info ends with smpteOffset, smpteFrameRate, samplesToNextClock and flags, in this order, 88 bytes in all.
vexo_replace_once(vexo_fst
    "  int FST_UNKNOWN(currentBar), FST_UNKNOWN(magic); /* we just made these fields up, as their values seem to be neither flags nor smtp* */"
    "  int smpteOffset; /* in 1/80 frames */\n  int smpteFrameRate; /* kVstSmpte* */")
vexo_replace_once(vexo_fst [=[
  FST_UNKNOWN(int) flags;/* = Vst2::kVstNanosValid // ? */
  FST_UNKNOWN(int) smpteFrameRate; /* int32 // ? */
  FST_UNKNOWN(int) smpteOffset; /* int32 // ? */
} FST_UNKNOWN(t_fstTimeInfo);
]=] [=[
  FST_UNKNOWN(int) flags;/* = Vst2::kVstNanosValid // ? */
} FST_UNKNOWN(t_fstTimeInfo);
]=])

# A speaker arrangement declares eight speakers (JUCE's hosting sizes one with sizeof; a longer one is allocated
# longer), and the pin properties end with 48 reserved bytes (JUCE's plug-ins write a short label's terminator into
# them).
vexo_replace_once(vexo_fst "t_fstSpeakerProperties speakers[];" "t_fstSpeakerProperties speakers[8];")
vexo_replace_once(vexo_fst "  char shortLabel[8];\n}" "  char shortLabel[8];\n  char future[48];\n}")

# The sizes a host and a plug-in of 2.4 agree on, checked where the header is compiled.
vexo_replace_once(vexo_fst "#endif /* FST_fst_h_ */" [=[
#ifdef __cplusplus
static_assert (sizeof (t_fstTimeInfo) == 88, "the VST 2.4 time info");
static_assert (sizeof (t_fstSpeakerProperties) == 112, "the VST 2.4 speaker properties");
static_assert (sizeof (t_fstPinProperties) == 128, "the VST 2.4 pin properties");
#endif

#endif /* FST_fst_h_ */]=])

# fst's notes to its own authors ("#warning document origin of ...") would be printed by every build.
string(REGEX REPLACE "\n[ \t]*#[ \t]*warning[^\n]*" "\n" vexo_fst "${vexo_fst}")

set(vexo_fst_dir ${VEXO_VST2_INTERFACE_DIR}/pluginterfaces/vst2.x)
vexo_write_copy(${vexo_fst_dir}/fst.h "${vexo_fst}")
foreach(header aeffect.h aeffectx.h)
    vexo_write_copy(${vexo_fst_dir}/${header} "#pragma once\n#define FST2VST 1\n#include \"fst.h\"\n")
endforeach()

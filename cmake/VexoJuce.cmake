# Link-time optimisation in release builds, for the engine only: the plug-in modules and the benchmarks link with
# LTO (vexo_link_with_lto) over the engine's objects, which carry the compiler's intermediate form beside their
# machine code ("fat", vexo_compile_for_lto). JUCE and the editors are plain objects: optimising them again at
# every module link cost minutes and bought nothing the audio path runs (bench/limiter_bench, bench/editor_bench).
# Tests and tools link the machine code directly. Not in sanitizer builds: there the link would instrument code
# generated at link time (target_clones resolvers among it) that must stay uninstrumented.
add_library(vexo_lto_link_rule INTERFACE)
if(NOT VEXO_SANITIZE)
    # GCC's linker plugin optimises intermediate code it finds unless told not to.
    target_link_options(vexo_lto_link_rule INTERFACE
        "$<$<AND:$<CONFIG:Release>,$<NOT:$<BOOL:$<TARGET_PROPERTY:VEXO_LINK_WITH_LTO>>>>:-fno-lto>")
endif()

function(vexo_compile_for_lto target)
    if(NOT VEXO_SANITIZE)
        target_compile_options(${target} PRIVATE "$<$<CONFIG:Release>:-flto=auto;-ffat-lto-objects>")
    endif()
endfunction()

function(vexo_link_with_lto target)
    if(NOT VEXO_SANITIZE)
        set_target_properties(${target} PROPERTIES VEXO_LINK_WITH_LTO ON)
        target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-flto=auto>)
    endif()
endfunction()

# JUCE's modules, compiled once per build tree into static libraries that everything links. A module's sources
# travel as INTERFACE sources of JUCE's targets, together with those of every module it depends on, so they are
# linked PRIVATE here and the resulting compile definitions and include paths are re-exported by hand.
#
# The plug-in modules and the host harness differ only in juce_audio_processors (hosting switched off for the one,
# on for the other) and in the harness's juce_audio_formats. The seven modules beneath (vexo_juce_common) are
# compiled once for both: none of them reads the hosting switches or asks whether the two modules above are
# present, so their objects are the same either way. vexo_juce (the modules' and the tests' JUCE) and
# vexo_juce_hosting (the harness's) each compile only their own modules on top (BASE vexo_juce_common).
#
# JUCE's own sources build without warnings shown: they are not ours to fix. Our code keeps every warning.
function(vexo_add_juce_library target)
    cmake_parse_arguments(ARG "" "BASE" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${target} STATIC)
    set_property(TARGET ${target} PROPERTY VEXO_JUCE_MODULES ${ARG_MODULES})

    if(NOT ARG_BASE)
        # The modules with every module they depend on.
        set(modules)
        foreach(module ${ARG_MODULES})
            list(APPEND modules juce::${module})
        endforeach()
        target_link_libraries(${target} PRIVATE ${modules} PUBLIC vexo_lto_link_rule)
        # JUCE's -O3 would come after the sanitizer builds' -O1 on the command line (cmake/VexoSanitizers.cmake).
        if(NOT VEXO_SANITIZE)
            target_link_libraries(${target} PUBLIC juce::juce_recommended_config_flags)
        endif()
    else()
        # Only these modules' own sources and settings; the modules they depend on come compiled with the base.
        get_target_property(base_modules ${ARG_BASE} VEXO_JUCE_MODULES)
        foreach(module ${ARG_MODULES})
            get_target_property(sources juce::${module} INTERFACE_SOURCES)
            get_target_property(definitions juce::${module} INTERFACE_COMPILE_DEFINITIONS)
            get_target_property(links juce::${module} INTERFACE_LINK_LIBRARIES)
            target_sources(${target} PRIVATE ${sources})
            target_compile_definitions(${target} PRIVATE ${definitions})
            foreach(link ${links})
                set(link_sources)
                if(TARGET ${link})
                    get_target_property(link_sources ${link} INTERFACE_SOURCES)
                endif()
                if(NOT link_sources)
                    # Header paths (the VST3 SDK's among them) and system libraries.
                    target_link_libraries(${target} PRIVATE ${link})
                elseif(NOT link IN_LIST base_modules AND NOT link IN_LIST ARG_MODULES)
                    message(FATAL_ERROR "${module} needs ${link}, which ${ARG_BASE} does not compile")
                endif()
            endforeach()
        endforeach()
        target_link_libraries(${target} PUBLIC ${ARG_BASE})
    endif()

    # Debian's JUCE decodes images with the system libpng and libjpeg; juce_add_* targets link them, so a plain
    # executable over this library must too.
    if("juce_graphics" IN_LIST ARG_MODULES AND TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()

    target_compile_definitions(${target}
        PUBLIC
            ${ARG_DEFINITIONS}
        INTERFACE
            $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)

    target_include_directories(${target}
        INTERFACE
            $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)

    target_compile_options(${target} PRIVATE -w)
    set_target_properties(${target} PROPERTIES
        UNITY_BUILD OFF
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

vexo_add_juce_library(vexo_juce_common
    MODULES
        juce_core
        juce_events
        juce_data_structures
        juce_audio_basics
        juce_graphics
        juce_gui_basics
        juce_gui_extra
    DEFINITIONS
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# The engine needs the first four modules; the host glue and the editors the rest. A static library only
# contributes the module objects a binary references, so engine-only tests stay free of the GUI.
vexo_add_juce_library(vexo_juce
    BASE vexo_juce_common
    MODULES
        juce_audio_processors
    DEFINITIONS
        JUCE_PLUGINHOST_VST3=0
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0)

# The host harness's: JUCE's hosting switched on; tools/CMakeLists.txt adds the VST2 interface it compiles against.
# Defined here with the others, so that its long compile starts with theirs (see the top-level CMakeLists.txt).
vexo_add_juce_library(vexo_juce_hosting
    BASE vexo_juce_common
    MODULES
        juce_audio_processors
        juce_audio_formats
    DEFINITIONS
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_VST=1
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0)

# Warnings for the project's own code.
add_library(vexo_warnings INTERFACE)
target_link_libraries(vexo_warnings INTERFACE juce::juce_recommended_warning_flags)
# GCC warns about a class deriving from a type of an anonymous namespace when the class is defined outside the main
# file, taking that file for a header that several translation units share. A unity build includes every source
# into its batch file, so each test fixture of a source's anonymous namespace would warn there, though no other
# translation unit sees it; builds of one source a unit keep the warning.
if(CMAKE_UNITY_BUILD)
    target_compile_options(vexo_warnings INTERFACE -Wno-subobject-linkage)
endif()

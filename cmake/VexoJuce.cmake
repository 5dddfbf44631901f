# Link-time optimisation in release builds. Every object carries both the compiler's intermediate form and
# machine code ("fat"): the plug-in modules and the benchmarks link with LTO, in parallel (vexo_link_with_lto),
# while tests and tools link the machine code directly instead of optimising JUCE once more for each binary.
# Not in sanitizer builds: there the link would instrument code generated at link time (target_clones
# resolvers among it) that must stay uninstrumented.
add_library(vexo_lto_objects INTERFACE)
if(NOT VEXO_SANITIZE)
    target_compile_options(vexo_lto_objects INTERFACE "$<$<CONFIG:Release>:-flto=auto;-ffat-lto-objects>")
    # GCC's linker plugin optimises intermediate code it finds unless told not to.
    target_link_options(vexo_lto_objects INTERFACE
        "$<$<AND:$<CONFIG:Release>,$<NOT:$<BOOL:$<TARGET_PROPERTY:VEXO_LINK_WITH_LTO>>>>:-fno-lto>")
endif()

function(vexo_link_with_lto target)
    if(NOT VEXO_SANITIZE)
        set_target_properties(${target} PROPERTIES VEXO_LINK_WITH_LTO ON)
        target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-flto=auto>)
    endif()
endfunction()

# JUCE's modules are compiled once into one static library that the engine, the host glue, the editors,
# the plug-in modules and the tests link. Module sources travel as INTERFACE sources of JUCE's targets,
# so they are linked PRIVATE here and the resulting compile definitions and include paths are re-exported
# by hand. The host harness hosts plug-ins and therefore builds its own copy (vexo_juce_hosting below):
# no binary links both.
function(vexo_add_juce_library target)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${target} STATIC)

    set(modules)
    foreach(module ${ARG_MODULES})
        list(APPEND modules juce::${module})
    endforeach()

    target_link_libraries(${target}
        PRIVATE
            ${modules}
        PUBLIC
            juce::juce_recommended_config_flags)

    target_link_libraries(${target} PUBLIC vexo_lto_objects)

    # Debian's JUCE decodes images with the system libpng and libjpeg; juce_add_* targets link them, so a plain
    # executable over this library must too.
    if("juce_graphics" IN_LIST ARG_MODULES AND TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()

    target_compile_definitions(${target}
        PUBLIC
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_MODAL_LOOPS_PERMITTED=1
            JUCE_STRICT_REFCOUNTEDPOINTER=1
            JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
            ${ARG_DEFINITIONS}
        INTERFACE
            $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)

    target_include_directories(${target}
        INTERFACE
            $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)

    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# The engine needs the first four modules; the host glue and the editors the rest. A static library
# only contributes the module objects a binary references, so engine-only tests stay free of the GUI.
vexo_add_juce_library(vexo_juce
    MODULES
        juce_core
        juce_events
        juce_data_structures
        juce_audio_basics
        juce_graphics
        juce_gui_basics
        juce_gui_extra
        juce_audio_processors
    DEFINITIONS
        JUCE_PLUGINHOST_VST3=0
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0)

# Warnings for the project's own code (JUCE's module sources stay quiet).
add_library(vexo_warnings INTERFACE)
target_link_libraries(vexo_warnings INTERFACE juce::juce_recommended_warning_flags)

# JUCE's modules are compiled once into one static library that the engine, the tests and the tools link.
# Module sources travel as INTERFACE sources of JUCE's targets, so they are linked PRIVATE here and the
# resulting compile definitions and include paths are re-exported by hand.
add_library(vexo_juce STATIC)

target_link_libraries(vexo_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_audio_basics
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_lto_flags)

target_compile_definitions(vexo_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    INTERFACE
        $<TARGET_PROPERTY:vexo_juce,COMPILE_DEFINITIONS>)

target_include_directories(vexo_juce
    INTERFACE
        $<TARGET_PROPERTY:vexo_juce,INCLUDE_DIRECTORIES>)

set_target_properties(vexo_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Warnings for the project's own code (JUCE's module sources stay quiet).
add_library(vexo_warnings INTERFACE)
target_link_libraries(vexo_warnings INTERFACE juce::juce_recommended_warning_flags)

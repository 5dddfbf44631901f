# Helpers for the patched copies of JUCE's format wrappers (VexoPatchedVst3Wrapper, VexoPatchedVst2Wrapper): each
# reads a wrapper source, replaces texts in it, writes the copy into the build tree and makes JUCE's interface target
# of its format compile the copy in place of the original.

# vexo_replace_once(<variable> <original> <replacement>): replaces the one occurrence of <original> in the text held
# by <variable>. A text found never or more than once means this JUCE differs from the one the patch was written for,
# and the configuration stops instead of building an unpatched wrapper.
function(vexo_replace_once variable original replacement)
    string(FIND "${${variable}}" "${original}" first)
    string(FIND "${${variable}}" "${original}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "A JUCE source patched here differs in this JUCE (${JUCE_VERSION}) from the one the patch "
                            "was written for: the text to replace was not found exactly once:\n${original}")
    endif()
    string(REPLACE "${original}" "${replacement}" result "${${variable}}")
    set(${variable} "${result}" PARENT_SCOPE)
endfunction()

# vexo_read_juce_source(<variable> <source>): the text of JUCE's <source> (a path relative to the modules folder) with
# LF line ends (Debian ships CRLF; the patches match LF). A change of the source configures again.
function(vexo_read_juce_source variable source)
    file(READ ${JUCE_MODULES_DIR}/${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${JUCE_MODULES_DIR}/${source})
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# vexo_write_copy(<file> <text>): writes a patched copy, through configure_file so that an unchanged copy keeps its
# time stamp and nothing rebuilds.
function(vexo_write_copy file text)
    file(WRITE ${file}.in "${text}")
    configure_file(${file}.in ${file} COPYONLY)
endfunction()

# vexo_read_wrapper(<variable> <wrapper>): the text of JUCE's <wrapper> (a path relative to juce_audio_plugin_client)
# as vexo_read_juce_source reads it, its relative includes of the client's utility headers turned into includes
# through the module path, since the copy lives outside the module folder.
function(vexo_read_wrapper variable wrapper)
    vexo_read_juce_source(text juce_audio_plugin_client/${wrapper})
    foreach(header juce_CheckSettingMacros juce_IncludeSystemHeaders juce_IncludeModuleHeaders juce_WindowsHooks
                   juce_LinuxMessageThread)
        vexo_replace_once(text "#include \"../utility/${header}.h\""
                               "#include <juce_audio_plugin_client/utility/${header}.h>")
    endforeach()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# vexo_use_patched_wrapper(<interface-target> <unit> <wrapper> <patched-text> <copy-dir>): writes <patched-text> as
# <copy-dir>/<wrapper> (a path relative to juce_audio_plugin_client, the wrapper that <unit> includes), copies <unit>
# beside it and has <interface-target> compile that copy instead of JUCE's <unit>.
function(vexo_use_patched_wrapper interface_target unit wrapper patched_text copy_dir)
    set(client_dir ${JUCE_MODULES_DIR}/juce_audio_plugin_client)

    vexo_write_copy(${copy_dir}/${wrapper} "${patched_text}")
    configure_file(${client_dir}/${unit} ${copy_dir}/${unit} COPYONLY)

    get_target_property(sources ${interface_target} INTERFACE_SOURCES)
    list(FIND sources ${client_dir}/${unit} unit_index)
    if(unit_index EQUAL -1)
        message(FATAL_ERROR "${interface_target} does not compile ${client_dir}/${unit}: the patched wrapper cannot "
                            "take its place")
    endif()
    list(REMOVE_AT sources ${unit_index})
    list(APPEND sources ${copy_dir}/${unit})
    set_property(TARGET ${interface_target} PROPERTY INTERFACE_SOURCES ${sources})
endfunction()
